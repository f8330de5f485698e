import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../../api";
import { FormFoot, Modal } from "../../../components/ui";
import { keys } from "../../../lib/queryClient";
import { toast } from "../../../lib/toast";
import {
  ART331_CODES,
  ART331_DEFAULT,
  EMPTY_PRODUCT,
  PRODUCT_TYPES,
  VAT_CATEGORIES,
  VAT_RATES,
  isServiceValue,
  productError,
  productInput,
  valuesOf,
  withService,
  withStored,
  withType,
  type Product,
  type ProductGroup,
  type ProductValues,
} from "./rules";
import { NumberInput } from "../../../components/NumberInput";
import { rateOffered } from "../../../components/lineItems";
import { localToday } from "../../../lib/format";

/** The new-product dialog, or the edit dialog of `product`. */
export function ProductDialog({
  companyId,
  product,
  groups,
  onClose,
}: {
  companyId: string;
  product: Product | null;
  groups: ProductGroup[];
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [v, setValues] = useState<ProductValues>(() => (product ? valuesOf(product) : EMPTY_PRODUCT));
  const [invalid, setInvalid] = useState<{ field: string; key: string } | null>(null);
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const set = (k: keyof ProductValues, value: string | boolean) => setValues((s) => ({ ...s, [k]: value }));
  const service = isServiceValue(v);

  const save = async (e: React.FormEvent) => {
    e.preventDefault();
    const fault = productError(v);
    setInvalid(fault);
    if (fault) return;
    setSaving(true);
    setError("");
    try {
      const input = productInput(v, product);
      if (product) await api.products.update(product.id, companyId, input);
      else await api.products.create(companyId, input);
      toast.success(t(product ? "products.form.saved" : "products.form.added"));
      await qc.invalidateQueries({ queryKey: keys.products(companyId) });
      onClose();
    } catch (err) {
      setError(errorText(err, t(product ? "products.form.saveFailed" : "products.form.addFailed")));
    } finally {
      setSaving(false);
    }
  };

  const fieldClass = (k: string) => (invalid?.field === k ? "field invalid" : "field");
  const faultOf = (k: string) => (invalid?.field === k ? <small className="error">{t(invalid.key)}</small> : null);
  const title = product ? t("products.form.titleEdit", { name: product.name }) : t("products.form.titleNew");
  return (
    <Modal title={title} onClose={onClose} width={640}>
      <p className="muted">{t("products.form.line")}</p>
      <form className="form-grid product-form" onSubmit={save} noValidate>
        <label className={`${fieldClass("name")} wide`}>
          {t("products.form.name")} *
          <input
            name="name"
            aria-invalid={invalid?.field === "name"}
            placeholder={t("products.form.namePlaceholder")}
            value={v.name}
            onChange={(e) => set("name", e.target.value)}
          />
          {faultOf("name")}
        </label>
        <label className="field">
          {t("products.form.code")}
          <input
            name="code"
            placeholder={t("products.form.codePlaceholder")}
            value={v.code}
            onChange={(e) => set("code", e.target.value)}
          />
        </label>
        <label className="field">
          {t("products.form.unit")}
          <input
            name="unit"
            placeholder={t("products.form.unitPlaceholder")}
            value={v.unit}
            onChange={(e) => set("unit", e.target.value)}
          />
        </label>
        {/* A text field: a number field would drop a price typed with a comma. */}
        <label className={fieldClass("unitPrice")}>
          {t("products.form.price")}
          <NumberInput
            name="unitPrice"
            placeholder="0,00"
            ownError={false}
            aria-invalid={invalid?.field === "unitPrice"}
            value={v.unitPrice}
            onChange={(x) => set("unitPrice", x)}
          />
          {faultOf("unitPrice")}
        </label>
        <label className="field">
          {t("products.form.vatRate")}
          <select name="vatRate" value={v.vatRate} onChange={(e) => set("vatRate", e.target.value)}>
            {withStored(
              VAT_RATES.filter((r) => rateOffered(Number(r), localToday())),
              v.vatRate,
              true,
            ).map((r) => (
              <option key={r} value={r}>
                {r}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          {t("products.form.vatCategory")}
          <select
            name="vatCategory"
            value={v.vatCategory}
            onChange={(e) => {
              const category = e.target.value;
              // Only the standard category carries a rate; the others are 0 % by the VAT rules.
              setValues((s) => ({ ...s, vatCategory: category, vatRate: category === "S" ? s.vatRate : "0" }));
            }}
          >
            {withStored(VAT_CATEGORIES, v.vatCategory).map((c) => (
              <option key={c} value={c}>
                {VAT_CATEGORIES.includes(c) ? t(`products.categories.${c}`) : c}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          {t("products.form.type")}
          <select
            name="productType"
            value={v.productType}
            onChange={(e) => setValues((s) => withType(s, e.target.value))}
          >
            {PRODUCT_TYPES.map((p) => (
              <option key={p} value={p}>
                {t(`products.types.${p}`)}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          {t("products.form.group")}
          <select name="group" value={v.groupId} onChange={(e) => set("groupId", e.target.value)}>
            <option value="">{t("products.form.noGroup")}</option>
            {groups.map((g) => (
              <option key={g.id} value={g.id}>
                {g.name}
              </option>
            ))}
          </select>
        </label>
        <label className="field check wide">
          <span>
            <input
              type="checkbox"
              name="isService"
              checked={v.isService}
              onChange={(e) => setValues((s) => withService(s, e.target.checked))}
            />{" "}
            {t("products.form.service")}
          </span>
          <small className="muted">{t("products.form.serviceHint")}</small>
        </label>
        {!service && (
          <label className={fieldClass("stockQty")}>
            {t("products.form.stock")}
            <NumberInput
              kind="quantity"
              name="stockQty"
              ownError={false}
              aria-invalid={invalid?.field === "stockQty"}
              value={v.stockQty}
              onChange={(x) => set("stockQty", x)}
            />
            {faultOf("stockQty") ?? <small className="muted">{t("products.form.stockHint")}</small>}
          </label>
        )}
        {v.vatCategory === "AE" && (
          <label className="field wide">
            {t("products.form.art331")}
            <select name="art331Code" value={v.art331Code} onChange={(e) => set("art331Code", e.target.value)}>
              <option value="">
                {t("products.form.art331Default", { label: t(`products.art331Codes.${ART331_DEFAULT}`) })}
              </option>
              {withStored(ART331_CODES, v.art331Code).map((c) => (
                <option key={c} value={c}>
                  {ART331_CODES.includes(c) ? `${c} — ${t(`products.art331Codes.${c}`)}` : c}
                </option>
              ))}
            </select>
          </label>
        )}
        <label className="field check wide">
          <span>
            <input type="checkbox" name="active" checked={v.active} onChange={(e) => set("active", e.target.checked)} />{" "}
            {t("products.form.active")}
          </span>
        </label>
        <FormFoot
          error={error}
          saving={saving}
          closeLabel={t("products.form.cancel")}
          onClose={onClose}
          busyLabel={t("products.form.saving")}
          saveLabel={t("products.form.save")}
          wide
        />
      </form>
    </Modal>
  );
}
