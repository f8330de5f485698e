// The company's warehouses: list, new and edit dialog, delete.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { CompanyScreen } from "../../components/register";
import { Chip, FormFoot, Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { initials } from "../../lib/paging";
import { toast } from "../../lib/toast";

export interface Gestiune {
  id: string;
  cod: string;
  denumire: string;
  tip: string;
  metodaEvaluare: string;
  contStoc: string;
  adresa: string | null;
  dispersataTeritorial: number;
  isDefault: number;
  activ: number;
}

export function useGestiuni(companyId: string) {
  return useQuery<Gestiune[]>({ queryKey: ["gestiuni", companyId], queryFn: () => api.gestiuni.list(companyId) });
}

export function GestiuniPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="gestiuni" title={t("stock.gestiuni.title")} notice={t("stock.gestiuni.noCompany")}>
      {(companyId) => <GestiuniList companyId={companyId} />}
    </CompanyScreen>
  );
}

function GestiuniList({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const list = useGestiuni(companyId);
  const [editing, setEditing] = useState<Gestiune | "new" | null>(null);
  const rows = list.data ?? [];
  const remove = async (g: Gestiune) => {
    try {
      await api.gestiuni.delete(g.id, companyId);
      toast.success(t("stock.gestiuni.deleted"));
      await qc.invalidateQueries({ queryKey: ["gestiuni", companyId] });
    } catch (err) {
      toast.fail(err, t("stock.gestiuni.deleteFailed"));
    }
  };
  return (
    <div className="page" data-testid="gestiuni">
      <PageHead
        title={t("stock.gestiuni.title")}
        line={t("stock.gestiuni.count", { count: rows.length })}
        actions={
          can("create_gestiune") ? (
            <button className="btn primary" onClick={() => setEditing("new")}>
              {t("stock.gestiuni.new")}
            </button>
          ) : null
        }
      />
      {list.isPending ? <p className="muted">{t("stock.loading")}</p> : null}
      {list.isError ? (
        <QueryErrorBanner
          error={list.error}
          label={t("stock.gestiuni.queryLabel")}
          onRetry={() => void list.refetch()}
        />
      ) : null}
      {list.isSuccess && rows.length === 0 ? (
        <div className="empty">
          <b>{t("stock.gestiuni.emptyTitle")}</b>
          <p className="muted">{t("stock.gestiuni.emptyLine")}</p>
        </div>
      ) : null}
      {rows.length > 0 ? (
        <table className="table" data-testid="gestiuni-table">
          <thead>
            <tr>
              <th>{t("stock.gestiuni.colCod")}</th>
              <th>{t("stock.gestiuni.colName")}</th>
              <th>{t("stock.gestiuni.colTip")}</th>
              <th>{t("stock.gestiuni.colMethod")}</th>
              <th>{t("stock.gestiuni.colAccount")}</th>
              <th>{t("stock.gestiuni.colStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((g) => (
              <tr key={g.id} data-cod={g.cod}>
                <td className="mono">{g.cod}</td>
                <td>
                  <span className="badge">{initials(g.denumire)}</span> {g.denumire}{" "}
                  {g.isDefault ? <Chip tone="accent">{t("stock.gestiuni.default")}</Chip> : null}
                </td>
                <td>{t(g.tip === "global_valorica" ? "stock.gestiuni.tipGlobal" : "stock.gestiuni.tipCantitativ")}</td>
                <td>
                  <Chip>{g.metodaEvaluare}</Chip>
                </td>
                <td className="mono">{g.contStoc}</td>
                <td>
                  {g.activ ? t("stock.gestiuni.active") : <Chip tone="danger">{t("stock.gestiuni.inactive")}</Chip>}
                </td>
                <td className="row end">
                  <button className="btn small" hidden={!can("update_gestiune")} onClick={() => setEditing(g)}>
                    {t("stock.gestiuni.edit")}
                  </button>
                  {g.isDefault ? null : (
                    <button
                      className="btn small danger"
                      hidden={!can("delete_gestiune")}
                      onClick={() => void remove(g)}
                    >
                      {t("stock.gestiuni.delete")}
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {editing ? (
        <GestiuneDialog
          companyId={companyId}
          gestiune={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
        />
      ) : null}
    </div>
  );
}

function GestiuneDialog({
  companyId,
  gestiune,
  onClose,
}: {
  companyId: string;
  gestiune: Gestiune | null;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [cod, setCod] = useState(gestiune?.cod ?? "");
  const [denumire, setDenumire] = useState(gestiune?.denumire ?? "");
  const [tip, setTip] = useState(gestiune?.tip ?? "cantitativ_valorica");
  const [metoda, setMetoda] = useState(gestiune?.metodaEvaluare ?? "CMP");
  const [cont, setCont] = useState(gestiune?.contStoc ?? "371");
  const [adresa, setAdresa] = useState(gestiune?.adresa ?? "");
  const [dispersata, setDispersata] = useState(Boolean(gestiune?.dispersataTeritorial));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string>();
  const save = async () => {
    setSaving(true);
    setError(undefined);
    const input = {
      cod,
      denumire,
      tip,
      metodaEvaluare: metoda,
      contStoc: cont,
      adresa: adresa.trim() ? adresa : undefined,
      dispersataTeritorial: dispersata,
    };
    try {
      if (gestiune) {
        await api.gestiuni.update(gestiune.id, companyId, input);
        toast.success(t("stock.gestiuni.saved"));
      } else {
        await api.gestiuni.create(companyId, input);
        toast.success(t("stock.gestiuni.added"));
      }
      await qc.invalidateQueries({ queryKey: ["gestiuni", companyId] });
      onClose();
    } catch (err) {
      setError(errorText(err, t("stock.gestiuni.saveFailed")));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Modal
      title={gestiune ? t("stock.gestiuni.editTitle", { cod: gestiune.cod }) : t("stock.gestiuni.new")}
      onClose={onClose}
    >
      {/* Enter in a text field saves, as the dialog's main action. */}
      <div
        className="form-grid"
        onKeyDown={(e) => {
          const field = e.target as HTMLInputElement;
          if (e.key !== "Enter" || field.tagName !== "INPUT" || field.type === "checkbox" || saving) return;
          e.preventDefault();
          void save();
        }}
      >
        <label>
          {t("stock.gestiuni.fieldCod")}
          <input name="cod" placeholder="PRINCIPALA" value={cod} onChange={(e) => setCod(e.target.value)} />
        </label>
        <label>
          {t("stock.gestiuni.fieldName")}
          <input name="denumire" value={denumire} onChange={(e) => setDenumire(e.target.value)} />
        </label>
        <label>
          {t("stock.gestiuni.fieldTip")}
          <select name="tip" value={tip} onChange={(e) => setTip(e.target.value)}>
            <option value="cantitativ_valorica">{t("stock.gestiuni.tipCantitativ")}</option>
            <option value="global_valorica">{t("stock.gestiuni.tipGlobal")}</option>
          </select>
        </label>
        <label>
          {t("stock.gestiuni.fieldMethod")}
          <select name="metodaEvaluare" value={metoda} onChange={(e) => setMetoda(e.target.value)}>
            <option value="CMP">{t("products.card.methodCmp")}</option>
            <option value="FIFO">FIFO</option>
            <option value="LIFO">LIFO</option>
          </select>
          <span className="muted small">{t("stock.gestiuni.methodHint")}</span>
        </label>
        <label>
          {t("stock.gestiuni.fieldAccount")}
          <input name="contStoc" placeholder="371" value={cont} onChange={(e) => setCont(e.target.value)} />
        </label>
        <label>
          {t("stock.gestiuni.fieldAddress")}
          <input name="adresa" value={adresa} onChange={(e) => setAdresa(e.target.value)} />
        </label>
        <label className="row">
          <input
            type="checkbox"
            name="dispersata"
            checked={dispersata}
            onChange={(e) => setDispersata(e.target.checked)}
          />
          {t("stock.gestiuni.fieldDispersed")}
        </label>
      </div>
      <FormFoot
        error={error}
        saving={saving}
        closeLabel={t("stock.cancel")}
        onClose={onClose}
        busyLabel={t("stock.saving")}
        saveLabel={gestiune ? t("stock.save") : t("stock.add")}
        onSave={save}
      />
    </Modal>
  );
}
