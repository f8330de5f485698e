#include "commands/gl/gl.hpp"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "db/audit.hpp"
#include "db/gl/generator.hpp"
#include "db/gl/reports.hpp"
#include "db/invoices/submission.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "ipc/json_text.hpp"
#include "state/app_state.hpp"
#include "util/dates.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/text_map.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(GlGenerationResult, journals_inserted, entries_inserted, journals_replaced,
                    skipped_received, skipped_received_refs, unrated_received_refs,
                    awaiting_validation)
TOVANEL_JSON_RECORD(PeriodLock, id, company_id, period, locked_at, source, locked_by, note)
TOVANEL_JSON_RECORD(TrialBalanceRow, account_code, account_name, opening_debit, opening_credit,
                    period_debit, period_credit, total_debit, total_credit, closing_debit,
                    closing_credit)
TOVANEL_JSON_RECORD(TrialBalance, rows, total_opening_debit, total_opening_credit,
                    total_period_debit, total_period_credit, total_total_debit, total_total_credit,
                    total_closing_debit, total_closing_credit, balanced)
TOVANEL_JSON_RECORD(AccountLedgerEntry, date, document, explanation, contra, debit, credit, balance,
                    balance_side, amount_fx_foreign, currency_code)
TOVANEL_JSON_RECORD(AccountLedger, account_code, account_name, opening_debit, opening_credit,
                    entries, total_debit, total_credit, closing_debit, closing_credit)
TOVANEL_JSON_RECORD(JournalRegisterRow, nr_crt, date, document, explanation, debit_account,
                    credit_account, debit, credit)
TOVANEL_JSON_RECORD(JournalRegister, rows, total_debit, total_credit, balanced)
}  // namespace tovanel::db

namespace tovanel {
namespace {

constexpr std::string_view kGlBadRangeDate =
    "{} invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
constexpr std::string_view kGlRangeReversed =
    "Data de sfârșit nu poate fi înainte de data de început.";
constexpr std::string_view kGlBadPage =
    "Pagina cerută este invalidă (de la {}, {} rânduri): rândurile încep de la 0, iar o pagină "
    "are între 1 și {} rânduri.";
constexpr std::int64_t kGlMaxPageRows = 1000;
constexpr std::string_view kGlBadMonth =
    "Perioada '{}' este invalidă — folosiți o lună în formatul AAAA-LL (de exemplu 2025-03).";

struct RangeArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
};
TOVANEL_JSON_RECORD(RangeArgs, company_id, period_from, period_to)

// A page of a register or of the cards: `limit` rows from position `offset` (from 0).
struct JournalPageArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  std::int64_t offset = 0;
  std::int64_t limit = 0;
  std::optional<std::string> search;
};
TOVANEL_JSON_RECORD(JournalPageArgs, company_id, period_from, period_to, offset, limit, search)

struct LedgerPageArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  std::optional<std::string> account_code;
  std::int64_t offset = 0;
  std::int64_t limit = 0;
};
TOVANEL_JSON_RECORD(LedgerPageArgs, company_id, period_from, period_to, account_code, offset, limit)

struct PartnerRangeArgs {
  std::string company_id;
  std::string partner_cui;
  std::string period_from;
  std::string period_to;
};
TOVANEL_JSON_RECORD(PartnerRangeArgs, company_id, partner_cui, period_from, period_to)

struct LockArgs {
  std::string company_id;
  std::string period;
  std::optional<std::string> note;
};
TOVANEL_JSON_RECORD(LockArgs, company_id, period, note)

struct GlPeriodArgs {
  std::string company_id;
  std::string period;
};
TOVANEL_JSON_RECORD(GlPeriodArgs, company_id, period)

struct UnlockArgs {
  std::string company_id;
  std::string period;
  std::optional<std::string> source;  // one lock of the month; none: all of them
};
TOVANEL_JSON_RECORD(UnlockArgs, company_id, period, source)

struct GlCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(GlCompanyArgs, company_id)

