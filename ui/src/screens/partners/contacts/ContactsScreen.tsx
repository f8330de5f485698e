import { useEffect, useState } from "react";
import { type SortState, sortRows } from "../../../lib/sorting";
import { useCan } from "../../../components/useCan";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { Chip, PageHead, QueryErrorBanner } from "../../../components/ui";
import { Pager, SortHeader, Tabs, useDebounced } from "../../../components/list";
import { confirmDialog } from "../../../lib/dialog";
import { LIST_LIMIT, LIST_MAX, initials, pageSlice } from "../../../lib/paging";
import { keys } from "../../../lib/queryClient";
import { toast } from "../../../lib/toast";
import type { Company } from "../../../lib/types";
import { useAppState } from "../../../state/appState";
import { CsvImportDialog } from "../../import/CsvImportDialog";
import { ContactForm } from "./ContactForm";
import { ImportWizard } from "../../import/ImportWizard";
import { CONTACT_TYPES, type Contact } from "./contactRules";

type Tab = "all" | "CUSTOMER" | "SUPPLIER" | "BOTH";

function useContacts(companyId: string | null, query: string) {
  return useQuery<Contact[]>({
    queryKey: keys.contactList(companyId ?? "", query),
    queryFn: () => api.contacts.list({ companyId, limit: LIST_LIMIT, ...(query ? { query } : {}) }),
    enabled: !!companyId,
  });
}

type SortKey = "cui" | "legalName" | "contactType" | "city" | "county";

/** A partner of type "Ambele" is both a customer and a supplier. */
export function inTab(type: string, tab: Tab): boolean {
  return tab === "all" || type === tab || (type === "BOTH" && (tab === "CUSTOMER" || tab === "SUPPLIER"));
}

