// Disassembly: a stock product taken apart into recovered components at fair value, and
// its posting (stock rows and ledger notes are the back end's; the screen previews them).
import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Trans, useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { DateInput } from "../../components/DateInput";
import { CompanyScreen } from "../../components/register";
import { Chip, Modal, PageHead } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { add, compare, type Dec, formatDec, fromNumber, mul, parseDec, round, ZERO } from "../../lib/decimal";
import { LIST_LIMIT } from "../../lib/paging";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Product } from "../products/rules";
import { useGestiuni } from "../stock/GestiuniPage";
import { NumberInput, numberOfCanonical } from "../../components/NumberInput";

interface Dezmembrare {
  id: string;
  gestiuneId: string;
  dezmembrareDate: string;
  dismantledProductId: string;
  dismantledQty: string;
  dismantledCarryingCost: string;
  status: string;
  notes: string | null;
}

interface DezmembrareLine {
  id: string;
  productId: string;
  qty: string;
  unitFairValue: string;
  totalFairValue: string;
}

interface Detail {
  dezmembrare: Dezmembrare;
  lines: DezmembrareLine[];
}

const dec = (text: string | null | undefined) => parseDec((text ?? "").trim()) ?? ZERO;
const money = (d: Dec) => `${formatDec(d, 2)} RON`;
const MONTHS = ["ian.", "feb.", "mar.", "apr.", "mai", "iun.", "iul.", "aug.", "sept.", "oct.", "nov.", "dec."];

/** The counter account the back end posts a stock account's movements against. */
export function stockExpenseAccount(stockAccount: string): string {
  const head = stockAccount.slice(0, 3);
  if (stockAccount.length < 3) return "607";
  if (head === "301") return "601";
  if (head === "302") return "602";
  if (head === "303") return "603";
  if (head === "345" || head === "348") return "711";
  if (head === "381") return "608";
  return "607";
}

const accountOf = (p: Product | undefined) => p?.stockAccount?.trim() || "371";

function shortDate(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso);
  return m ? `${Number(m[3])} ${MONTHS[Number(m[2]) - 1] ?? m[2]} ${m[1]}` : iso;
}

export function DezmembrariPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="dezmembrari" notice={t("dezmembrari.noCompany")} banner>
      {(companyId) => <DezmembrariScreen companyId={companyId} />}
    </CompanyScreen>
  );
}

function useStockProducts(companyId: string) {
  const q = useQuery<Product[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
    staleTime: 60_000,
  });
  return (q.data ?? []).filter((p) => !p.isService);
}

