import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { api } from "./index";
import { errorText, invokeCommand, setSessionExpiredHandler, takeSessionExpiredFlag, asPoll, together } from "./client";

const FALLBACK = "Eroare la salvare.";

describe("errorText", () => {
  let log: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    log = vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => log.mockRestore());

  const expired = JSON.stringify({ kind: "SessionExpired", message: "Sesiunea a expirat din cauza inactivității." });
  const rows: [string, unknown, string, string | null][] = [
    ["validation message", { kind: "Validation", message: "CUI invalid." }, "CUI invalid.", null],
    ["validation empty", { kind: "Validation", message: "" }, FALLBACK, null],
    ["not found empty", { kind: "NotFound", message: "" }, "Element negăsit.", null],
    ["conflict empty", { kind: "Conflict", message: "" }, "Conflict de date.", null],
    ["xlsx", { kind: "Xlsx", message: "x" }, "Eroare la generarea fișierului Excel.", "[app-error:xlsx]"],
    ["xml", { kind: "Xml", message: "x" }, "Eroare la generarea fișierului XML.", "[app-error:xml]"],
    ["pdf", { kind: "Pdf", message: "x" }, "Eroare la generarea PDF.", "[app-error:pdf]"],
    [
      "archive",
      { kind: "Archive", message: "x" },
      "Eroare la arhivă/backup. Verificați spațiul pe disc și permisiunile.",
      "[app-error:archive]",
    ],
    [
      "database hides the back end's text",
      { kind: "Database", message: "database is locked" },
      FALLBACK,
      "[app-error]",
    ],
    ["shell", { kind: "Shell", message: "x" }, FALLBACK, "[app-error]"],
    [
      "session expired empty",
      { kind: "SessionExpired", message: "" },
      "Sesiunea a expirat. Vă rugăm să vă autentificați din nou.",
      null,
    ],
    ["session expired as JSON text", expired, "Sesiunea a expirat din cauza inactivității.", null],
    ["unknown kind", { kind: "Weird", message: "x" }, FALLBACK, "[app-error:unknown-kind]"],
    ["plain string", "Comanda a eșuat.", "Comanda a eșuat.", null],
    ["UNAUTHORIZED", "UNAUTHORIZED", "Nu sunteți autentificat. Vă rugăm să vă autentificați din nou.", null],
    ["FORBIDDEN", "FORBIDDEN", "Nu aveți drepturi pentru această operațiune.", null],
    [
      "SERVICE_UNAVAILABLE",
      "SERVICE_UNAVAILABLE",
      "Aplicația nu este încă pregătită. Reîncercați în câteva secunde.",
      null,
    ],
    [
      "dispatcher unknown command",
      "Command dev_seed not found",
      "Operațiunea nu este disponibilă în această versiune.",
      null,
    ],
    [
      "dispatcher bad arguments",
      "Date invalide pentru câmpul „input” al comenzii create_company: lipsește un câmp " +
        "(missing field `county` at `input`)",
      "Date invalide pentru câmpul „input”.",
      null,
    ],
    [
      "dispatcher bad arguments, older host",
      "invalid args `input` for command `create_company`: missing field",
      "Date invalide pentru câmpul „input”.",
      null,
    ],
    ["script exception", new TypeError("boom"), FALLBACK, "[js-error]"],
    ["message without kind", { message: "x" }, FALLBACK, "[unknown-error]"],
    ["number", 42, FALLBACK, "[unknown-error]"],
  ];
  it.each(rows)("%s", (_name, error, text, consoleLabel) => {
    expect(errorText(error, FALLBACK)).toBe(text);
    if (consoleLabel) expect(log).toHaveBeenCalledWith(consoleLabel, error);
    else expect(log).not.toHaveBeenCalled();
  });

  it("uses the general fallback when none is given", () => {
    expect(errorText({ kind: "Weird", message: "x" })).toBe("A apărut o eroare neașteptată.");
  });
});

