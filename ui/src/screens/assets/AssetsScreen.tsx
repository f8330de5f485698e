// The fixed-asset register of the active company: its assets with a straight-line estimate
// of what they have charged, the monthly depreciation run with the back end's figures per
// asset, editing, revaluation and disposal.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { PageHead, QueryErrorBanner } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { formatAmount, formatDateList, formatInteger, localMonth } from "../../lib/format";
import { add, type Dec, formatDec, parseDec, sub, ZERO } from "../../lib/decimal";
import { Tabs, useDebounced } from "../../components/list";
import { estimate, type Estimate } from "./estimate";
import "./assets.css";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import type { Asset, RunResult } from "./assetTypes";
import { lastDay, RunDialog } from "./RunDialog";
import { AssetDialog } from "./AssetDialog";
import { DisposeDialog } from "./DisposeDialog";
import { RevalueDialog } from "./RevalueDialog";

export function AssetsScreen() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="assets">
        <PageHead title={t("assets.title")} />
        <p className="muted">{t("assets.noCompany")}</p>
      </div>
    );
  }
  return <Assets companyId={companyId} />;
}

const sumOf = <T,>(list: T[], f: (x: T) => string) => list.reduce((acc, x) => add(acc, parseDec(f(x)) ?? ZERO), ZERO);

type TabKey = "active" | "depreciated" | "disposed";
const MAX_ROWS = 1000;

function tabOf(a: Asset, full: boolean): TabKey {
  return !a.active ? "disposed" : full ? "depreciated" : "active";
}

