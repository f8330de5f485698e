// The length the e-invoice allows a text, shown under its field: the authority refuses an
// invoice whose text is longer, so the count turns red before the validation says so.
import { useTranslation } from "react-i18next";
import { textLength } from "../lib/textLength";

export function LengthHint({ text, limit }: { text: string; limit: number }) {
  const { t } = useTranslation();
  const count = textLength(text);
  const over = count > limit;
  return (
    <small
      className={over ? "length-hint over" : "length-hint muted"}
      data-limit={limit}
      role={over ? "alert" : undefined}
    >
      {over ? t("shared.length.over", { count, limit }) : t("shared.length.limit", { count, limit })}
    </small>
  );
}
