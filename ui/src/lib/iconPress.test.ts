import { describe, expect, it } from "vitest";
import { iconMotion } from "./iconPress";

describe("icon press durations", () => {
  it.each([
    ["refresh", {}, "spin", 900],
    ["bell", {}, "swing", 850],
    ["docUp", {}, "up", 650],
    ["unknown-icon", {}, "pulse", 550],
    ["sync", { inSidebar: true }, "spin", 1400],
    ["undo", { inSidebar: true }, "spin", 1400],
    ["mail", { inSidebar: true }, "right", 1300],
    ["bell", { inSidebar: true }, "swing", 1300],
    ["grid", { inSidebar: true }, "pulse", 900],
    ["docUp", { inSidebar: true }, "up", 900],
    ["sync", { spvSync: true }, "spin", 1500],
    ["sync", { spvSync: true, inSidebar: true }, "spin", 1500],
  ] as const)("%s %o turns %s for %i ms", (name, place, motion, ms) => {
    expect(iconMotion(name, place)).toEqual({ motion, ms });
  });
});