function Assets({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [month, setMonth] = useState(localMonth());
  const [editing, setEditing] = useState<Asset | "new" | null>(null);
  const [revaluing, setRevaluing] = useState<Asset | null>(null);
  const [disposing, setDisposing] = useState<Asset | null>(null);
  const [run, setRun] = useState<{ result: RunResult; month: string } | null>(null);
  const [running, setRunning] = useState(false);
  const [tab, setTab] = useState<TabKey>("active");
  const [searchText, setSearchText] = useState("");
  const [menu, setMenu] = useState<{ id: string; top: number; left: number; above: boolean } | null>(null);
  const search = useDebounced(searchText, 250);
  const q = useQuery<Asset[]>({
    queryKey: ["assets", companyId],
    queryFn: () => api.assets.list(companyId, null, 1001, 0),
  });
  const found = useQuery<Asset[]>({
    queryKey: ["assets", companyId, "search", search],
    queryFn: () => api.assets.list(companyId, search, 1001, 0),
    enabled: search !== "",
  });
  const refresh = () => qc.invalidateQueries({ queryKey: ["assets", companyId] });
  const all = q.data ?? [];
  const now = new Date();
  const [ty, tm] = [now.getFullYear(), now.getMonth() + 1];
  const estimates = new Map<string, Estimate>();
  const est = (a: Asset) => {
    let e = estimates.get(a.id);
    if (!e) {
      e = estimate(a, ty, tm);
      estimates.set(a.id, e);
    }
    return e;
  };
  const active = all.filter((a) => a.active);
  const sum = (f: (e: Estimate) => Dec, list: Asset[]) => list.reduce((acc, a) => add(acc, f(est(a))), ZERO);
  const inventory = sum((e) => e.cost, active);
  const accumulated = sum((e) => e.accumulated, active);
  const monthly = sum((e) => (e.fullyDepreciated ? ZERO : e.monthly), active);
  const base = search !== "" ? (found.data ?? []) : all;
  const counts: Record<TabKey, number> = { active: 0, depreciated: 0, disposed: 0 };
  for (const a of base) counts[tabOf(a, est(a).fullyDepreciated)]++;
  const filtered = base.filter((a) => tabOf(a, est(a).fullyDepreciated) === tab);
  const rows = filtered.slice(0, MAX_ROWS);
  const menuAsset = menu ? (all.find((a) => a.id === menu.id) ?? base.find((a) => a.id === menu.id)) : undefined;

  useEffect(() => {
    if (!menu) return;
    const close = (e: Event) => {
      if (e.type === "mousedown" && (e.target as Element | null)?.closest?.("[data-asset-menu]")) return;
      setMenu(null);
    };
    document.addEventListener("mousedown", close);
    window.addEventListener("scroll", close, true);
    return () => {
      document.removeEventListener("mousedown", close);
      window.removeEventListener("scroll", close, true);
    };
  }, [menu]);

  const openMenu = (a: Asset, button: HTMLElement) => {
    if (menu?.id === a.id) {
      setMenu(null);
      return;
    }
    const r = button.getBoundingClientRect();
    const above = window.innerHeight - r.bottom < 260;
    setMenu({ id: a.id, top: above ? r.top : r.bottom, left: r.right, above });
  };

  const remove = async (a: Asset) => {
    if (!(await confirmDialog(t("assets.confirmDelete", { name: a.description }), t("assets.title")))) return;
    try {
      await api.assets.delete(a.id, companyId);
      await refresh();
    } catch (err) {
      toast.fail(err, t("assets.deleteFailed"));
    }
  };

  const pick = (f: () => void) => () => {
    setMenu(null);
    f();
  };
  const ron = (d: Dec) => `${formatDec(d)} RON`;
  const monthName = t(`assets.months.${Number(month.slice(5, 7))}`);
  const periodText = (ym: string) => `${t(`assets.months.${Number(ym.slice(5, 7))}`)} ${ym.slice(0, 4)}`;
  const runPeriod = periodText(run?.month ?? month);

  return (
    <div className="page" data-testid="assets">
      <PageHead
        title={t("assets.title")}
        line={[t("assets.subtitle"), t("assets.count", { count: all.length }), t("assets.straightLine")].join(" · ")}
        actions={
          <>
            <button className="btn" onClick={() => setEditing("new")}>
              {t("assets.new")}
            </button>
            <button className="btn primary" onClick={() => setRunning(true)}>
              {t("assets.run.button", { month: monthName })}
            </button>
          </>
        }
      />
      {q.error ? <QueryErrorBanner error={q.error} /> : null}
      <div className="figures assets-figures" data-testid="assets-summary">
        <div className="figure">
          <span className="muted">{t("assets.summary.inventory")}</span>
          <strong>{ron(inventory)}</strong>
          <span className="muted">{t("assets.summary.inService", { count: active.length })}</span>
        </div>
        <div className="figure">
          <span className="muted">{t("assets.summary.accumulated")}</span>
          <strong>{ron(accumulated)}</strong>
          <span className="muted">{t("assets.summary.accumulatedFoot")}</span>
        </div>
        <div className="figure">
          <span className="muted">{t("assets.summary.remaining")}</span>
          <strong>{ron(sub(inventory, accumulated))}</strong>
          <span className="muted">{t("assets.summary.remainingFoot")}</span>
        </div>
        <div className="figure">
          <span className="muted">{t("assets.summary.monthly")}</span>
          <strong>{ron(monthly)}</strong>
          <span className="muted">{t("assets.summary.monthlyFoot")}</span>
        </div>
      </div>
      <section className="card">
        <Tabs<TabKey>
          tabs={[
            ["active", t("assets.tabs.active"), counts.active],
            ["depreciated", t("assets.tabs.depreciated"), counts.depreciated],
            ["disposed", t("assets.tabs.disposed"), counts.disposed],
          ]}
          value={tab}
          onChange={setTab}
        >
          <input
            type="search"
            className="search"
            placeholder={t("assets.search")}
            aria-label={t("assets.search")}
            value={searchText}
            onChange={(e) => setSearchText(e.target.value)}
          />
        </Tabs>
        {all.length === 0 && !q.isLoading ? (
          <p className="muted">{t("assets.empty")}</p>
        ) : rows.length === 0 ? (
          <p className="muted">{t("assets.noMatch")}</p>
        ) : (
          <table className="table" data-testid="assets-list">
            <thead>
              <tr>
                <th>{t("assets.cols.code")}</th>
                <th>{t("assets.cols.description")}</th>
                <th>{t("assets.cols.account")}</th>
                <th>{t("assets.cols.startUp")}</th>
                <th className="num">{t("assets.cols.cost")}</th>
                <th className="num">{t("assets.cols.life")}</th>
                <th className="num">{t("assets.cols.depreciated")}</th>
                <th className="num">{t("assets.cols.remaining")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {rows.map((a) => {
                const e = est(a);
                return (
                  <tr key={a.id} className={a.active ? undefined : "muted"} data-code={a.assetCode}>
                    <td>{a.assetCode}</td>
                    <td>
                      {a.description} {a.active ? null : <span className="chip">{t("assets.disposedChip")}</span>}
                    </td>
                    <td>{a.accountId}</td>
                    <td>{formatDateList(a.startUpDate || a.dateOfAcquisition)}</td>
                    <td className="num">{formatAmount(a.acquisitionCost)}</td>
                    <td className="num">{t("assets.months", { count: a.lifeMonths })}</td>
                    <td className="num">{formatDec(e.accumulated)}</td>
                    <td className="num">{formatDec(e.remaining)}</td>
                    <td>
                      <button
                        className="btn small"
                        aria-label={t("assets.menu.open")}
                        title={t("assets.menu.open")}
                        aria-haspopup="menu"
                        aria-expanded={menu?.id === a.id}
                        data-asset-menu
                        onClick={(ev) => openMenu(a, ev.currentTarget)}
                      >
                        ⋯
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
        {filtered.length > MAX_ROWS ? (
          <p className="muted">
            {t("assets.truncated", { max: formatInteger(MAX_ROWS), total: formatInteger(filtered.length) })}
          </p>
        ) : null}
      </section>
      {menu && menuAsset ? (
        <div
          className="asset-menu"
          role="menu"
          data-asset-menu
          style={{
            position: "fixed",
            left: menu.left,
            top: menu.top,
            transform: menu.above ? "translate(-100%, -100%)" : "translateX(-100%)",
          }}
        >
          <button role="menuitem" onClick={pick(() => toast.info(t("assets.comingSoon")))}>
            {t("assets.menu.history")}
          </button>
          <button role="menuitem" onClick={pick(() => setEditing(menuAsset))}>
            {t("assets.menu.edit")}
          </button>
          {menuAsset.active ? (
            <>
              <button role="menuitem" onClick={pick(() => setRevaluing(menuAsset))}>
                {t("assets.revalue.action")}
              </button>
              <button role="menuitem" onClick={pick(() => setDisposing(menuAsset))}>
                {t("assets.dispose.action")}
              </button>
            </>
          ) : null}
          <button role="menuitem" className="danger" onClick={pick(() => void remove(menuAsset))}>
            {t("assets.delete")}
          </button>
        </div>
      ) : null}
      <section className="card" data-testid="assets-run">
        <div className="row between">
          <h2>
            {t("assets.run.stateTitle", { period: runPeriod })}{" "}
            <span className="chip" data-testid="assets-run-chip">
              {t("assets.run.stateChip")}
            </span>
          </h2>
          <button className="btn" onClick={() => toast.info(t("assets.comingSoon"))}>
            {t("assets.run.export")}
          </button>
        </div>
        {!run ? (
          <p className="muted">{t("assets.run.before")}</p>
        ) : run.result.states.length === 0 ? (
          <p className="muted">{t("assets.run.empty")}</p>
        ) : (
          <table className="table">
            <thead>
              <tr>
                <th>{t("assets.cols.code")}</th>
                <th>{t("assets.cols.description")}</th>
                <th className="num">{t("assets.run.charge")}</th>
                <th className="num">{t("assets.run.accumulated")}</th>
                <th className="num">{t("assets.run.bookValue")}</th>
                <th>{t("assets.run.note")}</th>
              </tr>
            </thead>
            <tbody>
              {run.result.states.map((s) => (
                <tr key={s.assetId}>
                  <td>{s.assetCode}</td>
                  <td>{s.description}</td>
                  <td className="num">{formatAmount(s.monthlyCharge)}</td>
                  <td className="num">{formatAmount(s.accumulated)}</td>
                  <td className="num">{formatAmount(s.bookValue)}</td>
                  <td>
                    {s.expenseAcct} = {s.amortAcct}
                  </td>
                </tr>
              ))}
              <tr>
                <td colSpan={2}>{t("assets.run.total", { period: runPeriod })}</td>
                <td className="num">{formatAmount(run.result.totalAmount)}</td>
                <td className="num">{formatDec(sumOf(run.result.states, (s) => s.accumulated))}</td>
                <td className="num">{formatDec(sumOf(run.result.states, (s) => s.bookValue))}</td>
                <td>
                  <span className="chip">
                    {run.result.posted ? t("assets.run.postedChip") : t("assets.run.nothingChip")}
                  </span>
                </td>
              </tr>
            </tbody>
          </table>
        )}
      </section>
      {running ? (
        <RunDialog
          companyId={companyId}
          assets={all}
          month={month}
          onMonth={setMonth}
          onClose={() => setRunning(false)}
          onRun={(result, ran) => {
            setRun({ result, month: ran });
            setRunning(false);
            void qc.invalidateQueries({ queryKey: ["gl"] });
          }}
        />
      ) : null}
      {editing ? (
        <AssetDialog
          companyId={companyId}
          asset={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            void refresh();
          }}
        />
      ) : null}
      {revaluing ? (
        <RevalueDialog
          companyId={companyId}
          asset={revaluing}
          defaultDate={lastDay(month)}
          onClose={() => setRevaluing(null)}
        />
      ) : null}
      {disposing ? (
        <DisposeDialog
          companyId={companyId}
          asset={disposing}
          defaultDate={lastDay(month)}
          onClose={() => setDisposing(null)}
          onDone={() => {
            setDisposing(null);
            void refresh();
          }}
        />
      ) : null}
    </div>
  );
}