void require_range_date(std::string_view label, const std::string& value) {
  if (!util::parse_iso_date(util::trim(value)))
    throw AppError::validation(fmt::format(fmt::runtime(kGlBadRangeDate), label, value));
}

// A page of a range the books can hold: real dates, the end not before the start.
void gl_require_page_range(const std::string& from, const std::string& to) {
  require_range_date("Data de început", from);
  require_range_date("Data de sfârșit", to);
  if (util::trim(to) < util::trim(from)) throw AppError::validation(std::string(kGlRangeReversed));
}

// A month written YYYY-MM with a month from 01 to 12: a lock written any other way would
// never stop a posting, which looks a month up in this form.
void gl_require_month(const std::string& period) {
  const bool shaped =
      period.size() == 7 && period[4] == '-' && util::parse_iso_date(period + "-01").has_value();
  if (!shaped) throw AppError::validation(fmt::format(fmt::runtime(kGlBadMonth), period));
}

db::GlGenerationResult generate_gl_entries(const AppState& state, const RangeArgs& args) {
  require_range_date("Data de început", args.period_from);
  require_range_date("Data de sfârșit", args.period_to);
  auto result =
      db::generate_gl_journal(state.pool(), args.company_id, args.period_from, args.period_to);
  result.awaiting_validation = db::count_awaiting_validation(state.pool(), args.company_id,
                                                             args.period_from, args.period_to);
  return result;
}

// The range's balance, or by month {months: [the balance of each month with its "month"]},
// all read on one connection.
util::Json trial_balance(const AppState& state, const ByMonthRangeArgs& args) {
  if (!args.by_month.value_or(false))
    return db::load_account_balances(state.pool(), args.company_id, args.period_from,
                                     args.period_to);
  const auto months = months_of_range(args.period_from, args.period_to);
  auto conn = state.pool().acquire();
  util::Json answer = util::Json::array();
  for (const auto& m : months) {
    util::Json balance = db::load_account_balances(*conn, args.company_id, m.from, m.to);
    balance["month"] = m.month;
    answer.push_back(std::move(balance));
  }
  return {{"months", std::move(answer)}};
}

// Cards as JSON: an entry's foreign amount and currency are left out when absent.
util::Json cards_json(const std::vector<db::AccountLedger>& cards) {
  util::Json out = cards;
  for (auto& card : out)
    for (auto& entry : card["entries"])
      for (const char* key : {"amountFxForeign", "currencyCode"})
        if (entry[key].is_null()) entry.erase(key);
  return out;
}

void gl_require_page(std::int64_t offset, std::int64_t limit) {
  if (offset < 0 || limit < 1 || limit > kGlMaxPageRows)
    throw AppError::validation(
        fmt::format(fmt::runtime(kGlBadPage), offset, limit, kGlMaxPageRows));
}

// Each key with its text, in order (keys as views, so a literal's length is known where it
// is written rather than counted for every row).
void gl_write_texts(JsonTextWriter& w,
                    std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  for (const auto& [key, value] : fields) {
    w.key(key);
    w.string(value);
  }
}

// The entries written so far of each card, by account.
struct GlCardTexts {
  util::TextMap<JsonTextWriter> of;
  JsonTextWriter& operator[](std::string_view account) {
    auto it = of.find(account);
    if (it == of.end()) it = of.emplace(std::string(account), JsonTextWriter()).first;
    return it->second;
  }
};

void gl_write_entry(JsonTextWriter& w, const db::AccountLedgerEntryView& e) {
  w.begin_object();
  gl_write_texts(w, {{"date", e.date},
                     {"document", e.document},
                     {"explanation", e.explanation},
                     {"contra", e.contra},
                     {"debit", e.debit},
                     {"credit", e.credit},
                     {"balance", e.balance},
                     {"balanceSide", e.balance_side}});
  if (e.amount_fx_foreign) {
    w.key("amountFxForeign");
    w.string(*e.amount_fx_foreign);
  }
  if (e.currency_code) {
    w.key("currencyCode");
    w.string(*e.currency_code);
  }
  w.end_object();
}

