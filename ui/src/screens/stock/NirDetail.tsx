// One goods-received note in its printable form, with its finalization.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { add, formatDec, parseDec, ZERO } from "../../lib/decimal";
import { confirmDialog } from "../../lib/dialog";
import { formatDateShort } from "../../lib/format";
import { formatQuantity, formatRate } from "../../lib/numbers";
import { toast } from "../../lib/toast";
import type { ReceivedInvoice } from "../payments/received/rules";
import { useGestiuni } from "./GestiuniPage";
import { BackButton, Blocks, LinesTable, PrintButton, SumRow, useProducts, useStockRefresh } from "./DocumentFrame";
import { displayNumber, type NirDocument, type NirLine, receivedInvoiceLabel } from "./nir";

/** A decimal text with `dp` decimals; empty or unreadable as 0. */
const fixed = (text: string | null | undefined, dp: number) => formatDec(parseDec(text ?? "") ?? ZERO, dp);

export function NirDetailView({ companyId, nirId, onBack }: { companyId: string; nirId: string; onBack: () => void }) {
  const { t } = useTranslation();
  const can = useCan();
  const refresh = useStockRefresh(companyId);
  const detail = useQuery<{ document: NirDocument; lines: NirLine[] }>({
    queryKey: ["nir", companyId, nirId],
    queryFn: () => api.nir.get(companyId, nirId),
  });
  const gestiuni = useGestiuni(companyId);
  const products = useProducts(companyId);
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
      await refresh(["nir", companyId]);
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
            <BackButton onBack={onBack} />
            {d?.status === "draft" && can("finalize_nir") ? (
              <button className="btn primary" disabled={busy} onClick={() => void finalize()}>
                {busy ? t("stock.nir.finalizing") : t("stock.nir.finalize")}
              </button>
            ) : null}
            <PrintButton label={t("stock.nir.print")} />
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
          <LinesTable<NirLine>
            testId="nir-detail-lines"
            rows={lines}
            columns={[
              { head: t("stock.nir.colLineNo"), cell: (_, i) => i + 1 },
              {
                head: t("stock.nir.colName"),
                cell: (l) => (
                  <>
                    {l.denumire}
                    {productCode(l.productId) ? <span className="muted"> ({productCode(l.productId)})</span> : null}
                  </>
                ),
              },
              { head: t("stock.nir.colUm"), cell: (l) => l.um ?? "" },
              { head: t("stock.nir.colQty"), num: true, cell: (l) => formatQuantity(l.qty) },
              { head: t("stock.nir.colUnitCost"), num: true, cell: (l) => fixed(l.unitCost, 2) },
              { head: t("stock.nir.colValue"), num: true, cell: (l) => fixed(l.valueCost, 2) },
              { head: t("stock.nir.colVat"), num: true, cell: (l) => formatRate(l.vatRate) },
              retail && {
                head: t("stock.nir.colAdaos"),
                num: true,
                cell: (l) => (l.adaosPct ? `${formatRate(l.adaosPct)}%` : "—"),
              },
              retail && { head: t("stock.nir.colValAdaos"), num: true, cell: (l) => fixed(l.valueAdaos, 2) },
              retail && { head: t("stock.nir.colTvaNeex"), num: true, cell: (l) => fixed(l.valueTvaNeex, 2) },
              retail && { head: t("stock.nir.colPretAmanunt"), num: true, cell: (l) => fixed(l.pretAmanunt, 2) },
            ]}
            foot={
              <SumRow span={5}>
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
              </SumRow>
            }
          />
          <Blocks
            testId="nir-signatures"
            blocks={[
              { title: t("stock.nir.comisie"), lines: d.comisieReceptie ? [d.comisieReceptie] : [] },
              { title: t("stock.nir.received") },
              { title: t("stock.nir.signature"), lines: [`${t("stock.nir.signDate")}: ${formatDateShort(d.nirDate)}`] },
            ]}
          />
          {d.observatii ? (
            <p>
              {t("stock.nir.observatii")}: {d.observatii}
            </p>
          ) : null}
        </section>
      ) : null}
      {detail.isError ? <BackButton onBack={onBack} /> : null}
    </div>
  );
}
