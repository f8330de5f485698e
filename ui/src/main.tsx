import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { QueryClientProvider } from "@tanstack/react-query";
import { setupTexts } from "./lib/i18n";
import { makeQueryClient } from "./lib/queryClient";
import { Root } from "./Root";
import { openSession } from "./startup";
import "./style.css";

setupTexts();
const queryClient = makeQueryClient();
// A refused or failed check is shown by the sign-in gate, which reads the same query.
openSession(queryClient).catch(() => undefined);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <QueryClientProvider client={queryClient}>
      <Root />
    </QueryClientProvider>
  </StrictMode>,
);
