import { describe, expect, it } from "vitest";
import { EMPTY_LEAVE, leaveInput, leaveRange, leaveRuleNote } from "./leaveRules";

describe("medical-leave rules", () => {
  it("writes the shared parts of a date range once", () => {
    const cases: [string, string, string][] = [
      ["2026-03-28", "2026-04-03", "28 mar – 03 apr 2026"],
      ["2026-03-02", "2026-03-06", "02 – 06 mar 2026"],
      ["2026-12-28", "2027-01-04", "28 dec 2026 – 04 ian 2027"],
      ["2026-03-02", "", "02 mar 2026"],
      ["", "", "—"],
    ];
    for (const [from, to, text] of cases) expect(leaveRange(from, to)).toBe(text);
  });

  it("sends RM for maternal risk whatever was typed, and empty fields as zeros", () => {
    const input = leaveInput("c1", "2026-03", { ...EMPTY_LEAVE, codIndemnizatie: "15", codBoala: "j06" });
    expect(input.codBoala).toBe("RM");
    expect(input.zileAngajator).toBe(0);
    expect(input.sumaFnuass).toBe("0");
    expect("procent" in input).toBe(false);
    expect(leaveInput("c1", "2026-03", { ...EMPTY_LEAVE, codBoala: " j06 ", procent: "55" })).toMatchObject({
      codBoala: "J06",
      procent: 55,
    });
  });

  it("names the employer-days rule of the certificate's start", () => {
    const cases: [string, string][] = [
      ["2026-01-31", "standard"],
      ["2026-02-01", "temporary"],
      ["2027-12-31", "temporary"],
      ["2028-01-01", "standard"],
      ["", "both"],
    ];
    for (const [start, note] of cases) expect(leaveRuleNote(start)).toBe(note);
  });
});
