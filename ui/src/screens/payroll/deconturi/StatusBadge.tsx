// The status chip of an advance or an expense report.
import { useTranslation } from "react-i18next";
import { Chip } from "../../../components/ui";

const STATUS_TONE: Record<string, "accent" | "ok" | "muted" | "warn"> = {
  granted: "accent",
  settled: "ok",
  returned: "muted",
  draft: "warn",
  approved: "ok",
};

export function StatusBadge({ status }: { status: string }) {
  const { t, i18n } = useTranslation();
  const known = i18n.exists(`deconturi.status.${status}`);
  return <Chip tone={STATUS_TONE[status] ?? "muted"}>{known ? t(`deconturi.status.${status}`) : status}</Chip>;
}
