// The printable transfer note (form 14-3-3A).
import { useTranslation } from "react-i18next";
import { PageHead } from "../../components/ui";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateShort } from "../../lib/format";
import { formatQuantity, formatStoredDecimal } from "../../lib/numbers";
import type { Product } from "../products/rules";
import type { Gestiune } from "./GestiuniPage";
import type { StockTransfer } from "./transfer";

export function TransferPrint({
  transfer,
  from,
  to,
  product,
  onBack,
}: {
  transfer: StockTransfer;
  from?: Gestiune;
  to?: Gestiune;
  product?: Product;
  onBack: () => void;
}) {
  const { t } = useTranslation();
  const place = (g: Gestiune | undefined, id: string) => (g ? `${g.denumire} (${g.cod})` : id);
  return (
    <div className="page" data-testid="transfer-print">
      <PageHead
        title={t("stock.transfer.detail")}
        actions={
          <>
            <button className="btn" onClick={onBack}>
              ← {t("stock.transfer.back")}
            </button>
            <button className="btn" onClick={() => window.print()}>
              {t("stock.transfer.print")}
            </button>
          </>
        }
      />
      <section className="card printable">
        <h2>{t("stock.transfer.printTitle", { ref: transfer.transferRef ?? "—" })}</h2>
        <p>
          {t("stock.transfer.printDate")}: {formatDateShort(transfer.transferDate)}
        </p>
        <p>
          {t("stock.transfer.printFrom")}: {place(from, transfer.fromGestiuneId)}
        </p>
        <p>
          {t("stock.transfer.printTo")}: {place(to, transfer.toGestiuneId)}
        </p>
        <table className="table">
          <tbody>
            <tr>
              <td>1</td>
              <td>{product?.name ?? transfer.productId}</td>
              <td>{product?.code ?? "—"}</td>
              <td>{product?.unit ?? "buc"}</td>
              <td className="num">{formatQuantity(transfer.qty)}</td>
              <td className="num">{formatStoredDecimal(transfer.unitCost)}</td>
              <td className="num" data-col="value">
                {formatMoneyText(transfer.value)}
              </td>
            </tr>
            <tr>
              <td colSpan={6}>TOTAL</td>
              <td className="num">{formatMoneyText(transfer.value)}</td>
            </tr>
          </tbody>
        </table>
        {transfer.notes ? (
          <p>
            {t("stock.transfer.printNotes")}: {transfer.notes}
          </p>
        ) : null}
        <div className="row between">
          <div>
            <b>{t("stock.transfer.handedOver")}</b>
            <p>{t("stock.transfer.signature")}: ____________</p>
            <p>{t("stock.transfer.printDate")}: ____________</p>
          </div>
          <div>
            <b>{t("stock.transfer.received")}</b>
            <p>{t("stock.transfer.signature")}: ____________</p>
            <p>{t("stock.transfer.printDate")}: ____________</p>
          </div>
        </div>
      </section>
    </div>
  );
}
