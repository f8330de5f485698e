import { defineConfig } from "vite";

export default defineConfig({
  esbuild: { jsx: "automatic" },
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
          if (!id.includes("node_modules")) return undefined;
          return /node_modules\/(react|react-dom|scheduler)\//.test(id) ? "react" : "libs";
        },
      },
    },
  },
  server: { port: 1420, strictPort: true },
});