export function ContactsScreen() {
  const can = useCan();
  const { t } = useTranslation();
  const qc = useQueryClient();
  const companyId = useAppState((s) => s.activeCompanyId);
  const [tab, setTab] = useState<Tab>("all");
  const [search, setSearch] = useState("");
  const [page, setPage] = useState(1);
  const [editing, setEditing] = useState<Contact | "new" | null>(null);
  const [sort, setSort] = useState<SortState<SortKey> | null>(null);
  const [importing, setImporting] = useState<"none" | "csv" | "other">("none");
  const query = useDebounced(search, 250);
  const full = useContacts(companyId, "");
  const found = useContacts(query ? companyId : null, query);
  const companies = useQuery<Company[]>({
    queryKey: keys.companies,
    queryFn: () => api.companies.list(),
    enabled: !!companyId,
  });

  useEffect(() => setPage(1), [query, tab, companyId]);

  if (!companyId) {
    return (
      <div className="page" data-testid="contacts">
        <PageHead title={t("contacts.list.title")} />
        <p className="muted">{t("contacts.list.noCompany")}</p>
      </div>
    );
  }

  const all = (full.data ?? []).slice(0, LIST_MAX);
  const current = query ? found : full;
  const answer = current.data ?? [];
  const shown = sortRows(
    answer.slice(0, LIST_MAX).filter((c) => inTab(c.contactType, tab)),
    sort,
    (c, k) => c[k],
  );
  const rows = pageSlice(shown, page);
  const companyName = companies.data?.find((c) => c.id === companyId)?.legalName;
  const failed = full.isError ? full : current.isError ? current : null;
  const refresh = () => qc.invalidateQueries({ queryKey: keys.contacts });

  const remove = async (c: Contact) => {
    const yes = await confirmDialog(
      t("contacts.confirm.delete", { name: c.legalName }),
      t("contacts.confirm.deleteTitle"),
    );
    if (!yes) return;
    try {
      await api.contacts.delete(c.id, companyId);
      toast.success(t("contacts.list.deleted", { name: c.legalName }));
      await refresh();
    } catch (err) {
      toast.fail(err, t("contacts.list.deleteFailed"));
    }
  };

  const count = (type: Tab) => all.filter((c) => inTab(c.contactType, type)).length;
  const tabs: [Tab, string, number][] = [
    ["all", t("contacts.list.tabAll"), count("all")],
    ["CUSTOMER", t("contacts.list.tabCustomers"), count("CUSTOMER")],
    ["SUPPLIER", t("contacts.list.tabSuppliers"), count("SUPPLIER")],
    ["BOTH", t("contacts.list.tabBoth"), count("BOTH")],
  ];
  const typeLabel = (type: string) => ((CONTACT_TYPES as string[]).includes(type) ? t(`contacts.types.${type}`) : type);

  return (
    <div className="page" data-testid="contacts">
      <PageHead
        title={t("contacts.list.title")}
        line={[t("contacts.list.count", { count: all.length }), companyName].filter(Boolean).join(" · ")}
        actions={
          <>
            <button className="btn" onClick={() => void refresh()}>
              {t("contacts.list.refresh")}
            </button>
            {can("import_contacts_csv") && (
              <button className="btn" onClick={() => setImporting("csv")}>
                {t("contacts.list.importCsv")}
              </button>
            )}
            {can("import_wave_c_stage") && (
              <button className="btn" onClick={() => setImporting("other")}>
                {t("contacts.list.importOther")}
              </button>
            )}
            {can("create_contact") && (
              <button className="btn primary" onClick={() => setEditing("new")}>
                {t("contacts.list.add")}
              </button>
            )}
          </>
        }
      />
      <div className="toolbar">
        <Tabs tabs={tabs} value={tab} onChange={setTab} />
        <input
          className="search-input"
          placeholder={t("contacts.list.search")}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>
      {current.isPending ? <p className="muted">{t("contacts.list.loading")}</p> : null}
      {failed ? (
        <QueryErrorBanner
          error={failed.error}
          label={t("contacts.list.queryLabel")}
          onRetry={() => {
            void full.refetch();
            if (query) void found.refetch();
          }}
        />
      ) : null}
      {current.isSuccess && shown.length === 0 ? (
        <p className="muted">
          {answer.length === 0 && !query ? t("contacts.list.empty") : t("contacts.list.emptyFiltered")}
        </p>
      ) : null}
      {answer.length > LIST_MAX ? <p className="banner warn">{t("contacts.list.capped", { max: LIST_MAX })}</p> : null}
      {rows.length > 0 && (
        <>
          <table className="table">
            <thead>
              <tr>
                <SortHeader label={t("contacts.list.colCui")} column="cui" sort={sort} onSort={setSort} />
                <SortHeader label={t("contacts.list.colName")} column="legalName" sort={sort} onSort={setSort} />
                <SortHeader label={t("contacts.list.colType")} column="contactType" sort={sort} onSort={setSort} />
                <SortHeader label={t("contacts.list.colCity")} column="city" sort={sort} onSort={setSort} />
                <SortHeader label={t("contacts.list.colCounty")} column="county" sort={sort} onSort={setSort} />
                <th>{t("contacts.list.colVat")}</th>
                <th>{t("contacts.list.colEmail")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {rows.map((c) => (
                <tr key={c.id} data-contact={c.id}>
                  <td className="mono">{c.cui || "—"}</td>
                  <td>
                    <span className="avatar small">{initials(c.legalName)}</span> {c.legalName}{" "}
                    {c.isIndividual ? <Chip>{t("contacts.list.individual")}</Chip> : null}
                  </td>
                  <td>{typeLabel(c.contactType)}</td>
                  <td>{c.city}</td>
                  <td>{c.county}</td>
                  <td>{c.vatPayer ? "✓" : "—"}</td>
                  <td>{c.email || "—"}</td>
                  <td className="row-actions">
                    {can("update_contact") && (
                      <button className="btn small" onClick={() => setEditing(c)}>
                        {t("contacts.list.edit")}
                      </button>
                    )}
                    {can("delete_contact") && (
                      <button className="btn small danger" onClick={() => void remove(c)}>
                        {t("contacts.list.delete")}
                      </button>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <Pager page={page} total={shown.length} noun={t("contacts.list.noun")} onPage={setPage} />
        </>
      )}
      {editing && (
        <ContactForm
          companyId={companyId}
          contact={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={refresh}
        />
      )}
      {importing === "csv" && (
        <CsvImportDialog
          kind="contacts"
          companyId={companyId}
          onClose={() => setImporting("none")}
          onImported={() => {
            void refresh();
            setImporting("none");
          }}
        />
      )}
      {importing === "other" && (
        <ImportWizard companyId={companyId} onClose={() => setImporting("none")} onImported={() => void refresh()} />
      )}
    </div>
  );
}
