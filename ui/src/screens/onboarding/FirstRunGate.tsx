import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { keys } from "../../lib/queryClient";
import type { Company } from "../../lib/types";
import { AppRouter } from "../../router";
import { Wizard } from "./Wizard";

export function FirstRunGate() {
  const { t } = useTranslation();
  const companies = useQuery<Company[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  if (companies.isPending)
    return (
      <div className="full-panel">
        <span className="spinner" /> {t("onboarding.loading")}
      </div>
    );
  if (!companies.data || companies.data.length === 0) return <Wizard />;
  return <AppRouter />;
}
