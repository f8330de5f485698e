import { describe, expect, it } from "vitest";
import { declarationOf, newForm, ORGANISER_COUNTRIES, partnerInitials, previewName, validity } from "./rules";

describe("e-Transport form", () => {
  it("sends a fresh form with its defaults", () => {
    const d = declarationOf(newForm(), { cui: "RO12345674", legalName: "Firma Test SRL" });
    expect(d.codTipOperatiune).toBe("30");
    expect(d.goods).toEqual([
      {
        codScopOperatiune: "101",
        codTarifar: "",
        denumireMarfa: "",
        cantitate: 0,
        codUnitateMasura: "KGM",
        greutateBruta: 0,
      },
    ]);
    expect([d.partner.codTara, d.transport.codTaraOrgTransport]).toEqual(["RO", "RO"]);
    expect(d.documents).toEqual([{ tipDocument: "20", numarDocument: "", dataDocument: "" }]);
    expect([d.locStart.codJudet, d.locFinal.codJudet]).toEqual([null, null]);
    expect(d.codDeclarant).toBe("RO12345674");
  });

  it("uses the company's name as organiser until the user types, even an empty text", () => {
    const company = { cui: "1", legalName: "Firma Test SRL" };
    expect(declarationOf(newForm(), company).transport.denumireOrgTransport).toBe("Firma Test SRL");
    expect(declarationOf({ ...newForm(), denumireOrgTransport: "" }, company).transport.denumireOrgTransport).toBe("");
    expect(declarationOf(newForm(), undefined).codDeclarant).toBe("");
  });

  it("offers Greece as EL and sends the county as a number", () => {
    expect(ORGANISER_COUNTRIES.find(([, n]) => n === "Grecia")?.[0]).toBe("EL");
    expect(declarationOf({ ...newForm(), judetStart: "12" }, undefined).locStart.codJudet).toBe(12);
  });

  it.each([
    ["B01XYZ", "2026-03-10", "etransport-B01XYZ.xml"],
    ["", "2026-03-10", "etransport-2026-03-10.xml"],
    ["", "", "etransport-uit.xml"],
  ])("names the preview of %j / %j", (nrVehicul, dataTransport, name) => {
    expect(previewName({ nrVehicul, dataTransport })).toBe(name);
  });
});

describe("register", () => {
  it("tells valid, expiring within a day and expired apart", () => {
    const now = 1_800_000_000;
    expect(validity(now + 23 * 3600, now)).toBe("soon");
    expect(validity(now - 3600, now)).toBe("expired");
    expect(validity(now + 86_400, now)).toBe("valid");
  });

  it("takes initials of one word or two", () => {
    expect(partnerInitials(" client ")).toBe("CL");
    expect(partnerInitials("client test srl")).toBe("CT");
  });
});

describe("goods numbers", () => {
  it("keeps the typed text and sends it as a number, a comma read as a point", () => {
    const form = newForm();
    form.goods[0] = { ...form.goods[0], cantitate: "1250,5", greutateBruta: "" };
    const [g] = declarationOf(form, undefined).goods;
    expect([g.cantitate, g.greutateBruta]).toEqual([1250.5, 0]);
  });
});
