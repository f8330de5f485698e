// One received e-invoice of the active company: its VAT breakdown, the intra-EU purchase
// kind, its download history and files, the supplier, advance regularisation and the
// supplier payments. Status changes stay in the local books; nothing goes to the authority.
import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useParams } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../../api";
import { Chip, Modal, PageHead, QueryErrorBanner } from "../../../components/ui";
import { openPath } from "../../../components/viewers/files";
import { formatMoneyText } from "../../../lib/decimal";
import { confirmDialog } from "../../../lib/dialog";
import { formatDateList } from "../../../lib/format";
import { toast } from "../../../lib/toast";
import { useAppState } from "../../../state/appState";
import { SupplierPaymentsCard } from "../SupplierPaymentsCard";
import { ART331_CODES } from "../../partners/products/rules";
import {
  art331Lines,
  foreignVatOnly,
  detailLabel,
  hasPrepaid,
  offersIntraEu,
  receivedOrigin,
  statusChip,
  type ReceivedInvoice,
  when,
} from "./rules";
import { fileName } from "../../reports/documents/rows";
import { AdvanceSettlement } from "./AdvanceSettlement";
import { HistoryCard } from "./HistoryCard";
import { LineAccountsCard } from "./LineAccountsCard";
import { SupplierCard } from "./SupplierCard";
import "./received.css";
import { useCan } from "../../../components/useCan";
import { NumberInput } from "../../../components/NumberInput";
import { formatRate } from "../../../lib/numbers";

interface Settlement {
  id: string;
  advanceBase: string;
  advanceVat: string;
  advanceVatRate: string;
  createdAt: number;
}

const detailKey = (companyId: string, id: string) => ["received", companyId, "detail", id] as const;

export function ReceivedDetailPage() {
  const { t } = useTranslation();
  const { id } = useParams({ strict: false }) as { id: string };
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="received-detail">
        <PageHead title={t("received.detail.title")} />
        <p className="muted">{t("received.detail.noCompany")}</p>
      </div>
    );
  }
  return <Detail key={`${companyId}:${id}`} companyId={companyId} id={id} />;
}

