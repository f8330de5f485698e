// The shell's answer on the program's start, asked for until the start has ended.
import { takeEarly } from "../../api/client";

/** What the program's start is doing, as the shell answers it. */
export interface StartupProgress {
  state: "starting" | "ready" | "failed";
  step?: string;
  percent?: number;
  error?: string;
}

const STARTUP_QUESTION = "plugin:app|startup";

/**
 * Asks the shell how far the start has come until it has ended, showing each answer of a
 * start still under way and a failure; answers the final state. A shell that does not know
 * the question has no start to wait for.
 */
export async function waitForStart(show: (progress: StartupProgress) => void, everyMs = 250): Promise<StartupProgress> {
  for (;;) {
    let progress: StartupProgress;
    try {
      // The first answer was asked for by the page's head, before this code ran.
      progress = (await (takeEarly(STARTUP_QUESTION) ??
        window.__TOVANEL_IPC__!.invoke(STARTUP_QUESTION, {}))) as StartupProgress;
    } catch {
      return { state: "ready" };
    }
    if (progress.state !== "starting") {
      if (progress.state === "failed") show(progress);
      return progress;
    }
    show(progress);
    await new Promise((resolve) => setTimeout(resolve, everyMs));
  }
}
