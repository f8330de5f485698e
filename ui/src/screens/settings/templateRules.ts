// The invoice template's settings: how stored values read, how they are written back, and
// the colours the live preview uses.

export type Preset = "clasic" | "modern" | "minimal";

export interface TemplateOptions {
  preset: string;
  accent: string;
  headerNote: string;
  footerNote: string;
  showWords: boolean;
  showVatDetail: boolean;
}

export const TEMPLATE_KEYS = {
  preset: "invoice_template_preset",
  accent: "invoice_template_accent",
  headerNote: "invoice_template_header_note",
  footerNote: "invoice_template_footer_note",
  showWords: "invoice_template_show_words",
  showVatDetail: "invoice_template_show_vat_detail",
} as const;

export const DEFAULT_TEMPLATE: TemplateOptions = {
  preset: "clasic",
  accent: "#000000",
  headerNote: "",
  footerNote: "",
  showWords: true,
  showVatDetail: true,
};

export const HEADER_MAX = 240;
export const FOOTER_MAX = 400;

type Stored = Partial<Record<keyof TemplateOptions, string | null | undefined>>;

/** A non-empty text replaces its default; a present switch is on unless it is "0". */
export function readTemplate(stored: Stored): TemplateOptions {
  const text = (v: string | null | undefined, d: string) => (v ? v : d);
  const flag = (v: string | null | undefined) => (v === null || v === undefined ? true : v !== "0");
  return {
    preset: text(stored.preset, DEFAULT_TEMPLATE.preset),
    accent: text(stored.accent, DEFAULT_TEMPLATE.accent),
    headerNote: text(stored.headerNote, ""),
    footerNote: text(stored.footerNote, ""),
    showWords: flag(stored.showWords),
    showVatDetail: flag(stored.showVatDetail),
  };
}

/** The six settings as written: the accent as typed, the switches as "1" or "0". */
export function templateSettings(o: TemplateOptions): [string, string][] {
  return [
    [TEMPLATE_KEYS.preset, o.preset],
    [TEMPLATE_KEYS.accent, o.accent],
    [TEMPLATE_KEYS.headerNote, o.headerNote],
    [TEMPLATE_KEYS.footerNote, o.footerNote],
    [TEMPLATE_KEYS.showWords, o.showWords ? "1" : "0"],
    [TEMPLATE_KEYS.showVatDetail, o.showVatDetail ? "1" : "0"],
  ];
}

/** The accent when it is "#" and six hexadecimal digits, else black. */
export function validAccent(text: string): string {
  return /^#[0-9a-fA-F]{6}$/.test(text) ? text : "#000000";
}

export function titleColor(o: TemplateOptions): string {
  return o.preset === "modern" || o.preset === "minimal" ? validAccent(o.accent) : "#1D1D1F";
}

/** The colour of the sections' rule lines: the accent for modern only. */
export function ruleColor(o: TemplateOptions): string | undefined {
  return o.preset === "modern" ? validAccent(o.accent) : undefined;
}

export function firstLines(text: string, n: number): string[] {
  return text ? text.split(/\r?\n/).slice(0, n) : [];
}
