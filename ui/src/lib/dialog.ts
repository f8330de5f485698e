// Confirmations through the shell's warning dialog; the window's own confirm outside it.
import { isInsideShell } from "../api";

export async function confirmDialog(message: string, title: string): Promise<boolean> {
  if (isInsideShell()) {
    try {
      const answer = await window.__TOVANEL_IPC__!.invoke("plugin:dialog|message", {
        message,
        title,
        kind: "warning",
        buttons: "OkCancel",
      });
      return answer === true || answer === "Ok" || answer === "OK";
    } catch {
      // A shell without the dialog falls back to the page's own question.
    }
  }
  return window.confirm(message);
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

/** The shell's save dialog; null when the user cancels. */
export async function saveDialog(options: {
  title?: string;
  defaultPath: string;
  filters?: FileFilter[];
}): Promise<string | null> {
  const answer = await window.__TOVANEL_IPC__!.invoke("plugin:dialog|save", { options });
  return typeof answer === "string" && answer !== "" ? answer : null;
}

/** Writes a text file through the shell's file access (within its allowed folders). */
export async function writeTextFile(path: string, contents: string): Promise<void> {
  await window.__TOVANEL_IPC__!.invoke("plugin:fs|write_text_file", { path, contents });
}
