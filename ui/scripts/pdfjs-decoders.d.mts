import type { Plugin } from "vite";
export function pdfjsDecoders(): Plugin;
