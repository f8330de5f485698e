// One stock-count session: its count list, pre-fill, finalization and the posting of its
// differences.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { confirmDialog } from "../../lib/dialog";
import { formatDec } from "../../lib/decimal";
import { formatDateShort } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useGestiuni } from "./GestiuniPage";
import { type Line, type Session, sumTexts } from "./inventory";
import { SumRow } from "./DocumentFrame";
import { AddLine } from "./AddLineDialog";
import { LineRow } from "./CountLineRow";

export function StatusPill({ status }: { status: string }) {
  const { t } = useTranslation();
  return status === "FINALIZED" ? (
    <Chip tone="ok">{t("inventory.status.FINALIZED")}</Chip>
  ) : (
    <Chip>{t("inventory.status.DRAFT")}</Chip>
  );
}

export function SessionView({
  companyId,
  sessionId,
  onBack,
}: {
  companyId: string;
  sessionId: string;
  onBack: () => void;
}) {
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
            <SumRow span={s.gestiuneId ? 6 : 7}>
              <td className="num">{total((l) => l.valueContabila)}</td>
              <td className="num">{total((l) => l.valueInventar)}</td>
              <td className="num">{total((l) => l.diffValue)}</td>
              <td />
            </SumRow>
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
