import { useNavigate } from "@tanstack/react-router";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Switch } from "../../components/list";
import { useCan } from "../../components/useCan";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import { Chip, SettingsCard, SettingsRow } from "./parts";

const pad4 = (n: number) => String(n).padStart(4, "0");

export function CompanyCard() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const activeId = useAppState((s) => s.activeCompanyId);
  const setActive = useAppState((s) => s.setActiveCompany);
  const q = useQuery<Company[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  const companies = q.data ?? [];
  const active = companies.find((c) => c.id === activeId);
  const qc = useQueryClient();
  const can = useCan();
  const toggleCashVat = async (c: Company) => {
    try {
      await api.companies.update(c.id, { cashVat: !c.cashVat });
      await qc.invalidateQueries({ queryKey: keys.companies });
    } catch (err) {
      toast.fail(err, t("settings.company.cashVat.failed"));
    }
  };
  const setVatPeriod = async (c: Company, vatPeriod: string) => {
    try {
      await api.companies.update(c.id, { vatPeriod });
      await qc.invalidateQueries({ queryKey: keys.companies });
    } catch (err) {
      toast.fail(err, t("settings.company.vatPeriod.failed"));
    }
  };
  return (
    <SettingsCard
      id="company"
      title={t("settings.company.title")}
      chip={<span className="muted">{active ? active.legalName : t("settings.company.notSelected")}</span>}
    >
      <SettingsRow
        title={t("settings.company.working")}
        desc={companies.length === 0 && q.isSuccess ? t("settings.company.none") : undefined}
      >
        {companies.length > 0 && (
          <select
            name="activeCompany"
            aria-label={t("settings.company.working")}
            value={active ? active.id : ""}
            onChange={(e) => setActive(e.target.value || null)}
          >
            <option value="">{t("settings.company.selectPlaceholder")}</option>
            {companies.map((c) => (
              <option key={c.id} value={c.id}>
                {c.legalName} ({c.cui})
              </option>
            ))}
          </select>
        )}
        <button className="btn small" onClick={() => void navigate({ to: "/companies" })}>
          {t("settings.company.manage")}
        </button>
      </SettingsRow>
      {active && (
        <>
          <SettingsRow
            title={t("settings.company.series.title")}
            desc={t("settings.company.series.desc", {
              series: active.invoiceSeries,
              last: pad4(active.lastInvoiceNumber),
              next: pad4(active.lastInvoiceNumber + 1),
            })}
          >
            <button
              className="btn small"
              onClick={() => void navigate({ to: "/companies/$id/edit", params: { id: active.id } })}
            >
              {t("settings.company.edit")}
            </button>
          </SettingsRow>
          <SettingsRow
            title={t("settings.company.cui")}
            desc={`${active.cui} · ${active.vatPayer ? t("settings.company.vatPayer") : t("settings.company.nonVatPayer")}`}
          />
          {active.vatPayer ? (
            <SettingsRow title={t("settings.company.cashVat.title")} desc={t("settings.company.cashVat.desc")}>
              <Switch
                on={!!active.cashVat}
                label={t("settings.company.cashVat.title")}
                disabled={!can("update_company")}
                onToggle={() => toggleCashVat(active)}
              />
            </SettingsRow>
          ) : null}
          {active.vatPayer ? (
            <SettingsRow title={t("settings.company.vatPeriod.title")} desc={t("settings.company.vatPeriod.desc")}>
              <select
                name="vatPeriod"
                aria-label={t("settings.company.vatPeriod.title")}
                value={active.vatPeriod ?? "monthly"}
                disabled={!can("update_company")}
                onChange={(e) => void setVatPeriod(active, e.target.value)}
              >
                <option value="monthly">{t("settings.company.vatPeriod.monthly")}</option>
                <option value="quarterly">{t("settings.company.vatPeriod.quarterly")}</option>
              </select>
            </SettingsRow>
          ) : null}
          <SettingsRow title={t("settings.company.spv.title")}>
            {active.spvEnabled ? (
              <Chip tone="ok">{t("settings.company.spv.yes")}</Chip>
            ) : (
              <Chip>{t("settings.company.spv.no")}</Chip>
            )}
          </SettingsRow>
        </>
      )}
    </SettingsCard>
  );
}
