import { describe, expect, it } from "vitest";
import { vatDueDate } from "./closing";

describe("vatDueDate", () => {
  it("is the 25th of the next month, across the year end", () => {
    expect(vatDueDate("2025-03-31")).toBe("2025-04-25");
    expect(vatDueDate("2025-12-31")).toBe("2026-01-25");
  });
});
