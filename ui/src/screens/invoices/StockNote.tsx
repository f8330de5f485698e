// An invoice leaves stock as it is: the goods of its stocked products go out only with a
// delivery note or a consumption voucher. The editor and the validated invoice's detail say
// so for each such line that no delivery note of the invoice covers.
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { type Product, tracksStock } from "../partners/products/rules";

/** The names among `lines` of products whose stock is tracked, in the lines' order. */
export function stockedLineNames(lines: string[], products: Product[]): string[] {
  const stocked = new Set(products.filter(tracksStock).map((p) => p.name.trim()));
  return [...new Set(lines.map((l) => l.trim()).filter((l) => stocked.has(l)))];
}

export function StockNote({
  companyId,
  invoiceId,
  lineNames,
}: {
  companyId: string;
  invoiceId?: string;
  lineNames: string[];
}) {
  const { t } = useTranslation();
  const products = useQuery<Product[]>({
    queryKey: ["products", companyId, "stock-note"],
    queryFn: () => api.products.list(companyId, null, null, null) as Promise<Product[]>,
    staleTime: 60_000,
  });
  const notes = useQuery<{ invoiceId?: string | null }[]>({
    queryKey: ["avize", companyId, "stock-note"],
    queryFn: () => api.avize.list(companyId) as Promise<{ invoiceId?: string | null }[]>,
    enabled: !!invoiceId,
    staleTime: 60_000,
  });
  if (!products.data || (invoiceId && !notes.data)) return null;
  if (invoiceId && notes.data!.some((n) => n.invoiceId === invoiceId)) return null;
  const names = stockedLineNames(lineNames, products.data);
  if (names.length === 0) return null;
  return (
    <p className="banner" data-testid="stock-note">
      {t("invoices.stockNote", { count: names.length, lines: names.join(", ") })}
    </p>
  );
}
