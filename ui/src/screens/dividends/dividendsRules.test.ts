import { describe, expect, it } from "vitest";
import { beneficiaryUpdate, type DistributionValues, d207Outcome, dividendInput, yearField } from "./dividendsRules";

const base: DistributionValues = {
  distributionDate: "2026-03-10",
  paymentDate: "",
  grossAmount: "",
  interim2025: false,
  shareholder: "  ",
  beneficiaryCnp: "",
  beneficiaryResident: true,
  beneficiaryType: "PJ",
  exempt: true,
};

describe("dividend input", () => {
  it.each([
    ["resident PJ keeps the exemption", {}, true],
    ["a PF never sends it", { beneficiaryType: "PF" as const }, false],
    ["a non-resident PJ never sends it", { beneficiaryResident: false }, false],
  ])("%s", (_, patch, exempt) => {
    expect(dividendInput("c1", { ...base, ...patch }).exemptArt434).toBe(exempt);
  });

  it("sends empty fields as null and an empty amount as 0", () => {
    const i = dividendInput("c1", base);
    expect(i).toMatchObject({ grossAmount: "0", paymentDate: null, shareholder: null, beneficiaryCnp: null });
  });
});

describe("beneficiary update", () => {
  const v = {
    paymentDate: "",
    shareholder: "Smith",
    beneficiaryCnp: "",
    beneficiaryResident: false,
    beneficiaryType: "PF" as const,
    beneficiaryCountry: "gb",
    beneficiaryForeignTaxId: " GB123 ",
  };
  it("sends the country and tax id for a non-resident and null for a resident", () => {
    expect(beneficiaryUpdate("d1", "c1", v)).toMatchObject({
      beneficiaryCountry: "GB",
      beneficiaryForeignTaxId: "GB123",
    });
    expect(beneficiaryUpdate("d1", "c1", { ...v, beneficiaryResident: true })).toMatchObject({
      beneficiaryCountry: null,
      beneficiaryForeignTaxId: null,
    });
  });
});

it("a year field ignores letters", () => {
  expect(yearField("20a5", "2025")).toBe("2025");
  expect(yearField("2024", "2025")).toBe("2024");
  expect(yearField("20245", "2024")).toBe("2024");
});

it("D207 claims a validation only when one passed", () => {
  const r = { path: "p", written: true, dukAvailable: false, dukPassed: false, issues: [] };
  expect(d207Outcome(r)).toBe("unvalidated");
  expect(d207Outcome({ ...r, dukAvailable: true, dukPassed: true })).toBe("validated");
  expect(d207Outcome({ ...r, dukAvailable: true })).toBe("warnings");
});
