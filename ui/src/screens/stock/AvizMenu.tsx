// A delivery note's actions menu in the list: issue, convert into its invoice, print.
import { useEffect } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { useNavigate } from "@tanstack/react-router";
import { api, errorText } from "../../api";
import { useCan } from "../../components/useCan";
import { localToday } from "../../lib/format";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { menuPlace } from "../invoices/rules";
import { type Aviz, type AvizLine, invoiceFromAviz } from "./avize";
import { useStockRefresh } from "./DocumentFrame";

export function AvizMenu({
  companyId,
  aviz: a,
  rect,
  onClose,
  onPrint,
}: {
  companyId: string;
  aviz: Aviz;
  rect: DOMRect;
  onClose: () => void;
  onPrint: (data: { aviz: Aviz; lines: AvizLine[] }) => void;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const navigate = useNavigate();
  const qc = useQueryClient();
  const place = menuPlace(rect, { width: window.innerWidth, height: window.innerHeight });
  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      if (!(e.target as HTMLElement).closest(".row-menu")) onClose();
    };
    const onScroll = () => onClose();
    document.addEventListener("mousedown", onDown);
    window.addEventListener("scroll", onScroll, true);
    return () => {
      document.removeEventListener("mousedown", onDown);
      window.removeEventListener("scroll", onScroll, true);
    };
  }, [onClose]);
  const stockRefresh = useStockRefresh(companyId);
  const refresh = () => stockRefresh(["avize", companyId]);
  const issue = async () => {
    onClose();
    try {
      const done: { stockWarning: string | null } = await api.avize.issue(companyId, a.id);
      toast.success(t("stock.avize.issuedMenu"));
      if (done.stockWarning) toast.warn(done.stockWarning);
      await refresh();
    } catch (err) {
      toast.error(`${t("stock.avize.issueFailedMenu")} ${errorText(err)}`);
    }
  };
  // The note's lines become a draft invoice tied to the note, opened for what else it bills
  // (a transport, a service).
  const convert = async () => {
    onClose();
    try {
      let invoiceId = a.invoiceId;
      if (!invoiceId) {
        const [{ aviz, lines }, company] = await Promise.all([
          api.avize.get(companyId, a.id) as Promise<{ aviz: Aviz; lines: AvizLine[] }>,
          api.companies.get(companyId) as Promise<Company>,
        ]);
        const today = localToday();
        const draft = (await api.invoices.createDraft(
          invoiceFromAviz(companyId, company.invoiceSeries, today, aviz, lines),
        )) as { id: string };
        invoiceId = draft.id;
      }
      await api.avize.convertToInvoice(companyId, a.id, invoiceId);
      toast.success(t("stock.avize.convertedMenu"));
      await refresh();
      await qc.invalidateQueries({ queryKey: ["invoices"] });
      void navigate({ to: "/invoices/$id/edit", params: { id: invoiceId } });
    } catch (err) {
      toast.error(`${t("stock.avize.convertFailedMenu")} ${errorText(err)}`);
    }
  };
  const print = async () => {
    onClose();
    try {
      onPrint(await api.avize.get(companyId, a.id));
    } catch (err) {
      toast.fail(err);
    }
  };
  return (
    <div
      className="row-menu"
      style={{ left: place.left, top: place.top, bottom: place.bottom }}
      role="menu"
      data-testid="aviz-menu"
    >
      {a.status === "DRAFT" && can("issue_aviz") ? (
        <button onClick={() => void issue()}>{t("stock.avize.menuIssue")}</button>
      ) : null}
      {a.status === "ISSUED" && can("convert_aviz_to_invoice") ? (
        <button onClick={() => void convert()}>{t("stock.avize.menuConvert")}</button>
      ) : null}
      <button onClick={() => void print()}>{t("stock.avize.print")}</button>
    </div>
  );
}
