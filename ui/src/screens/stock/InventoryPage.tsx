// Stock counts (sessions, their count lists, finalization, posting of the differences) and
// the inventory register the finalized sessions write. Every figure is the back end's.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { DateInput } from "../../components/DateInput";
import { CompanyScreen } from "../../components/register";
import { Chip, FormFoot, Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { confirmDialog } from "../../lib/dialog";
import { add, formatDec, parseDec, ZERO, type Dec } from "../../lib/decimal";
import { formatAmount, formatDateShort, toNumber } from "../../lib/format";
import { formatQuantity } from "../../lib/numbers";
import { toast } from "../../lib/toast";
import { useCompanyName } from "../invoices/InvoicesPage";
import { useGestiuni } from "./GestiuniPage";
import { NumberInput } from "../../components/NumberInput";
import { LIST_LIMIT } from "../../lib/paging";
import { keys } from "../../lib/queryClient";

interface Session {
  id: string;
  referenceDate: string;
  fiscalYear: number;
  type: string;
  gestiune: string | null;
  gestiuneId: string | null;
  status: string;
}

interface Line {
  id: string;
  accountCode: string;
  itemName: string;
  um: string;
  qtyScriptic: string;
  qtyFaptic: string;
  unitPrice: string;
  valueContabila: string;
  valueInventar: string;
  diffValue: string;
  diffCause: string | null;
  gestiuneId: string | null;
}

interface RegisterEntry {
  id: string;
  seqNo: number;
  recapText: string;
  valueContabila: string;
  valueInventar: string;
  diffValue: string;
  diffCause: string;
  countDate: string | null;
}

interface ProductOption {
  id: string;
  name: string;
  isService?: boolean | number;
}

export const SESSION_TYPES = ["ANUAL", "INCEPERE", "INCETARE", "PREDARE_GESTIUNE", "CALAMITATE"] as const;
export const CAUSES = ["", "perisabilitati", "imputabil", "neimputabil", "depreciere", "altele"] as const;

const currentYear = () => new Date().getUTCFullYear();
const utcToday = () => new Date().toISOString().slice(0, 10);

/** The committee as the JSON text of its trimmed names; undefined when none remains. */
export function committeeJson(text: string): string | undefined {
  const names = text
    .split(",")
    .map((n) => n.trim())
    .filter(Boolean);
  return names.length ? JSON.stringify(names) : undefined;
}

/** The next year of the sessions' year button: back five years, then the current one again. */
export function nextYear(year: number, now = currentYear()): number {
  return year <= now - 5 ? now : year - 1;
}

/** The exact sum of amount texts; an empty or unreadable text counts as zero. */
export function sumTexts(texts: string[]): Dec {
  return texts.reduce((sum, text) => add(sum, parseDec(text.trim()) ?? ZERO), ZERO);
}

/** A register text with its dates in day-first form; the stored text keeps the ISO date. */
export function shownDates(text: string): string {
  return text.replace(/\b\d{4}-\d{2}-\d{2}\b/g, (iso) => formatDateShort(iso) || iso);
}

function signed(text: string): string {
  const n = toNumber(text);
  if (n === 0) return "—";
  return (n > 0 ? "+" : "") + formatAmount(text);
}

export function InventoryPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="inventory" title={t("inventory.title")} notice={t("inventory.noCompany")}>
      {(companyId) => <Sessions companyId={companyId} />}
    </CompanyScreen>
  );
}