// The entries of a card written so far, and how many the card has in all.
struct GlCardEntries {
  JsonTextWriter text;
  std::int64_t count = 0, shown = 0;
};

// A whole answer holds its text until it is sent, and a year of a large company's cards or
// register runs to hundreds of megabytes: many callers at once would hold them all. An
// answer writes at most kWholeAnswerEntries entries (cards) or rows (register), the first
// of each card in the order they are made; a card cut short says how many entries it has
// in `entryCount`, a cut register its `totalRows`, and the screens ask for the rest a page
// at a time. Totals and balances are always the whole range's.
JsonText cards_text(const AppState& state, const std::string& company_id, const std::string& from,
                    const std::string& to, const std::optional<std::string>& partner) {
  util::TextMap<GlCardEntries> entries;
  std::int64_t written = 0;
  const auto cards =
      db::account_ledger_each(state.pool(), company_id, from, to, partner,
                              [&](std::string_view account, const db::AccountLedgerEntryView& e) {
                                auto it = entries.find(account);
                                if (it == entries.end())
                                  it = entries.emplace(std::string(account), GlCardEntries()).first;
                                GlCardEntries& card = it->second;
                                // A card keeps its first entries only: none after one left out.
                                if (card.count++ > card.shown || written >= kWholeAnswerEntries)
                                  return;
                                gl_write_entry(card.text, e);
                                ++card.shown;
                                ++written;
                              });
  std::size_t bytes = 2 + cards.size() * 256;
  for (const auto& [account, card] : entries) bytes += card.text.size();
  JsonTextWriter w;
  w.reserve(bytes);
  w.begin_array();
  for (const auto& c : cards) {
    w.begin_object();
    gl_write_texts(w, {{"accountCode", c.account_code},
                       {"accountName", c.account_name},
                       {"openingDebit", c.opening_debit},
                       {"openingCredit", c.opening_credit}});
    w.key("entries");
    w.begin_array();
    std::int64_t count = 0, shown = 0;
    if (auto it = entries.find(c.account_code); it != entries.end()) {
      count = it->second.count;
      shown = it->second.shown;
      w.append_values(it->second.text);
      it->second.text = JsonTextWriter();  // its text is in the answer now
    }
    w.end_array();
    if (shown < count) {
      w.key("entryCount");
      w.integer(count);
    }
    gl_write_texts(w, {{"totalDebit", c.total_debit},
                       {"totalCredit", c.total_credit},
                       {"closingDebit", c.closing_debit},
                       {"closingCredit", c.closing_credit}});
    w.end_object();
  }
  w.end_array();
  // A text the tree refuses to write: answered through the tree, so the refusal is its own.
  if (!w.ok())
    return JsonText::of_tree(
        cards_json(db::account_ledger(state.pool(), company_id, from, to, partner)));
  return JsonText::written(w.take());
}

JsonText general_ledger(const AppState& state, const RangeArgs& args) {
  return cards_text(state, args.company_id, args.period_from, args.period_to, std::nullopt);
}

JsonText partner_ledger(const AppState& state, const PartnerRangeArgs& args) {
  return cards_text(state, args.company_id, args.period_from, args.period_to,
                    util::trim(args.partner_cui));
}

void write_register_row(JsonTextWriter& w, const db::JournalRegisterRowView& r) {
  w.begin_object();
  w.key("nrCrt");
  w.integer(r.nr_crt);
  gl_write_texts(w, {{"date", r.date},
                     {"document", r.document},
                     {"explanation", r.explanation},
                     {"debitAccount", r.debit_account},
                     {"creditAccount", r.credit_account},
                     {"debit", r.debit},
                     {"credit", r.credit}});
  w.end_object();
}