describe("invokeCommand", () => {
  const calls: { cmd: string; args: unknown; options: unknown }[] = [];
  let reject: unknown = null;
  beforeEach(() => {
    calls.length = 0;
    reject = null;
    (globalThis as any).window = {
      __TOVANEL_IPC__: {
        invoke: (cmd: string, args: unknown, options: unknown) => {
          calls.push({ cmd, args, options });
          return reject === null ? Promise.resolve("ok") : Promise.reject(reject);
        },
        listen: () => () => {},
      },
    };
  });
  afterEach(() => {
    delete (globalThis as any).window;
  });

  it("refuses outside the shell without calling anything", async () => {
    delete (globalThis as any).window.__TOVANEL_IPC__;
    await expect(invokeCommand("list_companies")).rejects.toEqual({
      message: expect.stringContaining("Aplicația trebuie deschisă ca aplicație nativă"),
    });
  });

  it("builds argument objects by the catalogue's notation", async () => {
    await api.companies.list();
    await api.vatRates.list();
    await api.importData.contactsCsvDryRun("a;b", "c1");
    await api.saft.exportSaftOfficial("c1", 2026, 3, undefined, "/tmp/x.xml");
    await api.products.list("c1", undefined);
    expect(calls.map((c) => [c.cmd, c.args])).toEqual([
      ["list_companies", {}],
      ["list_vat_rates", { activeOnly: null }],
      ["import_contacts_csv", { content: "a;b", companyId: "c1", dryRun: true }],
      [
        "export_saft_official",
        {
          params: { companyId: "c1", year: 2026, month: 3, quarter: null, destPath: "/tmp/x.xml" },
          skipDukOverride: false,
        },
      ],
      ["list_products", { companyId: "c1", query: null, limit: null, offset: null }],
    ]);
  });

  it("marks polls and only polls", async () => {
    await asPoll(() => api.notifications.unreadCount());
    await api.notifications.unreadCount();
    expect(calls.map((c) => c.options)).toEqual([{ poll: true }, undefined]);
  });

  it("names the group of calls started together: one per scope unless named, nested scopes their own", async () => {
    together(() => {
      void api.companies.list();
      together(() => void api.vatRates.list());
      void asPoll(() => api.notifications.unreadCount());
    });
    together(() => void api.companies.list(), "quick");
    together(() => void api.vatRates.list(), "quick");
    await api.companies.list();
    const [a, b, c, d, e, f] = calls.map((x) => x.options as { together?: string; poll?: boolean } | undefined);
    expect(a?.together).toBeTruthy();
    expect(b?.together).toBeTruthy();
    expect(b?.together).not.toBe(a?.together);
    expect(c).toEqual({ poll: true, together: a?.together });
    expect([d, e, f]).toEqual([{ together: "quick" }, { together: "quick" }, undefined]);
  });

  it("takes a call the page sent before its code ran once, and only for the same call", async () => {
    const expired = JSON.stringify({ kind: "SessionExpired", message: "m" });
    const handler = vi.fn();
    setSessionExpiredHandler(handler);
    (globalThis as unknown as { window: Window }).window.__TOVANEL_EARLY__ = {
      auth_status: Promise.resolve("early"),
      list_companies: Promise.reject(expired),
    };
    await expect(api.contacts.list({ companyId: "c1" })).resolves.toBe("ok");
    await expect(invokeCommand("auth_status", { x: 1 })).resolves.toBe("ok");
    await expect(api.auth.status()).resolves.toBe("early");
    await expect(api.auth.status()).resolves.toBe("ok");
    // A refusal sent early is judged as any other.
    await expect(api.companies.list()).rejects.toBe(expired);
    expect(handler).toHaveBeenCalledOnce();
    takeSessionExpiredFlag();
    await expect(api.companies.list()).resolves.toBe("ok");
    expect(calls.map((c) => c.cmd)).toEqual(["list_contacts", "auth_status", "auth_status", "list_companies"]);
  });

  it("ends the session on an expiry sent as JSON text and passes the string on", async () => {
    const expired = JSON.stringify({ kind: "SessionExpired", message: "m" });
    const handler = vi.fn();
    setSessionExpiredHandler(handler);
    reject = expired;
    await expect(invokeCommand("list_companies")).rejects.toBe(expired);
    expect(handler).toHaveBeenCalledOnce();
    expect(takeSessionExpiredFlag()).toBe(true);
    expect(takeSessionExpiredFlag()).toBe(false);
    reject = { kind: "Validation", message: "x" };
    await expect(invokeCommand("list_companies")).rejects.toEqual(reject);
    expect(handler).toHaveBeenCalledOnce();
  });
});
