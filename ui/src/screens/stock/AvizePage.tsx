// Delivery notes: the list, a new draft, and one note with its issue from stock and its
// link to the invoice issued on its basis.
import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { useNavigate } from "@tanstack/react-router";
import { api, errorText } from "../../api";
import { Tabs } from "../../components/list";
import { CompanyScreen } from "../../components/register";
import { Chip, FormFoot, Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { NumberInput, numberOfCanonical } from "../../components/NumberInput";
import { LineItemsEditor } from "../../components/LineItemsEditor";
import { type EditorLine, newLine } from "../../components/lineItems";
import { DateInput } from "../../components/DateInput";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateList, formatDateShort, trimmedOrNull } from "../../lib/format";
import { LIST_LIMIT } from "../../lib/paging";
import { formatQuantity, formatRate, formatStoredDecimal } from "../../lib/numbers";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import { type Invoice, type InvoiceDetail, type InvoicePage, menuPlace } from "../invoices/rules";
import "../invoices/invoices.css";
import { useGestiuni } from "./GestiuniPage";
import { InvoicePick } from "./InvoicePick";

interface Aviz {
  id: string;
  contactId: string;
  fullNumber: string;
  series?: string;
  number?: number;
  subtotalAmount?: string;
  vatAmount?: string;
  destination?: string | null;
  transportMeans?: string | null;
  driverName?: string | null;
  vehiclePlate?: string | null;
  notes?: string | null;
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
  description?: string | null;
  unit?: string;
  vatRate?: string;
  totalAmount?: string;
  quantity: string;
  unitPrice: string;
  subtotalAmount: string;
}

export function AvizePage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="avize" title={t("stock.avize.title")} notice={t("stock.transfer.noCompany")}>
      {(companyId) => <AvizeScreen companyId={companyId} />}
    </CompanyScreen>
  );
}

type AvizTab = "all" | "draft" | "invoiced";

/** The note's number as printed: the stored full number, else series-0007. */
export function avizNumber(a: Pick<Aviz, "fullNumber" | "series" | "number">): string {
  return a.fullNumber || `${a.series ?? ""}-${String(a.number ?? 0).padStart(4, "0")}`;
}

/** The notes of a tab whose number, client name or destination holds the search text. */
export function filterAvize(notes: Aviz[], tab: AvizTab, search: string, clientName: (a: Aviz) => string): Aviz[] {
  const needle = search.trim().toLowerCase();
  return notes.filter(
    (a) =>
      (tab === "all" || (tab === "draft" ? a.status === "DRAFT" : a.status === "ISSUED" || a.status === "INVOICED")) &&
      (!needle ||
        avizNumber(a).toLowerCase().includes(needle) ||
        clientName(a).toLowerCase().includes(needle) ||
        (a.destination ?? "").toLowerCase().includes(needle)),
  );
}

function StatusChip({ status }: { status: string }) {
  const { t } = useTranslation();
  const known = ["DRAFT", "ISSUED", "INVOICED"].includes(status);
  return (
    <Chip tone={status === "ISSUED" || status === "INVOICED" ? "ok" : "accent"}>
      {known ? t(`stock.avize.status.${status}`) : status}
    </Chip>
  );
}

function useContacts(companyId: string) {
  return useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["contacts", companyId, "all-for-docs"],
    queryFn: () => api.contacts.list({ companyId }),
    staleTime: 60_000,
  });
}

