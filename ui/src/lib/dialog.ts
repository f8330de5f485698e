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
