import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { QueryClientProvider } from "@tanstack/react-query";
import { isInsideShell } from "./api";
import { setupTexts } from "./lib/i18n";
import { makeQueryClient } from "./lib/queryClient";
import { Root } from "./Root";
import { waitForStart } from "./screens/startup/progress";
import { StartupScreen } from "./screens/startup/StartupScreen";
import { openSession } from "./startup";
import "./style.css";

const texts = setupTexts();
const queryClient = makeQueryClient();
const root = createRoot(document.getElementById("root")!);

// How long the first drawing waits for the overview's reads: drawn once with its figures, the
// overview costs the page one layout instead of one for each answer.
const FIRST_DRAWING_WAIT_MS = 250;

function showApplication() {
  // A refused or failed check is shown by the sign-in gate, which reads the same query.
  const opened = openSession(queryClient).catch(() => undefined);
  const waited = new Promise((resolve) => setTimeout(resolve, FIRST_DRAWING_WAIT_MS));
  void Promise.race([opened, waited]).then(drawApplication);
}

function drawApplication() {
  root.render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <Root />
      </QueryClientProvider>
    </StrictMode>,
  );
}

// While the program opens (and perhaps upgrades) its books, the window shows how far it has
// come; a failed start stays on its message. Nothing is drawn before the chosen language's
// texts are in.
if (!isInsideShell()) {
  void texts.then(showApplication);
} else {
  const shown = waitForStart((progress) => void texts.then(() => root.render(<StartupScreen progress={progress} />)));
  void Promise.all([shown, texts]).then(([progress]) => {
    if (progress.state !== "failed") showApplication();
  });
}
