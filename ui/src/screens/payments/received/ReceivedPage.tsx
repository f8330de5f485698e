// The register of received e-invoices: status tabs, search, the local review one by one or
// in bulk, CSV export of a selection, XML import, SPV synchronisation and the VAT re-read.
import { useCan } from "../../../components/useCan";
import { lazy, Suspense, useState, type ComponentType } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../../api";
import { Tabs, useDebounced } from "../../../components/list";
import {
  BulkBar,
  CompanyScreen,
  RegisterFootNotes,
  RegisterNotices,
  SelectAllHead,
  SelectCell,
  useRegister,
  useRegisterHeadLine,
  useSelection,
} from "../../../components/register";
import { Chip, Modal, PageHead, useModalClose } from "../../../components/ui";
import { formatDec, formatMoneyText } from "../../../lib/decimal";
import { openDialog as openFileDialog, saveDialog, writeTextFile } from "../../../lib/dialog";
import { formatDateList, formatInteger } from "../../../lib/format";
import { LIST_LIMIT, LIST_MAX } from "../../../lib/paging";
import { toast } from "../../../lib/toast";
import { useCompanyName } from "../../../lib/names";
import { testMode } from "../../../lib/testMode";
import {
  ACTION_STATUS,
  STATUSES,
  documentLabel,
  footerTotals,
  lacksVat,
  listInitials,
  rowActions,
  searchRows,
  statusChip,
  type ReceivedInvoice,
  type ReceivedPage as Page,
  type RowAction,
} from "./rules";
import { importCheckedXml, wasImported } from "./xmlImport";
import "./received.css";

type Tab = "all" | (typeof STATUSES)[number] | "spv";
const TABS: Exclude<Tab, "spv">[] = ["all", ...STATUSES];

export const receivedKeys = {
  all: (companyId: string) => ["received", companyId, "all"] as const,
  rows: (companyId: string, status: string) => ["received", companyId, "rows", status] as const,
};

// The SPV inbox tab is its own screen part; it mounts when its module is part of the build.
const spvModules = import.meta.glob<{ SpvInbox: ComponentType<{ companyId: string }> }>("./SpvInbox.tsx");
const spvLoader = Object.values(spvModules)[0];
const SpvInbox = spvLoader ? lazy(() => spvLoader().then((m) => ({ default: m.SpvInbox }))) : null;

/** The shell's open dialog; null when cancelled. */
async function openDialog(filters: { name: string; extensions: string[] }[]): Promise<string | null> {
  return (await openFileDialog({ filters }))[0] ?? null;
}

export function ReceivedPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="received" title={t("received.title")} notice={t("received.noCompany")}>
      {(companyId) => <ReceivedList companyId={companyId} />}
    </CompanyScreen>
  );
}

