// The shell's file access, opener and clipboard as the viewers and document actions use them.

function ipc() {
  return window.__TOVANEL_IPC__!;
}

/** The bytes of a file (the shell answers them as an array of byte values). */
export async function readFileBytes(path: string): Promise<Uint8Array> {
  const answer = await ipc().invoke("plugin:fs|read_file", { path });
  if (answer instanceof Uint8Array) return answer;
  return Uint8Array.from(Array.isArray(answer) ? (answer as number[]) : []);
}

export async function readTextFile(path: string): Promise<string> {
  const answer = await ipc().invoke("plugin:fs|read_text_file", { path });
  return typeof answer === "string" ? answer : "";
}

export async function fileSize(path: string): Promise<number> {
  const info = (await ipc().invoke("plugin:fs|stat", { path })) as { size?: number } | null;
  return typeof info?.size === "number" ? info.size : 0;
}

export async function writeFileBytes(path: string, data: Uint8Array): Promise<void> {
  await ipc().invoke("plugin:fs|write_file", { path, data: Array.from(data) });
}

/** Opens a file in its default program. */
export async function openPath(path: string): Promise<void> {
  await ipc().invoke("plugin:opener|open_path", { path });
}

export async function copyText(text: string): Promise<void> {
  await ipc().invoke("plugin:clipboard-manager|write_text", { text });
}

/** The text of a failure for a "{{error}}" slot. */
export function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error && typeof error === "object" && "message" in error) return String((error as { message: unknown }).message);
  return String(error);
}
