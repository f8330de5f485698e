import { defineConfig } from "vite";
import { pdfjsDecoders } from "./scripts/pdfjs-decoders.mjs";

export default defineConfig({
  esbuild: { jsx: "automatic" },
  json: { stringify: true, namedExports: false },
  plugins: [pdfjsDecoders()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Every asset stays a file of its own: the shell's CSP allows no data: scripts.
    assetsInlineLimit: 0,
    rollupOptions: {
      // The libraries' "use client" markers mean nothing in a single-page bundle.
      onwarn(warning, warn) {
        if (warning.code !== "MODULE_LEVEL_DIRECTIVE") warn(warning);
      },
      // React apart from the other libraries: two library chunks the page preloads.
      output: {
        manualChunks(id) {
          // The PDF engine stays in the chunk of the viewer that loads it on first use.
          if (!id.includes("node_modules") || id.includes("node_modules/pdfjs-dist/")) return undefined;
          return /node_modules\/(react|react-dom|scheduler)\//.test(id) ? "react" : "libs";
        },
      },
    },
  },
  server: { port: 1420, strictPort: true },
});
