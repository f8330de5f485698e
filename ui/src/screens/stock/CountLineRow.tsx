// One line of a count list: the counted quantity and the cause of a difference, saved as
// they are edited.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { formatAmount } from "../../lib/format";
import { formatQuantity } from "../../lib/numbers";
import { NumberInput } from "../../components/NumberInput";
import { CAUSES, type Line, signed } from "./inventory";

export function LineRow({
  line,
  gestiune,
  draft,
  onSave,
}: {
  line: Line;
  gestiune?: string;
  draft: boolean;
  onSave: (line: Line, qty: string, cause: string) => Promise<void>;
}) {
  const { t } = useTranslation();
  // The counted quantity as stored, without trailing zeros ("50.000" is fifty, typed back as "50").
  const stored = (line.qtyFaptic ?? "").replace(/(\.\d*?)0+$/, "$1").replace(/\.$/, "");
  const [qty, setQty] = useState(stored);
  const [edited, setEdited] = useState(false);
  const cause = line.diffCause ?? "";
  return (
    <tr data-line={line.itemName}>
      <td className="mono">{line.accountCode}</td>
      {gestiune === undefined ? null : <td>{gestiune}</td>}
      <td>{line.itemName}</td>
      <td>{line.um}</td>
      <td className="num">{formatQuantity(line.qtyScriptic)}</td>
      <td className="num">
        {draft ? (
          <NumberInput
            kind="quantity"
            name="qtyFaptic"
            aria-label={t("inventory.col.qtyFaptic")}
            value={qty}
            onChange={(v) => {
              setQty(v);
              setEdited(true);
            }}
            onBlur={() => {
              if (edited) void onSave(line, qty, cause);
            }}
          />
        ) : (
          formatQuantity(line.qtyFaptic)
        )}
      </td>
      <td className="num">{formatAmount(line.unitPrice)}</td>
      <td className="num">{formatAmount(line.valueContabila)}</td>
      <td className="num">{formatAmount(line.valueInventar)}</td>
      <td className="num" data-testid="line-diff">
        {signed(line.diffValue)}
      </td>
      <td>
        {draft ? (
          <select
            aria-label={t("inventory.col.cause")}
            value={cause}
            onChange={(e) => void onSave(line, edited ? qty : line.qtyFaptic, e.target.value)}
          >
            <CauseOptions />
          </select>
        ) : cause ? (
          t(`inventory.causes.${cause}`, { defaultValue: cause })
        ) : (
          "—"
        )}
      </td>
    </tr>
  );
}

/** The causes of a count difference, "—" first. */
export function CauseOptions() {
  const { t } = useTranslation();
  return (
    <>
      {CAUSES.map((c) => (
        <option key={c} value={c}>
          {t(`inventory.causes.${c || "none"}`)}
        </option>
      ))}
    </>
  );
}
