// One goods-received note in its printable form, with its finalization.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { add, formatDec, parseDec, ZERO } from "../../lib/decimal";
import { confirmDialog } from "../../lib/dialog";
import { formatDateShort } from "../../lib/format";
import { formatQuantity, formatRate } from "../../lib/numbers";
import { LIST_LIMIT } from "../../lib/paging";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Product } from "../products/rules";
import type { ReceivedInvoice } from "../received/rules";
import { useGestiuni } from "./GestiuniPage";
import { displayNumber, type NirDocument, type NirLine, receivedInvoiceLabel } from "./nir";

/** A decimal text with `dp` decimals; empty or unreadable as 0. */
const fixed = (text: string | null | undefined, dp: number) => formatDec(parseDec(text ?? "") ?? ZERO, dp);

export function NirDetailView({ companyId, nirId, onBack }: { companyId: string; nirId: string; onBack: () => void }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const detail = useQuery<{ document: NirDocument; lines: NirLine[] }>({
    queryKey: ["nir", companyId, nirId],
    queryFn: () => api.nir.get(companyId, nirId),
  });
  const gestiuni = useGestiuni(companyId);
  const products = useQuery<Product[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
  });
  const productCode = (id: string | null) => (products.data ?? []).find((p) => p.id === id)?.code ?? null;
  const linked = detail.data?.document.receivedInvoiceId ?? null;
  const invoice = useQuery<ReceivedInvoice>({
    queryKey: ["received", companyId, "one", linked],
    queryFn: () => api.received.get(linked ?? "", companyId),
    enabled: !!linked,
  });
  const [busy, setBusy] = useState(false);
  const finalize = async () => {
    if (!(await confirmDialog(t("stock.nir.confirmFinalize"), t("stock.nir.finalize")))) return;
    setBusy(true);
    try {
      await api.nir.finalize(companyId, nirId);
      toast.success(t("stock.nir.finalizedOk"));
      await qc.invalidateQueries({ queryKey: ["nir", companyId] });
      await qc.invalidateQueries({ queryKey: ["products", companyId] });
      await qc.invalidateQueries({ queryKey: ["stockLedger", companyId] });
    } catch (err) {
      toast.fail(err, t("stock.nir.finalizeFailed"));
    } finally {
      setBusy(false);
    }
  };
  const d = detail.data?.document;
  const lines = detail.data?.lines ?? [];
  const g = (gestiuni.data ?? []).find((x) => x.id === d?.gestiuneId);
  const sum = (pick: (l: NirLine) => string | null | undefined) =>
    lines.reduce((s, l) => add(s, parseDec(pick(l) ?? "") ?? ZERO), ZERO);
  const retail = !!d?.retailMode;
  const statusChip = d ? (
    <>
      <Chip tone={d.status === "finalized" ? "accent" : undefined}>
        <span data-testid="nir-status">{t(d.status === "finalized" ? "stock.nir.finalized" : "stock.nir.draft")}</span>
      </Chip>
      {retail ? <Chip tone="warn">{t("stock.nir.retail")}</Chip> : null}
    </>
  ) : null;
  return (
    <div className="page" data-testid="nir-detail">
      <PageHead
        title={d ? t("stock.nir.detailTitle", { number: displayNumber(d) }) : t("stock.nir.title")}
        line={d ? t("stock.nir.detailLine", { date: formatDateShort(d.nirDate) }) : undefined}
        actions={
          <>
            <button className="btn" onClick={onBack}>
              ← {t("stock.transfer.back")}
            </button>
            {d?.status === "draft" && can("finalize_nir") ? (
              <button className="btn primary" disabled={busy} onClick={() => void finalize()}>
                {busy ? t("stock.nir.finalizing") : t("stock.nir.finalize")}
              </button>
            ) : null}
            <button className="btn" onClick={() => window.print()}>
              {t("stock.nir.print")}
            </button>
          </>
        }
      />
      {detail.isPending ? <p className="muted">{t("stock.loading")}</p> : null}
      {detail.isError ? <QueryErrorBanner error={detail.error} label={t("stock.nir.queryLabel")} /> : null}
      {d ? (
        <section className="card printable">
          <table className="table compact" data-testid="nir-head">
            <tbody>
              <tr>
                <th>{t("stock.nir.supplier")}</th>
                <td>
                  {d.supplierName ?? "—"}
                  {d.supplierCui ? ` (${d.supplierCui})` : ""}
                </td>
              </tr>
              <tr>
                <th>{t("stock.nir.gestiune")}</th>
                <td>{g ? `${g.cod} — ${g.denumire}` : d.gestiuneId}</td>
              </tr>
              {d.receivedInvoiceId ? (
                <tr>
                  <th>{t("stock.nir.invoice")}</th>
                  <td data-testid="nir-invoice">
                    {invoice.data ? `${receivedInvoiceLabel(invoice.data)} · ${invoice.data.issuerName}` : "…"}
                  </td>
                </tr>
              ) : null}
              {d.comisieReceptie ? (
                <tr>
                  <th>{t("stock.nir.comisie")}</th>
                  <td>{d.comisieReceptie}</td>
                </tr>
              ) : null}
              <tr>
                <th>{t("stock.nir.colStatus")}</th>
                <td>{statusChip}</td>
              </tr>
            </tbody>
          </table>
          <table className="table" data-testid="nir-detail-lines">
            <thead>
              <tr>
                <th>{t("stock.nir.colLineNo")}</th>
                <th>{t("stock.nir.colName")}</th>
                <th>{t("stock.nir.colUm")}</th>
                <th className="num">{t("stock.nir.colQty")}</th>
                <th className="num">{t("stock.nir.colUnitCost")}</th>
                <th className="num">{t("stock.nir.colValue")}</th>
                <th className="num">{t("stock.nir.colVat")}</th>
                {retail ? (
                  <>
                    <th className="num">{t("stock.nir.colAdaos")}</th>
                    <th className="num">{t("stock.nir.colValAdaos")}</th>
                    <th className="num">{t("stock.nir.colTvaNeex")}</th>
                    <th className="num">{t("stock.nir.colPretAmanunt")}</th>
                  </>
                ) : null}
              </tr>
            </thead>
            <tbody>
              {lines.map((l, i) => (
                <tr key={l.id}>
                  <td>{i + 1}</td>
                  <td>
                    {l.denumire}
                    {productCode(l.productId) ? <span className="muted"> ({productCode(l.productId)})</span> : null}
                  </td>
                  <td>{l.um ?? ""}</td>
                  <td className="num">{formatQuantity(l.qty)}</td>
                  <td className="num">{fixed(l.unitCost, 2)}</td>
                  <td className="num">{fixed(l.valueCost, 2)}</td>
                  <td className="num">{formatRate(l.vatRate)}</td>
                  {retail ? (
                    <>
                      <td className="num">{l.adaosPct ? `${formatRate(l.adaosPct)}%` : "—"}</td>
                      <td className="num">{fixed(l.valueAdaos, 2)}</td>
                      <td className="num">{fixed(l.valueTvaNeex, 2)}</td>
                      <td className="num">{fixed(l.pretAmanunt, 2)}</td>
                    </>
                  ) : null}
                </tr>
              ))}
              <tr>
                <td colSpan={5}>
                  <b>TOTAL</b>
                </td>
                <td className="num" data-testid="nir-total">
                  <b>
                    {formatDec(
                      sum((l) => l.valueCost),
                      2,
                    )}
                  </b>
                </td>
                <td />
                {retail ? (
                  <>
                    <td />
                    <td className="num">
                      {formatDec(
                        sum((l) => l.valueAdaos),
                        2,
                      )}
                    </td>
                    <td className="num">
                      {formatDec(
                        sum((l) => l.valueTvaNeex),
                        2,
                      )}
                    </td>
                    <td className="num">
                      {formatDec(
                        sum((l) => l.pretAmanunt),
                        2,
                      )}
                    </td>
                  </>
                ) : null}
              </tr>
            </tbody>
          </table>
          <div className="form-grid" data-testid="nir-signatures">
            <div className="card">
              <b>{t("stock.nir.comisie")}</b>
              {d.comisieReceptie ? <p>{d.comisieReceptie}</p> : null}
            </div>
            <div className="card">
              <b>{t("stock.nir.received")}</b>
            </div>
            <div className="card">
              <b>{t("stock.nir.signature")}</b>
              <p>
                {t("stock.nir.signDate")}: {formatDateShort(d.nirDate)}
              </p>
            </div>
          </div>
          {d.observatii ? (
            <p>
              {t("stock.nir.observatii")}: {d.observatii}
            </p>
          ) : null}
        </section>
      ) : null}
      {detail.isError ? (
        <button className="btn" onClick={onBack}>
          ← {t("stock.transfer.back")}
        </button>
      ) : null}
    </div>
  );
}
