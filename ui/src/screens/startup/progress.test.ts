import { afterEach, describe, expect, it } from "vitest";
import { type StartupProgress, waitForStart } from "./progress";

function shell(answers: (StartupProgress | Error)[]) {
  const asked: string[] = [];
  (globalThis as any).window = {
    __TOVANEL_IPC__: {
      invoke: (cmd: string) => {
        asked.push(cmd);
        const next = answers.shift() ?? { state: "ready" };
        return next instanceof Error ? Promise.reject(next.message) : Promise.resolve(next);
      },
      listen: () => () => {},
    },
  };
  return asked;
}

describe("waitForStart", () => {
  afterEach(() => {
    delete (globalThis as any).window;
  });

  it("shows each answer of a start under way until the start ends", async () => {
    const cases: [string, (StartupProgress | Error)[], StartupProgress, number][] = [
      ["ready at once", [{ state: "ready" }], { state: "ready" }, 0],
      [
        "an upgrade, then ready",
        [
          { state: "starting", step: "upgrading", percent: 10 },
          { state: "starting", step: "upgrading", percent: 60 },
          { state: "ready" },
        ],
        { state: "ready" },
        2,
      ],
      [
        "a failure is shown and ends the wait",
        [
          { state: "starting", step: "opening", percent: 0 },
          { state: "failed", error: "Baza de date nu a putut fi deschisă." },
        ],
        { state: "failed", error: "Baza de date nu a putut fi deschisă." },
        2,
      ],
      [
        "a shell that does not know the question has nothing to wait for",
        [new Error("not allowed")],
        { state: "ready" },
        0,
      ],
    ];
    for (const [name, answers, final, showsCount] of cases) {
      const asked = shell(answers);
      const shown: StartupProgress[] = [];
      expect(await waitForStart((p) => shown.push(p), 1), name).toEqual(final);
      expect(shown.length, name).toBe(showsCount);
      expect(new Set(asked), name).toEqual(new Set(["plugin:app|startup"]));
    }
  });

  it("takes the first answer the page's head asked for, once", async () => {
    const early = { state: "starting", step: "opening", percent: 5 } as const;
    const asked = shell([{ state: "ready" }]);
    const page = (globalThis as any).window;
    page.__TOVANEL_EARLY__ = { "plugin:app|startup": Promise.resolve(early) };
    const shown: StartupProgress[] = [];
    expect(await waitForStart((p) => shown.push(p), 1)).toEqual({ state: "ready" });
    expect(shown).toEqual([early]);
    expect(asked).toEqual(["plugin:app|startup"]);
    expect(page.__TOVANEL_EARLY__).toEqual({});

    // Refused early, as by a shell that does not know the question: nothing to wait for.
    const again = shell([]);
    (globalThis as any).window.__TOVANEL_EARLY__ = { "plugin:app|startup": Promise.reject("not allowed") };
    expect(await waitForStart(() => {}, 1)).toEqual({ state: "ready" });
    expect(again).toEqual([]);
  });
});
