// The printable copy of a delivery note (form 14-3-6A).
import { useTranslation } from "react-i18next";
import { Modal } from "../../components/ui";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateList } from "../../lib/format";
import { formatQuantity, formatRate, formatStoredDecimal } from "../../lib/numbers";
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
        <div className="form-grid">
          <div>
            <b>{t("stock.avize.supplier")}</b>
            <p>{companyName}</p>
          </div>
          <div>
            <b>{t("stock.avize.consignee")}</b>
            <p>{clientName}</p>
            {a.destination ? <p>{a.destination}</p> : null}
          </div>
        </div>
        {transport.some(([, v]) => v)
          ? transport.map(([label, v]) => (
              <p key={label}>
                {label}: {v ?? ""}
              </p>
            ))
          : null}
        <table className="table">
          <thead>
            <tr>
              <th>{t("stock.avize.pNo")}</th>
              <th>{t("stock.avize.pName")}</th>
              <th>{t("stock.avize.pUnit")}</th>
              <th className="num">{t("stock.avize.pQty")}</th>
              <th className="num">{t("stock.avize.pPrice")}</th>
              <th className="num">{t("stock.avize.pVat")}</th>
              <th className="num">{t("stock.avize.colTotal")}</th>
            </tr>
          </thead>
          <tbody>
            {data.lines.map((l, i) => (
              <tr key={l.id}>
                <td>{i + 1}</td>
                <td>
                  {l.name}
                  {l.description ? <div className="muted">{l.description}</div> : null}
                </td>
                <td>{l.unit ?? ""}</td>
                <td className="num">{formatQuantity(l.quantity)}</td>
                <td className="num">{formatStoredDecimal(l.unitPrice)}</td>
                <td className="num">{formatRate(l.vatRate)}</td>
                <td className="num">{formatMoneyText(l.totalAmount ?? l.subtotalAmount)}</td>
              </tr>
            ))}
          </tbody>
          <tfoot data-testid="aviz-print-totals">
            <tr>
              <td colSpan={6}>{t("stock.avize.subtotal")}</td>
              <td className="num">{formatMoneyText(a.subtotalAmount ?? "0")}</td>
            </tr>
            <tr>
              <td colSpan={6}>{t("stock.avize.vat")}</td>
              <td className="num">{formatMoneyText(a.vatAmount ?? "0")}</td>
            </tr>
            <tr>
              <td colSpan={6}>
                <b>TOTAL</b>
              </td>
              <td className="num" data-col="total">
                <b>
                  {formatMoneyText(a.totalAmount)}
                  {cur}
                </b>
              </td>
            </tr>
          </tfoot>
        </table>
        <div className="form-grid">
          {["signSupplier", "signCarrier", "signConsignee"].map((k) => (
            <div key={k} className="card">
              {t(`stock.avize.${k}`)}
            </div>
          ))}
        </div>
        {a.notes ? <p>{a.notes}</p> : null}
      </div>
      <div className="row end">
        <button className="btn primary" onClick={() => window.print()}>
          {t("stock.avize.print")}
        </button>
      </div>
    </Modal>
  );
}
