import { defineConfig, type Plugin } from "vite";
import { pdfjsDecoders } from "./scripts/pdfjs-decoders.mjs";

// The first screen's scripts ask the engine to compile every function while the file streams
// in, off the page's thread, rather than each one on the page's thread at its first call.
function compileOnLoad(): Plugin {
  return {
    name: "compile-on-load",
    // Last, after minifying (which drops comments) and the other plugins' additions.
    enforce: "post",
    generateBundle: {
      order: "post",
      handler(_, bundle) {
        for (const chunk of Object.values(bundle)) {
          if (chunk.type !== "chunk") continue;
          if (!chunk.isEntry && chunk.name !== "react" && chunk.name !== "libs") continue;
          chunk.code = `//# allFunctionsCalledOnLoad\n${chunk.code}`;
        }
      },
    },
  };
}

export default defineConfig({
  esbuild: { jsx: "automatic" },
  json: { stringify: true, namedExports: false },
  plugins: [pdfjsDecoders(), compileOnLoad()],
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
