// The manual notes of the month: the list with deletion, and the editor of a new note.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { DateInput } from "../../components/DateInput";
import { FormFoot, Modal, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { confirmDialog } from "../../lib/dialog";
import { formatAmount, formatDateShort } from "../../lib/format";
import { toast } from "../../lib/toast";
import "./manualNotes.css";
import { type EditorLine, editorProblem, editorTotals, type ManualJournal, readAmount } from "./manualNotes";
import { NumberInput } from "../../components/NumberInput";

interface Account {
  accountCode: string;
  accountName: string;
}

interface Props {
  companyId: string;
  from: string;
  to: string;
  label: string;
  active: boolean;
}

export function ManualNotesTab({ companyId, from, to, label, active }: Props) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [editing, setEditing] = useState(false);
  const notes = useQuery<ManualJournal[]>({
    queryKey: ["gl", "manual", companyId, from, to],
    queryFn: () => api.gl.listManualJournals(companyId, from, to),
    enabled: active,
  });
  const accounts = useQuery<Account[]>({
    queryKey: ["gl", "accounts", companyId],
    queryFn: () => api.accounts.list(companyId),
    enabled: active,
  });

  const remove = async (note: ManualJournal) => {
    const question = t("gl_more.manual.deleteConfirm", { date: formatDateShort(note.date) });
    if (!(await confirmDialog(question, t("gl_more.manual.deleteTitle")))) return;
    try {
      await api.gl.deleteManualJournal(companyId, note.sourceId);
      toast.success(t("gl_more.manual.deleted"));
      await qc.invalidateQueries({ queryKey: ["gl"] });
    } catch (err) {
      toast.fail(err, t("gl_more.manual.deleteFailed"));
    }
  };

  const open = () => {
    void accounts.refetch();
    setEditing(true);
  };

  return (
    <section className="card" data-testid="gl-manual">
      <div className="row between">
        <h2>{t("gl_more.manual.title", { period: label })}</h2>
        {can("create_manual_journal") ? (
          <button className="btn primary" onClick={open}>
            {t("gl_more.manual.new")}
          </button>
        ) : null}
      </div>
      {notes.error ? (
        <QueryErrorBanner error={notes.error} />
      ) : !notes.data ? (
        <p className="muted">{t("gl_more.manual.loading")}</p>
      ) : notes.data.length === 0 ? (
        <p className="muted">{t("gl_more.manual.empty")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              {["date", "description", "accounts", "debit", "credit"].map((c) => (
                <th key={c}>{t(`gl_more.manual.col.${c}`)}</th>
              ))}
              <th />
            </tr>
          </thead>
          <tbody>
            {notes.data.map((n) => (
              <tr key={n.sourceId} data-note={n.sourceId}>
                <td>{formatDateShort(n.date)}</td>
                <td>{n.description || "—"}</td>
                <td>
                  {n.lines.map((l, i) => (
                    // biome-ignore lint/suspicious/noArrayIndexKey: a stored note's lines keep their order
                    <span key={i}>
                      {i > 0 ? " · " : ""}
                      {l.accountCode} <span className="muted">{l.accountName ?? ""}</span>
                    </span>
                  ))}
                </td>
                <td className="num">{formatAmount(n.totalDebit)}</td>
                <td className="num">{formatAmount(n.totalCredit)}</td>
                <td>
                  {can("delete_manual_journal") ? (
                    <button
                      className="btn small danger"
                      title={t("gl_more.manual.deleteConfirm", { date: formatDateShort(n.date) })}
                      aria-label={t("gl_more.manual.delete")}
                      onClick={() => void remove(n)}
                    >
                      ✕
                    </button>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {editing ? (
        <NoteEditor companyId={companyId} accounts={accounts.data ?? []} onClose={() => setEditing(false)} />
      ) : null}
    </section>
  );
}

const emptyLine = (): EditorLine => ({ accountCode: "", debit: "", credit: "" });

function NoteEditor({ companyId, accounts, onClose }: { companyId: string; accounts: Account[]; onClose: () => void }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [date, setDate] = useState(new Date().toISOString().slice(0, 10));
  const [description, setDescription] = useState("");
  const [lines, setLines] = useState<EditorLine[]>([emptyLine(), emptyLine()]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const totals = editorTotals(lines);

  const setLine = (i: number, patch: Partial<EditorLine>) =>
    setLines((ls) => ls.map((l, j) => (j === i ? { ...l, ...patch } : l)));
  // Emptying one side empties the other too, so a line never keeps a hidden amount.
  const setSide = (i: number, side: "debit" | "credit", value: string) =>
    setLine(i, value.trim() === "" ? { debit: "", credit: "" } : { [side]: value });

  const save = async () => {
    const problem = editorProblem(date, lines);
    if (problem) {
      setError(t(`gl_more.editor.problem.${problem}`));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const id = (await api.gl.createManualJournal(companyId, date, description, lines)) as string;
      toast.success(t("gl_more.editor.saved", { id: id.slice(0, 8) }));
      await qc.invalidateQueries({ queryKey: ["gl"] });
      onClose();
    } catch (err) {
      setError(errorText(err, t("gl_more.editor.failed")));
      setBusy(false);
    }
  };

  const ready = totals.balanced && lines.every((l) => l.accountCode) && !busy;
  return (
    <Modal title={t("gl_more.editor.title")} onClose={onClose} width={760} busy={busy} failed={error !== null}>
      <div className="form-grid" data-testid="manual-editor">
        <div className="field">
          <span>{t("gl_more.editor.date")} *</span>
          <DateInput value={date} onChange={setDate} ariaLabel={t("gl_more.editor.date")} />
        </div>
        <label className="field wide">
          {t("gl_more.editor.description")}
          <input
            name="description"
            placeholder={t("gl_more.editor.descriptionPlaceholder")}
            value={description}
            onChange={(e) => setDescription(e.target.value)}
          />
        </label>
        <div className="wide">
          <b>{t("gl_more.editor.lines")}</b>
          <table className="table compact manual-lines">
            <colgroup>
              <col className="account" />
              <col className="amount" />
              <col className="amount" />
              <col className="remove" />
            </colgroup>
            <tbody>
              {lines.map((l, i) => (
                // biome-ignore lint/suspicious/noArrayIndexKey: lines have no identity of their own
                <tr key={i} data-line={i + 1}>
                  <td>
                    <select
                      aria-label={t("gl_more.editor.account")}
                      value={l.accountCode}
                      onChange={(e) => setLine(i, { accountCode: e.target.value })}
                    >
                      <option value="">{t("gl_more.editor.pickAccount")}</option>
                      {accounts.map((a) => (
                        <option key={a.accountCode} value={a.accountCode}>
                          {a.accountCode} — {a.accountName}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td>
                    <NumberInput
                      aria-label={t("gl_more.editor.debit")}
                      placeholder="0,00"
                      value={l.debit}
                      disabled={readAmount(l.credit) > 0}
                      onChange={(v) => setSide(i, "debit", v)}
                    />
                  </td>
                  <td>
                    <NumberInput
                      aria-label={t("gl_more.editor.credit")}
                      placeholder="0,00"
                      value={l.credit}
                      disabled={readAmount(l.debit) > 0}
                      onChange={(v) => setSide(i, "credit", v)}
                    />
                  </td>
                  <td>
                    {lines.length > 2 ? (
                      <button
                        className="btn small"
                        aria-label={t("gl_more.editor.removeLine")}
                        onClick={() => setLines((ls) => ls.filter((_, j) => j !== i))}
                      >
                        ✕
                      </button>
                    ) : null}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <button className="btn small" onClick={() => setLines((ls) => [...ls, emptyLine()])}>
            {t("gl_more.editor.addLine")}
          </button>
        </div>
        <div className="wide" data-testid="manual-totals">
          {t("gl_more.editor.sumDebit")} <b>{formatAmount(totals.debit)}</b> · {t("gl_more.editor.sumCredit")}{" "}
          <b>{formatAmount(totals.credit)}</b>{" "}
          {totals.balanced ? (
            <span className="ok-mark">{t("gl_more.editor.balanced")}</span>
          ) : (
            <span className="error">
              ⚠{" "}
              {totals.debit > 0
                ? `${t("gl_more.editor.difference")}: ${formatAmount(totals.difference)} ${t("gl_more.editor.unbalanced")}`
                : ""}
            </span>
          )}
        </div>
        <FormFoot
          error={error}
          saving={busy}
          canSave={ready}
          closeLabel={t("gl_more.editor.cancel")}
          onClose={onClose}
          busyLabel={t("gl_more.editor.saving")}
          saveLabel={t("gl_more.editor.save")}
          onSave={save}
          wide
        />
      </div>
    </Modal>
  );
}
