#include "commands/gl/manual.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "db/gl/manual_notes.hpp"
#include "db/gl/posting.hpp"
#include "db/partners/accounts.hpp"
#include "error/app_error.hpp"
#include "ipc/json_text.hpp"
#include "state/app_state.hpp"
#include "util/amount_text.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(ManualJournalLine, account_code, account_name, debit, credit)
TOVANEL_JSON_RECORD(ManualJournal, source_id, journal_id, date, description, lines, total_debit,
                    total_credit)
}  // namespace tovanel::db

namespace tovanel {
namespace {

using util::Decimal;

constexpr std::string_view kManualBadDate =
    "Data notei invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
constexpr std::string_view kManualBadRangeDate =
    "{} invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
constexpr std::string_view kTooFewLines = "Nota contabilă trebuie să aibă cel puțin 2 linii.";
constexpr std::string_view kNoAccount = "Linia {} nu are un cod de cont selectat.";
constexpr std::string_view kBadDebit = "Linia {}: suma debit invalidă «{}».";
constexpr std::string_view kBadCredit = "Linia {}: suma credit invalidă «{}».";
constexpr std::string_view kManualNegative = "Linia {}: sumele debit/credit nu pot fi negative.";
constexpr std::string_view kBothSides =
    "Linia {}: o linie contabilă nu poate avea atât debit cât și credit completate.";
constexpr std::string_view kNoSide =
    "Linia {}: completați suma debit SAU suma credit (nu ambele zero).";
constexpr std::string_view kUnknownAccount =
    "Contul «{}» nu există în planul de conturi al companiei. Verificați codul sau adăugați "
    "contul mai întâi.";
constexpr std::string_view kManualUnbalanced =
    "Nota nu este echilibrată — verificați că Σdebit = Σcredit. Detaliu: {}";

struct ManualLineInput {
  std::string account_code;
  std::string debit;
  std::string credit;
};
TOVANEL_JSON_RECORD(ManualLineInput, account_code, debit, credit)

struct ManualCreateArgs {
  std::string company_id;
  std::string date;
  std::string description;
  std::vector<ManualLineInput> lines;
};
TOVANEL_JSON_RECORD(ManualCreateArgs, company_id, date, description, lines)

struct ManualListArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
};
TOVANEL_JSON_RECORD(ManualListArgs, company_id, period_from, period_to)

struct ManualDeleteArgs {
  std::string company_id;
  std::string source_id;
};
TOVANEL_JSON_RECORD(ManualDeleteArgs, company_id, source_id)

// An amount as typed: a decimal comma is read as a point, blank is zero, and the decimals
// written are kept.
std::optional<Decimal> normalize_manual_amount(std::string_view text) {
  std::string t = util::trim(text);
  std::replace(t.begin(), t.end(), ',', '.');
  if (t.empty()) return Decimal();
  return util::parse_amount_text(t);
}

bool manual_real_date(const std::string& text) {
  return util::parse_iso_date(util::trim(text)).has_value();
}

std::string create_manual_journal(const AppState& state, const ManualCreateArgs& args) {
  if (!manual_real_date(args.date))
    throw AppError::validation(fmt::format(fmt::runtime(kManualBadDate), args.date));
  if (args.lines.size() < 2) throw AppError::validation(std::string(kTooFewLines));

  std::vector<db::GlNoteLine> lines;
  int n = 0;
  for (const auto& in : args.lines) {
    ++n;
    std::string code = util::trim(in.account_code);
    if (code.empty()) throw AppError::validation(fmt::format(fmt::runtime(kNoAccount), n));
    const auto debit = normalize_manual_amount(in.debit);
    if (!debit) throw AppError::validation(fmt::format(fmt::runtime(kBadDebit), n, in.debit));
    const auto credit = normalize_manual_amount(in.credit);
    if (!credit) throw AppError::validation(fmt::format(fmt::runtime(kBadCredit), n, in.credit));
    const Decimal zero;
    if (*debit < zero || *credit < zero)
      throw AppError::validation(fmt::format(fmt::runtime(kManualNegative), n));
    if (*debit > zero && *credit > zero)
      throw AppError::validation(fmt::format(fmt::runtime(kBothSides), n));
    if (!(*debit > zero) && !(*credit > zero))
      throw AppError::validation(fmt::format(fmt::runtime(kNoSide), n));
    lines.push_back({std::move(code), *debit, *credit});
  }

  std::set<std::string> chart;
  for (const auto& a : db::list_chart_accounts(state.pool(), args.company_id))
    chart.insert(a.account_code);
  for (const auto& line : lines)
    if (!chart.contains(line.account_code))
      throw AppError::validation(fmt::format(fmt::runtime(kUnknownAccount), line.account_code));

  const std::string source_id = util::uuid_v7();
  const db::GlNote note{
      args.company_id, "NC", "MANUAL", "MANUAL", source_id, args.date, util::trim(args.description),
      std::nullopt};
  try {
    db::post_gl_note(state.pool(), note, lines);
  } catch (const AppError& e) {
    if (e.kind() == ErrorKind::Other &&
        format_app_error(e).find("dezechilibrat") != std::string::npos)
      throw AppError::validation(fmt::format(fmt::runtime(kManualUnbalanced), format_app_error(e)));
    throw;
  }
  return source_id;
}

JsonText list_manual_journals(const AppState& state, const ManualListArgs& args) {
  if (!manual_real_date(args.period_from))
    throw AppError::validation(
        fmt::format(fmt::runtime(kManualBadRangeDate), "Data de început", args.period_from));
  if (!manual_real_date(args.period_to))
    throw AppError::validation(
        fmt::format(fmt::runtime(kManualBadRangeDate), "Data de sfârșit", args.period_to));
  // Written straight as text as each note is read, as the tree would write it: a month's
  // notes make megabytes.
  JsonTextWriter w;
  w.reserve(1 << 16);
  w.begin_array();
  db::list_manual_journals_each(state.pool(), args.company_id, args.period_from, args.period_to,
                                [&](const db::ManualJournalView& n) {
                                  w.begin_object();
                                  w.key("sourceId");
                                  w.string(n.source_id);
                                  w.key("journalId");
                                  w.string(n.journal_id);
                                  w.key("date");
                                  w.string(n.date);
                                  w.key("description");
                                  w.string(n.description);
                                  w.key("lines");
                                  w.begin_array();
                                  for (const auto& l : n.lines) {
                                    w.begin_object();
                                    w.key("accountCode");
                                    w.string(l.account_code);
                                    w.key("accountName");
                                    w.optional_string(l.account_name);
                                    w.key("debit");
                                    w.string(l.debit);
                                    w.key("credit");
                                    w.string(l.credit);
                                    w.end_object();
                                  }
                                  w.end_array();
                                  w.key("totalDebit");
                                  w.string(n.total_debit);
                                  w.key("totalCredit");
                                  w.string(n.total_credit);
                                  w.end_object();
                                });
  w.end_array();
  // A text the tree refuses to write: answered through the tree, so the refusal is its own.
  if (!w.ok())
    return JsonText::of_tree(util::encode_json(
        db::list_manual_journals(state.pool(), args.company_id, args.period_from, args.period_to)));
  return JsonText::written(w.take());
}

bool delete_manual_journal(const AppState& state, const ManualDeleteArgs& args) {
  return db::delete_gl_note(state.pool(), args.company_id, "MANUAL", args.source_id);
}

}  // namespace

void register_manual_journal_commands(CommandRegistry& registry) {
  registry.add("create_manual_journal", create_manual_journal);
  registry.add("list_manual_journals", list_manual_journals);
  registry.add("delete_manual_journal", delete_manual_journal);
}

}  // namespace tovanel
