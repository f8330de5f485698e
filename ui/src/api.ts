// The command client's transport: the bridge the shell injects into its own pages.

export type Rejection = unknown;

interface Bridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __TOVANEL_IPC__?: Bridge;
  }
}

export function bridge(): Bridge | undefined {
  return window.__TOVANEL_IPC__;
}

export function invoke<T>(command: string, args: unknown = {}): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject("Bridge unavailable");
  return b.invoke(command, args) as Promise<T>;
}

export function listen(event: string, handler: (payload: unknown) => void): () => void {
  const b = bridge();
  return b ? b.listen(event, handler) : () => {};
}