function Detail({ companyId, id }: { companyId: string; id: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [banner, setBanner] = useState<string | null>(null);
  const [reparsing, setReparsing] = useState(false);
  const [rateText, setRateText] = useState("");
  const [settling, setSettling] = useState(false);
  const detail = useQuery<ReceivedInvoice | null>({
    queryKey: detailKey(companyId, id),
    queryFn: () => api.received.get(id, companyId),
  });
  const inv = detail.data;
  const settlements = useQuery<Settlement[]>({
    queryKey: ["received", companyId, "settlements", id],
    queryFn: () => api.advanceSettlements.listReceived(companyId, id),
    enabled: !!inv && !inv.isAdvance,
  });
  useEffect(() => {
    if (!banner) return;
    const timer = setTimeout(() => setBanner(null), 3000);
    return () => clearTimeout(timer);
  }, [banner]);

  if (detail.isPending) return <p className="muted page">{t("received.loading")}</p>;
  if (detail.isError)
    return (
      <div className="page">
        <QueryErrorBanner
          error={detail.error}
          label={t("received.detail.queryLabel")}
          onRetry={() => void detail.refetch()}
        />
      </div>
    );
  if (!inv) return <p className="muted page">{t("received.detail.notFound")}</p>;

  const label = detailLabel(inv);
  const chip = statusChip(inv.status);
  const hasNet = inv.netAmount != null;
  const hasVat = inv.vatAmount != null;
  const invalidate = () => qc.invalidateQueries({ queryKey: ["received", companyId] });

  const setStatus = async (next: string) => {
    try {
      await api.received.updateStatus(inv.id, companyId, next);
      await invalidate();
      setBanner(t("received.detail.marked", { status: t(`received.statusLower.${statusChip(next).key}`) }));
    } catch (err) {
      toast.error(errorText(err, t("received.msg.statusFailed")));
    }
  };
  const reparse = async () => {
    setReparsing(true);
    try {
      const n = Number(await api.received.reparseVat(companyId));
      await invalidate();
      toast.success(t("received.msg.reparsed", { count: n }));
    } catch (err) {
      toast.error(errorText(err, t("received.msg.reparseFailed")));
    } finally {
      setReparsing(false);
    }
  };
  const setKind = async (kind: "goods" | "services") => {
    try {
      await api.received.setIntraEuKind(inv.id, companyId, kind);
      await detail.refetch();
    } catch (err) {
      toast.error(errorText(err, t("received.detail.intraEu.failed")));
    }
  };
  const setArt331 = async (lineId: string, code: string) => {
    try {
      await api.received.setArt331Code(inv.id, companyId, lineId, code || undefined);
      await detail.refetch();
    } catch (err) {
      toast.error(errorText(err, t("received.detail.art331.failed")));
    }
  };
  // A foreign invoice without the bank's rate stays out of the journal and the returns.
  const saveRate = async () => {
    try {
      await api.received.setExchangeRate(companyId, inv.id, rateText.trim());
      setRateText("");
      await invalidate();
      toast.success(t("received.detail.doc.rateSaved"));
    } catch (err) {
      toast.error(errorText(err, t("received.detail.doc.rateFailed")));
    }
  };
  const setAdvance = async (isAdvance: boolean) => {
    try {
      await api.received.setAdvanceFlag(inv.id, companyId, isAdvance);
      await invalidate();
      toast.success(t(isAdvance ? "received.detail.advance.marked" : "received.detail.advance.unmarked"));
    } catch (err) {
      toast.error(errorText(err, t("received.detail.advance.flagFailed")));
    }
  };
  const undo = async (s: Settlement) => {
    if (!(await confirmDialog(t("received.detail.settlements.confirm"), t("received.detail.settlements.title"))))
      return;
    try {
      await api.advanceSettlements.deleteReceived(s.id, companyId);
      await qc.invalidateQueries({ queryKey: ["received", companyId, "settlements", id] });
      toast.success(t("received.detail.settlements.undone"));
    } catch (err) {
      toast.error(errorText(err, t("received.detail.settlements.undoFailed")));
    }
  };
  const openFile = async (path: string | null | undefined, fileLabel: string) => {
    if (!path) return void toast.error(t("received.detail.files.missing", { label: fileLabel }));
    try {
      await openPath(path);
    } catch (err) {
      toast.error(errorText(err, t("received.detail.files.failed", { label: fileLabel })));
    }
  };
  const statusTitle = t("received.detail.statusTitle");
  const vatChip = hasNet && hasVat ? "parsed" : hasNet ? "vatMissing" : "unavailable";
  const vatTone = { parsed: "ok", vatMissing: "danger", unavailable: "warn" } as const;
  const foreignVat = inv.foreignVat ?? [];
  // An invoice whose whole VAT is another state's deducts nothing here.
  const onlyForeign = foreignVatOnly(inv);
  const vatFoot = onlyForeign
    ? "noContribution"
    : hasNet && hasVat
      ? "contributes"
      : hasNet
        ? "checkInvoice"
        : "noContribution";
  const money = (v: string | null | undefined) => (v == null ? "—" : `${formatMoneyText(v)} ${inv.currency}`);
  // A foreign-currency amount with its lei figure beside it.
  const withLei = (v: string | null | undefined, lei: string | null | undefined) =>
    v != null && lei != null && inv.currency && inv.currency !== "RON"
      ? `${money(v)} · ${formatMoneyText(lei)} RON`
      : money(v);
  const prepaid = hasPrepaid(inv);

  return (
    <div className="page" data-testid="received-detail">
      <div className="crumb">
        <Link to="/received">{t("received.detail.crumb")}</Link> › {label}
      </div>
      <PageHead
        title={
          <>
            <span data-testid="received-label">{label}</span>{" "}
            <Chip tone={chip.tone}>{t(`received.status.${chip.key}`)}</Chip>
            {inv.isAdvance ? <Chip tone="warn">{t("received.detail.advanceChip")}</Chip> : null}
          </>
        }
        line={`${inv.issuerName}${t("received.detail.cui")}${inv.issuerCui} · ${t("received.detail.issued", { date: formatDateList(inv.issueDate) })}`}
        actions={
          <>
            <button className="btn" disabled={!inv.xmlPath} onClick={() => void openFile(inv.xmlPath, "XML")}>
              {t("received.detail.openXml")}
            </button>
            {inv.pdfPath ? (
              <button className="btn" onClick={() => void openFile(inv.pdfPath, "PDF")}>
                {t("received.detail.openPdf")}
              </button>
            ) : null}
            {can("reparse_received_vat") ? (
              <button
                className="btn"
                title={t("received.detail.reparseTitle")}
                disabled={reparsing}
                onClick={() => void reparse()}
              >
                {reparsing ? t("received.detail.reparsing") : t("received.detail.reparse")}
              </button>
            ) : null}
            {(chip.key === "NEW" || chip.key === "REVIEWED") && can("update_received_status") ? (
              <>
                <button className="btn" title={statusTitle} onClick={() => void setStatus("REJECTED")}>
                  {t("received.detail.rejectLocal")}
                </button>
                <button className="btn primary" title={statusTitle} onClick={() => void setStatus("APPROVED")}>
                  {t("received.detail.approveLocal")}
                </button>
              </>
            ) : null}
            {chip.key === "APPROVED" ? (
              <>
                {can("set_received_advance_flag") ? (
                  <button
                    className="btn"
                    title={t("received.detail.advanceTitle")}
                    onClick={() => void setAdvance(!inv.isAdvance)}
                  >
                    {inv.isAdvance ? t("received.detail.unmarkAdvance") : t("received.detail.markAdvance")}
                  </button>
                ) : null}
                {can("create_advance_received_settlement") ? (
                  <button className="btn" onClick={() => setSettling(true)}>
                    {t("received.detail.settle")}
                  </button>
                ) : null}
                {can("update_received_status") ? (
                  <button className="btn" title={statusTitle} onClick={() => void setStatus("ARCHIVED")}>
                    {t("received.detail.archive")}
                  </button>
                ) : null}
              </>
            ) : null}
            {chip.key === "REJECTED" && can("update_received_status") ? (
              <button className="btn" title={statusTitle} onClick={() => void setStatus("REVIEWED")}>
                {t("received.detail.reexamine")}
              </button>
            ) : null}
          </>
        }
      />
      {banner ? (
        <div className="banner ok" role="status" data-testid="status-banner">
          <span>
            {banner} {t("received.detail.markedNote")}
          </span>
          <button className="btn small" aria-label={t("shared.common.close")} onClick={() => setBanner(null)}>
            ×
          </button>
        </div>
      ) : null}
      {!hasNet ? (
        <div className="banner warn">
          <span>
            <b>{t("received.detail.noVatBold")}</b> {t("received.detail.noVat1")}{" "}
            <b>{t("received.detail.noVatBold2")}</b> {t("received.detail.noVat2")}
          </span>
        </div>
      ) : null}
      <div className="received-grid">
        <section className="card" data-testid="vat-card">
          <div className="card-head">
            <h3>{t("received.detail.vat.title")}</h3>
            <Chip tone={vatTone[vatChip]}>{t(`received.detail.vat.${vatChip}`)}</Chip>
          </div>
          <dl className="kv">
            <dt>{t("received.detail.vat.base")}</dt>
            <dd>{withLei(inv.netAmount, inv.netAmountRon)}</dd>
            <dt>{t("received.detail.vat.vat")}</dt>
            <dd>{withLei(inv.vatAmount, inv.vatAmountRon)}</dd>
            {inv.taxInclusiveAmount != null ? (
              <>
                <dt>{t("received.detail.vat.taxInclusive")}</dt>
                <dd data-testid="tax-inclusive">{money(inv.taxInclusiveAmount)}</dd>
              </>
            ) : null}
            {prepaid ? (
              <>
                <dt>{t("received.detail.vat.prepaid")}</dt>
                <dd data-testid="prepaid">{money(inv.prepaidAmount)}</dd>
                <dt>{t("received.detail.vat.payable")}</dt>
                <dd data-testid="payable">{withLei(inv.totalAmount, inv.totalAmountRon)}</dd>
              </>
            ) : (
              <>
                <dt>{t("received.detail.vat.total")}</dt>
                <dd>{withLei(inv.totalAmount, inv.totalAmountRon)}</dd>
              </>
            )}
          </dl>
          {prepaid && inv.prepaidUncovered ? (
            <div className="banner warn" role="note" data-testid="prepaid-uncovered">
              <span>{t("received.detail.vat.prepaidUncovered", { amount: money(inv.prepaidAmount) })}</span>
            </div>
          ) : null}
          {foreignVat.length > 0 ? (
            <div className="banner warn" role="note" data-testid="foreign-vat">
              <span>
                {foreignVat.map((f) => (
                  <span key={f.id}>
                    {t("received.detail.vat.foreign", {
                      state: f.state,
                      vat: money(f.vatAmount),
                      rate: f.vatRate,
                    })}{" "}
                  </span>
                ))}
                {t("received.detail.vat.foreignRule")}
              </span>
            </div>
          ) : null}
          <div className="list-foot muted">
            <span>{t(`received.detail.vat.${vatFoot}`)}</span>
            <b>
              {t("received.detail.vat.total")} {money(inv.totalAmount)}
            </b>
          </div>
        </section>
        <LineAccountsCard companyId={companyId} invoice={inv} onChanged={() => detail.refetch()} />
        {art331Lines(inv).length > 0 ? (
          <section className="card" data-testid="received-art331">
            <div className="card-head">
              <h3>{t("received.detail.art331.title")}</h3>
            </div>
            {art331Lines(inv).map((l) => (
              <label key={l.id} className="field">
                {t("received.detail.art331.line", { base: money(l.baseAmount) })}
                <select
                  name={`art331-${l.id}`}
                  value={l.art331Code ?? ""}
                  disabled={!can("set_received_art331_code")}
                  onChange={(e) => void setArt331(l.id, e.target.value)}
                >
                  <option value="">{t("received.detail.art331.none")}</option>
                  {ART331_CODES.map((c) => (
                    <option key={c} value={c}>
                      {`${c} — ${t(`products.art331Codes.${c}`)}`}
                    </option>
                  ))}
                </select>
              </label>
            ))}
            {art331Lines(inv).some((l) => !l.art331Code) ? (
              <div className="banner warn" role="note" data-testid="art331-missing">
                <span>{t("received.detail.art331.missing")}</span>
              </div>
            ) : null}
            <p className="muted small">{t("received.detail.art331.note")}</p>
          </section>
        ) : null}
        {offersIntraEu(inv) ? (
          <section className="card" data-testid="received-intra-eu">
            <div className="card-head">
              <h3>{t("received.detail.intraEu.title")}</h3>
            </div>
            <div className="tabs" role="tablist">
              {(["goods", "services"] as const).map((k) => (
                <button
                  key={k}
                  role="tab"
                  aria-selected={inv.intraEuKind === k}
                  className={inv.intraEuKind === k ? "tab active" : "tab"}
                  disabled={inv.intraEuKind === k || !can("set_received_intra_eu_kind")}
                  onClick={() => void setKind(k)}
                >
                  {t(`received.detail.intraEu.${k}`)}
                </button>
              ))}
            </div>
            <p className="small">
              {t("received.detail.intraEu.line")} {t("received.detail.intraEu.goodsRows")} ·{" "}
              {t("received.detail.intraEu.servicesRows")}
            </p>
            <p className="muted small">{t("received.detail.intraEu.note")}</p>
          </section>
        ) : null}
        <HistoryCard invoice={inv} />
        <section className="card">
          <div className="card-head">
            <h3>{t("received.detail.files.title")}</h3>
          </div>
          <ul className="checks">
            <li>
              <span>
                <b>{t("received.detail.files.xml")}</b>
                <div className="muted small mono" title={inv.xmlPath ?? undefined}>
                  {inv.xmlPath ? fileName(inv.xmlPath) : "—"}
                </div>
              </span>
              <button className="btn small" onClick={() => void openFile(inv.xmlPath, "XML")}>
                {t("received.detail.files.open")}
              </button>
            </li>
            {inv.pdfPath ? (
              <li>
                <span>
                  <b>{t("received.detail.files.pdf")}</b>
                  <div className="muted small mono" title={inv.pdfPath}>
                    {fileName(inv.pdfPath)}
                  </div>
                </span>
                <button className="btn small" onClick={() => void openFile(inv.pdfPath, "PDF")}>
                  {t("received.detail.files.open")}
                </button>
              </li>
            ) : null}
          </ul>
        </section>
        {settlements.data && settlements.data.length > 0 ? (
          <section className="card" data-testid="settlements">
            <div className="card-head">
              <h3>{t("received.detail.settlements.title")}</h3>
            </div>
            <ul className="checks">
              {settlements.data.map((s) => (
                <li key={s.id}>
                  <span>
                    {when(s.createdAt)} ·{" "}
                    {t("received.detail.settlements.line", {
                      base: formatMoneyText(s.advanceBase),
                      vat: formatMoneyText(s.advanceVat),
                      rate: formatRate(s.advanceVatRate),
                    })}
                  </span>
                  {can("delete_advance_received_settlement") ? (
                    <button className="btn small" onClick={() => void undo(s)}>
                      {t("received.detail.settlements.undo")}
                    </button>
                  ) : null}
                </li>
              ))}
            </ul>
          </section>
        ) : null}
        <SupplierCard invoice={inv} />
        <section className="card">
          <div className="card-head">
            <h3>{t("received.detail.doc.title")}</h3>
          </div>
          <dl className="kv">
            <dt>{t("received.detail.doc.number")}</dt>
            <dd className="mono">{label}</dd>
            <dt>{t("received.detail.doc.issueDate")}</dt>
            <dd>{formatDateList(inv.issueDate)}</dd>
            <dt>{t("received.detail.doc.currency")}</dt>
            <dd>{inv.currency}</dd>
            {inv.exchangeRate != null || inv.currency.toUpperCase() !== "RON" ? (
              <>
                <dt>{t("received.detail.doc.rate")}</dt>
                <dd data-testid="received-rate">
                  {inv.exchangeRate != null ? formatRate(inv.exchangeRate, 4) : t("received.detail.doc.rateMissing")}
                  {inv.currency.toUpperCase() !== "RON" && can("set_received_exchange_rate") ? (
                    <span className="inline-form">
                      <NumberInput
                        kind="quantity"
                        className="input"
                        aria-label={t("received.detail.doc.rateInput")}
                        placeholder="4,9775"
                        value={rateText}
                        onChange={setRateText}
                      />
                      <button className="btn" disabled={rateText.trim() === ""} onClick={() => void saveRate()}>
                        {t("received.detail.doc.rateSave")}
                      </button>
                    </span>
                  ) : null}
                </dd>
              </>
            ) : null}
            {receivedOrigin(inv) === "file" ? (
              <>
                <dt>{t("received.detail.doc.sourceFile")}</dt>
                <dd>{inv.sourceFile || "—"}</dd>
                <dt>{t("received.detail.doc.importedAt")}</dt>
                <dd>{when(inv.downloadedAt)}</dd>
              </>
            ) : receivedOrigin(inv) === "import" ? (
              <>
                <dt>{t("received.detail.doc.origin")}</dt>
                <dd>{t("received.detail.doc.originImport")}</dd>
                <dt>{t("received.detail.doc.importedAt")}</dt>
                <dd>{when(inv.downloadedAt)}</dd>
              </>
            ) : (
              <>
                <dt>{t("received.detail.doc.anafIndex")}</dt>
                <dd>{inv.anafIndex || "—"}</dd>
                <dt>{t("received.detail.doc.downloadId")}</dt>
                <dd className="mono">{inv.anafDownloadId}</dd>
                <dt>{t("received.detail.doc.downloadedAt")}</dt>
                <dd>{when(inv.downloadedAt)}</dd>
              </>
            )}
            <dt>{t("received.detail.doc.createdAt")}</dt>
            <dd>{when(inv.createdAt)}</dd>
          </dl>
        </section>
      </div>
      <SupplierPaymentsCard
        companyId={companyId}
        invoice={{ id: inv.id, currency: inv.currency, totalAmount: inv.totalAmount }}
      />
      {settling ? (
        <Modal title={t("received.detail.advance.title")} onClose={() => setSettling(false)}>
          <AdvanceSettlement companyId={companyId} invoice={inv} label={label} onDone={() => setSettling(false)} />
        </Modal>
      ) : null}
    </div>
  );
}
