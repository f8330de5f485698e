// The document line editor shared by invoices, quotes, orders, templates and delivery notes.
import { useEffect, useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Trans, useTranslation } from "react-i18next";
import { api } from "../api";
import { NumberInput, numberOfCanonical } from "./NumberInput";
import { formatDec } from "../lib/decimal";
import { invoiceTotals } from "../lib/invoiceTotals";
import { keys } from "../lib/queryClient";
import {
  VAT_CATEGORY_CODES,
  changeLine,
  defaultVatCategory,
  lineWarnings,
  markAssetSale,
  newLine,
  offeredRates,
  withProduct,
  type EditorLine,
} from "./lineItems";
import { type ProductHit, ProductCombobox } from "./pickers";
import "./lineItems.css";
import { formatRate } from "../lib/numbers";
import { TEXT_LIMITS } from "../lib/textLength";
import { LengthHint } from "./LengthHint";

export function LineItemsEditor({
  lines,
  onChange,
  buyerCountry = "RO",
  sellerVatPayer = true,
  showTotals = true,
  companyId,
  currency = "RON",
  issueDate,
  textLimits = false,
  keepProduct = false,
  assetSales = false,
}: {
  lines: EditorLine[];
  onChange: (lines: EditorLine[]) => void;
  buyerCountry?: string;
  sellerVatPayer?: boolean;
  showTotals?: boolean;
  companyId?: string | null;
  currency?: string;
  issueDate?: string;
  /** Shows under each line name the length the e-invoice allows it. */
  textLimits?: boolean;
  /** Keeps the picked product's id on the line, for documents that move stock. */
  keepProduct?: boolean;
  /** Lets a line be marked as the sale of a fixed asset, booked outside the turnover. */
  assetSales?: boolean;
}) {
  const { t } = useTranslation();
  const [picking, setPicking] = useState<string | null>(null);
  // A product code typed in "Cod" fills the line from the catalogue product with that code.
  const fillFromCode = async (i: number) => {
    const line = lines[i];
    const code = (line?.cpvCode ?? "").trim();
    if (!companyId || !code) return;
    let hits: ProductHit[];
    try {
      hits = (await api.products.search(companyId, code)) as ProductHit[];
    } catch {
      return;
    }
    const p = hits.find((h) => (h.code ?? "").trim().toLowerCase() === code.toLowerCase());
    if (!p || (line.name === p.name && (!keepProduct || line.productId === p.id))) return;
    const next = withProduct(line, p);
    if (keepProduct) next.productId = p.id;
    onChange(lines.map((x, k) => (k === i ? next : x)));
  };
  const rates = useQuery<{ rate: string }[]>({
    queryKey: keys.vatRateList(true),
    queryFn: () => api.vatRates.list(true),
    staleTime: 5 * 60_000,
  });
  const catalogue = (rates.data ?? []).map((r) => Number.parseFloat(r.rate)).filter((n) => Number.isFinite(n));

  // The categories follow the buyer's country and the seller's VAT status whenever they change.
  const seen = useRef<string | null>(null);
  const latest = useRef(lines);
  latest.current = lines;
  useEffect(() => {
    const combo = `${buyerCountry}|${sellerVatPayer}`;
    if (seen.current === combo) return;
    seen.current = combo;
    onChange(
      latest.current.map((l) => ({ ...l, vatCategory: defaultVatCategory(l.vatRate, buyerCountry, sellerVatPayer) })),
    );
  }, [buyerCountry, sellerVatPayer, onChange]);

  const totals = invoiceTotals(lines);
  const set = (i: number, field: keyof EditorLine, value: unknown) =>
    onChange(lines.map((l, k) => (k === i ? changeLine(l, field, value, buyerCountry, sellerVatPayer) : l)));
  const warnings = lineWarnings(lines, issueDate, sellerVatPayer);

  return (
    <div className="line-editor" data-testid="line-editor">
      {warnings.includes("abolished") ? (
        <div className="banner warn">
          <span>
            <Trans i18nKey="shared.lineItems.warnAbolished" components={{ b: <b /> }} />
          </span>
        </div>
      ) : null}
      {warnings.includes("nineExpired") ? <div className="banner warn">{t("shared.lineItems.warnNine")}</div> : null}
      {warnings.includes("nonPayer") ? <div className="banner warn">{t("shared.lineItems.warnNonPayer")}</div> : null}
      <table className="table line-table">
        <thead>
          <tr>
            <th>#</th>
            <th>{t("shared.lineItems.code")}</th>
            <th>{t("shared.lineItems.description")}</th>
            <th className="num">{t("shared.lineItems.qty")}</th>
            <th>{t("shared.lineItems.unit")}</th>
            <th className="num">{t("shared.lineItems.unitPrice")}</th>
            <th>{t("shared.lineItems.vatRate")}</th>
            <th>
              {t("shared.lineItems.category")}{" "}
              <abbr className="help-mark" title={t("shared.lineItems.catHelp")}>
                ?<span className="sr-only">{t("shared.lineItems.catHelpLabel")}</span>
              </abbr>
            </th>
            <th className="num">{t("shared.lineItems.net")}</th>
            <th className="num">{t("shared.lineItems.gross")}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {lines.map((l, i) => (
            <tr key={l.key} data-line={i + 1}>
              <td className="muted">{i + 1}</td>
              <td>
                <input
                  className="code-input"
                  aria-label={t("shared.lineItems.code")}
                  value={l.cpvCode ?? ""}
                  onChange={(e) => set(i, "cpvCode", e.target.value)}
                  onBlur={() => void fillFromCode(i)}
                  onKeyDown={(e) => {
                    if (e.key === "Enter") {
                      e.preventDefault();
                      void fillFromCode(i);
                    }
                  }}
                />
              </td>
              <td className="desc">
                {picking === l.key && companyId ? (
                  <div className="row">
                    <ProductCombobox
                      companyId={companyId}
                      autoFocus
                      placeholder={t("shared.lineItems.pickPlaceholder")}
                      onSelect={(p) => {
                        const picked = (x: EditorLine) => {
                          const next = withProduct(x, p);
                          if (keepProduct) next.productId = p.id;
                          return next;
                        };
                        onChange(lines.map((x, k) => (k === i ? picked(x) : x)));
                        setPicking(null);
                      }}
                    />
                    <button type="button" className="btn small" onClick={() => setPicking(null)}>
                      {t("shared.lineItems.closePick")}
                    </button>
                  </div>
                ) : (
                  <div className="row">
                    <input
                      name="lineName"
                      aria-label={t("shared.lineItems.description")}
                      placeholder={t("shared.lineItems.namePlaceholder")}
                      value={l.name}
                      onChange={(e) => set(i, "name", e.target.value)}
                    />
                    {companyId ? (
                      <button
                        type="button"
                        className="icon-btn"
                        title={t("shared.lineItems.pick")}
                        aria-label={t("shared.lineItems.pick")}
                        onClick={() => setPicking(l.key)}
                      >
                        ▣
                      </button>
                    ) : null}
                  </div>
                )}
                {textLimits && picking !== l.key ? <LengthHint text={l.name} limit={TEXT_LIMITS.lineName} /> : null}
                {assetSales && picking !== l.key ? (
                  <label className="muted small">
                    <input
                      type="checkbox"
                      name="lineAssetSale"
                      checked={l.revenueKind === "fixed_asset"}
                      onChange={(e) =>
                        onChange(lines.map((x, k) => (k === i ? markAssetSale(x, e.target.checked) : x)))
                      }
                    />{" "}
                    {t("shared.lineItems.assetSale")}
                  </label>
                ) : null}
              </td>
              <td>
                <NumberInput
                  kind="quantity"
                  className="num"
                  name="lineQty"
                  aria-label={t("shared.lineItems.qty")}
                  value={l.quantity}
                  onChange={(v) => set(i, "quantity", numberOfCanonical(v))}
                />
              </td>
              <td>
                <input
                  className="unit-input"
                  aria-label={t("shared.lineItems.unit")}
                  value={l.unit}
                  onChange={(e) => set(i, "unit", e.target.value)}
                />
              </td>
              <td>
                <NumberInput
                  className="num"
                  name="linePrice"
                  aria-label={t("shared.lineItems.unitPrice")}
                  value={l.unitPrice}
                  onChange={(v) => set(i, "unitPrice", numberOfCanonical(v))}
                />
              </td>
              <td>
                <select
                  className="rate"
                  aria-label={t("shared.lineItems.vatRate")}
                  value={String(l.vatRate)}
                  onChange={(e) => set(i, "vatRate", Number(e.target.value))}
                >
                  {offeredRates(catalogue, l.vatRate, issueDate).map((r) => (
                    <option key={r} value={String(r)}>
                      {formatRate(r)}%
                    </option>
                  ))}
                </select>
              </td>
              <td>
                <select
                  className="cat"
                  aria-label={t("shared.lineItems.category")}
                  title={t(`shared.lineItems.catTitle.${l.vatCategory}`, { defaultValue: l.vatCategory })}
                  value={l.vatCategory}
                  onChange={(e) => set(i, "vatCategory", e.target.value)}
                >
                  {(VAT_CATEGORY_CODES as readonly string[]).includes(l.vatCategory) ? null : (
                    <option value={l.vatCategory}>{l.vatCategory}</option>
                  )}
                  {VAT_CATEGORY_CODES.map((c) => (
                    <option key={c} value={c} title={t(`shared.lineItems.catTitle.${c}`)}>
                      {t(`shared.lineItems.cat.${c}`)}
                    </option>
                  ))}
                </select>
              </td>
              <td className="num" data-cell="net">
                {formatDec(totals.lines[i].net)}
              </td>
              <td className="num" data-cell="gross">
                {formatDec(totals.lines[i].total)}
              </td>
              <td>
                <button
                  type="button"
                  className="icon-btn"
                  aria-label={t("shared.lineItems.remove")}
                  title={t("shared.lineItems.remove")}
                  disabled={lines.length <= 1}
                  onClick={() => onChange(lines.filter((_, k) => k !== i))}
                >
                  ×
                </button>
              </td>
            </tr>
          ))}
          <tr>
            <td colSpan={11}>
              <button
                type="button"
                className="btn small"
                onClick={() => onChange([...lines, newLine(sellerVatPayer, buyerCountry)])}
              >
                + {t("shared.lineItems.add")}
              </button>
            </td>
          </tr>
        </tbody>
      </table>
      {showTotals ? (
        <div className="line-totals" data-testid="line-totals">
          <span>
            {t("shared.lineItems.subtotal")} <b>{formatDec(totals.subtotal)}</b>
          </span>
          <span>
            {t("shared.lineItems.vat")} <b>{formatDec(totals.vat)}</b>
          </span>
          <span>
            {t("shared.lineItems.totalDue")} <b>{formatDec(totals.total)}</b> {currency}
          </span>
        </div>
      ) : null}
    </div>
  );
}
