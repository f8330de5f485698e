// The cash book of the active company for one month, for the lei cash account 5311 or the
// foreign-currency cash account 5314, with daily totals, and its printout.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { MonthPicker } from "../../components/MonthPicker";
import { PageHead } from "../../components/ui";
import { type Dec, formatDec, ZERO } from "../../lib/decimal";
import { MONTH_NAMES } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { printablePage } from "../payments/supplierPayments";
import {
  CASH_ACCOUNTS,
  type CashAccount,
  type CashCard,
  closingBalance,
  dayLabel,
  dec,
  foreignText,
  groupByDay,
  loadKey,
  monthBounds,
  openingBalance,
  pickCards,
  positiveMoney,
  printFileName,
  rateText,
} from "./cashRegister";
import "./cashRegister.css";

type Cards = Record<CashAccount, CashCard | null | undefined>;
const NOT_LOADED: Cards = { "5311": undefined, "5314": undefined };
const ABSENT: Cards = { "5311": null, "5314": null };

export function CashRegisterPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="cash-register">
        <PageHead title={t("bank.title")} />
        <p className="muted">{t("bank.noCompany")}</p>
      </div>
    );
  }
  return <Register companyId={companyId} />;
}

function Register({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const today = new Date();
  const [year, setYear] = useState(today.getFullYear());
  const [month, setMonth] = useState(today.getMonth() + 1);
  const [account, setAccount] = useState<CashAccount>("5311");
  const [cards, setCards] = useState<Cards>(NOT_LOADED);
  const [loading, setLoading] = useState(false);
  const [popOpen, setPopOpen] = useState(false);
  const lastKey = useRef<string | null>(null);
  const fragment = useRef<HTMLDivElement>(null);
  const { from, to } = monthBounds(year, month);

  const companies = useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["companies"],
    queryFn: () => api.companies.list() as Promise<{ id: string; legalName: string }[]>,
  });
  const legalName = companies.data?.find((c) => c.id === companyId)?.legalName ?? "";

  useEffect(() => {
    const key = loadKey(companyId, from);
    if (key === lastKey.current) return;
    lastKey.current = key;
    setCards(NOT_LOADED);
    setLoading(true);
    api.gl
      .generalLedger(companyId, from, to)
      .then((answer: unknown) => {
        if (lastKey.current === key) setCards(pickCards(answer));
      })
      .catch((err: unknown) => {
        if (lastKey.current !== key) return;
        setCards(ABSENT);
        toast.fail(err, t("bank.loadError"));
      })
      .finally(() => {
        if (lastKey.current === key) setLoading(false);
      });
  }, [companyId, from, to, t]);

  const card = cards[account] ?? null;
  const monthName = MONTH_NAMES[month - 1] ?? "";
  const print = async () => {
    const node = fragment.current;
    if (!node) {
      toast.error(t("bank.printError"));
      return;
    }
    try {
      await api.declarations.openDocInBrowser(
        printablePage(t("bank.title"), node.outerHTML),
        printFileName(account, year, month),
      );
    } catch (err) {
      toast.fail(err, t("bank.printError"));
    }
  };

  return (
    <div className="page" data-testid="cash-register">
      <PageHead
        title={t("bank.title")}
        line={legalName ? `${t("bank.sub")} · ${legalName}` : t("bank.sub")}
        actions={
          <>
            <div className="tabs" role="tablist">
              {CASH_ACCOUNTS.map((code) => (
                <button
                  key={code}
                  role="tab"
                  aria-selected={account === code}
                  className={account === code ? "tab active" : "tab"}
                  onClick={() => setAccount(code)}
                >
                  {t(`bank.toggle${code}`)}
                </button>
              ))}
            </div>
            <MonthPicker
              testId="cash-month"
              label={t("bank.period")}
              mark={<CalendarMark />}
              year={year}
              month={month}
              open={popOpen}
              setOpen={setPopOpen}
              onYear={setYear}
              onPick={(m) => {
                setMonth(m);
                setPopOpen(false);
              }}
            />
            <button className="btn" disabled={loading || !card} onClick={() => void print()}>
              {t("bank.print")}
            </button>
          </>
        }
      />
      <Figures card={card} />
      {loading ? (
        <div className="cash-register-wrap">
          <table className="table cash-register">
            <Heads account={account} />
          </table>
          <p className="muted pad">{t("shared.common.loading")}</p>
        </div>
      ) : card ? (
        <div className="docv cash-register-wrap" ref={fragment} data-testid="cash-register-doc">
          <h2>{t("bank.title")}</h2>
          <p className="muted">{`${t(`bank.account${account}`)} · ${monthName} ${year}`}</p>
          <RegisterTable account={account} card={card} />
        </div>
      ) : (
        <div className="cash-register-wrap">
          <table className="table cash-register">
            <Heads account={account} />
          </table>
          <div className="empty-state" data-testid="cash-register-empty">
            <WalletMark />
            <p>{t(account === "5311" ? "bank.empty" : "bank.empty5314")}</p>
            <p className="muted">{t("bank.emptyHint")}</p>
          </div>
        </div>
      )}
    </div>
  );
}

