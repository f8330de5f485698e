// Delivery notes: the list, a new draft, and one note with its issue from stock and its
// link to the invoice issued on its basis.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { CompanyScreen } from "../../components/register";
import { Chip, FormFoot, Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { NumberInput, numberOfCanonical } from "../../components/NumberInput";
import { add, type Dec, div100, formatDec, formatMoneyText, mul, parseDec, round, ZERO } from "../../lib/decimal";
import { formatQuantity, formatStoredDecimal } from "../../lib/numbers";
import { LIST_LIMIT } from "../../lib/paging";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Product } from "../products/rules";
import { useGestiuni } from "./GestiuniPage";

interface Aviz {
  id: string;
  contactId: string;
  fullNumber: string;
  avizDate: string;
  status: string;
  invoiceId: string | null;
  gestiuneId: string | null;
  currency: string;
  totalAmount: string;
}

interface AvizLine {
  id: string;
  position: number;
  name: string;
  quantity: string;
  unitPrice: string;
  subtotalAmount: string;
}

interface LineDraft {
  key: number;
  productId: string;
  name: string;
  quantity: string;
  unitPrice: string;
  vatRate: string;
}

export function AvizePage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="avize" title={t("stock.avize.title")} notice={t("stock.transfer.noCompany")}>
      {(companyId) => <AvizeScreen companyId={companyId} />}
    </CompanyScreen>
  );
}

