// The platform the page runs on, for the wording of shortcuts.

export function isMac(): boolean {
  const data = (navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData;
  if (data?.platform) return data.platform.toLowerCase().includes("mac");
  return navigator.userAgent.toLowerCase().includes("mac os");
}

/** A shortcut as written here ("Ctrl+Shift+N"); on macOS with the Apple symbols. */
export function renderKeys(text: string, mac: boolean = isMac()): string {
  if (!mac) return text;
  return text
    .replace(/Ctrl\+Shift\+/g, "⌘⇧")
    .replace(/Ctrl\+Alt\+/g, "⌘⌥")
    .replace(/Ctrl\+/g, "⌘")
    .replace(/Alt\+/g, "⌥")
    .replace(/Shift\+/g, "⇧");
}
