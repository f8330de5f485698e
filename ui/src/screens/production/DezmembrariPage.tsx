// Disassembly: a stock product taken apart into recovered components at fair value, and
// its posting (stock rows and ledger notes are the back end's; the screen previews them).
import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { CompanyScreen } from "../../components/register";
import { Chip, PageHead } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { toast } from "../../lib/toast";
import { dec, type Detail, type Dezmembrare, money, shortDate, useStockProducts } from "./dezmembrari";
import { ListStates, useStockRefresh } from "../stock/DocumentFrame";
import { CreateDialog } from "./DezmembrareDialog";
import { DetailView } from "./DezmembrareDetail";

export function DezmembrariPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="dezmembrari" notice={t("dezmembrari.noCompany")} banner>
      {(companyId) => <DezmembrariScreen companyId={companyId} />}
    </CompanyScreen>
  );
}

function DezmembrariScreen({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const refresh = useStockRefresh(companyId);
  const list = useQuery<Dezmembrare[]>({
    queryKey: ["dezmembrari", companyId],
    queryFn: () => api.dezmembrari.list(companyId),
  });
  const products = useStockProducts(companyId);
  const [tab, setTab] = useState<"all" | "DRAFT" | "POSTED">("all");
  const [search, setSearch] = useState("");
  const [menu, setMenu] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [shown, setShown] = useState<Detail | null>(null);
  useEffect(() => {
    if (!menu) return;
    const close = () => setMenu(null);
    window.addEventListener("click", close);
    window.addEventListener("scroll", close, true);
    return () => {
      window.removeEventListener("click", close);
      window.removeEventListener("scroll", close, true);
    };
  }, [menu]);
  const nameOf = (id: string) => products.find((p) => p.id === id)?.name ?? id;
  const rows = list.data ?? [];
  const needle = search.trim().toLowerCase();
  const visible = rows
    .filter((d) => tab === "all" || d.status === tab)
    .filter(
      (d) =>
        !needle || nameOf(d.dismantledProductId).toLowerCase().includes(needle) || d.dezmembrareDate.includes(needle),
    );
  const count = (s: string) => rows.filter((d) => d.status === s).length;

  const open = async (id: string) => {
    try {
      setShown(
        await qc.fetchQuery({
          queryKey: ["dezmembrare", companyId, id],
          queryFn: () => api.dezmembrari.get(companyId, id),
          staleTime: 30_000,
        }),
      );
    } catch (err) {
      toast.fail(err, t("dezmembrari.loadFailed"));
    }
  };
  const post = async (id: string) => {
    try {
      await api.dezmembrari.post(companyId, id);
      toast.success(t("dezmembrari.posted"));
      await refresh(["dezmembrari", companyId], ["dezmembrare", companyId, id]);
    } catch (err) {
      toast.error(`${t("dezmembrari.postFailed")} ${errorText(err, "")}`.trim());
    }
  };

  if (shown) return <DetailView detail={shown} products={products} onBack={() => setShown(null)} />;
  return (
    <div className="page" data-testid="dezmembrari">
      <PageHead
        title={t("dezmembrari.title")}
        line={`${rows.length} ${t("dezmembrari.title").toLowerCase()}`}
        actions={
          can("create_dezmembrare") ? (
            <button className="btn primary" onClick={() => setCreating(true)}>
              {t("dezmembrari.new")}
            </button>
          ) : null
        }
      />
      <div className="row">
        <div className="tabs" role="tablist">
          {(
            [
              ["all", t("dezmembrari.tabAll"), rows.length],
              ["DRAFT", t("dezmembrari.tabDraft"), count("DRAFT")],
              ["POSTED", t("dezmembrari.tabPosted"), count("POSTED")],
            ] as const
          ).map(([key, label, n]) => (
            <button key={key} role="tab" className="tab" aria-selected={tab === key} onClick={() => setTab(key)}>
              {label} ({n})
            </button>
          ))}
        </div>
        <input
          name="search"
          placeholder={t("dezmembrari.search")}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>
      <ListStates
        query={list}
        total={rows.length}
        loading={t("dezmembrari.loading")}
        errorBanner={<div className="banner error">{t("dezmembrari.loadFailed")}</div>}
        emptyTitle={t("dezmembrari.emptyTitle")}
        emptyLine={t("dezmembrari.emptyLine")}
      />
      {visible.length > 0 ? (
        <table className="table" data-testid="dezmembrari-table">
          <thead>
            <tr>
              <th>{t("dezmembrari.colDate")}</th>
              <th>{t("dezmembrari.colProduct")}</th>
              <th className="num">{t("dezmembrari.colQty")}</th>
              <th className="num">{t("dezmembrari.colCost")}</th>
              <th>{t("dezmembrari.colStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {visible.map((d) => (
              <tr key={d.id} data-dezmembrare={d.id}>
                <td>{shortDate(d.dezmembrareDate)}</td>
                <td>{nameOf(d.dismantledProductId)}</td>
                <td className="num">{d.dismantledQty}</td>
                <td className="num" data-col="cost">
                  {d.status === "POSTED" ? money(dec(d.dismantledCarryingCost)) : "—"}
                </td>
                <td>
                  <Chip tone={d.status === "POSTED" ? "ok" : "accent"}>
                    {d.status === "POSTED" ? t("dezmembrari.statusPosted") : t("dezmembrari.statusDraft")}
                  </Chip>
                </td>
                <td style={{ position: "relative" }}>
                  <button
                    className="btn small"
                    onClick={(e) => {
                      e.stopPropagation();
                      setMenu(menu === d.id ? null : d.id);
                    }}
                  >
                    {t("dezmembrari.actions")}
                  </button>
                  {menu === d.id ? (
                    <div className="menu" role="menu">
                      <button role="menuitem" className="btn small" onClick={() => void open(d.id)}>
                        {t("dezmembrari.details")}
                      </button>
                      {d.status === "DRAFT" && can("post_dezmembrare") ? (
                        <button role="menuitem" className="btn small" onClick={() => void post(d.id)}>
                          {t("dezmembrari.post")}
                        </button>
                      ) : null}
                    </div>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {creating ? (
        <CreateDialog
          companyId={companyId}
          products={products}
          onClose={() => setCreating(false)}
          onSaved={async () => {
            setCreating(false);
            await qc.invalidateQueries({ queryKey: ["dezmembrari", companyId] });
          }}
        />
      ) : null}
    </div>
  );
}
