// Account cards (general ledger and partner card), further entries read a page at a time.
import { memo, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { formatAmount, formatDateShort, toNumber } from "../../lib/format";
import { toast } from "../../lib/toast";
import type { AccountCard } from "./ledger";
import { Amount } from "./ledgerParts";
import "./accountCards.css";

function side(debit: string, credit: string): string {
  if (toNumber(debit) > 0) return `${formatAmount(debit)} D`;
  if (toNumber(credit) > 0) return `${formatAmount(credit)} C`;
  return "0";
}

type CardEntry = AccountCard["entries"][number];

/** Entries drawn in one frame: a month of many cards paints its first ones at once. */
const CARD_ROWS_PER_FRAME = 400;

// A card's height before it is first laid out: its title and a compact row's height per row.
const CARD_HEAD_PX = 114;
const ROW_PX = 27;

/** The end of the cards drawn with those from `from`: up to the frame's rows, at least one card. */
function framedCards(cards: AccountCard[], from: number): number {
  let rows = 0;
  let end = from;
  while (end < cards.length && (end === from || rows + cards[end].entries.length <= CARD_ROWS_PER_FRAME))
    rows += cards[end++].entries.length;
  return end;
}

/** How many of `cards` are drawn: the first frame's, then a frame's more after each paint. */
function useDrawnCards(cards: AccountCard[]): number {
  const [drawn, setDrawn] = useState({ of: cards, count: framedCards(cards, 0) });
  // Other cards (a refresh, another month) start again from their first frame.
  const count = drawn.of === cards ? drawn.count : framedCards(cards, 0);
  useEffect(() => {
    if (count >= cards.length) return;
    // A frame's callback runs before that frame's paint; the timer it starts, after it.
    let timer = 0;
    const frame = requestAnimationFrame(() => {
      timer = window.setTimeout(() => setDrawn({ of: cards, count: framedCards(cards, count) }));
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [cards, count]);
  return count;
}

/** Cards whose further entries are asked for a page at a time by `more`. */
export function Cards({
  cards,
  empty,
  more,
}: {
  cards: AccountCard[];
  empty: string;
  more?: (accountCode: string, offset: number) => Promise<AccountCard[]>;
}) {
  const drawn = useDrawnCards(cards);
  if (cards.length === 0) return <p className="muted">{empty}</p>;
  return (
    <>
      {cards.slice(0, drawn).map((c) => (
        <Card key={c.accountCode} card={c} more={more} />
      ))}
    </>
  );
}

function Card({
  card: c,
  more,
}: {
  card: AccountCard;
  more?: (accountCode: string, offset: number) => Promise<AccountCard[]>;
}) {
  const { t } = useTranslation();
  const [extra, setExtra] = useState<{ of: AccountCard; entries: CardEntry[] }>({ of: c, entries: [] });
  const [loading, setLoading] = useState(false);
  // Another reading of the card (a refresh) starts again from its first page.
  const added = extra.of === c ? extra.entries : [];
  const entries = added.length === 0 ? c.entries : [...c.entries, ...added];
  const count = c.entryCount ?? c.entries.length;
  const loadMore = async () => {
    if (!more) return;
    setLoading(true);
    try {
      const page = await more(c.accountCode, entries.length);
      setExtra({ of: c, entries: [...added, ...(page[0]?.entries ?? [])] });
    } catch (err) {
      toast.fail(err, t("gl.card.failed"));
    } finally {
      setLoading(false);
    }
  };
  return (
    <section
      className="card account-card"
      data-card-account={c.accountCode}
      // Off screen a card keeps the height its rows would take, so the page scrolls as drawn.
      style={{ containIntrinsicSize: `auto ${CARD_HEAD_PX + ROW_PX * (entries.length + 2)}px` }}
    >
      <h3>
        {c.accountCode} {c.accountName}{" "}
        <span className="muted">
          {t("gl.card.opening")} {side(c.openingDebit, c.openingCredit)}
        </span>
      </h3>
      <table className="table compact">
        <thead>
          <tr>
            {["date", "document", "explanation", "contra", "debit", "credit", "balance"].map((k) => (
              <th key={k}>{t(`gl.card.col.${k}`)}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {entries.map((e, i) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: entries only grow at the end, in the card's order
            <EntryRow key={i} entry={e} />
          ))}
          {more && entries.length < count ? (
            <tr className="more-row">
              <td colSpan={7}>
                <button className="btn small" disabled={loading} onClick={() => void loadMore()}>
                  {loading ? t("gl.loading") : t("gl.card.more", { shown: entries.length, count })}
                </button>
              </td>
            </tr>
          ) : null}
          <tr className="total-row">
            <td colSpan={4}>{t("gl.card.closing")}</td>
            <td className="num">{formatAmount(c.totalDebit)}</td>
            <td className="num">{formatAmount(c.totalCredit)}</td>
            <td className="num">{side(c.closingDebit, c.closingCredit)}</td>
          </tr>
        </tbody>
      </table>
    </section>
  );
}

// A row drawn again only for another entry: a card's next page leaves the rows shown as they are.
const EntryRow = memo(function EntryRow({ entry: e }: { entry: CardEntry }) {
  return (
    <tr>
      <td>{formatDateShort(e.date)}</td>
      <td>{e.document}</td>
      <td>{e.explanation}</td>
      <td>{e.contra}</td>
      <td className="num">
        <Amount value={e.debit} />
      </td>
      <td className="num">
        <Amount value={e.credit} />
      </td>
      <td className="num">
        {formatAmount(e.balance)} {e.balanceSide}
      </td>
    </tr>
  );
});
