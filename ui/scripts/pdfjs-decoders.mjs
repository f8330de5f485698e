// The PDF engine's image decoders, fetched by its worker from "/pdfjs/wasm/" by their own
// names, are copied unhashed beside the other built assets.
import { readdirSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

export function pdfjsDecoders() {
  const dir = fileURLToPath(new URL("../node_modules/pdfjs-dist/wasm/", import.meta.url));
  return {
    name: "pdfjs-decoders",
    apply: "build",
    generateBundle() {
      for (const file of readdirSync(dir)) {
        if (!/\.(wasm|js)$/.test(file) || file.startsWith("quickjs")) continue;
        this.emitFile({ type: "asset", fileName: `pdfjs/wasm/${file}`, source: readFileSync(dir + file) });
      }
    },
  };
}
