// One disassembly: the product taken apart, its components and, once posted, its ledger note.
import { Trans, useTranslation } from "react-i18next";
import { PageHead } from "../../components/ui";
import { add, formatDec, ZERO } from "../../lib/decimal";
import type { Product } from "../partners/products/rules";
import { BackButton, LinesTable } from "../stock/DocumentFrame";
import {
  accountOf,
  dec,
  type Detail,
  type DezmembrareLine,
  money,
  shortDate,
  stockExpenseAccount,
} from "./dezmembrari";

export function DetailView({ detail, products, onBack }: { detail: Detail; products: Product[]; onBack: () => void }) {
  const { t } = useTranslation();
  const d = detail.dezmembrare;
  const byId = (id: string) => products.find((p) => p.id === id);
  const total = detail.lines.reduce((s, l) => add(s, dec(l.totalFairValue)), ZERO);
  const accounts = [...new Set(detail.lines.map((l) => accountOf(byId(l.productId))))].join(", ");
  return (
    <div className="page" data-testid="dezmembrare-detail">
      <PageHead
        title={`${t("dezmembrari.title")} — ${shortDate(d.dezmembrareDate)}`}
        actions={<BackButton onBack={onBack} label={t("dezmembrari.back")} />}
      />
      <p>
        {t("dezmembrari.product")}: <b>{byId(d.dismantledProductId)?.name ?? d.dismantledProductId}</b>
      </p>
      <p>
        {t("dezmembrari.qtyLabel")} {d.dismantledQty}
      </p>
      {d.dismantledCarryingCost !== "0.00" ? (
        <p>
          {t("dezmembrari.costLabel")} {money(dec(d.dismantledCarryingCost))}
        </p>
      ) : null}
      <LinesTable<DezmembrareLine>
        rows={detail.lines}
        columns={[
          { head: t("dezmembrari.colComponent"), cell: (l) => byId(l.productId)?.name ?? l.productId },
          { head: t("dezmembrari.colQty"), num: true, cell: (l) => l.qty },
          { head: t("dezmembrari.colUnitFair"), num: true, cell: (l) => money(dec(l.unitFairValue)) },
          { head: t("dezmembrari.colTotal"), num: true, cell: (l) => money(dec(l.totalFairValue)) },
        ]}
      />
      <p>
        {t("dezmembrari.totalComponents")}: <b>{money(total)}</b>
      </p>
      {d.status === "POSTED" ? (
        <p className="info" data-testid="posted-info">
          <Trans
            i18nKey="dezmembrari.postedInfo"
            values={{
              expense: stockExpenseAccount(accountOf(byId(d.dismantledProductId))),
              cost: formatDec(dec(d.dismantledCarryingCost), 2),
              accounts,
              total: formatDec(total, 2),
            }}
            components={{ b: <b /> }}
          />
        </p>
      ) : null}
      {d.notes ? <p>{d.notes}</p> : null}
    </div>
  );
}
