// The shell's answer on the program's start, asked for until the start has ended.
/** What the program's start is doing, as the shell answers it. */
export interface StartupProgress {
  state: "starting" | "ready" | "failed";
  step?: string;
  percent?: number;
  error?: string;
}

const STARTUP_QUESTION = "plugin:app|startup";

/** The first answer, asked for by index.html before this code ran; taken once. */
function takeEarlyQuestion(): Promise<unknown> | undefined {
  const early = window.__TOVANEL_EARLY__;
  const answer = early?.[STARTUP_QUESTION];
  if (early) delete early[STARTUP_QUESTION];
  return answer;
}

/**
 * Asks the shell how far the start has come until it has ended, showing each answer of a
 * start still under way and a failure; answers the final state. A shell that does not know
 * the question has no start to wait for.
 */
export async function waitForStart(show: (progress: StartupProgress) => void, everyMs = 250): Promise<StartupProgress> {
  for (;;) {
    let progress: StartupProgress;
    try {
      progress = (await (takeEarlyQuestion() ??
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
