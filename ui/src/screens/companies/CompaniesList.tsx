import { useState } from "react";
import { SortHeader } from "../../components/list";
import { type SortState, sortRows } from "../../lib/sorting";
import { useCan } from "../../components/useCan";
import { Link, useNavigate } from "@tanstack/react-router";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import { CeilingMonitor } from "./CeilingMonitor";

type Tab = "all" | "spv" | "nospv";

export function CompaniesList() {
  const can = useCan();
  const { t } = useTranslation();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const activeId = useAppState((s) => s.activeCompanyId);
  const setActive = useAppState((s) => s.setActiveCompany);
  const [tab, setTab] = useState<Tab>("all");
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<SortState<"cui" | "legalName" | "city" | "county" | "invoiceSeries"> | null>(null);
  const q = useQuery<Company[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  const all = q.data ?? [];
  const activeCompany = all.find((c) => c.id === activeId);
  const needle = search.trim().toLowerCase();
  const rows = sortRows(
    all
      .filter((c) => (tab === "spv" ? c.spvEnabled : tab === "nospv" ? !c.spvEnabled : true))
      .filter((c) => !needle || [c.legalName, c.cui, c.city].some((v) => (v ?? "").toLowerCase().includes(needle))),
    sort,
    (c, k) => c[k],
  );

  const remove = async (c: Company) => {
    const yes = await confirmDialog(
      t("companies.confirm.delete", { name: c.legalName }),
      t("companies.confirm.deleteTitle"),
    );
    if (!yes) return;
    try {
      await api.companies.delete(c.id);
      // The active company is always a live one: the next remaining company, or none.
      if (c.id === activeId) setActive(all.find((o) => o.id !== c.id)?.id ?? null);
      await qc.invalidateQueries({ queryKey: keys.companies });
      toast.success(t("companies.list.deleted", { name: c.legalName }));
    } catch (err) {
      toast.fail(err, t("companies.list.deleteFailed"));
    }
  };

  const tabs: [Tab, string, number][] = [
    ["all", t("companies.list.tabAll"), all.length],
    ["spv", t("companies.list.tabSpv"), all.filter((c) => c.spvEnabled).length],
    ["nospv", t("companies.list.tabNoSpv"), all.filter((c) => !c.spvEnabled).length],
  ];

  return (
    <div className="page" data-testid="companies-list">
      <PageHead
        title={t("companies.list.title")}
        line={t("companies.list.count", { count: all.length })}
        actions={
          <>
            <button className="btn" onClick={() => void q.refetch()}>
              {t("companies.list.refresh")}
            </button>
            {can("create_company") && (
              <Link className="btn primary" to="/companies/new">
                {t("companies.list.add")}
              </Link>
            )}
          </>
        }
      />
      <div className="toolbar">
        <div className="tabs">
          {tabs.map(([k, label, n]) => (
            <button key={k} className={tab === k ? "tab active" : "tab"} onClick={() => setTab(k)}>
              {label} <span className="badge muted">{n}</span>
            </button>
          ))}
        </div>
        <input
          className="search-input"
          placeholder={t("companies.list.search")}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>
      {q.isPending ? <p className="muted">{t("companies.list.loading")}</p> : null}
      {q.isError ? (
        <QueryErrorBanner error={q.error} label={t("companies.list.queryLabel")} onRetry={() => void q.refetch()} />
      ) : null}
      {q.isSuccess && rows.length === 0 ? (
        <p className="muted">{all.length === 0 ? t("companies.list.empty") : t("companies.list.emptyFiltered")}</p>
      ) : null}
      {rows.length > 0 && (
        <table className="table">
          <thead>
            <tr>
              <SortHeader label={t("companies.list.colCui")} column="cui" sort={sort} onSort={setSort} />
              <SortHeader label={t("companies.list.colName")} column="legalName" sort={sort} onSort={setSort} />
              <SortHeader label={t("companies.list.colCity")} column="city" sort={sort} onSort={setSort} />
              <SortHeader label={t("companies.list.colCounty")} column="county" sort={sort} onSort={setSort} />
              <th>{t("companies.list.colSpv")}</th>
              <SortHeader label={t("companies.list.colSeries")} column="invoiceSeries" sort={sort} onSort={setSort} />
              <th>{t("companies.list.colRegCom")}</th>
              <th>{t("companies.list.colActive")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((c) => {
              const active = c.id === activeId;
              return (
                <tr
                  key={c.id}
                  className="clickable"
                  onClick={() => void navigate({ to: "/companies/$id", params: { id: c.id } })}
                >
                  <td className="mono">{c.cui}</td>
                  <td>
                    <span className="avatar small">{(c.legalName[0] ?? "?").toUpperCase()}</span>{" "}
                    {active ? <b>{c.legalName}</b> : c.legalName}
                    {c.tradeName ? ` (${c.tradeName})` : ""}{" "}
                    <Chip tone="accent">
                      {c.taxRegime === "profit" ? t("companies.list.regimeProfit") : t("companies.list.regimeMicro")}
                    </Chip>
                  </td>
                  <td>{c.city}</td>
                  <td>{c.county}</td>
                  <td>{c.spvEnabled ? "✓" : "—"}</td>
                  <td>{c.invoiceSeries}</td>
                  <td>{c.registryNumber || "—"}</td>
                  <td>
                    {active ? (
                      <Chip tone="ok">{t("companies.list.active")}</Chip>
                    ) : (
                      <Chip>{t("companies.list.inactive")}</Chip>
                    )}
                  </td>
                  <td className="row-actions" onClick={(e) => e.stopPropagation()}>
                    {!active && (
                      <button className="btn small" onClick={() => setActive(c.id)}>
                        {t("companies.list.setActive")}
                      </button>
                    )}
                    {can("update_company") && (
                      <Link className="btn small" to="/companies/$id/edit" params={{ id: c.id }}>
                        {t("companies.list.edit")}
                      </Link>
                    )}
                    {can("delete_company") && (
                      <button className="btn small danger" onClick={() => remove(c)}>
                        {t("companies.list.delete")}
                      </button>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      {activeCompany ? <CeilingMonitor company={activeCompany} /> : null}
    </div>
  );
}