// Each row is written as it comes, so the month's rows are never all held as records; a
// register past kWholeAnswerEntries rows answers its first ones and its `totalRows`.
JsonText journal_register(const AppState& state, const RangeArgs& args) {
  JsonTextWriter w;
  w.reserve(1 << 16);
  w.begin_object();
  w.key("rows");
  w.begin_array();
  std::int64_t rows = 0;
  const auto reg =
      db::journal_register_each(state.pool(), args.company_id, args.period_from, args.period_to,
                                [&](const db::JournalRegisterRowView& r) {
                                  if (rows++ < kWholeAnswerEntries) write_register_row(w, r);
                                });
  w.end_array();
  if (rows > kWholeAnswerEntries) {
    w.key("totalRows");
    w.integer(rows);
  }
  gl_write_texts(w, {{"totalDebit", reg.total_debit}, {"totalCredit", reg.total_credit}});
  w.key("balanced");
  w.boolean(reg.balanced);
  w.end_object();
  // A text the tree refuses to write: answered through the tree, so the refusal is its own.
  if (!w.ok())
    return JsonText::of_tree(util::encode_json(
        db::journal_register(state.pool(), args.company_id, args.period_from, args.period_to)));
  return JsonText::written(w.take());
}

// A page of the cards for a screen: every card (or the one of `accountCode`) with its
// opening, totals and closing over the whole range and the count of its entries, but only
// its entries at positions offset .. offset + limit - 1, with the running balances of the
// whole card.
JsonText load_general_ledger_page(const AppState& state, const LedgerPageArgs& args) {
  gl_require_page_range(args.period_from, args.period_to);
  gl_require_page(args.offset, args.limit);
  GlCardTexts entries;
  const auto cards = db::account_ledger_page(
      state.pool(), args.company_id, args.period_from, args.period_to, args.account_code,
      args.offset, args.limit, [&](std::string_view account, const db::AccountLedgerEntryView& e) {
        gl_write_entry(entries[account], e);
      });
  JsonTextWriter w;
  w.begin_array();
  for (const auto& [c, count] : cards) {
    w.begin_object();
    gl_write_texts(w, {{"accountCode", c.account_code},
                       {"accountName", c.account_name},
                       {"openingDebit", c.opening_debit},
                       {"openingCredit", c.opening_credit}});
    w.key("entries");
    w.begin_array();
    if (auto it = entries.of.find(c.account_code); it != entries.of.end())
      w.append_values(it->second);
    w.end_array();
    w.key("entryCount");
    w.integer(count);
    gl_write_texts(w, {{"totalDebit", c.total_debit},
                       {"totalCredit", c.total_credit},
                       {"closingDebit", c.closing_debit},
                       {"closingCredit", c.closing_credit}});
    w.end_object();
  }
  w.end_array();
  // A text the tree refuses to write: the whole cards through the tree, refused the same way.
  if (!w.ok())
    return JsonText::of_tree(cards_json(db::account_ledger(
        state.pool(), args.company_id, args.period_from, args.period_to, std::nullopt)));
  return JsonText::written(w.take());
}

// A page of the register for a screen, with the search of the screen applied: rows whose
// document or explanation holds the search text in any case, or whose accounts hold it as
// typed. Rows keep their number in the whole register; the totals are the whole register's.
JsonText load_journal_register_page(const AppState& state, const JournalPageArgs& args) {
  gl_require_page_range(args.period_from, args.period_to);
  gl_require_page(args.offset, args.limit);
  JsonTextWriter w;
  w.begin_object();
  w.key("rows");
  w.begin_array();
  const auto page = db::journal_register_page(
      state.pool(), args.company_id, args.period_from, args.period_to, args.offset, args.limit,
      args.search.value_or(""),
      [&](const db::JournalRegisterRowView& r) { write_register_row(w, r); });
  w.end_array();
  w.key("offset");
  w.integer(args.offset);
  w.key("matchingRows");
  w.integer(page.matching_rows);
  w.key("totalRows");
  w.integer(page.total_rows);
  gl_write_texts(
      w, {{"totalDebit", page.totals.total_debit}, {"totalCredit", page.totals.total_credit}});
  w.key("balanced");
  w.boolean(page.totals.balanced);
  w.end_object();
  // A text the tree refuses to write: the whole register through the tree, refused the same way.
  if (!w.ok())
    return JsonText::of_tree(util::encode_json(
        db::journal_register(state.pool(), args.company_id, args.period_from, args.period_to)));
  return JsonText::written(w.take());
}

