// The printable transfer note (form 14-3-3A).
import { useTranslation } from "react-i18next";
import { PageHead } from "../../components/ui";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateShort } from "../../lib/format";
import { formatQuantity, formatStoredDecimal } from "../../lib/numbers";
import type { Product } from "../partners/products/rules";
import type { Gestiune } from "./GestiuniPage";
import type { StockTransfer } from "./transfer";
import { BackButton, Blocks, LinesTable, nameAndCode, PrintButton, SumRow } from "./DocumentFrame";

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
  const place = (g: Gestiune | undefined, id: string) => (g ? nameAndCode(g) : id);
  return (
    <div className="page" data-testid="transfer-print">
      <PageHead
        title={t("stock.transfer.detail")}
        actions={
          <>
            <BackButton onBack={onBack} />
            <PrintButton label={t("stock.transfer.print")} />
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
        <LinesTable<StockTransfer>
          head={false}
          rows={[transfer]}
          columns={[
            { head: null, cell: () => 1 },
            { head: null, cell: (tr) => product?.name ?? tr.productId },
            { head: null, cell: () => product?.code ?? "—" },
            { head: null, cell: () => product?.unit ?? "buc" },
            { head: null, num: true, cell: (tr) => formatQuantity(tr.qty) },
            { head: null, num: true, cell: (tr) => formatStoredDecimal(tr.unitCost) },
            { head: null, num: true, dataCol: "value", cell: (tr) => formatMoneyText(tr.value) },
          ]}
          foot={
            <SumRow span={6}>
              <td className="num">{formatMoneyText(transfer.value)}</td>
            </SumRow>
          }
        />
        {transfer.notes ? (
          <p>
            {t("stock.transfer.printNotes")}: {transfer.notes}
          </p>
        ) : null}
        <Blocks
          blocks={[t("stock.transfer.handedOver"), t("stock.transfer.received")].map((title) => ({
            title,
            lines: [`${t("stock.transfer.signature")}: ____________`, `${t("stock.transfer.printDate")}: ____________`],
          }))}
        />
      </section>
    </div>
  );
}
