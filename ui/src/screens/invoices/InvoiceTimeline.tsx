// Where the invoice stands: the days left to send it, then its steps from draft to paid.
import { useTranslation } from "react-i18next";
import { formatDateShort, localToday } from "../../lib/format";
import { paidStepLine, usePaymentSummary } from "../payments/InvoicePaymentsCard";
import { daysBetween, progressStep, submissionDeadline, timeText, type Invoice } from "./rules";

export function InvoiceTimeline({ companyId, invoice: inv }: { companyId: string; invoice: Invoice }) {
  const { t } = useTranslation();
  const payment = usePaymentSummary(companyId, inv.id);
  const step = progressStep(inv, payment.data?.paymentStatus);
  const deadline =
    inv.issueDate >= "2026-01-01" && ["DRAFT", "QUEUED", "REJECTED"].includes(inv.status)
      ? submissionDeadline(inv.issueDate)
      : null;
  const daysLeft = deadline ? daysBetween(localToday(), deadline) : 0;
  return (
    <>
      {deadline ? (
        <div
          className={daysLeft < 0 ? "banner danger" : daysLeft <= 1 ? "banner warn" : "banner"}
          data-testid="deadline"
        >
          {t("detail.deadline")} {formatDateShort(deadline)}{" "}
          {daysLeft < 0
            ? t("detail.deadlinePassed", { count: -daysLeft })
            : t("detail.deadlineLeft", { count: daysLeft })}
        </div>
      ) : null}
      <div className="timeline" data-testid="timeline">
        {[
          [t("detail.stepDraft"), timeText(inv.createdAt)],
          [t("detail.stepSent"), inv.status === "QUEUED" ? t("detail.queued") : timeText(inv.anafSubmittedAt)],
          inv.status === "REJECTED"
            ? [t("detail.stepRejected"), timeText(inv.anafRejectedAt)]
            : [t("detail.stepValidated"), timeText(inv.anafValidatedAt)],
          [t("detail.stepPaid"), paidStepLine(t, inv, payment.data)],
        ].map(([label, sub], i) => (
          <div
            key={label}
            className={`step ${i === 2 && inv.status === "REJECTED" ? "failed" : i < step ? "done" : i === step ? "current" : ""}`}
          >
            <b>{label}</b>
            <div className="muted small">{sub}</div>
          </div>
        ))}
      </div>
    </>
  );
}