void lock_period(const AppState& state, const LockArgs& args) {
  gl_require_month(args.period);
  const auto user = current_session_user(state);
  std::optional<std::string> user_id, user_name;
  if (user) {
    user_id = user->id;
    user_name = user->username;
  }
  db::insert_period_lock(state.pool(), args.company_id, args.period, "manual", user_name,
                         args.note);
  util::Json meta = {{"source", "manual"}};
  if (args.note) meta["note"] = *args.note;
  db::write_audit_log_attributed(state.pool(), "PERIOD_LOCK", "period_lock", args.period,
                                 args.company_id, meta.dump(), user_id, user_name);
}

// Every lock of the month, or with a source only that one; one audit entry per lock removed
// (one without a source for a month that was open).
void unlock_period(const AppState& state, const UnlockArgs& args) {
  const auto removed =
      db::remove_period_lock(state.pool(), args.company_id, args.period, args.source);
  const auto user = current_session_user(state);
  std::optional<std::string> user_id, user_name;
  if (user) {
    user_id = user->id;
    user_name = user->username;
  }
  const auto audit = [&](const std::optional<std::string>& meta) {
    db::write_audit_log_attributed(state.pool(), "PERIOD_UNLOCK", "period_lock", args.period,
                                   args.company_id, meta, user_id, user_name);
  };
  if (removed.empty()) audit(std::nullopt);
  for (const auto& lock : removed) {
    util::Json m = {{"source", lock.source}};
    m["lockedBy"] = lock.locked_by ? util::Json(*lock.locked_by) : util::Json(nullptr);
    // A month a declaration was filed for: the entry says the filed figures may change.
    if (lock.source.rfind("declaration:", 0) == 0) m["filedDeclaration"] = true;
    audit(m.dump());
  }
}

bool is_period_locked(const AppState& state, const GlPeriodArgs& args) {
  return db::check_period_lock(state.pool(), args.company_id, args.period, db::Booking::kAny);
}

std::vector<db::PeriodLock> list_period_locks(const AppState& state, const GlCompanyArgs& args) {
  return db::fetch_period_locks(state.pool(), args.company_id);
}

}  // namespace

std::vector<RangeMonth> months_of_range(const std::string& from_text, const std::string& to_text) {
  gl_require_page_range(from_text, to_text);
  const auto from = *util::parse_iso_date(util::trim(from_text));
  const auto to = *util::parse_iso_date(util::trim(to_text));
  const auto iso = [](const std::chrono::year_month_day& d) {
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(d.year()),
                       static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  };
  std::vector<RangeMonth> months;
  for (auto m = from.year() / from.month(); m <= to.year() / to.month();
       m += std::chrono::months{1}) {
    const std::chrono::year_month_day first = m / 1, last{m / std::chrono::last};
    months.push_back(
        {iso(first).substr(0, 7), iso(std::max(first, from)), iso(std::min(last, to))});
  }
  return months;
}

void register_ledger_commands(CommandRegistry& registry) {
  registry.add("generate_gl_entries", generate_gl_entries);
  registry.add("trial_balance", trial_balance);
  registry.add("general_ledger", general_ledger);
  registry.add("partner_ledger", partner_ledger);
  registry.add("journal_register", journal_register);
  registry.add("load_journal_register_page", load_journal_register_page);
  registry.add("load_general_ledger_page", load_general_ledger_page);
  registry.add("lock_period", lock_period);
  registry.add("unlock_period", unlock_period);
  registry.add("is_period_locked", is_period_locked);
  registry.add("list_period_locks", list_period_locks);
}

}  // namespace tovanel
