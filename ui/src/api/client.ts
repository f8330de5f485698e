// The one path from a screen to the back end: the shell's invoke, the session-expiry
// reaction, and the rule that turns a rejection into the sentence a screen shows.

interface Bridge {
  invoke(command: string, args?: unknown, options?: { poll?: boolean; together?: string }): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __TOVANEL_IPC__?: Bridge;
    /** Calls index.html sent before this code ran, by command. */
    __TOVANEL_EARLY__?: Record<string, Promise<unknown> | undefined>;
  }
}

export type CommandArgs = Record<string, unknown>;

export const NATIVE_ONLY_MESSAGE =
  "Aplicația trebuie deschisă ca aplicație nativă (nu din browser). Porniți Tovanel din Finder, Dock sau meniu Start.";
export const DEFAULT_FALLBACK = "A apărut o eroare neașteptată.";

export function isInsideShell(): boolean {
  return typeof window !== "undefined" && window.__TOVANEL_IPC__ !== undefined;
}

function bridge(): Bridge {
  return window.__TOVANEL_IPC__!;
}

let sessionExpiredFlag = false;
let onSessionExpired: () => void = () => {};
let pollDepth = 0;
let togetherGroup: string | undefined;
let togetherScopes = 0;

/** Read once and cleared by the login form. */
export function takeSessionExpiredFlag(): boolean {
  const was = sessionExpiredFlag;
  sessionExpiredFlag = false;
  return was;
}

/** The session layer registers what an expired session clears (user store, auth query). */
export function setSessionExpiredHandler(handler: () => void): void {
  onSessionExpired = handler;
}

/**
 * Runs `call` so that every command it starts synchronously is sent as a background poll,
 * which the gate judges like any call but which does not renew the idle timer.
 */
export function asPoll<T>(call: () => Promise<T>): Promise<T> {
  pollDepth++;
  try {
    return call();
  } finally {
    pollDepth--;
  }
}

/**
 * Runs `start` so that the commands it starts synchronously go to the back end together and
 * are answered together (where the shell can, as one request): for quick reads a screen needs
 * at once, whose answers then arrive in one go instead of one by one. Scopes of one `group`
 * name in one run of the page's code share their request; each other scope has its own.
 */
export function together(start: () => void, group?: string): void {
  const outer = togetherGroup;
  togetherGroup = group ?? `g${++togetherScopes}`;
  try {
    start();
  } finally {
    togetherGroup = outer;
  }
}

function normalise(error: unknown): Record<string, unknown> | null {
  if (typeof error === "string") {
    try {
      const parsed: unknown = JSON.parse(error);
      return parsed && typeof parsed === "object" ? (parsed as Record<string, unknown>) : null;
    } catch {
      return null;
    }
  }
  if (error && typeof error === "object") return error as Record<string, unknown>;
  return null;
}

/** The answer of a call the page sent before its code ran; taken once, by a call without arguments. */
export function takeEarly(command: string, args: CommandArgs = {}): Promise<unknown> | undefined {
  const early = window.__TOVANEL_EARLY__;
  const answer = early?.[command];
  if (!answer || Object.keys(args).length > 0) return undefined;
  delete early[command];
  return answer;
}

export function invokeCommand<T = unknown>(command: string, args: CommandArgs = {}): Promise<T> {
  if (!isInsideShell()) return Promise.reject({ message: NATIVE_ONLY_MESSAGE });
  const options =
    pollDepth > 0 || togetherGroup
      ? { ...(pollDepth > 0 ? { poll: true } : {}), ...(togetherGroup ? { together: togetherGroup } : {}) }
      : undefined;
  return (takeEarly(command, args ?? {}) ?? bridge().invoke(command, args ?? {}, options)).then(
    (value) => value as T,
    (error: unknown) => {
      const value = normalise(error);
      if (value && value.kind === "SessionExpired") {
        sessionExpiredFlag = true;
        onSessionExpired();
      }
      throw error;
    },
  );
}

