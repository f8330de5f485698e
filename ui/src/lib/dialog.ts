// Confirmations through the shell's warning dialog; the window's own confirm outside it.
// File dialogs through the shell: in a browser page (the headless run) a save lands in the
// downloads folder and an open cannot pick anything, which the page then says.
import i18next from "i18next";
import { isInsideShell } from "../api";
import { toast } from "./toast";

/** A page in a browser against the headless run, not the program's own window. */
export function inBrowserPage(): boolean {
  return typeof location !== "undefined" && location.protocol !== "tovanel:";
}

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
  const path = typeof answer === "string" && answer !== "" ? answer : null;
  if (!path && inBrowserPage()) toast.warn(i18next.t("shared.files.saveNeedsWindow"));
  return path;
}

/** The shell's open dialog: the picked paths, none when cancelled. */
export async function openDialog(options: {
  filters?: FileFilter[];
  multiple?: boolean;
  directory?: boolean;
}): Promise<string[]> {
  const answer = await window.__TOVANEL_IPC__!.invoke("plugin:dialog|open", {
    options: { multiple: !!options.multiple, directory: !!options.directory, filters: options.filters ?? [] },
  });
  const list = Array.isArray(answer) ? answer : [answer];
  const paths = list.filter((p): p is string => typeof p === "string" && p !== "");
  if (paths.length === 0 && inBrowserPage()) toast.warn(i18next.t("shared.files.openNeedsWindow"));
  return paths;
}

/** Writes a text file through the shell's file access (within its allowed folders). */
export async function writeTextFile(path: string, contents: string): Promise<void> {
  await window.__TOVANEL_IPC__!.invoke("plugin:fs|write_text_file", { path, contents });
}
