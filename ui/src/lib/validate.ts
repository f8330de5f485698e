// Field checks shared by the company forms.

/** An optional "RO" (any case) followed by 2 to 10 digits. */
export function isCuiFormat(text: string): boolean {
  return /^(ro)?\d{2,10}$/i.test(text.trim());
}

/** The VAT prefix of an EU country: Greece writes "EL". */
export function vatPrefix(country: string): string {
  const c = country.trim().toUpperCase();
  return c === "GR" ? "EL" : c;
}

/**
 * A foreign VAT number as the countries write it: an optional country prefix, then 2 to
 * 12 letters and digits with at least one digit ("ATU12345678", "FR12345678901",
 * "NL123456789B01", "ESX1234567X", "EL123456789").
 */
export function isForeignVatFormat(text: string, country: string): boolean {
  let code = text.replace(/[\s.-]+/g, "").toUpperCase();
  const prefix = vatPrefix(country);
  if (prefix && code.startsWith(prefix)) code = code.slice(prefix.length);
  else if (country.toUpperCase() === "GR" && code.startsWith("GR")) code = code.slice(2);
  return /^[A-Z0-9+*]{2,12}$/.test(code) && /\d/.test(code);
}

/** Empty passes; otherwise the ISO 13616 check, computed digit by digit. */
export function isValidIban(text: string): boolean {
  const iban = text.replace(/\s+/g, "").toUpperCase();
  if (iban === "") return true;
  if (iban.length < 15 || iban.length > 34) return false;
  if (!/^[A-Z]{2}\d{2}[A-Z0-9]+$/.test(iban)) return false;
  const moved = iban.slice(4) + iban.slice(0, 4);
  let rest = 0;
  for (const ch of moved) {
    const digits = ch >= "A" && ch <= "Z" ? String(ch.charCodeAt(0) - 55) : ch;
    for (const d of digits) rest = (rest * 10 + Number(d)) % 97;
  }
  return rest === 1;
}

export function isValidEmail(text: string): boolean {
  const t = text.trim();
  return t === "" || /^[^\s@]+@[^\s@]+\.[^\s@]{2,}$/.test(t);
}