function Figures({ card }: { card: CashCard | null }) {
  const { t } = useTranslation();
  const figures: [string, string, Dec][] = [
    ["opening", t("bank.soldInitial"), card ? openingBalance(card) : ZERO],
    ["debit", t("bank.colIncasari"), card ? dec(card.totalDebit) : ZERO],
    ["credit", t("bank.colPlati"), card ? dec(card.totalCredit) : ZERO],
    ["closing", t("bank.soldFinal"), card ? closingBalance(card) : ZERO],
  ];
  return (
    <div className="cash-figures">
      {figures.map(([id, label, value]) => (
        <div key={id} className="card cash-figure" data-figure={id}>
          <div className="muted">{label}</div>
          <strong>{formatDec(value)}</strong>
        </div>
      ))}
    </div>
  );
}

function Heads({ account }: { account: CashAccount }) {
  const { t } = useTranslation();
  return (
    <thead>
      <tr>
        <th>{t("bank.colData")}</th>
        <th>{t("bank.colDocument")}</th>
        <th>{t("bank.colExplicatie")}</th>
        <th>{t("bank.colContrapartida")}</th>
        {account === "5314" ? (
          <>
            <th className="num">{t("bank.colSumaValuta")}</th>
            <th className="num">{t("bank.colCurs")}</th>
          </>
        ) : null}
        <th className="num">{t("bank.colIncasari")}</th>
        <th className="num">{t("bank.colPlati")}</th>
        <th className="num">{t("bank.colSold")}</th>
      </tr>
    </thead>
  );
}

function RegisterTable({ account, card }: { account: CashAccount; card: CashCard }) {
  const { t } = useTranslation();
  const foreign = account === "5314";
  const columns = foreign ? 9 : 7;
  const labelSpan = columns - 3;
  const dash = (text: string | null | undefined) => (text && text.trim() !== "" ? text : "—");
  return (
    <table className="table cash-register">
      <Heads account={account} />
      <tbody>
        <tr className="cash-edge" data-row="opening">
          <td colSpan={columns - 1}>{t("bank.soldInitial")}</td>
          <td className="num">{formatDec(openingBalance(card))}</td>
        </tr>
        {groupByDay(card.entries ?? []).map((day) => (
          <DayRows key={day.day} day={day} foreign={foreign} labelSpan={labelSpan} dash={dash} />
        ))}
        <tr className="cash-edge" data-row="closing">
          <td colSpan={labelSpan}>{t("bank.soldFinal")}</td>
          <td className="num">{formatDec(dec(card.totalDebit))}</td>
          <td className="num">{formatDec(dec(card.totalCredit))}</td>
          <td className="num">{formatDec(closingBalance(card))}</td>
        </tr>
      </tbody>
    </table>
  );
}

function DayRows({
  day,
  foreign,
  labelSpan,
  dash,
}: {
  day: ReturnType<typeof groupByDay>[number];
  foreign: boolean;
  labelSpan: number;
  dash: (text: string | null | undefined) => string;
}) {
  const { t } = useTranslation();
  return (
    <>
      {day.entries.map((e, i) => (
        <tr key={i} data-row="entry">
          <td>{dayLabel(e.date)}</td>
          <td>{dash(e.document)}</td>
          <td>{dash(e.explanation)}</td>
          <td>{dash(e.contra)}</td>
          {foreign ? (
            <>
              <td className="num">{foreignText(e)}</td>
              <td className="num">{rateText(e)}</td>
            </>
          ) : null}
          <td className="num">{positiveMoney(e.debit)}</td>
          <td className="num">{positiveMoney(e.credit)}</td>
          <td className="num">{formatDec(dec(e.balance))}</td>
        </tr>
      ))}
      <tr className="cash-day-total" data-row="day-total">
        <td colSpan={labelSpan}>{`${t("bank.totalZi")} — ${dayLabel(day.day)}`}</td>
        <td className="num">{positiveMoney(day.debit)}</td>
        <td className="num">{positiveMoney(day.credit)}</td>
        <td className="num">{formatDec(dec(day.balance))}</td>
      </tr>
    </>
  );
}

function CalendarMark() {
  return (
    <svg className="cash-mark" width="14" height="14" viewBox="0 0 16 16" aria-hidden="true">
      <rect x="1.5" y="3" width="13" height="11.5" rx="2" fill="none" stroke="currentColor" strokeWidth="1.4" />
      <path d="M1.5 6.5h13M5 1.5v3M11 1.5v3" stroke="currentColor" strokeWidth="1.4" />
    </svg>
  );
}

function WalletMark() {
  return (
    <svg className="empty-mark" width="32" height="32" viewBox="0 0 24 24" aria-hidden="true">
      <path
        d="M3 7a2 2 0 0 1 2-2h12v3M3 7v11a2 2 0 0 0 2 2h15V8H5a2 2 0 0 1-2-1Z"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.5"
      />
      <circle cx="16.5" cy="14" r="1.3" fill="currentColor" />
    </svg>
  );
}