function Sessions({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const companyName = useCompanyName(companyId);
  const [year, setYear] = useState(currentYear());
  const [creating, setCreating] = useState(false);
  const [open, setOpen] = useState<string | null>(null);
  const list = useQuery<Session[]>({
    queryKey: ["inventory", "sessions", companyId, year],
    queryFn: () => api.inventory.listSessions(companyId, year),
  });
  const rows = list.data ?? [];
  if (open) return <SessionView companyId={companyId} sessionId={open} onBack={() => setOpen(null)} />;
  const remove = async (s: Session) => {
    if (!(await confirmDialog(t("inventory.deleteConfirm"), t("inventory.title")))) return;
    try {
      await api.inventory.deleteSession(s.id, companyId);
      toast.success(t("inventory.deleted"));
      await qc.invalidateQueries({ queryKey: ["inventory"] });
    } catch (err) {
      toast.fail(err, t("inventory.failed"));
    }
  };
  return (
    <div className="page" data-testid="inventory">
      <PageHead
        title={t("inventory.title")}
        line={[t("inventory.count", { count: rows.length }), companyName].filter(Boolean).join(" · ")}
        actions={
          <>
            <button className="btn" data-testid="inventory-year" onClick={() => setYear(nextYear(year))}>
              {year}
            </button>
            {can("create_inventory_session") ? (
              <button className="btn primary" onClick={() => setCreating(true)}>
                {t("inventory.new")}
              </button>
            ) : null}
          </>
        }
      />
      {list.isPending ? <p className="muted">{t("inventory.loading")}</p> : null}
      {list.isError ? <QueryErrorBanner error={list.error} onRetry={() => void list.refetch()} /> : null}
      {list.isSuccess && rows.length === 0 ? (
        <div className="empty">
          <b>{t("inventory.emptyTitle")}</b>
          <p className="muted">{t("inventory.emptyLine")}</p>
        </div>
      ) : null}
      {rows.length > 0 ? (
        <table className="table" data-testid="inventory-sessions">
          <thead>
            <tr>
              <th>{t("inventory.colDate")}</th>
              <th>{t("inventory.colGestiune")}</th>
              <th>{t("inventory.colStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((s) => (
              <tr key={s.id} className="clickable" onClick={() => setOpen(s.id)}>
                <td>{formatDateShort(s.referenceDate)}</td>
                <td>{s.gestiune || "—"}</td>
                <td>
                  <StatusPill status={s.status} />
                </td>
                <td className="row end">
                  {s.status === "DRAFT" && can("delete_inventory_session") ? (
                    <button
                      className="btn small danger"
                      onClick={(e) => {
                        e.stopPropagation();
                        void remove(s);
                      }}
                    >
                      {t("inventory.delete")}
                    </button>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {creating ? (
        <NewSession
          companyId={companyId}
          onClose={() => setCreating(false)}
          onCreated={(id) => {
            setCreating(false);
            setOpen(id);
          }}
        />
      ) : null}
    </div>
  );
}

function StatusPill({ status }: { status: string }) {
  const { t } = useTranslation();
  return status === "FINALIZED" ? (
    <Chip tone="ok">{t("inventory.status.FINALIZED")}</Chip>
  ) : (
    <Chip>{t("inventory.status.DRAFT")}</Chip>
  );
}

function NewSession({
  companyId,
  onClose,
  onCreated,
}: {
  companyId: string;
  onClose: () => void;
  onCreated: (id: string) => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const gestiuni = useGestiuni(companyId);
  const [date, setDate] = useState(utcToday());
  const [year, setYear] = useState(String(currentYear()));
  const [type, setType] = useState<string>("ANUAL");
  const [gestiuneId, setGestiuneId] = useState("");
  const [committee, setCommittee] = useState("");
  const [notes, setNotes] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string>();
  const save = async () => {
    const fiscalYear = Number(year);
    if (!date || !Number.isInteger(fiscalYear) || fiscalYear < 2000 || fiscalYear > 2100) {
      setError(t("inventory.form.invalid"));
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      const created = (await api.inventory.createSession({
        companyId,
        referenceDate: date,
        fiscalYear,
        type,
        gestiuneId: gestiuneId || undefined,
        comisieMembers: committeeJson(committee),
        notes: notes.trim() ? notes : undefined,
      })) as Session;
      toast.success(t("inventory.created"));
      await qc.invalidateQueries({ queryKey: ["inventory"] });
      onCreated(created.id);
    } catch (err) {
      setError(errorText(err, t("inventory.failed")));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Modal title={t("inventory.form.title")} onClose={onClose}>
      <div className="form-grid">
        <div className="field">
          <span>{t("inventory.form.date")} *</span>
          <DateInput name="referenceDate" value={date} onChange={setDate} ariaLabel={t("inventory.form.date")} />
        </div>
        <label>
          {t("inventory.form.year")}
          <input
            name="fiscalYear"
            type="number"
            min={2000}
            max={2100}
            value={year}
            onChange={(e) => setYear(e.target.value)}
          />
        </label>
        <label>
          {t("inventory.form.type")}
          <select name="type" value={type} onChange={(e) => setType(e.target.value)}>
            {SESSION_TYPES.map((v) => (
              <option key={v} value={v}>
                {t(`inventory.types.${v}`)}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("inventory.form.gestiune")}
          <select name="gestiuneId" value={gestiuneId} onChange={(e) => setGestiuneId(e.target.value)}>
            <option value="">{t("inventory.form.allGestiuni")}</option>
            {(gestiuni.data ?? []).map((g) => (
              <option key={g.id} value={g.id}>
                {g.denumire}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("inventory.form.committee")}
          <input
            name="comisieMembers"
            placeholder={t("inventory.form.committeeHint")}
            value={committee}
            onChange={(e) => setCommittee(e.target.value)}
          />
        </label>
        <label>
          {t("inventory.form.notes")}
          <input name="notes" value={notes} onChange={(e) => setNotes(e.target.value)} />
        </label>
      </div>
      <FormFoot
        error={error}
        saving={saving}
        closeLabel={t("inventory.cancel")}
        onClose={onClose}
        saveLabel={saving ? "…" : t("inventory.form.create")}
        onSave={save}
      />
    </Modal>
  );
}

function SessionView({ companyId, sessionId, onBack }: { companyId: string; sessionId: string; onBack: () => void }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const session = useQuery<Session>({
    queryKey: ["inventory", "session", sessionId],
    queryFn: () => api.inventory.getSession(sessionId, companyId),
  });
  const lines = useQuery<Line[]>({
    queryKey: ["inventory", "lines", sessionId],
    queryFn: () => api.inventory.listLines(sessionId, companyId),
  });
  const [busy, setBusy] = useState(false);
  const [adding, setAdding] = useState(false);
  const gestiuni = useGestiuni(companyId);
  const gestiuneName = (id: string | null) => (gestiuni.data ?? []).find((g) => g.id === id)?.denumire ?? "—";
  const s = session.data;
  const rows = lines.data ?? [];
  const draft = s?.status === "DRAFT";
  const reload = () => qc.invalidateQueries({ queryKey: ["inventory"] });
  const run = async (action: () => Promise<unknown>, done: string, after?: () => void) => {
    setBusy(true);
    try {
      await action();
      toast.success(done);
      await reload();
      after?.();
    } catch (err) {
      toast.fail(err, t("inventory.failed"));
    } finally {
      setBusy(false);
    }
  };
  const save = async (line: Line, qtyFaptic: string, cause: string) => {
    try {
      await api.inventory.updateLineFaptic({
        lineId: line.id,
        sessionId,
        companyId,
        qtyFaptic,
        diffCause: cause || undefined,
        imputable: cause === "imputabil",
      });
    } catch (err) {
      toast.fail(err, t("inventory.failed"));
    }
    await qc.invalidateQueries({ queryKey: ["inventory", "lines", sessionId] });
  };
  const total = (pick: (l: Line) => string) => formatDec(sumTexts(rows.map(pick)));
  if (!s) {
    return (
      <div className="page" data-testid="inventory-session">
        {session.isError ? <QueryErrorBanner error={session.error} onRetry={() => void session.refetch()} /> : null}
      </div>
    );
  }
  return (
    <div className="page" data-testid="inventory-session">
      <PageHead
        title={
          <>
            <button className="btn small" aria-label={t("inventory.back")} onClick={onBack}>
              ‹
            </button>{" "}
            {t("inventory.sessionTitle", { date: formatDateShort(s.referenceDate) })}
          </>
        }
        line={
          <>
            {t(`inventory.types.${s.type}`)}
            {s.gestiune ? ` — ${s.gestiune}` : ""} · <StatusPill status={s.status} />
          </>
        }
        actions={
          draft ? (
            <>
              {can("add_inventory_line") ? (
                <button className="btn" disabled={busy} onClick={() => setAdding(true)}>
                  {t("inventory.addLine")}
                </button>
              ) : null}
              {can("prefill_inventory_session") ? (
                <button
                  className="btn"
                  disabled={busy}
                  onClick={() =>
                    void run(() => api.inventory.prefillSession(sessionId, companyId), t("inventory.prefilled"))
                  }
                >
                  {t("inventory.prefill")}
                </button>
              ) : null}
              {rows.length > 0 && can("finalize_inventory_session") ? (
                <button
                  className="btn primary"
                  disabled={busy}
                  onClick={async () => {
                    if (!(await confirmDialog(t("inventory.finalizeConfirm"), t("inventory.title")))) return;
                    await run(
                      () => api.inventory.finalizeSession(sessionId, companyId),
                      t("inventory.finalized"),
                      onBack,
                    );
                  }}
                >
                  {t("inventory.finalize")}
                </button>
              ) : null}
            </>
          ) : can("post_inventory_diffs") ? (
            <button
              className="btn primary"
              disabled={busy}
              onClick={async () => {
                if (!(await confirmDialog(t("inventory.postConfirm"), t("inventory.title")))) return;
                await run(async () => {
                  await api.inventory.postDiffs(sessionId, companyId);
                  await qc.invalidateQueries({ queryKey: ["gl"] });
                }, t("inventory.posted"));
              }}
            >
              {t("inventory.post")}
            </button>
          ) : null
        }
      />
      {!draft ? <div className="banner">{t("inventory.manualNote")}</div> : null}
      {lines.isError ? <QueryErrorBanner error={lines.error} onRetry={() => void lines.refetch()} /> : null}
      {lines.isSuccess && rows.length === 0 ? <p className="muted">{t("inventory.noLines")}</p> : null}
      {rows.length > 0 ? (
        <table className="table count-lines" data-testid="inventory-lines">
          <thead>
            <tr>
              <th>{t("inventory.col.account")}</th>
              {s.gestiuneId ? null : <th>{t("inventory.col.gestiune")}</th>}
              <th>{t("inventory.col.name")}</th>
              <th>{t("inventory.col.um")}</th>
              <th className="num">{t("inventory.col.qtyScriptic")}</th>
              <th className="num">{t("inventory.col.qtyFaptic")}</th>
              <th className="num">{t("inventory.col.price")}</th>
              <th className="num">{t("inventory.col.valueBook")}</th>
              <th className="num">{t("inventory.col.valueCount")}</th>
              <th className="num">{t("inventory.col.diff")}</th>
              <th>{t("inventory.col.cause")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((l) => (
              <LineRow
                key={l.id + l.qtyFaptic + (l.diffCause ?? "")}
                line={l}
                gestiune={s.gestiuneId ? undefined : gestiuneName(l.gestiuneId)}
                draft={draft}
                onSave={save}
              />
            ))}
          </tbody>
          <tfoot>
            <tr>
              <td colSpan={s.gestiuneId ? 6 : 7}>
                <b>TOTAL</b>
              </td>
              <td className="num">{total((l) => l.valueContabila)}</td>
              <td className="num">{total((l) => l.valueInventar)}</td>
              <td className="num">{total((l) => l.diffValue)}</td>
              <td />
            </tr>
          </tfoot>
        </table>
      ) : null}
      {adding ? (
        <AddLine
          companyId={companyId}
          session={s}
          onClose={() => setAdding(false)}
          onAdded={async () => {
            setAdding(false);
            toast.success(t("inventory.lineAdded"));
            await qc.invalidateQueries({ queryKey: ["inventory", "lines", sessionId] });
          }}
        />
      ) : null}
    </div>
  );
}

/** A line the prefill did not list: a surplus of a product the books hold none of, say. */
function AddLine({
  companyId,
  session,
  onClose,
  onAdded,
}: {
  companyId: string;
  session: Session;
  onClose: () => void;
  onAdded: () => Promise<void>;
}) {
  const { t } = useTranslation();
  const gestiuni = useGestiuni(companyId);
  const products = useQuery<ProductOption[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
  });
  const [productId, setProductId] = useState("");
  const [gestiuneId, setGestiuneId] = useState("");
  const [qty, setQty] = useState("");
  const [price, setPrice] = useState("");
  const [cause, setCause] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string>();
  const save = async () => {
    if (!productId || !qty.trim()) {
      setError(t("inventory.addForm.invalid"));
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      await api.inventory.addLine({
        companyId,
        sessionId: session.id,
        productId,
        qtyFaptic: qty,
        unitPrice: price.trim() ? price : undefined,
        gestiuneId: session.gestiuneId ? undefined : gestiuneId || undefined,
        diffCause: cause || undefined,
      });
      await onAdded();
    } catch (err) {
      setError(errorText(err, t("inventory.failed")));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Modal title={t("inventory.addForm.title")} onClose={onClose}>
      <div className="form-grid">
        <label>
          {t("inventory.addForm.product")} *
          <select name="productId" value={productId} onChange={(e) => setProductId(e.target.value)}>
            <option value="">{t("inventory.addForm.choose")}</option>
            {(products.data ?? [])
              .filter((p) => !p.isService)
              .map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
          </select>
        </label>
        {session.gestiuneId ? null : (
          <label>
            {t("inventory.addForm.gestiune")}
            <select name="gestiuneId" value={gestiuneId} onChange={(e) => setGestiuneId(e.target.value)}>
              <option value="">{t("inventory.form.allGestiuni")}</option>
              {(gestiuni.data ?? []).map((g) => (
                <option key={g.id} value={g.id}>
                  {g.denumire}
                </option>
              ))}
            </select>
          </label>
        )}
        <label>
          {t("inventory.addForm.qtyFaptic")} *
          <NumberInput name="qtyFaptic" aria-label={t("inventory.addForm.qtyFaptic")} value={qty} onChange={setQty} />
        </label>
        <label>
          {t("inventory.addForm.price")}
          <NumberInput name="unitPrice" aria-label={t("inventory.addForm.price")} value={price} onChange={setPrice} />
        </label>
        <label>
          {t("inventory.addForm.cause")}
          <select name="diffCause" value={cause} onChange={(e) => setCause(e.target.value)}>
            {CAUSES.map((c) => (
              <option key={c} value={c}>
                {t(`inventory.causes.${c || "none"}`)}
              </option>
            ))}
          </select>
        </label>
      </div>
      <FormFoot
        error={error}
        saving={saving}
        closeLabel={t("inventory.cancel")}
        onClose={onClose}
        saveLabel={saving ? "…" : t("inventory.addForm.save")}
        onSave={save}
      />
    </Modal>
  );
}

function LineRow({
  line,
  gestiune,
  draft,
  onSave,
}: {
  line: Line;
  gestiune?: string;
  draft: boolean;
  onSave: (line: Line, qty: string, cause: string) => Promise<void>;
}) {
  const { t } = useTranslation();
  // The counted quantity as stored, without trailing zeros ("50.000" is fifty, typed back as "50").
  const stored = (line.qtyFaptic ?? "").replace(/(\.\d*?)0+$/, "$1").replace(/\.$/, "");
  const [qty, setQty] = useState(stored);
  const [edited, setEdited] = useState(false);
  const cause = line.diffCause ?? "";
  return (
    <tr data-line={line.itemName}>
      <td className="mono">{line.accountCode}</td>
      {gestiune === undefined ? null : <td>{gestiune}</td>}
      <td>{line.itemName}</td>
      <td>{line.um}</td>
      <td className="num">{formatQuantity(line.qtyScriptic)}</td>
      <td className="num">
        {draft ? (
          <NumberInput
            name="qtyFaptic"
            aria-label={t("inventory.col.qtyFaptic")}
            value={qty}
            onChange={(v) => {
              setQty(v);
              setEdited(true);
            }}
            onBlur={() => {
              if (edited) void onSave(line, qty, cause);
            }}
          />
        ) : (
          formatQuantity(line.qtyFaptic)
        )}
      </td>
      <td className="num">{formatAmount(line.unitPrice)}</td>
      <td className="num">{formatAmount(line.valueContabila)}</td>
      <td className="num">{formatAmount(line.valueInventar)}</td>
      <td className="num" data-testid="line-diff">
        {signed(line.diffValue)}
      </td>
      <td>
        {draft ? (
          <select
            aria-label={t("inventory.col.cause")}
            value={cause}
            onChange={(e) => void onSave(line, edited ? qty : line.qtyFaptic, e.target.value)}
          >
            {CAUSES.map((c) => (
              <option key={c} value={c}>
                {t(`inventory.causes.${c || "none"}`)}
              </option>
            ))}
          </select>
        ) : cause ? (
          t(`inventory.causes.${cause}`, { defaultValue: cause })
        ) : (
          "—"
        )}
      </td>
    </tr>
  );
}

export function InventoryRegisterPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="inventory-register" title={t("inventory.register.title")} notice={t("inventory.noCompany")}>
      {(companyId) => <Register companyId={companyId} />}
    </CompanyScreen>
  );
}

function Register({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const companyName = useCompanyName(companyId);
  const [year, setYear] = useState(currentYear());
  const list = useQuery<RegisterEntry[]>({
    queryKey: ["inventory", "register", companyId, year],
    queryFn: () => api.inventory.listRegistru(companyId, year),
  });
  const rows = list.data ?? [];
  const years = Array.from({ length: 6 }, (_, i) => currentYear() - i);
  return (
    <div className="page" data-testid="inventory-register">
      <div className="no-print">
        <PageHead
          title={t("inventory.register.title")}
          line={[t("inventory.register.subtitle", { year }), companyName].filter(Boolean).join(" · ")}
          actions={
            <>
              <select
                aria-label={t("inventory.register.year")}
                value={year}
                onChange={(e) => setYear(Number(e.target.value))}
              >
                {years.map((y) => (
                  <option key={y} value={y}>
                    {y}
                  </option>
                ))}
              </select>
              <button className="btn" onClick={() => window.print()}>
                {t("inventory.register.print")}
              </button>
            </>
          }
        />
      </div>
      <div className="print-only">
        <h2>{t("inventory.register.printTitle", { year })}</h2>
        <p>{t("inventory.register.printCode")}</p>
      </div>
      {list.isError ? <QueryErrorBanner error={list.error} onRetry={() => void list.refetch()} /> : null}
      {list.isSuccess && rows.length === 0 ? (
        <div className="empty">
          <b>{t("inventory.register.emptyTitle")}</b>
          <p className="muted">{t("inventory.register.emptyLine")}</p>
        </div>
      ) : null}
      {rows.length > 0 ? (
        <>
          <table className="table" data-testid="inventory-register-table">
            <thead>
              <tr>
                <th>{t("inventory.register.colNr")}</th>
                <th>{t("inventory.register.colDate")}</th>
                <th>{t("inventory.register.colItem")}</th>
                <th className="num">{t("inventory.register.colValueBook")}</th>
                <th className="num">{t("inventory.register.colValueCount")}</th>
                <th className="num">{t("inventory.register.colDiff")}</th>
                <th>{t("inventory.register.colCause")}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.id}>
                  <td className="mono">{r.seqNo}</td>
                  <td className="mono">{formatDateShort(r.countDate) || "—"}</td>
                  <td>{shownDates(r.recapText)}</td>
                  <td className="num">{formatAmount(r.valueContabila)}</td>
                  <td className="num">{formatAmount(r.valueInventar)}</td>
                  <td className="num">{signed(r.diffValue)}</td>
                  <td>{r.diffCause ? t(`inventory.causes.${r.diffCause}`, { defaultValue: r.diffCause }) : "—"}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr>
                <td colSpan={3}>
                  <b>TOTAL</b>
                </td>
                <td className="num">{formatDec(sumTexts(rows.map((r) => r.valueContabila)))}</td>
                <td className="num">{formatDec(sumTexts(rows.map((r) => r.valueInventar)))}</td>
                <td className="num">{formatDec(sumTexts(rows.map((r) => r.diffValue)))}</td>
                <td />
              </tr>
            </tfoot>
          </table>
          <p className="muted">
            {[t("inventory.register.foot", { count: rows.length, year }), companyName].filter(Boolean).join(" · ")}
          </p>
        </>
      ) : null}
    </div>
  );
}
