// The printable copy of a delivery note (form 14-3-6A).
import { useTranslation } from "react-i18next";
import { Modal } from "../../components/ui";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateList } from "../../lib/format";
import { formatQuantity, formatRate, formatStoredDecimal } from "../../lib/numbers";
import { Blocks, LinesTable, PrintButton, SumRow } from "./DocumentFrame";
import { type Aviz, type AvizLine, avizNumber } from "./avize";

export function AvizPrint({
  data,
  companyName,
  clientName,
  onClose,
}: {
  data: { aviz: Aviz; lines: AvizLine[] };
  companyName: string;
  clientName: string;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const a = data.aviz;
  const cur = a.currency !== "RON" ? ` ${a.currency}` : "";
  const title = t("stock.avize.printTitle", { number: avizNumber(a) });
  const transport: [string, string | null | undefined][] = [
    [t("stock.avize.transportShort"), a.transportMeans],
    [t("stock.avize.driver"), a.driverName],
    [t("stock.avize.plateShort"), a.vehiclePlate],
  ];
  return (
    <Modal title={title} onClose={onClose} width={900}>
      <div className="printable" data-testid="aviz-print">
        <p className="muted">{t("stock.avize.form")}</p>
        <h2>{title}</h2>
        <p>{formatDateList(a.avizDate)}</p>
        <Blocks
          boxed={false}
          blocks={[
            { title: t("stock.avize.supplier"), lines: [companyName] },
            { title: t("stock.avize.consignee"), lines: a.destination ? [clientName, a.destination] : [clientName] },
          ]}
        />
        {transport.some(([, v]) => v)
          ? transport.map(([label, v]) => (
              <p key={label}>
                {label}: {v ?? ""}
              </p>
            ))
          : null}
        <LinesTable<AvizLine>
          rows={data.lines}
          columns={[
            { head: t("stock.avize.pNo"), cell: (_, i) => i + 1 },
            {
              head: t("stock.avize.pName"),
              cell: (l) => (
                <>
                  {l.name}
                  {l.description ? <div className="muted">{l.description}</div> : null}
                </>
              ),
            },
            { head: t("stock.avize.pUnit"), cell: (l) => l.unit ?? "" },
            { head: t("stock.avize.pQty"), num: true, cell: (l) => formatQuantity(l.quantity) },
            { head: t("stock.avize.pPrice"), num: true, cell: (l) => formatStoredDecimal(l.unitPrice) },
            { head: t("stock.avize.pVat"), num: true, cell: (l) => formatRate(l.vatRate) },
            {
              head: t("stock.avize.colTotal"),
              num: true,
              cell: (l) => formatMoneyText(l.totalAmount ?? l.subtotalAmount),
            },
          ]}
          footTestId="aviz-print-totals"
          foot={
            <>
              <SumRow span={6} label={t("stock.avize.subtotal")}>
                <td className="num">{formatMoneyText(a.subtotalAmount ?? "0")}</td>
              </SumRow>
              <SumRow span={6} label={t("stock.avize.vat")}>
                <td className="num">{formatMoneyText(a.vatAmount ?? "0")}</td>
              </SumRow>
              <SumRow span={6}>
                <td className="num" data-col="total">
                  <b>
                    {formatMoneyText(a.totalAmount)}
                    {cur}
                  </b>
                </td>
              </SumRow>
            </>
          }
        />
        <Blocks
          blocks={["signSupplier", "signCarrier", "signConsignee"].map((k) => ({ title: t(`stock.avize.${k}`) }))}
        />
        {a.notes ? <p>{a.notes}</p> : null}
      </div>
      <div className="row end">
        <PrintButton primary label={t("stock.avize.print")} />
      </div>
    </Modal>
  );
}
