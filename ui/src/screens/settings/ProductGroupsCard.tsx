import { useState } from "react";
import { useCan } from "../../components/useCan";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import type { ProductGroup } from "../partners/products/rules";
import { SettingsCard } from "./parts";

export function ProductGroupsCard() {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const companyId = useAppState((s) => s.activeCompanyId)!;
  const [name, setName] = useState("");
  const q = useQuery<ProductGroup[]>({
    queryKey: keys.productGroups(companyId),
    queryFn: () => api.productGroups.list(companyId),
  });
  const groups = [...(q.data ?? [])].sort((a, b) => a.name.localeCompare(b.name, "ro"));
  const refresh = () => qc.invalidateQueries({ queryKey: keys.productGroups(companyId) });

  const add = async () => {
    const trimmed = name.trim();
    if (!trimmed) return;
    try {
      await api.productGroups.create(companyId, { name: trimmed });
      toast.success(t("products.groups.added"));
      setName("");
      await refresh();
    } catch (err) {
      toast.fail(err, t("products.accountMapping.saveError"));
    }
  };
  const remove = async (g: ProductGroup) => {
    try {
      await api.productGroups.delete(g.id, companyId);
      toast.success(t("products.groups.deleted"));
      await refresh();
    } catch (err) {
      toast.fail(err, t("products.accountMapping.saveError"));
    }
  };

  return (
    <SettingsCard id="productGroups" title={t("products.groups.title")}>
      {q.isSuccess && groups.length === 0 ? <p className="muted">{t("products.groups.empty")}</p> : null}
      {groups.length > 0 && (
        <ul className="plain-list" data-testid="product-groups">
          {groups.map((g) => (
            <li key={g.id} className="row between" data-group={g.name}>
              <span className="cut" title={g.name}>
                {g.name}
              </span>
              <button
                hidden={!can("delete_product_group")}
                className="btn small danger"
                title={t("products.groups.deleteConfirm")}
                aria-label={t("products.groups.deleteConfirm")}
                onClick={() => void remove(g)}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="row" hidden={!can("create_product_group")}>
        <input
          name="groupName"
          placeholder={t("products.groups.namePlaceholder")}
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              void add();
            }
          }}
        />
        <button className="btn small" onClick={() => void add()}>
          {t("products.groups.add")}
        </button>
      </div>
    </SettingsCard>
  );
}
