import { describe, expect, test } from "vitest";
import { readTemplate, templateSettings, titleColor, validAccent } from "./templateRules";

describe("invoice template settings", () => {
  test("stored values read with their defaults", () => {
    expect(readTemplate({})).toEqual({
      preset: "clasic",
      accent: "#000000",
      headerNote: "",
      footerNote: "",
      showWords: true,
      showVatDetail: true,
    });
    const read = readTemplate({ preset: "", accent: "#12AB34", showWords: "0", showVatDetail: "false" });
    expect(read.preset).toBe("clasic");
    expect(read.accent).toBe("#12AB34");
    expect(read.showWords).toBe(false);
    // Only "0" turns a switch off.
    expect(read.showVatDetail).toBe(true);
  });

  test("a five-digit accent is saved as typed and drawn black", () => {
    const o = { ...readTemplate({}), preset: "modern", accent: "#12345", showWords: false };
    expect(templateSettings(o)).toEqual([
      ["invoice_template_preset", "modern"],
      ["invoice_template_accent", "#12345"],
      ["invoice_template_header_note", ""],
      ["invoice_template_footer_note", ""],
      ["invoice_template_show_words", "0"],
      ["invoice_template_show_vat_detail", "1"],
    ]);
    expect(validAccent("#12345")).toBe("#000000");
    expect(titleColor(o)).toBe("#000000");
  });

  test.each([
    ["clasic", "#FF0000", "#1D1D1F"],
    ["modern", "#FF0000", "#FF0000"],
    ["minimal", "#ff0000", "#ff0000"],
  ])("the title of %s with %s is %s", (preset, accent, colour) => {
    expect(titleColor({ ...readTemplate({}), preset, accent })).toBe(colour);
  });
});
