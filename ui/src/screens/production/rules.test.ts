import { describe, expect, it } from "vitest";
import { toText } from "../../lib/decimal";
import { scaledQty, unabsorbedPreview } from "./rules";

describe("production screen figures", () => {
  it("scales a component to the quantity produced, to six decimals", () => {
    expect(toText(scaledQty("3", "5", "2"))).toBe("7.500000");
    expect(toText(scaledQty("0.125", "3", "2"))).toBe("0.187500");
    expect(toText(scaledQty("0.333", "3", "0"))).toBe("0.333");
  });

  it.each([
    ["1000", "100", "80", "200.00"],
    ["1000", "100", "120", "0"],
    ["100", "3", "1", "66.67"],
    ["", "100", "80", "0"],
  ])("fixed %s, capacity %s, quantity %s leave %s unabsorbed", (fixed, capacity, qty, left) => {
    expect(toText(unabsorbedPreview(fixed, capacity, qty))).toBe(left);
  });
});
