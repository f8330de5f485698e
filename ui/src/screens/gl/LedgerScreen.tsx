// The ledger workbench of the active company for one month: generation of the month's
// notes and the registers built from them.
import { useCan } from "../../components/useCan";
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { PageHead } from "../../components/ui";
import { localMonth, MONTH_NAMES } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { BalanceTab } from "./BalanceTab";
import { BilantTab } from "./BilantTab";
import { ClosingsTab } from "./ClosingsTab";
import { JournalTab } from "./JournalTab";
import { LedgerTab } from "./LedgerTab";
import { ManualNotesTab } from "./ManualNotesTab";
import { PartnerTab } from "./PartnerTab";
import { PnlTab } from "./PnlTab";
import { ReconciliationTab } from "./ReconciliationTab";
import { monthRange, type GenerationResult } from "./ledger";
import "./pnl.css";
import { MonthInput } from "../../components/MonthInput";

type Tab = "journal" | "balance" | "closings" | "reconciliation" | "bilant" | "ledger" | "pnl" | "partner" | "manual";
const TABS: Tab[] = [
  "journal",
  "balance",
  "closings",
  "reconciliation",
  "bilant",
  "ledger",
  "pnl",
  "partner",
  "manual",
];

export function LedgerScreen() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="ledger">
        <PageHead title={t("gl.title")} />
        <p className="muted">{t("gl.noCompany")}</p>
      </div>
    );
  }
  return <Ledger companyId={companyId} />;
}
function Ledger({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [month, setMonth] = useState(() => localMonth());
  const [tab, setTab] = useState<Tab>("journal");
  // A tab is drawn from its first opening on and then only hidden, so its search, its chosen
  // partner or an open form outlive a look at another tab; a hidden tab asks for nothing.
  const [opened, setOpened] = useState<ReadonlySet<Tab>>(() => new Set<Tab>(["journal"]));
  const choose = (k: Tab) => {
    setTab(k);
    setOpened((o) => (o.has(k) ? o : new Set(o).add(k)));
  };
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<GenerationResult | null>(null);
  const { from, to } = monthRange(month);
  const monthName = MONTH_NAMES[Number(month.slice(5, 7)) - 1] ?? "";
  const label = `${monthName} ${month.slice(0, 4)}`;
  const lower = monthName.toLowerCase();

  const generate = async () => {
    setBusy(true);
    setResult(null);
    try {
      const r = (await api.gl.generateEntries(companyId, from, to)) as GenerationResult;
      setResult(r);
      if (r.journalsInserted === 0) toast.info(t("gl.generate.nothing"));
      else
        toast.success(
          t("gl.generate.done", { journals: r.journalsInserted, entries: r.entriesInserted }) +
            (r.journalsReplaced > 0 ? t("gl.generate.replaced", { n: r.journalsReplaced }) : ""),
        );
      if ((r.awaitingValidation ?? 0) > 0) toast.warn(t("gl.generate.awaiting", { count: r.awaitingValidation }));
      if (r.skippedReceived > 0) {
        const refs = r.skippedReceivedRefs.slice(0, 5).join(", ") + (r.skippedReceivedRefs.length > 5 ? " …" : "");
        toast.warn(t("gl.generate.skipped", { count: r.skippedReceived, refs }));
      }
      const unrated = r.unratedReceivedRefs ?? [];
      if (unrated.length > 0) {
        const refs = unrated.slice(0, 5).join(", ") + (unrated.length > 5 ? " …" : "");
        toast.warn(t("gl.generate.unrated", { count: unrated.length, refs }));
      }
      await qc.invalidateQueries({ queryKey: ["gl"] });
    } catch (err) {
      toast.fail(err, t("gl.generate.failed"));
    } finally {
      setBusy(false);
    }
  };

  const range = { companyId, from, to };
  const panel = (k: Tab, active: boolean) => {
    switch (k) {
      case "journal":
        return <JournalTab {...range} label={label} active={active} />;
      case "balance":
        return <BalanceTab {...range} active={active} />;
      case "closings":
        return <ClosingsTab {...range} label={label} active={active} />;
      case "reconciliation":
        return <ReconciliationTab {...range} label={label} active={active} />;
      case "bilant":
        return <BilantTab {...range} active={active} />;
      case "ledger":
        return <LedgerTab {...range} active={active} />;
      case "pnl":
        return <PnlTab {...range} label={label} active={active} />;
      case "partner":
        return <PartnerTab {...range} active={active} />;
      case "manual":
        return <ManualNotesTab {...range} label={label} active={active} />;
    }
  };

  return (
    <div className="page" data-testid="ledger">
      <PageHead
        title={t("gl.title")}
        line={`${label} · ${t("gl.subtitle")}`}
        actions={
          <>
            <MonthInput ariaLabel={t("gl.month")} value={month} onChange={(x) => setMonth(x)} />
            {can("generate_gl_entries") ? (
              <button className="btn primary" disabled={busy} onClick={() => void generate()}>
                {busy ? t("gl.generate.running") : t("gl.generate.button", { month: lower })}
              </button>
            ) : null}
          </>
        }
      />
      <div className="tabs" role="tablist">
        {TABS.map((k) => (
          <button
            key={k}
            role="tab"
            aria-selected={tab === k}
            className={tab === k ? "tab active" : "tab"}
            onClick={() => choose(k)}
          >
            {t([`gl.tabs.${k}`, `gl_more.tabs.${k}`, `gl_close.tabs.${k}`])}
          </button>
        ))}
      </div>
      {TABS.filter((k) => opened.has(k)).map((k) => (
        <div key={k} role="tabpanel" hidden={tab !== k} data-panel={k}>
          {k === "journal" && result ? <GenerationBanner result={result} month={lower} /> : null}
          {panel(k, tab === k)}
        </div>
      ))}
    </div>
  );
}

/** What the last generation did, above the journal: amber when received invoices were left out. */
function GenerationBanner({ result, month }: { result: GenerationResult; month: string }) {
  const { t } = useTranslation();
  const skipped = result.skippedReceived;
  const refs = result.skippedReceivedRefs;
  return (
    <div className={skipped > 0 ? "banner warn" : "banner ok"} data-testid="gl-banner">
      {t("gl.banner", { month, journals: result.journalsInserted, entries: result.entriesInserted })}
      {result.journalsReplaced > 0 ? t("gl.bannerReplaced", { n: result.journalsReplaced }) : null}
      {skipped > 0 ? (
        <>
          {" · "}
          <b className="gl-banner-skipped">{t("gl.bannerSkipped", { count: skipped })}</b> {t("gl.bannerNoBreakdown")}{" "}
          {refs.slice(0, 5).join(", ")}
          {refs.length > 5 ? " …" : ""} {t("gl.bannerAdvice")}
        </>
      ) : null}
    </div>
  );
}
