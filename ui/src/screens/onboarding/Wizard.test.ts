import { describe, expect, it } from "vitest";
import { DEFAULT_SERIES } from "../../lib/types";
import { seriesPreview } from "./Wizard";

describe("the series preview", () => {
  it.each([
    ["mdc", false, "1", "MDC-0001"],
    ["MDC", false, "0012", "MDC-0012"],
    ["MDC", false, "12345", "MDC-12345"],
    ["MDC", true, "7", "MDC-2026-0007"],
    ["", false, "", `${DEFAULT_SERIES}-0001`],
  ])("%s with year %s and number %s reads %s", (series, withYear, next, shown) => {
    expect(seriesPreview(series, withYear, next, 2026)).toBe(shown);
  });
});
