// The menu of one invoice in the register: open, edit, files, sending, storno and status.
import { testMode } from "../../lib/testMode";
import { useEffect, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { openPath, readTextFile } from "../../components/viewers/files";
import { saveDialog, writeTextFile } from "../../lib/dialog";
import { toast } from "../../lib/toast";
import { menuPlace, type Invoice } from "./rules";
import { useCan } from "../../components/useCan";

export function RowMenu({
  companyId,
  invoice: inv,
  rect,
  onClose,
  onOpen,
  onChanged,
}: {
  companyId: string;
  invoice: Invoice;
  rect: DOMRect;
  onClose: () => void;
  onOpen: (id: string) => void;
  onChanged: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const navigate = useNavigate();
  const [storno, setStorno] = useState(false);
  const [reason, setReason] = useState("");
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

  const run = async (action: () => Promise<void>, fallback: string) => {
    try {
      await action();
      await onChanged();
    } catch (err) {
      toast.fail(err, fallback);
    } finally {
      onClose();
    }
  };

  const doStorno = async () => {
    const r = reason.trim();
    if (!r) {
      toast.warn(t("invoices.storno.needReason"));
      return;
    }
    await run(async () => {
      const created = (await api.invoices.storno(inv.id, companyId, r)) as Invoice;
      toast.success(t("invoices.storno.created", { number: created.fullNumber }));
      onOpen(created.id);
    }, t("invoices.storno.failed"));
  };

  const style = { left: place.left, top: place.top, bottom: place.bottom };
  if (storno) {
    return (
      <div className="row-menu" style={{ ...style, width: 280 }} data-testid="storno-form">
        <b>{t("invoices.storno.title")}</b>
        <textarea
          rows={3}
          placeholder={t("invoices.storno.placeholder")}
          value={reason}
          autoFocus
          onChange={(e) => setReason(e.target.value)}
        />
        <div className="row end">
          <button className="btn small" onClick={onClose}>
            {t("invoices.storno.cancel")}
          </button>
          <button className="btn small danger" disabled={!reason.trim()} onClick={() => void doStorno()}>
            {t("invoices.storno.confirm")}
          </button>
        </div>
      </div>
    );
  }
  const hasXml = !!inv.xmlPath;
  return (
    <div className="row-menu" style={style} role="menu" data-testid="row-menu">
      <button onClick={() => onOpen(inv.id)}>{t("invoices.menu.view")}</button>
      {inv.status === "DRAFT" && can("update_invoice_draft") ? (
        <button onClick={() => void navigate({ to: "/invoices/$id/edit", params: { id: inv.id } })}>
          {t("invoices.menu.edit")}
        </button>
      ) : null}
      {(inv.status === "DRAFT" || inv.status === "VALIDATED") && hasXml && can("anaf_submit_invoice") ? (
        <button
          onClick={() =>
            void run(async () => {
              await api.anaf.submitInvoice(companyId, inv.id, await testMode());
              toast.success(t("invoices.menu.sent"));
            }, t("invoices.menu.sendFailed"))
          }
        >
          {t("invoices.menu.send")}
        </button>
      ) : null}
      {can("generate_invoice_pdf") ? (
        <button
          onClick={() =>
            void run(async () => {
              const path = String(await api.ubl.generatePdf(inv.id, companyId));
              toast.success(t("invoices.menu.pdfDone"));
              await openPath(path);
            }, t("invoices.menu.pdfFailed"))
          }
        >
          {t("invoices.menu.pdf")}
        </button>
      ) : null}
      {can("generate_invoice_xml") ? (
        <button
          onClick={() =>
            void run(async () => {
              const target = await saveDialog({
                defaultPath: `${inv.id}.xml`,
                filters: [{ name: "XML", extensions: ["xml"] }],
              });
              if (!target) return;
              const generated = String(await api.ubl.generateXml(inv.id, companyId));
              await writeTextFile(target, await readTextFile(generated));
              toast.success(t("documents.xmlSaved", { path: target }));
            }, t("invoices.menu.xmlFailed"))
          }
        >
          {t("invoices.menu.xml")}
        </button>
      ) : null}
      {inv.status === "VALIDATED" && can("storno_invoice") ? (
        <button className="danger" onClick={() => setStorno(true)}>
          {t("invoices.menu.storno")}
        </button>
      ) : null}
      {can("duplicate_invoice") ? (
        <button
          onClick={() =>
            void run(async () => {
              const copy = (await api.invoices.duplicate(inv.id, companyId)) as Invoice | string;
              toast.success(t("invoices.menu.duplicated"));
              onOpen(typeof copy === "string" ? copy : copy.id);
            }, t("invoices.menu.duplicateFailed"))
          }
        >
          {t("invoices.menu.duplicate")}
        </button>
      ) : null}
      {(inv.status === "SUBMITTED" || inv.status === "QUEUED") && can("anaf_check_invoice_status") ? (
        <button
          onClick={() =>
            void run(async () => {
              const s = await api.anaf.checkStatus(companyId, inv.id, await testMode());
              toast.info(t("invoices.menu.statusIs", { status: String(s) }));
            }, t("invoices.menu.statusFailed"))
          }
        >
          {t("invoices.menu.status")}
        </button>
      ) : null}
    </div>
  );
}
