// The editor's checks: the local ones at once, the server's once a draft is saved.
import type { Check, FormFields } from "./invoiceFields";
import { useTranslation } from "react-i18next";
import { Chip } from "../../components/ui";
import { formatDateList } from "../../lib/format";

export function ValidationCard({
  f,
  isEdit,
  identifier,
  series,
  check,
  checking,
}: {
  f: FormFields;
  isEdit: boolean;
  identifier: string;
  series: string;
  check: Check | undefined;
  checking: boolean;
}) {
  const { t } = useTranslation();
  const datesOk = !!f.issueDate && !!f.dueDate && f.dueDate >= f.issueDate;
  const local = [
    {
      ok: !!f.buyer,
      title: f.buyer ? t("invoiceForm.check.buyerOk") : t("invoiceForm.check.buyerMissing"),
      sub: f.buyer
        ? [f.buyer.legalName, f.buyer.cui].filter(Boolean).join(" · ")
        : isEdit
          ? t("invoiceForm.check.buyerHintEdit")
          : t("invoiceForm.check.buyerHintNew"),
    },
    {
      ok: !!series,
      title: series ? t("invoiceForm.check.seriesOk") : t("invoiceForm.check.seriesMissing"),
      sub: `BT-1 · ${t("invoiceForm.check.unique", { number: identifier })}`,
    },
    {
      ok: datesOk,
      title: datesOk ? t("invoiceForm.check.datesOk") : t("invoiceForm.check.datesBad"),
      sub: `BT-9 · ${formatDateList(f.dueDate)} ≥ ${formatDateList(f.issueDate)}`,
    },
  ];
  const failed = local.filter((c) => !c.ok).length + (check?.errors.length ?? 0);
  let chip: React.ReactNode;
  if (checking) chip = <Chip tone="warn">{t("invoiceForm.check.running")}</Chip>;
  else if (failed > 0) chip = <Chip tone="danger">{t("invoiceForm.check.errors", { count: failed })}</Chip>;
  else if (check?.isValid) chip = <Chip tone="ok">{t("invoiceForm.check.valid")}</Chip>;
  else chip = <Chip tone="warn">{t("invoiceForm.check.unchecked")}</Chip>;
  return (
    <section className="card" data-testid="validation-card">
      <div className="card-head">
        <h3>{t("invoiceForm.validationCard")}</h3>
        {chip}
      </div>
      <ul className="checks">
        {local.map((c) => (
          <li key={c.title} className={c.ok ? "ok" : "danger"}>
            <b>{c.title}</b>
            <small className="muted">{c.sub}</small>
          </li>
        ))}
        {check
          ? check.errors.map((e) => (
              <li key={`e-${e}`} className="danger">
                <b>{e}</b>
                <small className="muted">CIUS-RO · {t("invoiceForm.check.serverError")}</small>
              </li>
            ))
          : null}
        {check
          ? check.warnings.map((w) => (
              <li key={`w-${w}`} className="warn">
                <b>{w}</b>
                <small className="muted">CIUS-RO · {t("invoiceForm.check.serverWarning")}</small>
              </li>
            ))
          : null}
        {check && check.isValid && check.errors.length === 0 ? (
          <li className="ok">
            <b>{t("invoiceForm.check.serverValid")}</b>
            <small className="muted">{t("invoiceForm.check.serverValidSub")}</small>
          </li>
        ) : null}
        {!check ? (
          <li className="warn">
            <b>{checking ? t("invoiceForm.check.running") : t("invoiceForm.check.unavailable")}</b>
            <small className="muted">
              {isEdit ? t("invoiceForm.check.unavailableEdit") : t("invoiceForm.check.unavailableNew")}
            </small>
          </li>
        ) : null}
      </ul>
      <p className="muted small">{t("invoiceForm.check.schema")} CIUS-RO 1.0.1</p>
    </section>
  );
}
