// One D394 partner table: a row per partner, VAT category and rate, with the categories the
// statement leaves out marked.
import { useTranslation } from "react-i18next";
import { Chip } from "../../../components/ui";
import { formatDec } from "../../../lib/decimal";
import { d394Totals } from "./rules";

const UNDECLARED = ["K", "Z", "G", "E", "O"];

export interface PartnerRow {
  partnerCui: string;
  partnerName: string;
  vatCategory: string;
  vatRate: string;
  invoiceCount: number;
  base: string;
  vat: string;
}

export function PartnerTable({ rows, cuiLabel, testId }: { rows: PartnerRow[]; cuiLabel: string; testId: string }) {
  const { t } = useTranslation();
  return (
    <table className="table" data-testid={testId}>
      <thead>
        <tr>
          <th>{cuiLabel}</th>
          <th>{t("reports.d394.name")}</th>
          <th>{t("reports.d394.type")}</th>
          <th className="num">{t("reports.d394.rate")}</th>
          <th className="num">{t("reports.d394.invoices")}</th>
          <th className="num">{t("reports.d394.base")}</th>
          <th className="num">{t("reports.d394.vat")}</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((r, i) => {
          const undeclared = UNDECLARED.includes(r.vatCategory);
          return (
            <tr key={`${r.partnerCui}-${r.vatCategory}-${r.vatRate}-${i}`} className={undeclared ? "muted" : undefined}>
              <td>{r.partnerCui || "—"}</td>
              <td>{r.partnerName}</td>
              <td>
                <Chip tone="accent">{r.vatCategory}</Chip>{" "}
                {undeclared ? (
                  <span className="badge" title={t("reports.d394.undeclaredTip")}>
                    {t("reports.d394.undeclared")}
                  </span>
                ) : null}
              </td>
              <td className="num">{r.vatRate}%</td>
              <td className="num">{r.invoiceCount}</td>
              <td className="num">{formatDec(d394Totals.dec(r.base))}</td>
              <td className="num">{formatDec(d394Totals.dec(r.vat))}</td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
