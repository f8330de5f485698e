import { describe, expect, it } from "vitest";
import {
  actionOnLeave,
  contactInput,
  EMPTY_CONTACT,
  fromContact,
  saveError,
  viesQuery,
  type Contact,
  type ContactValues,
} from "./contactRules";

const form = (over: Partial<ContactValues>): ContactValues => ({ ...EMPTY_CONTACT, legalName: "Exemplu SRL", ...over });

describe("save rules", () => {
  it.each([
    ["", null],
    ["   ", null],
    ["12345674", null],
    ["RO12345674", null],
    ["ro12345678", null],
    ["  RO12  ", null],
    ["RO 123", "contacts.form.errCui"],
    ["DE123456789", "contacts.form.errCui"],
    ["1", "contacts.form.errCui"],
    ["12345678901", "contacts.form.errCui"],
    ["RORO123", "contacts.form.errCui"],
  ])("CUI %j gives %j", (cui, want) => {
    expect(saveError(form({ cui }))).toBe(want);
  });

  it.each([
    ["ATU12345678", "AT", null],
    ["U12345678", "AT", null],
    ["FR12345678901", "FR", null],
    ["FRXX123456789", "FR", null],
    ["NL123456789B01", "NL", null],
    ["ESX1234567X", "ES", null],
    ["DE 123 456 789", "DE", null],
    ["EL123456789", "GR", null],
    ["123456789", "GR", null],
    ["ATU", "AT", "contacts.form.errVat"],
    ["ABCDEFGH", "FR", "contacts.form.errVat"],
    ["DE1234567890123", "DE", "contacts.form.errVat"],
    ["ATU12345678", "RO", "contacts.form.errCui"],
  ])("VAT number %j of country %s gives %j", (cui, country, want) => {
    expect(saveError(form({ cui, country }))).toBe(want);
  });

  it.each([
    ["CJ", "RO", null],
    ["b", "RO", null],
    ["", "RO", null],
    ["ZZ", "RO", "contacts.form.errCounty"],
    ["Bucuresti", "RO", "contacts.form.errCounty"],
    ["Bavaria", "DE", null],
  ])("county %j in %s gives %j", (county, country, want) => {
    expect(saveError(form({ county, country }))).toBe(want);
  });

  it("refuses an empty name before looking at the CUI", () => {
    expect(saveError(form({ legalName: "  ", cui: "RO 123" }))).toBe("contacts.form.errName");
  });

  it.each([
    ["30", null],
    ["0", null],
    ["-3", "contacts.form.errTerm"],
    ["2.5", "contacts.form.errTerm"],
    ["99999999999999999999", "contacts.form.errTerm"],
  ])("payment term %j gives %j", (paymentTermDays, want) => expect(saveError(form({ paymentTermDays }))).toBe(want));
});

describe("the action of leaving the CUI field", () => {
  it.each([
    [{ cui: "RO12345674" }, null, { kind: "anaf", key: "12345674" }],
    [{ cui: "ro 12345674" }, null, null],
    [{ cui: "12" }, null, { kind: "anaf", key: "12" }],
    [{ cui: "1" }, null, null],
    [{ cui: "12345678901" }, null, null],
    [{ cui: "RO12345674", isIndividual: true }, null, null],
    [{ cui: "RO12345674" }, "12345674", null],
    [{ cui: "12345674" }, "12345674", null],
    [{ cui: "12345675" }, "12345674", { kind: "anaf", key: "12345675" }],
    [
      { cui: "123456789", country: "DE" },
      null,
      { kind: "vies", key: "DE 123456789", countryCode: "DE", vatNumber: "123456789" },
    ],
    [{ cui: "123456789", country: "DE" }, "DE 123456789", null],
    [{ cui: "", country: "DE" }, null, null],
  ])("%j after %j starts %j", (over, last, want) => {
    expect(actionOnLeave(form(over), last)).toEqual(want);
  });
});

describe("the VIES request", () => {
  it.each([
    ["123456789", "DE", { countryCode: "DE", vatNumber: "123456789" }],
    ["de 123 456 789", "DE", { countryCode: "DE", vatNumber: "123456789" }],
    ["FR12345678901", "RO", { countryCode: "FR", vatNumber: "12345678901" }],
    ["12345678", "RO", null],
    ["RO12345674", "RO", null],
    ["ATU12345678", "AT", { countryCode: "AT", vatNumber: "U12345678" }],
    ["EL123456789", "GR", { countryCode: "GR", vatNumber: "123456789" }],
    ["", "IT", null],
    ["123456789", "US", null],
    ["US123456789", "RO", null],
    ["CHE123456789", "CH", null],
  ])("%j with country %s asks %j", (cui, country, want) => {
    expect(viesQuery(cui, country)).toEqual(want);
  });
});

describe("the sent input", () => {
  it("trims optional texts, leaves out the empty ones and sends the CUI as typed", () => {
    const input = contactInput(
      form({ cui: " ro12345678 ", city: "  Cluj ", email: "   ", currency: "", paymentTermDays: "" }),
      { companyId: "c1" },
    );
    expect(input).toEqual({
      companyId: "c1",
      contactType: "CUSTOMER",
      legalName: "Exemplu SRL",
      isIndividual: false,
      vatPayer: false,
      cashVat: false,
      country: "RO",
      cui: "ro12345678",
      city: "Cluj",
    });
  });

  it("sends the currency and the payment term when set", () => {
    const input = contactInput(form({ currency: "EUR", paymentTermDays: " 30 " }), { companyId: "c1" });
    expect(input).toMatchObject({ currency: "EUR", paymentTermDays: 30 });
  });

  it("on an edit, clears a text the user emptied and leaves out the ones that were empty", () => {
    const stored: Contact = {
      id: "k1",
      companyId: "c1",
      contactType: "SUPPLIER",
      cui: "RO12345674",
      legalName: "Exemplu SRL",
      vatPayer: true,
      isIndividual: false,
      cashVat: false,
      address: null,
      city: "Cluj",
      county: "CJ",
      country: "RO",
      email: "a@b.ro",
      phone: null,
      currency: null,
      iban: null,
      bankName: null,
      swift: null,
      paymentTermDays: 15,
    };
    const values = { ...fromContact(stored), email: " ", city: "Dej" };
    const input = contactInput(values, { stored });
    expect(input).not.toHaveProperty("companyId");
    expect(input).not.toHaveProperty("phone");
    expect(input).toMatchObject({
      contactType: "SUPPLIER",
      email: "",
      city: "Dej",
      county: "CJ",
      currency: "RON",
      paymentTermDays: 15,
    });
  });
});
