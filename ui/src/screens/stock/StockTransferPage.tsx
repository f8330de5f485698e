// Transfers of one product between two warehouses, and the printable transfer note.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { CompanyScreen } from "../../components/register";
import { PageHead } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateShort } from "../../lib/format";
import { formatQuantity } from "../../lib/numbers";
import { useGestiuni } from "./GestiuniPage";
import type { StockTransfer } from "./transfer";
import { LinesTable, ListStates, stockProducts, useProducts } from "./DocumentFrame";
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
  const products = useProducts(companyId);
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
      <ListStates
        query={list}
        total={rows.length}
        loading={t("stock.loading")}
        errorLabel={t("stock.transfer.queryLabel")}
        emptyTitle={t("stock.transfer.emptyTitle")}
        emptyLine={t("stock.transfer.emptyLine")}
      />
      {rows.length > 0 ? (
        <LinesTable<StockTransfer>
          testId="transfers-table"
          rows={rows}
          rowProps={(r) => ({ className: "clickable", onClick: () => setShown(r) })}
          columns={[
            { head: t("stock.transfer.colDate"), cell: (r) => formatDateShort(r.transferDate) || r.transferDate },
            { head: t("stock.transfer.colProduct"), cell: (r) => product(r.productId)?.name ?? r.productId },
            { head: t("stock.transfer.colFrom"), cell: (r) => gest(r.fromGestiuneId)?.denumire ?? r.fromGestiuneId },
            { head: t("stock.transfer.colTo"), cell: (r) => gest(r.toGestiuneId)?.denumire ?? r.toGestiuneId },
            { head: t("stock.transfer.colQty"), num: true, cell: (r) => formatQuantity(r.qty) },
            { head: t("stock.transfer.colValue"), num: true, cell: (r) => formatMoneyText(r.value) },
            { head: t("stock.transfer.colRef"), cell: (r) => r.transferRef ?? "—" },
          ]}
        />
      ) : null}
      {creating ? (
        <TransferDialog
          companyId={companyId}
          products={stockProducts(products.data)}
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
