import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { Chip, SettingsCard } from "./parts";

/** The legal history of the rates: fixed, it only informs. */
export function VatHistoryCard() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <SettingsCard id="vat" title={t("settings.vat.title")}>
      <table className="table compact">
        <thead>
          <tr>
            <th>{t("settings.vat.period")}</th>
            <th>{t("settings.vat.standard")}</th>
            <th>{t("settings.vat.reduced")}</th>
            <th>{t("settings.vat.reduced2")}</th>
            <th>{t("settings.vat.status")}</th>
          </tr>
        </thead>
        <tbody>
          <tr>
            <td>{t("settings.vat.until")}</td>
            <td>19%</td>
            <td>9%</td>
            <td>5%</td>
            <td>
              <Chip>{t("settings.vat.historic")}</Chip>
            </td>
          </tr>
          <tr>
            <td>{t("settings.vat.from")}</td>
            <td>
              <b>21%</b>
            </td>
            <td>
              <b>11%</b>
            </td>
            <td>—</td>
            <td>
              <Chip tone="ok">{t("settings.vat.inForce")}</Chip>
            </td>
          </tr>
        </tbody>
      </table>
      <p className="muted">{t("settings.vat.note")}</p>
      <button className="btn small link" onClick={() => void navigate({ to: "/vat-rates" })}>
        {t("settings.vat.catalog")}
      </button>
    </SettingsCard>
  );
}