function ReceivedList({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const [tab, setTab] = useState<Tab>("all");
  const [text, setText] = useState("");
  const query = useDebounced(text, 250);
  const [busy, setBusy] = useState<"" | "sync" | "reparse" | "import" | "bulk">("");
  const [vatDialog, setVatDialog] = useState<ReceivedInvoice | null>(null);

  const status = tab === "all" || tab === "spv" ? "" : tab;
  const register = useRegister<Page>({
    allKey: receivedKeys.all(companyId),
    rowsKey: receivedKeys.rows(companyId, status),
    read: (filter) => api.received.list({ companyId, ...filter, page: { offset: 0, limit: LIST_LIMIT } }),
    status,
  });
  const { all, filtered, total, refresh } = register;
  const companyName = useCompanyName(companyId);

  const items = all.data?.items ?? [];
  const rows = searchRows(filtered.data?.items ?? [], query);
  const shown = rows.slice(0, LIST_MAX);
  const foot = footerTotals(rows);
  const selection = useSelection(rows);
  const { selected } = selection;
  const missing = items.filter(lacksVat).length;
  const toApprove = items.filter((i) => i.status === "NEW" || i.status === "REVIEWED").length;
  const count = (k: Exclude<Tab, "spv">) => (k === "all" ? total : items.filter((i) => i.status === k).length);
  const invalidate = () => qc.invalidateQueries({ queryKey: ["received", companyId] });
  const open = (id: string) => void navigate({ to: "/received/$id", params: { id } });

  const headLine = useRegisterHeadLine("received", rows.length, total, companyName);

  // One change per invoice; a refused one does not stop the others.
  const setStatus = async (ids: string[], next: string) => {
    let failure: unknown = null;
    for (const id of ids) {
      try {
        await api.received.updateStatus(id, companyId, next);
      } catch (err) {
        failure ??= err;
      }
    }
    await invalidate();
    if (failure !== null) toast.error(errorText(failure, t("received.msg.statusFailed")));
  };
  const bulk = async (next: string) => {
    const ids = [...selected];
    selection.clear();
    setBusy("bulk");
    await setStatus(ids, next);
    setBusy("");
  };
  const act = (r: ReceivedInvoice, a: RowAction) => {
    if (a === "reexamineVat") setVatDialog(r);
    else void setStatus([r.id], ACTION_STATUS[a]);
  };

  const sync = async () => {
    setBusy("sync");
    try {
      const n = Number(await api.anaf.syncSpv(companyId, await testMode()));
      await qc.invalidateQueries({ queryKey: ["received"] });
      await qc.invalidateQueries({ queryKey: ["notifications"] });
      if (n > 0) toast.success(t("received.msg.synced", { count: n }));
      else toast.info(t("received.msg.syncNone"));
    } catch (err) {
      toast.error(errorText(err, t("received.msg.syncFailed")));
    } finally {
      setBusy("");
    }
  };
  const reparse = async () => {
    setBusy("reparse");
    try {
      const n = Number(await api.received.reparseVat(companyId));
      await qc.invalidateQueries({ queryKey: ["received"] });
      toast.success(t("received.msg.reparsed", { count: n }));
    } catch (err) {
      toast.error(errorText(err, t("received.msg.reparseFailed")));
    } finally {
      setBusy("");
    }
  };
  const importXml = async () => {
    setBusy("import");
    try {
      const path = await openDialog([{ name: "XML e-Factura", extensions: ["xml"] }]);
      if (!path) return;
      const r = await importCheckedXml(path, companyId, t);
      if (!r) return;
      if (wasImported(r)) {
        toast.success(
          t("received.msg.importedFile", {
            number: r.invoiceNumber || "?",
            supplier: r.supplierName || "?",
            file: path.split(/[\\/]/).pop() ?? path,
          }),
        );
        await qc.invalidateQueries({ queryKey: ["received"] });
      } else {
        toast.error(t("received.msg.importFailed", { errors: (r.errors ?? []).join("; ") }));
      }
    } catch (err) {
      toast.error(errorText(err, t("received.msg.importError")));
    } finally {
      setBusy("");
    }
  };
  const exportCsv = async () => {
    if (selected.size === 0) return void toast.warn(t("received.msg.selectForExport"));
    try {
      const target = await saveDialog({
        defaultPath: "facturi-primite-selectie.csv",
        filters: [{ name: "CSV", extensions: ["csv"] }],
      });
      if (!target) return;
      const csv = String(await api.received.exportCsv(companyId, [...selected]));
      await writeTextFile(target, csv);
      toast.success(t("received.msg.exported", { count: selected.size, path: target }));
    } catch (err) {
      toast.error(errorText(err, t("received.msg.exportFailed")));
    }
  };

  return (
    <div className="page" data-testid="received">
      <PageHead
        title={t("received.title")}
        line={all.isSuccess ? headLine : undefined}
        actions={
          <>
            <button className="btn" onClick={refresh}>
              {t("received.actions.refresh")}
            </button>
            {can("import_invoice_xml_from_file") ? (
              <button className="btn" disabled={busy === "import"} onClick={() => void importXml()}>
                {t("received.actions.importXml")}
              </button>
            ) : null}
            {can("reparse_received_vat") ? (
              <button className="btn" disabled={busy === "reparse"} onClick={() => void reparse()}>
                {busy === "reparse" ? t("received.actions.reparsing") : t("received.actions.reparse")}
              </button>
            ) : null}
            {can("anaf_sync_spv") ? (
              <button
                className="btn primary"
                data-testid="spv-sync"
                disabled={busy === "sync"}
                onClick={() => void sync()}
              >
                {busy === "sync" ? t("received.actions.syncing") : t("received.actions.sync")}
              </button>
            ) : null}
          </>
        }
      />
      {missing > 0 ? (
        <div className="banner warn" data-testid="missing-vat">
          <span>
            <b>{t("received.banner.missing", { count: missing })}</b> {t("received.banner.missingDetail")}{" "}
            {t("received.banner.missingAction")}
            {t("received.banner.missingEnd")}
          </span>
        </div>
      ) : null}
      <div className="toolbar">
        <Tabs tabs={TABS.map((k) => [k, t(`received.tabs.${k}`), count(k)])} value={tab} onChange={setTab}>
          <button
            role="tab"
            aria-selected={tab === "spv"}
            className={tab === "spv" ? "tab active" : "tab"}
            disabled={!SpvInbox}
            title={SpvInbox ? undefined : t("received.tabs.spvLater")}
            onClick={() => setTab("spv")}
          >
            {t("received.tabs.spv")}
          </button>
        </Tabs>
        {tab !== "spv" ? (
          <input
            className="search-input"
            placeholder={t("received.search")}
            value={text}
            onChange={(e) => setText(e.target.value)}
          />
        ) : null}
      </div>
      {tab === "spv" && SpvInbox ? (
        <Suspense fallback={<p className="muted">{t("received.loading")}</p>}>
          <SpvInbox companyId={companyId} />
        </Suspense>
      ) : (
        <>
          <BulkBar texts="received" selection={selection}>
            {can("update_received_status") ? (
              <>
                <button className="btn small" disabled={busy === "bulk"} onClick={() => void bulk("APPROVED")}>
                  {t("received.bulk.approve")}
                </button>
                <button className="btn small" disabled={busy === "bulk"} onClick={() => void bulk("ARCHIVED")}>
                  {t("received.bulk.archive")}
                </button>
                <button className="btn small" disabled={busy === "bulk"} onClick={() => void bulk("REJECTED")}>
                  {t("received.bulk.reject")}
                </button>
              </>
            ) : null}
            <button className="btn small" onClick={() => void exportCsv()}>
              {t("received.bulk.export")}
            </button>
          </BulkBar>
          <RegisterNotices texts="received" register={register} rows={rows.length} />
          {shown.length > 0 ? (
            <table className="table received-table" data-testid="received-table">
              <thead>
                <tr>
                  <SelectAllHead label={t("received.cols.selectAll")} selection={selection} />
                  <th>{t("received.cols.supplier")}</th>
                  <th>{t("received.cols.cui")}</th>
                  <th>{t("received.cols.document")}</th>
                  <th>{t("received.cols.date")}</th>
                  <th className="num">{t("received.cols.net")}</th>
                  <th className="num">{t("received.cols.vat")}</th>
                  <th className="num">{t("received.cols.total")}</th>
                  <th>{t("received.cols.currency")}</th>
                  <th>{t("received.cols.status")}</th>
                  <th />
                </tr>
              </thead>
              <tbody>
                {shown.map((r) => {
                  const chip = statusChip(r.status);
                  const noVat = lacksVat(r);
                  const dash = (
                    <span className="missing-vat" title={t("received.missingTip")}>
                      —
                    </span>
                  );
                  return (
                    <tr key={r.id} className="clickable" data-received={documentLabel(r)} onClick={() => open(r.id)}>
                      <SelectCell id={r.id} label={documentLabel(r)} selection={selection} />
                      <td>
                        <span className="supplier-cell">
                          <span className="avatar small">{listInitials(r.issuerName)}</span>
                          {r.issuerName}
                        </span>
                      </td>
                      <td className="mono">{r.issuerCui}</td>
                      <td className="mono">{documentLabel(r)}</td>
                      <td>{formatDateList(r.issueDate)}</td>
                      <td className="num">{noVat ? dash : formatMoneyText(r.netAmount)}</td>
                      <td className="num">{noVat ? dash : formatMoneyText(r.vatAmount)}</td>
                      <td className="num">
                        <b>{formatMoneyText(r.totalAmount)}</b>
                      </td>
                      <td>{r.currency}</td>
                      <td>
                        <Chip tone={chip.tone}>
                          {chip.icon} {t(`received.status.${chip.key}`)}
                        </Chip>
                      </td>
                      <td onClick={(e) => e.stopPropagation()}>
                        <div className="row-actions">
                          {rowActions(r)
                            .filter((a) => a === "reexamineVat" || can("update_received_status"))
                            .map((a) => (
                              <button key={a} className="btn small" onClick={() => act(r, a)}>
                                {t(`received.row.${a}`)}
                              </button>
                            ))}
                          <button className="btn small" onClick={() => open(r.id)}>
                            {t("received.row.view")}
                          </button>
                        </div>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          ) : null}
          {rows.length > 0 ? (
            <div className="list-foot muted" data-testid="list-foot">
              <span>
                {t("received.foot.count", { count: rows.length })} · {t("received.foot.net")} {formatDec(foot.net)} ·{" "}
                {t("received.foot.vat")} {formatDec(foot.vat)} · {t("received.foot.total")}{" "}
                <b>{formatDec(foot.total)}</b> RON
              </span>
              <span>
                {t("received.foot.toApprove")} <b>{formatInteger(toApprove)}</b>
              </span>
              <RegisterFootNotes texts="received" rows={rows.length} otherCurrency={foot.otherCurrency} />
              <span className="small">{t("received.foot.intraEu")}</span>
            </div>
          ) : null}
        </>
      )}
      {vatDialog ? <VatBreakdownDialog invoice={vatDialog} onClose={() => setVatDialog(null)} /> : null}
    </div>
  );
}

function VatBreakdownDialog({ invoice, onClose }: { invoice: ReceivedInvoice; onClose: () => void }) {
  const { t } = useTranslation();
  return (
    <Modal title={t("received.vatDialog.title")} onClose={onClose}>
      <VatBreakdownBody invoice={invoice} />
    </Modal>
  );
}

function VatBreakdownBody({ invoice }: { invoice: ReceivedInvoice }) {
  const { t } = useTranslation();
  const close = useModalClose();
  return (
    <>
      <p className="muted">
        {documentLabel(invoice)} · {invoice.issuerName} · {formatMoneyText(invoice.totalAmount)} {invoice.currency}
      </p>
      <p>{t("received.vatDialog.notice")}</p>
      <div className="row end">
        <button className="btn" onClick={close}>
          {t("received.vatDialog.cancel")}
        </button>
        <button className="btn primary" disabled>
          {t("received.vatDialog.soon")}
        </button>
      </div>
    </>
  );
}
