// Field checks shared by the company forms.

/** An optional "RO" (any case) followed by 2 to 10 digits. */
export function isCuiFormat(text: string): boolean {
  return /^(ro)?\d{2,10}$/i.test(text.trim());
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
