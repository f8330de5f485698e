import { describe, expect, it } from "vitest";
import { parseRoNumber } from "../lib/numbers";
import { numberFieldText } from "./NumberInput";

describe("numberFieldText", () => {
  it("shows a stored value so that it reads back as the same number", () => {
    for (const [stored, kind, shown] of [
      ["5200.00", "amount", "5.200,00"],
      ["7.123", "amount", "7,123"],
      ["1250", "amount", "1.250"],
      ["1250", "quantity", "1250"],
      ["7.123", "quantity", "7,123"],
      ["4.9775", "quantity", "4,9775"],
    ] as const) {
      expect(numberFieldText(stored, kind)).toBe(shown);
      expect(parseRoNumber(shown, kind)).toBe(stored);
    }
  });
});