/** The shell's event channel; a no-op outside the shell. */
export function listenEvent(event: string, handler: (payload: unknown) => void): () => void {
  return isInsideShell() ? bridge().listen(event, handler) : () => {};
}

// The bare refusals of the gate and the shell's and dispatcher's own English texts,
// as the sentences a user can act on.
const STRING_TEXTS: [RegExp, (m: RegExpMatchArray) => string][] = [
  [/^UNAUTHORIZED$/, () => "Nu sunteți autentificat. Vă rugăm să vă autentificați din nou."],
  [/^FORBIDDEN$/, () => "Nu aveți drepturi pentru această operațiune."],
  [/^SERVICE_UNAVAILABLE$/, () => "Aplicația nu este încă pregătită. Reîncercați în câteva secunde."],
  // The command's name is the program's own word; the user is told only that it is missing.
  [/^Command (\S+) not found$/, () => "Operațiunea nu este disponibilă în această versiune."],
  // The dispatcher's refusal names the field in Romanian; what follows it is the JSON
  // reader's own detail, of no use to a user. Older hosts answered the English form.
  [/^Date invalide pentru câmpul „([^”]*)”/, (m) => `Date invalide pentru câmpul „${m[1]}”.`],
  [/^invalid args `(\w+)` for command `\w+`/, (m) => `Date invalide pentru câmpul „${m[1]}”.`],
  [/^state not managed/, () => "Aplicația nu este încă pregătită. Reîncercați în câteva secunde."],
  [/^command \S+ failed unexpectedly/, () => DEFAULT_FALLBACK],
  [/^invalid invoke key$/, () => "Fereastra nu este autorizată. Reporniți aplicația."],
  [/^invalid payload$/, () => "Cererea nu a putut fi citită."],
  [/^(\S+) not allowed$/, () => "Operațiunea nu este permisă în această fereastră."],
  [/^missing path$/, () => "Lipsește calea fișierului."],
];

function stringText(text: string): string {
  for (const [pattern, make] of STRING_TEXTS) {
    const m = text.match(pattern);
    if (m) return make(m);
  }
  return text;
}

function objectText(value: Record<string, unknown>, original: unknown, fallback: string): string {
  const message = typeof value.message === "string" ? value.message : "";
  switch (value.kind) {
    case "Validation":
      return message || fallback;
    case "NotFound":
      return message || "Element negăsit.";
    case "Conflict":
      return message || "Conflict de date.";
    case "SessionExpired":
      return message || "Sesiunea a expirat. Vă rugăm să vă autentificați din nou.";
    case "Xlsx":
      console.error("[app-error:xlsx]", original);
      return "Eroare la generarea fișierului Excel.";
    case "Xml":
      console.error("[app-error:xml]", original);
      return "Eroare la generarea fișierului XML.";
    case "Pdf":
      console.error("[app-error:pdf]", original);
      return "Eroare la generarea PDF.";
    case "Archive":
      console.error("[app-error:archive]", original);
      return "Eroare la arhivă/backup. Verificați spațiul pe disc și permisiunile.";
    case "Database":
    case "Migration":
    case "Io":
    case "Json":
    case "Shell":
    case "Other":
      console.error("[app-error]", original);
      return fallback;
    default:
      console.error("[app-error:unknown-kind]", original);
      return fallback;
  }
}

function isReply(value: unknown): value is Record<string, unknown> {
  return !!value && typeof value === "object" && "kind" in value && "message" in value;
}

/** The text a screen shows for a rejected call; `fallback` names the failed action. */
export function errorText(error: unknown, fallback: string = DEFAULT_FALLBACK): string {
  if (isReply(error)) return objectText(error, error, fallback);
  if (typeof error === "string") {
    // The idle expiry arrives as the JSON text of an error reply inside a string.
    const parsed = normalise(error);
    if (isReply(parsed)) return objectText(parsed, error, fallback);
    return stringText(error);
  }
  if (error instanceof Error) {
    console.error("[js-error]", error);
    return fallback;
  }
  console.error("[unknown-error]", error);
  return fallback;
}