function DezmembrariScreen({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const list = useQuery<Dezmembrare[]>({
    queryKey: ["dezmembrari", companyId],
    queryFn: () => api.dezmembrari.list(companyId),
  });
  const products = useStockProducts(companyId);
  const [tab, setTab] = useState<"all" | "DRAFT" | "POSTED">("all");
  const [search, setSearch] = useState("");
  const [menu, setMenu] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [shown, setShown] = useState<Detail | null>(null);
  useEffect(() => {
    if (!menu) return;
    const close = () => setMenu(null);
    window.addEventListener("click", close);
    window.addEventListener("scroll", close, true);
    return () => {
      window.removeEventListener("click", close);
      window.removeEventListener("scroll", close, true);
    };
  }, [menu]);
  const nameOf = (id: string) => products.find((p) => p.id === id)?.name ?? id;
  const rows = list.data ?? [];
  const needle = search.trim().toLowerCase();
  const visible = rows
    .filter((d) => tab === "all" || d.status === tab)
    .filter(
      (d) =>
        !needle || nameOf(d.dismantledProductId).toLowerCase().includes(needle) || d.dezmembrareDate.includes(needle),
    );
  const count = (s: string) => rows.filter((d) => d.status === s).length;

  const open = async (id: string) => {
    try {
      setShown(
        await qc.fetchQuery({
          queryKey: ["dezmembrare", companyId, id],
          queryFn: () => api.dezmembrari.get(companyId, id),
          staleTime: 30_000,
        }),
      );
    } catch (err) {
      toast.fail(err, t("dezmembrari.loadFailed"));
    }
  };
  const post = async (id: string) => {
    try {
      await api.dezmembrari.post(companyId, id);
      toast.success(t("dezmembrari.posted"));
      await qc.invalidateQueries({ queryKey: ["dezmembrari", companyId] });
      await qc.invalidateQueries({ queryKey: ["dezmembrare", companyId, id] });
      await qc.invalidateQueries({ queryKey: ["products", companyId] });
      await qc.invalidateQueries({ queryKey: ["stockLedger", companyId] });
    } catch (err) {
      toast.error(`${t("dezmembrari.postFailed")} ${errorText(err, "")}`.trim());
    }
  };

  if (shown) return <DetailView detail={shown} products={products} onBack={() => setShown(null)} />;
  return (
    <div className="page" data-testid="dezmembrari">
      <PageHead
        title={t("dezmembrari.title")}
        line={`${rows.length} ${t("dezmembrari.title").toLowerCase()}`}
        actions={
          can("create_dezmembrare") ? (
            <button className="btn primary" onClick={() => setCreating(true)}>
              {t("dezmembrari.new")}
            </button>
          ) : null
        }
      />
      <div className="row">
        <div className="tabs" role="tablist">
          {(
            [
              ["all", t("dezmembrari.tabAll"), rows.length],
              ["DRAFT", t("dezmembrari.tabDraft"), count("DRAFT")],
              ["POSTED", t("dezmembrari.tabPosted"), count("POSTED")],
            ] as const
          ).map(([key, label, n]) => (
            <button key={key} role="tab" className="tab" aria-selected={tab === key} onClick={() => setTab(key)}>
              {label} ({n})
            </button>
          ))}
        </div>
        <input
          name="search"
          placeholder={t("dezmembrari.search")}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>
      {list.isPending ? <p className="muted">{t("dezmembrari.loading")}</p> : null}
      {list.isError ? <div className="banner error">{t("dezmembrari.loadFailed")}</div> : null}
      {list.isSuccess && rows.length === 0 ? (
        <div className="empty">
          <b>{t("dezmembrari.emptyTitle")}</b>
          <p className="muted">{t("dezmembrari.emptyLine")}</p>
        </div>
      ) : null}
      {visible.length > 0 ? (
        <table className="table" data-testid="dezmembrari-table">
          <thead>
            <tr>
              <th>{t("dezmembrari.colDate")}</th>
              <th>{t("dezmembrari.colProduct")}</th>
              <th className="num">{t("dezmembrari.colQty")}</th>
              <th className="num">{t("dezmembrari.colCost")}</th>
              <th>{t("dezmembrari.colStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {visible.map((d) => (
              <tr key={d.id} data-dezmembrare={d.id}>
                <td>{shortDate(d.dezmembrareDate)}</td>
                <td>{nameOf(d.dismantledProductId)}</td>
                <td className="num">{d.dismantledQty}</td>
                <td className="num" data-col="cost">
                  {d.status === "POSTED" ? money(dec(d.dismantledCarryingCost)) : "—"}
                </td>
                <td>
                  <Chip tone={d.status === "POSTED" ? "ok" : "accent"}>
                    {d.status === "POSTED" ? t("dezmembrari.statusPosted") : t("dezmembrari.statusDraft")}
                  </Chip>
                </td>
                <td style={{ position: "relative" }}>
                  <button
                    className="btn small"
                    onClick={(e) => {
                      e.stopPropagation();
                      setMenu(menu === d.id ? null : d.id);
                    }}
                  >
                    {t("dezmembrari.actions")}
                  </button>
                  {menu === d.id ? (
                    <div className="menu" role="menu">
                      <button role="menuitem" className="btn small" onClick={() => void open(d.id)}>
                        {t("dezmembrari.details")}
                      </button>
                      {d.status === "DRAFT" && can("post_dezmembrare") ? (
                        <button role="menuitem" className="btn small" onClick={() => void post(d.id)}>
                          {t("dezmembrari.post")}
                        </button>
                      ) : null}
                    </div>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {creating ? (
        <CreateDialog
          companyId={companyId}
          products={products}
          onClose={() => setCreating(false)}
          onSaved={async () => {
            setCreating(false);
            await qc.invalidateQueries({ queryKey: ["dezmembrari", companyId] });
          }}
        />
      ) : null}
    </div>
  );
}

interface EditedRow {
  key: string;
  productId: string;
  qty: number;
  unitFairValue: number;
}

const newRow = (): EditedRow => ({ key: Math.random().toString(36).slice(2), productId: "", qty: 1, unitFairValue: 0 });
const readNumber = (text: string) => {
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
};
const rowTotal = (r: EditedRow) => round(mul(fromNumber(r.qty), fromNumber(r.unitFairValue)), 2);

function localToday(): string {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

function CreateDialog({
  companyId,
  products,
  onClose,
  onSaved,
}: {
  companyId: string;
  products: Product[];
  onClose: () => void;
  onSaved: () => Promise<void>;
}) {
  const { t } = useTranslation();
  const gestiuni = useGestiuni(companyId);
  const [date, setDate] = useState(localToday());
  const [gestiuneId, setGestiuneId] = useState("");
  const [productId, setProductId] = useState("");
  const [qty, setQty] = useState("");
  const [rows, setRows] = useState<EditedRow[]>(() => [newRow()]);
  const [notes, setNotes] = useState("");
  const [preview, setPreview] = useState(false);
  const [saving, setSaving] = useState(false);
  const byId = (id: string) => products.find((p) => p.id === id);
  const setRow = (i: number, patch: Partial<EditedRow>) =>
    setRows((rs) => rs.map((r, k) => (k === i ? { ...r, ...patch } : r)));
  const total = rows.reduce((s, r) => add(s, rowTotal(r)), ZERO);
  const previewRows = rows.filter((r) => r.productId && r.qty > 0);
  const dismantledAccount = accountOf(byId(productId));

  const save = async () => {
    if (!productId) return toast.error(t("dezmembrari.needProduct"));
    const quantity = readNumber(qty);
    if (!(quantity > 0)) return toast.error(t("dezmembrari.needQty"));
    if (rows.some((r) => Number.isNaN(r.qty) || Number.isNaN(r.unitFairValue)))
      return toast.error(t("shared.number.invalid"));
    const kept = rows.filter((r) => r.productId && r.qty > 0 && r.unitFairValue >= 0);
    if (kept.length === 0) return toast.error(t("dezmembrari.needComponent"));
    setSaving(true);
    try {
      await api.dezmembrari.create({
        companyId,
        gestiuneId: gestiuneId || null,
        dismantledProductId: productId,
        dismantledQty: quantity,
        dezmembrareDate: date,
        notes: notes.trim() || null,
        lines: kept.map((r) => ({ productId: r.productId, qty: r.qty, unitFairValue: r.unitFairValue })),
      });
      toast.success(t("dezmembrari.created"));
      await onSaved();
    } catch (err) {
      toast.error(`${t("dezmembrari.createFailed")} ${errorText(err, "")}`.trim());
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal title={t("dezmembrari.new")} onClose={onClose} width={900}>
      <div className="form-grid">
        <div className="field" role="group">
          {t("dezmembrari.date")}
          <DateInput name="dezmembrareDate" value={date} onChange={setDate} />
        </div>
        <label>
          {t("dezmembrari.gestiune")}
          <select name="gestiuneId" value={gestiuneId} onChange={(e) => setGestiuneId(e.target.value)}>
            <option value="">{t("dezmembrari.defaultGestiune")}</option>
            {(gestiuni.data ?? []).map((g) => (
              <option key={g.id} value={g.id}>
                {g.denumire}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("dezmembrari.product")}
          <select name="dismantledProductId" value={productId} onChange={(e) => setProductId(e.target.value)}>
            <option value="">{t("dezmembrari.pickProduct")}</option>
            {products.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("dezmembrari.qty")}
          <NumberInput name="dismantledQty" value={qty} onChange={setQty} />
        </label>
      </div>
      <h3>{t("dezmembrari.components")}</h3>
      <table className="table" data-testid="dezmembrare-lines">
        <thead>
          <tr>
            <th>{t("dezmembrari.colComponent")}</th>
            <th>{t("dezmembrari.colQty")}</th>
            <th>{t("dezmembrari.colFair")}</th>
            <th className="num">{t("dezmembrari.colTotal")}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {rows.map((r, i) => (
            <tr key={r.key}>
              <td>
                <select name="productId" value={r.productId} onChange={(e) => setRow(i, { productId: e.target.value })}>
                  <option value="">{t("dezmembrari.pick")}</option>
                  {products.map((p) => (
                    <option key={p.id} value={p.id}>
                      {p.name}
                    </option>
                  ))}
                </select>
              </td>
              <td>
                <NumberInput name="qty" value={r.qty} onChange={(v) => setRow(i, { qty: numberOfCanonical(v) })} />
              </td>
              <td>
                <NumberInput
                  name="unitFairValue"
                  value={r.unitFairValue}
                  onChange={(v) => setRow(i, { unitFairValue: numberOfCanonical(v) })}
                />
              </td>
              <td className="num">{formatDec(rowTotal(r), 2)}</td>
              <td>
                <button
                  className="btn small"
                  disabled={rows.length === 1}
                  onClick={() => setRows((rs) => rs.filter((_, k) => k !== i))}
                >
                  ✕
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <button className="btn small" onClick={() => setRows((rs) => [...rs, newRow()])}>
        {t("dezmembrari.addComponent")}
      </button>
      <p>
        {t("dezmembrari.totalComponents")}: <b data-testid="components-total">{money(total)}</b>
      </p>
      <button className="btn small" onClick={() => setPreview((p) => !p)}>
        {preview ? "▲" : "▼"} {t("dezmembrari.preview")}
      </button>
      {preview && productId ? (
        <table className="table" data-testid="gl-preview">
          <thead>
            <tr>
              <th>{t("dezmembrari.colDebit")}</th>
              <th>{t("dezmembrari.colCredit")}</th>
              <th>{t("dezmembrari.colExplanation")}</th>
              <th className="num">{t("dezmembrari.colAmount")}</th>
            </tr>
          </thead>
          <tbody>
            <tr>
              <td>{stockExpenseAccount(dismantledAccount)}</td>
              <td>{dismantledAccount}</td>
              <td>
                {byId(productId)?.name}
                {t("dezmembrari.carryingCost")}
              </td>
              <td className="num">{t("dezmembrari.atPosting")}</td>
            </tr>
            {previewRows.map((r) => {
              const account = accountOf(byId(r.productId));
              return (
                <tr key={r.key}>
                  <td>{account}</td>
                  <td>{stockExpenseAccount(account)}</td>
                  <td>{byId(r.productId)?.name}</td>
                  <td className="num">{money(rowTotal(r))}</td>
                </tr>
              );
            })}
            {compare(total, ZERO) > 0 ? (
              <tr>
                <td>
                  {[...new Set(previewRows.map((r) => stockExpenseAccount(accountOf(byId(r.productId)))))].join(", ")}
                </td>
                <td>7588</td>
                <td>{t("dezmembrari.valueDifference")}</td>
                <td className="num">{money(total)}</td>
              </tr>
            ) : null}
          </tbody>
        </table>
      ) : null}
      <label>
        {t("dezmembrari.notes")}
        <input name="notes" value={notes} onChange={(e) => setNotes(e.target.value)} />
      </label>
      <div className="form-foot">
        <button className="btn" onClick={onClose}>
          {t("dezmembrari.cancel")}
        </button>
        <button className="btn primary" disabled={saving} onClick={() => void save()}>
          {saving ? t("dezmembrari.saving") : t("dezmembrari.create")}
        </button>
      </div>
    </Modal>
  );
}

function DetailView({ detail, products, onBack }: { detail: Detail; products: Product[]; onBack: () => void }) {
  const { t } = useTranslation();
  const d = detail.dezmembrare;
  const byId = (id: string) => products.find((p) => p.id === id);
  const total = detail.lines.reduce((s, l) => add(s, dec(l.totalFairValue)), ZERO);
  const accounts = [...new Set(detail.lines.map((l) => accountOf(byId(l.productId))))].join(", ");
  return (
    <div className="page" data-testid="dezmembrare-detail">
      <PageHead
        title={`${t("dezmembrari.title")} — ${shortDate(d.dezmembrareDate)}`}
        actions={
          <button className="btn" onClick={onBack}>
            ← {t("dezmembrari.back")}
          </button>
        }
      />
      <p>
        {t("dezmembrari.product")}: <b>{byId(d.dismantledProductId)?.name ?? d.dismantledProductId}</b>
      </p>
      <p>
        {t("dezmembrari.qtyLabel")} {d.dismantledQty}
      </p>
      {d.dismantledCarryingCost !== "0.00" ? (
        <p>
          {t("dezmembrari.costLabel")} {money(dec(d.dismantledCarryingCost))}
        </p>
      ) : null}
      <table className="table">
        <thead>
          <tr>
            <th>{t("dezmembrari.colComponent")}</th>
            <th className="num">{t("dezmembrari.colQty")}</th>
            <th className="num">{t("dezmembrari.colUnitFair")}</th>
            <th className="num">{t("dezmembrari.colTotal")}</th>
          </tr>
        </thead>
        <tbody>
          {detail.lines.map((l) => (
            <tr key={l.id}>
              <td>{byId(l.productId)?.name ?? l.productId}</td>
              <td className="num">{l.qty}</td>
              <td className="num">{money(dec(l.unitFairValue))}</td>
              <td className="num">{money(dec(l.totalFairValue))}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p>
        {t("dezmembrari.totalComponents")}: <b>{money(total)}</b>
      </p>
      {d.status === "POSTED" ? (
        <p className="info" data-testid="posted-info">
          <Trans
            i18nKey="dezmembrari.postedInfo"
            values={{
              expense: stockExpenseAccount(accountOf(byId(d.dismantledProductId))),
              cost: formatDec(dec(d.dismantledCarryingCost), 2),
              accounts,
              total: formatDec(total, 2),
            }}
            components={{ b: <b /> }}
          />
        </p>
      ) : null}
      {d.notes ? <p>{d.notes}</p> : null}
    </div>
  );
}
