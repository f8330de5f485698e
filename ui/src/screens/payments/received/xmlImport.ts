// The hand import of a supplier's e-invoice file, the same from every screen: the file is
// checked first, a refusal ends there, and failed national rules are shown for the user to
// decide (the file is still the supplier's document).
import type { TFunction } from "i18next";
import { api } from "../../../api";
import { confirmDialog } from "../../../lib/dialog";

export interface XmlImportAnswer {
  imported: boolean | number;
  errors?: string[];
  warnings?: string[];
  invoiceNumber?: string | null;
  supplierName?: string | null;
  totalAmount?: string | number | null;
}

/** The import's answer, or null when the user declined after the warning. */
export async function importCheckedXml(path: string, companyId: string, t: TFunction): Promise<XmlImportAnswer | null> {
  const check = (await api.importData.invoiceXmlFromFileCheck(path, companyId)) as XmlImportAnswer;
  if ((check.errors ?? []).length > 0) return check;
  const warnings = check.warnings ?? [];
  if (warnings.length > 0) {
    const go = await confirmDialog(
      t("received.msg.ciusWarning", { rules: warnings.join("\n") }),
      t("received.actions.importXml"),
    );
    if (!go) return null;
  }
  return (await api.importData.invoiceXmlFromFile(path, companyId)) as XmlImportAnswer;
}

/** The answer says the invoice was filed. */
export function wasImported(r: XmlImportAnswer): boolean {
  return r.imported === true || (typeof r.imported === "number" && r.imported > 0);
}