function AvizeScreen({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const list = useQuery<Aviz[]>({ queryKey: ["avize", companyId], queryFn: () => api.avize.list(companyId) });
  const contacts = useContacts(companyId);
  const company = useQuery<{ legalName: string }>({
    queryKey: keys.company(companyId),
    queryFn: () => api.companies.get(companyId),
  });
  const [creating, setCreating] = useState(false);
  const [shown, setShown] = useState<string | null>(null);
  const [tab, setTab] = useState<AvizTab>("all");
  const [search, setSearch] = useState("");
  const [menu, setMenu] = useState<{ aviz: Aviz; rect: DOMRect } | null>(null);
  const [printed, setPrinted] = useState<{ aviz: Aviz; lines: AvizLine[] } | null>(null);
  const clientName = (a: Aviz) => (contacts.data ?? []).find((c) => c.id === a.contactId)?.legalName ?? a.contactId;
  const all = list.data ?? [];
  const rows = filterAvize(all, tab, search, clientName);
  if (shown) return <AvizDetail companyId={companyId} avizId={shown} onBack={() => setShown(null)} />;
  return (
    <div className="page" data-testid="avize">
      <PageHead
        title={t("stock.avize.title")}
        line={[t("stock.avize.line"), company.data?.legalName].filter(Boolean).join(" · ")}
        actions={
          can("create_aviz") ? (
            <button className="btn primary" onClick={() => setCreating(true)}>
              {t("stock.avize.new")}
            </button>
          ) : null
        }
      />
      {list.isPending ? <p className="muted">{t("stock.avize.loading")}</p> : null}
      {list.isError ? (
        <QueryErrorBanner error={list.error} label={t("stock.avize.queryLabel")} onRetry={() => void list.refetch()} />
      ) : null}
      {all.length > 0 ? (
        <Tabs<AvizTab>
          tabs={[
            ["all", t("stock.avize.tabAll"), all.length],
            ["draft", t("stock.avize.tabDraft"), filterAvize(all, "draft", "", clientName).length],
            ["invoiced", t("stock.avize.tabInvoiced"), filterAvize(all, "invoiced", "", clientName).length],
          ]}
          value={tab}
          onChange={setTab}
        >
          <input
            className="search"
            type="search"
            name="search"
            placeholder={t("stock.avize.search")}
            aria-label={t("stock.avize.search")}
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </Tabs>
      ) : null}
      {list.isSuccess && all.length === 0 ? (
        <div className="empty">
          <b>{t("stock.avize.empty")}</b>
          <p className="muted">{t("stock.avize.emptyLine")}</p>
        </div>
      ) : null}
      {all.length > 0 && rows.length === 0 ? <p className="muted">{t("stock.nir.noneFiltered")}</p> : null}
      {rows.length > 0 ? (
        <table className="table" data-testid="avize-table">
          <thead>
            <tr>
              <th>{t("stock.avize.colNumber")}</th>
              <th>{t("stock.avize.colDate")}</th>
              <th>{t("stock.avize.customer")}</th>
              <th className="num">{t("stock.avize.colTotal")}</th>
              <th>{t("stock.avize.colStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((a) => (
              <tr key={a.id} className="clickable" data-aviz={avizNumber(a)} onClick={() => setShown(a.id)}>
                <td>{avizNumber(a)}</td>
                <td>{formatDateList(a.avizDate)}</td>
                <td>{clientName(a)}</td>
                <td className="num">
                  {formatMoneyText(a.totalAmount)}
                  {a.currency !== "RON" ? ` ${a.currency}` : ""}
                </td>
                <td>
                  <StatusChip status={a.status} />
                </td>
                <td onClick={(e) => e.stopPropagation()}>
                  <button
                    className="btn small"
                    aria-label={t("stock.avize.actions")}
                    title={t("stock.avize.actions")}
                    onClick={(e) => setMenu({ aviz: a, rect: e.currentTarget.getBoundingClientRect() })}
                  >
                    ⋯
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {menu ? (
        <AvizMenu
          companyId={companyId}
          aviz={menu.aviz}
          rect={menu.rect}
          onClose={() => setMenu(null)}
          onOpen={setShown}
          onPrint={setPrinted}
        />
      ) : null}
      {printed ? (
        <AvizPrint
          data={printed}
          companyName={company.data?.legalName ?? ""}
          clientName={clientName(printed.aviz)}
          onClose={() => setPrinted(null)}
        />
      ) : null}
      {creating ? <AvizDialog companyId={companyId} onClose={() => setCreating(false)} /> : null}
    </div>
  );
}

function AvizMenu({
  companyId,
  aviz: a,
  rect,
  onClose,
  onOpen,
  onPrint,
}: {
  companyId: string;
  aviz: Aviz;
  rect: DOMRect;
  onClose: () => void;
  onOpen: (id: string) => void;
  onPrint: (data: { aviz: Aviz; lines: AvizLine[] }) => void;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const place = menuPlace(rect, { width: window.innerWidth, height: window.innerHeight });
  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      if (!(e.target as HTMLElement).closest(".row-menu")) onClose();
    };
    const onScroll = () => onClose();
    document.addEventListener("mousedown", onDown);
    window.addEventListener("scroll", onScroll, true);
    return () => {
      document.removeEventListener("mousedown", onDown);
      window.removeEventListener("scroll", onScroll, true);
    };
  }, [onClose]);
  const refresh = async () => {
    await qc.invalidateQueries({ queryKey: ["avize", companyId] });
    await qc.invalidateQueries({ queryKey: ["products", companyId] });
    await qc.invalidateQueries({ queryKey: ["stockLedger", companyId] });
  };
  const issue = async () => {
    onClose();
    try {
      const done: { stockWarning: string | null } = await api.avize.issue(companyId, a.id);
      toast.success(t("stock.avize.issuedMenu"));
      if (done.stockWarning) toast.warn(done.stockWarning);
      await refresh();
    } catch (err) {
      toast.error(`${t("stock.avize.issueFailedMenu")} ${errorText(err)}`);
    }
  };
  const convert = async () => {
    onClose();
    // The back end needs the invoice issued on the note's basis; without one the note's page
    // asks for it.
    if (!a.invoiceId) {
      onOpen(a.id);
      return;
    }
    try {
      await api.avize.convertToInvoice(companyId, a.id, a.invoiceId);
      toast.success(t("stock.avize.convertedMenu"));
      await refresh();
      void navigate({ to: "/invoices" });
    } catch (err) {
      toast.error(`${t("stock.avize.convertFailedMenu")} ${errorText(err)}`);
    }
  };
  const print = async () => {
    onClose();
    try {
      onPrint(await api.avize.get(companyId, a.id));
    } catch (err) {
      toast.fail(err);
    }
  };
  return (
    <div
      className="row-menu"
      style={{ left: place.left, top: place.top, bottom: place.bottom }}
      role="menu"
      data-testid="aviz-menu"
    >
      {a.status === "DRAFT" && can("issue_aviz") ? (
        <button onClick={() => void issue()}>{t("stock.avize.menuIssue")}</button>
      ) : null}
      {a.status === "ISSUED" && can("convert_aviz_to_invoice") ? (
        <button onClick={() => void convert()}>{t("stock.avize.menuConvert")}</button>
      ) : null}
      <button onClick={() => void print()}>{t("stock.avize.print")}</button>
    </div>
  );
}

function AvizPrint({
  data,
  companyName,
  clientName,
  onClose,
}: {
  data: { aviz: Aviz; lines: AvizLine[] };
  companyName: string;
  clientName: string;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const a = data.aviz;
  const cur = a.currency !== "RON" ? ` ${a.currency}` : "";
  const title = t("stock.avize.printTitle", { number: avizNumber(a) });
  const transport: [string, string | null | undefined][] = [
    [t("stock.avize.transportShort"), a.transportMeans],
    [t("stock.avize.driver"), a.driverName],
    [t("stock.avize.plateShort"), a.vehiclePlate],
  ];
  return (
    <Modal title={title} onClose={onClose} width={900}>
      <div className="printable" data-testid="aviz-print">
        <p className="muted">{t("stock.avize.form")}</p>
        <h2>{title}</h2>
        <p>{formatDateList(a.avizDate)}</p>
        <div className="form-grid">
          <div>
            <b>{t("stock.avize.supplier")}</b>
            <p>{companyName}</p>
          </div>
          <div>
            <b>{t("stock.avize.consignee")}</b>
            <p>{clientName}</p>
            {a.destination ? <p>{a.destination}</p> : null}
          </div>
        </div>
        {transport.some(([, v]) => v)
          ? transport.map(([label, v]) => (
              <p key={label}>
                {label}: {v ?? ""}
              </p>
            ))
          : null}
        <table className="table">
          <thead>
            <tr>
              <th>{t("stock.avize.pNo")}</th>
              <th>{t("stock.avize.pName")}</th>
              <th>{t("stock.avize.pUnit")}</th>
              <th className="num">{t("stock.avize.pQty")}</th>
              <th className="num">{t("stock.avize.pPrice")}</th>
              <th className="num">{t("stock.avize.pVat")}</th>
              <th className="num">{t("stock.avize.colTotal")}</th>
            </tr>
          </thead>
          <tbody>
            {data.lines.map((l, i) => (
              <tr key={l.id}>
                <td>{i + 1}</td>
                <td>
                  {l.name}
                  {l.description ? <div className="muted">{l.description}</div> : null}
                </td>
                <td>{l.unit ?? ""}</td>
                <td className="num">{formatQuantity(l.quantity)}</td>
                <td className="num">{formatStoredDecimal(l.unitPrice)}</td>
                <td className="num">{formatRate(l.vatRate)}</td>
                <td className="num">{formatMoneyText(l.totalAmount ?? l.subtotalAmount)}</td>
              </tr>
            ))}
          </tbody>
          <tfoot data-testid="aviz-print-totals">
            <tr>
              <td colSpan={6}>{t("stock.avize.subtotal")}</td>
              <td className="num">{formatMoneyText(a.subtotalAmount ?? "0")}</td>
            </tr>
            <tr>
              <td colSpan={6}>{t("stock.avize.vat")}</td>
              <td className="num">{formatMoneyText(a.vatAmount ?? "0")}</td>
            </tr>
            <tr>
              <td colSpan={6}>
                <b>TOTAL</b>
              </td>
              <td className="num" data-col="total">
                <b>
                  {formatMoneyText(a.totalAmount)}
                  {cur}
                </b>
              </td>
            </tr>
          </tfoot>
        </table>
        <div className="form-grid">
          {["signSupplier", "signCarrier", "signConsignee"].map((k) => (
            <div key={k} className="card">
              {t(`stock.avize.${k}`)}
            </div>
          ))}
        </div>
        {a.notes ? <p>{a.notes}</p> : null}
      </div>
      <div className="row end">
        <button className="btn primary" onClick={() => window.print()}>
          {t("stock.avize.print")}
        </button>
      </div>
    </Modal>
  );
}

const CURRENCIES = ["RON", "EUR", "USD"];

/** Today in local time, as the note's default date. */
function localToday(): string {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

/** A new line of a delivery note: goods unless a service is picked from the catalogue. */
const avizLine = (): EditorLine => ({ ...newLine(true), revenueKind: "goods" });

function AvizDialog({ companyId, onClose }: { companyId: string; onClose: () => void }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const gestiuni = useGestiuni(companyId);
  const contacts = useContacts(companyId);
  const [contactId, setContactId] = useState("");
  const [series, setSeries] = useState("AVZ");
  const [extra, setExtra] = useState({
    transportMeans: "",
    driverName: "",
    vehiclePlate: "",
    destination: "",
    notes: "",
  });
  const setExtraField = (k: keyof typeof extra, v: string) => setExtra((e) => ({ ...e, [k]: v }));
  const [date, setDate] = useState(localToday);
  const [gestiuneId, setGestiuneId] = useState("");
  const [currency, setCurrency] = useState("RON");
  const [rate, setRate] = useState("");
  const [lines, setLines] = useState<EditorLine[]>(() => [avizLine()]);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string>();
  const save = async () => {
    const missing = !contactId
      ? "stock.avize.needClient"
      : !date
        ? "stock.avize.needDate"
        : lines.length === 0
          ? "stock.avize.needLine"
          : null;
    if (missing) {
      setError(t(missing));
      return;
    }
    // A text that is no number stays NaN in the editor: refuse it here rather than send it.
    const numbers = [
      ...lines.flatMap((l) => [l.quantity, l.unitPrice]),
      ...(currency === "RON" ? [] : [numberOfCanonical(rate)]),
    ];
    if (numbers.some((n) => Number.isNaN(n))) {
      setError(t("shared.number.invalid"));
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      await api.avize.create({
        companyId,
        contactId,
        series: series.trim() || "AVZ",
        avizDate: date,
        transportMeans: trimmedOrNull(extra.transportMeans),
        driverName: trimmedOrNull(extra.driverName),
        vehiclePlate: trimmedOrNull(extra.vehiclePlate),
        destination: trimmedOrNull(extra.destination),
        notes: trimmedOrNull(extra.notes),
        gestiuneId: gestiuneId || null,
        currency,
        exchangeRate: currency === "RON" || !rate ? undefined : numberOfCanonical(rate),
        lines: lines.map((l) => ({
          productId: l.productId,
          name: l.name,
          description: l.description?.trim() ? l.description : null,
          quantity: l.quantity,
          unit: l.unit.trim() || "buc",
          unitPrice: l.unitPrice,
          vatRate: l.vatRate,
          vatCategory: l.vatCategory,
          revenueKind: l.revenueKind ?? null,
        })),
      });
      toast.success(t("stock.avize.created"));
      await qc.invalidateQueries({ queryKey: ["avize", companyId] });
      onClose();
    } catch (err) {
      setError(`${t("stock.avize.createFailed")} ${errorText(err)}`);
    } finally {
      setSaving(false);
    }
  };
  return (
    <Modal title={t("stock.avize.dialogTitle")} onClose={onClose} width={1100}>
      <div className="form-grid">
        <label>
          {t("stock.avize.customer")}
          <select name="contactId" value={contactId} onChange={(e) => setContactId(e.target.value)}>
            <option value="">{t("stock.avize.pickClient")}</option>
            {(contacts.data ?? []).map((c) => (
              <option key={c.id} value={c.id}>
                {c.legalName}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("stock.avize.dateLabel")}
          <DateInput name="avizDate" value={date} onChange={setDate} />
        </label>
        <label>
          {t("stock.avize.series")}
          <input
            name="series"
            placeholder={t("stock.avize.seriesHint")}
            value={series}
            onChange={(e) => setSeries(e.target.value)}
          />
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
        <label>
          {t("stock.avize.sourceGestiune")}
          <select name="gestiuneId" value={gestiuneId} onChange={(e) => setGestiuneId(e.target.value)}>
            <option value="">{t("stock.avize.defaultGestiune")}</option>
            {(gestiuni.data ?? []).map((g) => (
              <option key={g.id} value={g.id}>
                {g.denumire}
              </option>
            ))}
          </select>
        </label>
        {(
          [
            ["transportMeans", "stock.avize.transportMeans"],
            ["driverName", "stock.avize.driver"],
            ["vehiclePlate", "stock.avize.plate"],
            ["destination", "stock.avize.destination"],
          ] as const
        ).map(([k, label]) => (
          <label key={k}>
            {t(label)}
            <input name={k} value={extra[k]} onChange={(e) => setExtraField(k, e.target.value)} />
          </label>
        ))}
      </div>
      <h4>{t("stock.avize.items")}</h4>
      <div data-testid="aviz-lines">
        <LineItemsEditor
          lines={lines}
          onChange={setLines}
          companyId={companyId}
          currency={currency}
          issueDate={date}
          keepProduct
        />
      </div>
      <label className="block">
        {t("stock.avize.notes")}
        <textarea name="notes" rows={2} value={extra.notes} onChange={(e) => setExtraField("notes", e.target.value)} />
      </label>
      <FormFoot
        error={error}
        saving={saving}
        closeLabel={t("stock.avize.close")}
        onClose={onClose}
        saveLabel={saving ? t("stock.saving") : t("stock.avize.create")}
        onSave={save}
      />
    </Modal>
  );
}

/** The company's issued invoices, newest first, to tie a delivery note to. */
function useIssuedInvoices(companyId: string, enabled: boolean) {
  return useQuery<Invoice[]>({
    queryKey: ["invoices", companyId, "aviz-pick"],
    queryFn: async () => {
      const page: InvoicePage = await api.invoices.list({ companyId, page: { offset: 0, limit: LIST_LIMIT } });
      return [...page.items].sort((x, y) => y.issueDate.localeCompare(x.issueDate));
    },
    enabled,
  });
}

function AvizDetail({ companyId, avizId, onBack }: { companyId: string; avizId: string; onBack: () => void }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const detail = useQuery<{ aviz: Aviz; lines: AvizLine[] }>({
    queryKey: ["avize", companyId, avizId],
    queryFn: () => api.avize.get(companyId, avizId),
  });
  const contacts = useContacts(companyId);
  const clientName = (id: string) => (contacts.data ?? []).find((c) => c.id === id)?.legalName ?? "—";
  const a = detail.data?.aviz;
  const picking = a?.status === "ISSUED" && !a.invoiceId;
  const issued = useIssuedInvoices(companyId, picking);
  const linked = useQuery<InvoiceDetail>({
    queryKey: ["invoices", "detail", companyId, a?.invoiceId],
    queryFn: () => api.invoices.get(a?.invoiceId ?? "", companyId),
    enabled: !!a?.invoiceId,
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
            <p data-testid="aviz-invoice">
              {t("stock.avize.invoice")}: {linked.data?.invoice.fullNumber ?? "…"}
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
              <InvoicePick
                name="invoiceId"
                label={t("stock.avize.invoicePick")}
                noneLabel={t("stock.avize.invoicePickNone")}
                options={(issued.data ?? []).map((i) => ({
                  id: i.id,
                  label: [
                    i.fullNumber,
                    clientName(i.contactId),
                    formatDateShort(i.issueDate),
                    `${formatMoneyText(i.totalAmount)} ${i.currency}`,
                  ].join(" · "),
                }))}
                value={invoiceId}
                onChange={setInvoiceId}
              />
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
