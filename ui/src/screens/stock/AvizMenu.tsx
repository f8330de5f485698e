// A delivery note's actions menu in the list: issue, convert into its invoice, print.
import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "@tanstack/react-router";
import { api, errorText } from "../../api";
import { useCan } from "../../components/useCan";
import { toast } from "../../lib/toast";
import { menuPlace } from "../invoices/rules";
import type { Aviz, AvizLine } from "./avize";
import { useStockRefresh } from "./DocumentFrame";

export function AvizMenu({
  companyId,
  aviz: a,
  rect,
  onClose,
  onOpen,
  onPrint,
}: {
  companyId: string;
  aviz: Aviz;
  rect: DOMRect;
  onClose: () => void;
  onOpen: (id: string) => void;
  onPrint: (data: { aviz: Aviz; lines: AvizLine[] }) => void;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const navigate = useNavigate();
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
  const convert = async () => {
    onClose();
    // The back end needs the invoice issued on the note's basis; without one the note's page
    // asks for it.
    if (!a.invoiceId) {
      onOpen(a.id);
      return;
    }
    try {
      await api.avize.convertToInvoice(companyId, a.id, a.invoiceId);
      toast.success(t("stock.avize.convertedMenu"));
      await refresh();
      void navigate({ to: "/invoices" });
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
