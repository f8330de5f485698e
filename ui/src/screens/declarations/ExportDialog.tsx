// The header of the official VAT return: the declarant, the bank and the return's flags;
// both actions wait until the header is complete.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { NumberInput } from "../../components/NumberInput";
import { FormFoot, Modal } from "../../components/ui";
import { formatDateShort } from "../../lib/format";
import type { Company } from "../../lib/types";
import { formatUnixDateTime } from "../../lib/format";
import {
  caenValid,
  type D300Header,
  declaredRange,
  defaultHeader,
  type Filing,
  headerValid,
  type TipDecont,
} from "./rules";

const FLAGS = [
  "depusReprezentant",
  "solicitRamb",
  "bifaInterne",
  "bifaCereale",
  "bifaMob",
  "bifaDisp",
  "bifaCons",
] as const;

export function ExportDialog({
  company,
  filings,
  initial,
  year,
  month,
  busy,
  onClose,
  onPreview,
  onExport,
}: {
  company: Company;
  /** The company's filings: an earlier D300 of the declared period is named before a new one. */
  filings?: Filing[];
  initial: D300Header | null;
  year: number;
  month: number;
  busy: boolean;
  onClose: () => void;
  onPreview: (h: D300Header) => void;
  onExport: (h: D300Header) => void;
}) {
  const { t } = useTranslation();
  const [h, setH] = useState<D300Header>(() => initial ?? defaultHeader(company));
  const set = <K extends keyof D300Header>(key: K, value: D300Header[K]) => setH((old) => ({ ...old, [key]: value }));
  const range = declaredRange(h.tipDecont, year, month);
  const valid = headerValid(h);
  const earlier = (filings ?? [])
    .filter((f) => f.kind === "D300" && f.period === range.from.slice(0, 7))
    .sort((a, b) => b.filedAt - a.filedAt);
  const text = (key: keyof D300Header, label: string, required = false, maxLength?: number) => (
    <label className="field">
      <span>
        {label}
        {required ? " *" : ""}
      </span>
      <input
        value={h[key] as string}
        maxLength={maxLength}
        aria-label={label}
        onChange={(e) => set(key, e.target.value as never)}
      />
    </label>
  );
  return (
    <Modal title={t("declarations.dialog.title")} onClose={onClose} width={640}>
      <div data-testid="d300-export-dialog">
        <button className="btn small modal-x" aria-label={t("declarations.dialog.close")} onClick={onClose}>
          ×
        </button>
        <p className="muted">{t("declarations.dialog.subtitle")}</p>
        <p>
          <b>
            {t("declarations.dialog.declared", {
              from: formatDateShort(range.from),
              to: formatDateShort(range.to),
            })}
          </b>
        </p>
        <p className="banner info" data-testid="d300-export-locks">
          {t("declarations.dialog.locks", { from: formatDateShort(range.from), to: formatDateShort(range.to) })}
        </p>
        {earlier.length > 0 ? (
          <div className="banner warn" data-testid="d300-earlier-filing">
            {t("declarations.dialog.earlierFiling", {
              count: earlier.length,
              period: `${formatDateShort(range.from)} – ${formatDateShort(range.to)}`,
              date: formatUnixDateTime(earlier[0].filedAt),
              status: t(`declarations.filings.statuses.${earlier[0].anafStatus}`, {
                defaultValue: earlier[0].anafStatus,
              }),
            })}{" "}
            {t("declarations.dialog.newFiling", { count: earlier.length + 1 })}
          </div>
        ) : null}
        <div className="form-grid">
          {text("numeDeclar", t("declarations.dialog.nume"), true)}
          {text("prenumeDeclar", t("declarations.dialog.prenume"), true)}
          {text("functieDeclar", t("declarations.dialog.functie"))}
          <label className="field">
            <span>{t("declarations.dialog.caen")} *</span>
            <input
              value={h.caen}
              maxLength={4}
              aria-label={t("declarations.dialog.caen")}
              onChange={(e) => set("caen", e.target.value)}
            />
            {h.caen.trim() !== "" && !caenValid(h.caen) ? (
              <small className="field-error" role="alert">
                {t("declarations.dialog.caenInvalid")}
              </small>
            ) : null}
          </label>
          <label className="field">
            <span>{t("declarations.dialog.tipDecont")}</span>
            <select
              value={h.tipDecont}
              aria-label={t("declarations.dialog.tipDecont")}
              onChange={(e) => set("tipDecont", e.target.value as TipDecont)}
            >
              {(["L", "T", "S", "A"] as const).map((k) => (
                <option key={k} value={k}>
                  {t(`declarations.dialog.tip${k}`)}
                </option>
              ))}
            </select>
          </label>
          {text("banca", t("declarations.dialog.banca"))}
          {text("cont", t("declarations.dialog.cont"))}
          <label className="field">
            <span>{t("declarations.dialog.temei")}</span>
            <select
              value={h.temei}
              aria-label={t("declarations.dialog.temei")}
              onChange={(e) => set("temei", Number(e.target.value))}
            >
              <option value={0}>{t("declarations.dialog.temei0")}</option>
              <option value={2}>{t("declarations.dialog.temei2")}</option>
            </select>
          </label>
          <label className="field">
            <span>{t("declarations.dialog.proRata")}</span>
            <NumberInput
              kind="quantity"
              value={h.proRata}
              aria-label={t("declarations.dialog.proRata")}
              onChange={(v) => set("proRata", v)}
            />
            <small className="muted">{t("declarations.dialog.proRataHint")}</small>
          </label>
          <label className="field">
            <span>{t("declarations.dialog.nrEvid")}</span>
            <input
              value={h.nrEvid}
              aria-label={t("declarations.dialog.nrEvid")}
              onChange={(e) => set("nrEvid", e.target.value)}
            />
            <small className="muted">{t("declarations.dialog.nrEvidHint")}</small>
          </label>
        </div>
        <fieldset>
          <legend>{t("declarations.dialog.options")}</legend>
          {FLAGS.map((k) => (
            <label key={k} className="check">
              <input type="checkbox" checked={h[k]} onChange={(e) => set(k, e.target.checked)} />{" "}
              {t(`declarations.dialog.${k}`)}
            </label>
          ))}
        </fieldset>
        <p className="muted small">{t("declarations.dialog.noCorrective")}</p>
        <FormFoot
          saving={busy}
          canSave={valid}
          closeLabel={t("declarations.dialog.cancel")}
          onClose={onClose}
          extra={
            <button className="btn" disabled={!valid || busy} onClick={() => onPreview(h)}>
              {t("declarations.dialog.preview")}
            </button>
          }
          saveLabel={t("declarations.dialog.export")}
          onSave={() => onExport(h)}
        />
      </div>
    </Modal>
  );
}
