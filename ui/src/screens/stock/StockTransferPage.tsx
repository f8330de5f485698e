// Transfers of one product between two warehouses, and the printable transfer note.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { CompanyScreen } from "../../components/register";
import { PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateShort } from "../../lib/format";
import { formatQuantity } from "../../lib/numbers";
import { LIST_LIMIT } from "../../lib/paging";
import { keys } from "../../lib/queryClient";
import type { Product } from "../products/rules";
import { useGestiuni } from "./GestiuniPage";
import type { StockTransfer } from "./transfer";
import { TransferDialog } from "./TransferDialog";
import { TransferPrint } from "./TransferPrint";

export function StockTransferPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="stock-transfer" title={t("stock.transfer.title")} notice={t("stock.transfer.noCompany")}>
      {(companyId) => <Transfers companyId={companyId} />}
    </CompanyScreen>
  );
}

function Transfers({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const list = useQuery<StockTransfer[]>({
    queryKey: ["stockTransfers", companyId],
    queryFn: () => api.stockTransfer.list(companyId),
  });
  const gestiuni = useGestiuni(companyId);
  const products = useQuery<Product[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
  });
  const [creating, setCreating] = useState(false);
  const [shown, setShown] = useState<StockTransfer | null>(null);
  const gest = (id: string) => (gestiuni.data ?? []).find((g) => g.id === id);
  const product = (id: string) => (products.data ?? []).find((p) => p.id === id);
  const rows = list.data ?? [];

  if (shown) {
    return (
      <TransferPrint
        transfer={shown}
        from={gest(shown.fromGestiuneId)}
        to={gest(shown.toGestiuneId)}
        product={product(shown.productId)}
        onBack={() => setShown(null)}
      />
    );
  }
  return (
    <div className="page" data-testid="stock-transfer">
      <PageHead
        title={t("stock.transfer.title")}
        line={t("stock.transfer.line")}
        actions={
          can("transfer_stock") ? (
            <button className="btn primary" onClick={() => setCreating(true)}>
              {t("stock.transfer.new")}
            </button>
          ) : null
        }
      />
      {list.isPending ? <p className="muted">{t("stock.loading")}</p> : null}
      {list.isError ? (
        <QueryErrorBanner
          error={list.error}
          label={t("stock.transfer.queryLabel")}
          onRetry={() => void list.refetch()}
        />
      ) : null}
      {list.isSuccess && rows.length === 0 ? (
        <div className="empty">
          <b>{t("stock.transfer.emptyTitle")}</b>
          <p className="muted">{t("stock.transfer.emptyLine")}</p>
        </div>
      ) : null}
      {rows.length > 0 ? (
        <table className="table" data-testid="transfers-table">
          <thead>
            <tr>
              <th>{t("stock.transfer.colDate")}</th>
              <th>{t("stock.transfer.colProduct")}</th>
              <th>{t("stock.transfer.colFrom")}</th>
              <th>{t("stock.transfer.colTo")}</th>
              <th className="num">{t("stock.transfer.colQty")}</th>
              <th className="num">{t("stock.transfer.colValue")}</th>
              <th>{t("stock.transfer.colRef")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.id} className="clickable" onClick={() => setShown(r)}>
                <td>{formatDateShort(r.transferDate) || r.transferDate}</td>
                <td>{product(r.productId)?.name ?? r.productId}</td>
                <td>{gest(r.fromGestiuneId)?.denumire ?? r.fromGestiuneId}</td>
                <td>{gest(r.toGestiuneId)?.denumire ?? r.toGestiuneId}</td>
                <td className="num">{formatQuantity(r.qty)}</td>
                <td className="num">{formatMoneyText(r.value)}</td>
                <td>{r.transferRef ?? "—"}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {creating ? (
        <TransferDialog
          companyId={companyId}
          gestiuni={gestiuni.data ?? []}
          products={(products.data ?? []).filter((p) => !p.isService)}
          onClose={() => setCreating(false)}
          onDone={(tr) => {
            setCreating(false);
            setShown(tr);
          }}
        />
      ) : null}
    </div>
  );
}