function AvizeScreen({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const list = useQuery<Aviz[]>({ queryKey: ["avize", companyId], queryFn: () => api.avize.list(companyId) });
  const [creating, setCreating] = useState(false);
  const [shown, setShown] = useState<string | null>(null);
  const rows = list.data ?? [];
  if (shown) return <AvizDetail companyId={companyId} avizId={shown} onBack={() => setShown(null)} />;
  return (
    <div className="page" data-testid="avize">
      <PageHead
        title={t("stock.avize.title")}
        actions={
          can("create_aviz") ? (
            <button className="btn primary" onClick={() => setCreating(true)}>
              {t("stock.avize.new")}
            </button>
          ) : null
        }
      />
      {list.isPending ? <p className="muted">{t("stock.loading")}</p> : null}
      {list.isError ? (
        <QueryErrorBanner error={list.error} label={t("stock.avize.queryLabel")} onRetry={() => void list.refetch()} />
      ) : null}
      {list.isSuccess && rows.length === 0 ? <p className="muted">{t("stock.avize.empty")}</p> : null}
      {rows.length > 0 ? (
        <table className="table" data-testid="avize-table">
          <thead>
            <tr>
              <th>{t("stock.avize.colNumber")}</th>
              <th>{t("stock.avize.colDate")}</th>
              <th className="num">{t("stock.avize.colTotal")}</th>
              <th>{t("stock.avize.colStatus")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((a) => (
              <tr key={a.id} className="clickable" data-aviz={a.fullNumber} onClick={() => setShown(a.id)}>
                <td>{a.fullNumber}</td>
                <td>{a.avizDate}</td>
                <td className="num">
                  {formatMoneyText(a.totalAmount)} {a.currency}
                </td>
                <td>
                  <Chip>{a.status}</Chip>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {creating ? (
        <AvizDialog
          companyId={companyId}
          onClose={() => setCreating(false)}
          onSaved={(id) => {
            setCreating(false);
            setShown(id);
          }}
        />
      ) : null}
    </div>
  );
}

const CURRENCIES = ["RON", "EUR", "USD"];

let nextLine = 0;
const emptyDraft = (): LineDraft => ({
  key: nextLine++,
  productId: "",
  name: "",
  quantity: "1",
  unitPrice: "0",
  vatRate: "21",
});

/** Subtotal, VAT and total of the lines as the note stores them: each line rounded to bani. */
export function avizTotals(lines: Pick<LineDraft, "quantity" | "unitPrice" | "vatRate">[]): [Dec, Dec, Dec] {
  let net = ZERO;
  let vat = ZERO;
  for (const l of lines) {
    const sub = round(mul(parseDec(l.quantity) ?? ZERO, parseDec(l.unitPrice) ?? ZERO), 2);
    net = add(net, sub);
    vat = add(vat, round(div100(mul(sub, parseDec(l.vatRate) ?? ZERO)), 2));
  }
  return [net, vat, add(net, vat)];
}

function AvizDialog({
  companyId,
  onClose,
  onSaved,
}: {
  companyId: string;
  onClose: () => void;
  onSaved: (id: string) => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const gestiuni = useGestiuni(companyId);
  const contacts = useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["contacts", companyId, "all-for-docs"],
    queryFn: () => api.contacts.list({ companyId }),
  });
  const products = useQuery<Product[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
  });
  const [contactId, setContactId] = useState("");
  const [series, setSeries] = useState("AV");
  const [date, setDate] = useState(new Date().toISOString().slice(0, 10));
  const [gestiuneId, setGestiuneId] = useState("");
  const [currency, setCurrency] = useState("RON");
  const [rate, setRate] = useState("");
  const [lines, setLines] = useState<LineDraft[]>(() => [emptyDraft()]);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string>();
  const setLine = (i: number, patch: Partial<LineDraft>) =>
    setLines((ls) => ls.map((l, k) => (k === i ? { ...l, ...patch } : l)));
  const [net, vat, total] = avizTotals(lines);
  const save = async () => {
    // Texts that are no number stay as typed: refuse them here rather than send NaN.
    const numbers = [
      ...lines.flatMap((l) => [l.quantity, l.unitPrice, l.vatRate]),
      ...(currency === "RON" ? [] : [rate]),
    ];
    if (numbers.some((n) => Number.isNaN(numberOfCanonical(n)))) {
      setError(t("shared.number.invalid"));
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      const made: { aviz: Aviz } = await api.avize.create({
        companyId,
        contactId,
        series,
        avizDate: date,
        gestiuneId: gestiuneId || undefined,
        currency,
        exchangeRate: currency === "RON" || !rate ? undefined : numberOfCanonical(rate),
        lines: lines.map((l) => ({
          productId: l.productId || undefined,
          name: l.name,
          quantity: numberOfCanonical(l.quantity),
          unit: "buc",
          unitPrice: numberOfCanonical(l.unitPrice),
          vatRate: numberOfCanonical(l.vatRate),
          vatCategory: "S",
        })),
      });
      toast.success(t("stock.avize.saved"));
      await qc.invalidateQueries({ queryKey: ["avize", companyId] });
      onSaved(made.aviz.id);
    } catch (err) {
      setError(errorText(err, t("stock.avize.saveFailed")));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Modal title={t("stock.avize.new")} onClose={onClose} width={900}>
      <div className="form-grid">
        <label>
          {t("stock.avize.customer")}
          <select name="contactId" value={contactId} onChange={(e) => setContactId(e.target.value)}>
            <option value="">—</option>
            {(contacts.data ?? []).map((c) => (
              <option key={c.id} value={c.id}>
                {c.legalName}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("stock.avize.series")}
          <input name="series" value={series} onChange={(e) => setSeries(e.target.value)} />
        </label>
        <label>
          {t("stock.avize.colDate")}
          <input name="avizDate" type="date" value={date} onChange={(e) => setDate(e.target.value)} />
        </label>
        <label>
          {t("stock.nir.gestiune")}
          <select name="gestiuneId" value={gestiuneId} onChange={(e) => setGestiuneId(e.target.value)}>
            <option value="">{t("stock.transfer.pickGestiune")}</option>
            {(gestiuni.data ?? []).map((g) => (
              <option key={g.id} value={g.id}>
                {g.cod} — {g.denumire}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("stock.avize.currency")}
          <select name="currency" value={currency} onChange={(e) => setCurrency(e.target.value)}>
            {CURRENCIES.map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        </label>
        {currency !== "RON" ? (
          <label>
            {t("stock.avize.rate")}
            <NumberInput name="exchangeRate" value={rate} onChange={setRate} />
          </label>
        ) : null}
      </div>
      <table className="table" data-testid="aviz-lines">
        <thead>
          <tr>
            <th>{t("stock.nir.colProduct")}</th>
            <th>{t("stock.nir.colName")}</th>
            <th>{t("stock.nir.colQty")}</th>
            <th>{t("stock.nir.colUnitCost")}</th>
            <th>{t("stock.nir.colVat")}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {lines.map((line, i) => (
            <tr key={line.key} data-line={i + 1}>
              <td>
                <select
                  name="productId"
                  value={line.productId}
                  onChange={(e) => {
                    const p = (products.data ?? []).find((x) => x.id === e.target.value);
                    setLine(i, { productId: e.target.value, name: p ? p.name : line.name });
                  }}
                >
                  <option value="">—</option>
                  {(products.data ?? []).map((p) => (
                    <option key={p.id} value={p.id}>
                      {p.name}
                    </option>
                  ))}
                </select>
              </td>
              <td>
                <input name="name" value={line.name} onChange={(e) => setLine(i, { name: e.target.value })} />
              </td>
              <td>
                <NumberInput name="quantity" value={line.quantity} onChange={(v) => setLine(i, { quantity: v })} />
              </td>
              <td>
                <NumberInput name="unitPrice" value={line.unitPrice} onChange={(v) => setLine(i, { unitPrice: v })} />
              </td>
              <td>
                <NumberInput name="vatRate" value={line.vatRate} onChange={(v) => setLine(i, { vatRate: v })} />
              </td>
              <td>
                <button
                  className="btn small"
                  aria-label={t("stock.avize.removeLine")}
                  disabled={lines.length === 1}
                  onClick={() => setLines((ls) => ls.filter((_, k) => k !== i))}
                >
                  ✕
                </button>
              </td>
            </tr>
          ))}
        </tbody>
        <tfoot data-testid="aviz-totals">
          <tr>
            <td colSpan={4}>{t("stock.avize.subtotal")}</td>
            <td className="num" data-col="subtotal" colSpan={2}>
              {formatDec(net, 2)} {currency}
            </td>
          </tr>
          <tr>
            <td colSpan={4}>{t("stock.avize.vat")}</td>
            <td className="num" data-col="vat" colSpan={2}>
              {formatDec(vat, 2)} {currency}
            </td>
          </tr>
          <tr>
            <td colSpan={4}>
              <b>TOTAL</b>
            </td>
            <td className="num" data-col="total" colSpan={2}>
              <b>
                {formatDec(total, 2)} {currency}
              </b>
            </td>
          </tr>
        </tfoot>
      </table>
      <button className="btn small" onClick={() => setLines((ls) => [...ls, emptyDraft()])}>
        + {t("stock.nir.addLine")}
      </button>
      <FormFoot
        error={error}
        saving={saving || !contactId}
        closeLabel={t("stock.cancel")}
        onClose={onClose}
        saveLabel={saving ? t("stock.saving") : t("stock.save")}
        onSave={save}
      />
    </Modal>
  );
}

function AvizDetail({ companyId, avizId, onBack }: { companyId: string; avizId: string; onBack: () => void }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const detail = useQuery<{ aviz: Aviz; lines: AvizLine[] }>({
    queryKey: ["avize", companyId, avizId],
    queryFn: () => api.avize.get(companyId, avizId),
  });
  const [invoiceId, setInvoiceId] = useState("");
  const [busy, setBusy] = useState(false);
  const refresh = async () => {
    await qc.invalidateQueries({ queryKey: ["avize", companyId] });
    await qc.invalidateQueries({ queryKey: ["products", companyId] });
    await qc.invalidateQueries({ queryKey: ["stockLedger", companyId] });
  };
  const issue = async () => {
    setBusy(true);
    try {
      const done: { stockWarning: string | null } = await api.avize.issue(companyId, avizId);
      toast.success(t("stock.avize.issued"));
      if (done.stockWarning) toast.warn(done.stockWarning);
      await refresh();
    } catch (err) {
      toast.fail(err, t("stock.avize.issueFailed"));
    } finally {
      setBusy(false);
    }
  };
  const convert = async () => {
    setBusy(true);
    try {
      await api.avize.convertToInvoice(companyId, avizId, invoiceId.trim());
      toast.success(t("stock.avize.converted"));
      await refresh();
    } catch (err) {
      toast.fail(err, t("stock.avize.convertFailed"));
    } finally {
      setBusy(false);
    }
  };
  const a = detail.data?.aviz;
  return (
    <div className="page" data-testid="aviz-detail">
      <PageHead
        title={a ? t("stock.avize.detailTitle", { number: a.fullNumber }) : t("stock.avize.title")}
        actions={
          <>
            <button className="btn" onClick={onBack}>
              ← {t("stock.transfer.back")}
            </button>
            {a?.status === "DRAFT" && can("issue_aviz") ? (
              <button className="btn primary" disabled={busy} onClick={() => void issue()}>
                {t("stock.avize.issue")}
              </button>
            ) : null}
          </>
        }
      />
      {detail.isError ? <QueryErrorBanner error={detail.error} label={t("stock.avize.queryLabel")} /> : null}
      {a ? (
        <section className="card">
          <p>
            {t("stock.avize.colStatus")}: <span data-testid="aviz-status">{a.status}</span>
          </p>
          <p>
            {t("stock.avize.colTotal")}: {formatMoneyText(a.totalAmount)} {a.currency}
          </p>
          {a.invoiceId ? (
            <p>
              {t("stock.avize.invoice")}: {a.invoiceId}
            </p>
          ) : null}
          <table className="table">
            <tbody>
              {(detail.data?.lines ?? []).map((l) => (
                <tr key={l.id}>
                  <td>{l.position}</td>
                  <td>{l.name}</td>
                  <td className="num">{formatQuantity(l.quantity)}</td>
                  <td className="num">{formatStoredDecimal(l.unitPrice)}</td>
                  <td className="num">{formatMoneyText(l.subtotalAmount)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          {a.status === "ISSUED" && can("convert_aviz_to_invoice") ? (
            <div className="row">
              <label>
                {t("stock.avize.invoiceId")}
                <input name="invoiceId" value={invoiceId} onChange={(e) => setInvoiceId(e.target.value)} />
              </label>
              <button className="btn" disabled={busy || !invoiceId.trim()} onClick={() => void convert()}>
                {t("stock.avize.convert")}
              </button>
            </div>
          ) : null}
        </section>
      ) : null}
    </div>
  );
}
