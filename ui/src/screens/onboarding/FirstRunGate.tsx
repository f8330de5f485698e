import { lazy, Suspense } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { companiesQuery } from "../../lib/queryClient";
import { AppRouter } from "../../router";

// Shown once per file: its code stays out of what every start-up reads.
const Wizard = lazy(() => import("./Wizard").then((m) => ({ default: m.Wizard })));

export function FirstRunGate() {
  const { t } = useTranslation();
  const companies = useQuery(companiesQuery);
  const loading = (
    <div className="full-panel">
      <span className="spinner" /> {t("onboarding.loading")}
    </div>
  );
  if (companies.isPending) return loading;
  if (!companies.data || companies.data.length === 0)
    return (
      <Suspense fallback={loading}>
        <Wizard />
      </Suspense>
    );
  return <AppRouter />;
}
