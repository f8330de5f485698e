#include "db/gl/helper_postings.hpp"

#include <fmt/format.h>

#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kStockBadDate =
    "Data mișcării de stoc este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kStockLocked =
    "Perioada {} este blocată ({lock}) — mișcarea de stoc nu poate fi postată. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kHelperPostingsRevalBadDate =
    "Data reevaluării este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kHelperPostingsRevalLocked =
    "Perioada {} este blocată ({lock}) — reevaluarea mijlocului fix nu poate fi "
    "postată. Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kNoteBadDate =
    "Data notei contabile este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kNoteLocked =
    "Perioada {} este blocată ({lock}) — nota contabilă nu poate fi postată. "
    "Deblocați perioada pentru a înregistra o corecție.";

// A real calendar date: "2024-03" or "2024-13-40" would put the note outside any month
// the reports and the locks look at.
void require_date(std::string_view date, std::string_view message) {
  if (!util::parse_iso_date(date)) throw AppError::validation(std::string(message));
}

bool written_zero(const Decimal& value) {
  return value.rescale(2, util::RoundingMode::TowardZero).is_zero();
}

// The shared write: inside one transaction, refuse a locked month (the new date's and
// the earlier note's), then replace the key's note, or only delete it when `note` has no
// lines.
void write_on(Connection& conn, const GlBuiltNote& note, std::string_view locked_message) {
  const auto& h = note.header;
  refuse_locked_booking(conn, h.company_id, h.transaction_date, locked_message,
                        booking_of_source(h.source_type));
  refuse_locked_source(conn, h.company_id, h.source_type, h.source_id, locked_message);
  if (note.lines.empty()) {
    delete_gl_note(conn, h.company_id, h.source_type, h.source_id);
  } else {
    replace_gl_note(conn, note);
  }
}

void write(Pool& pool, const GlBuiltNote& note, std::string_view locked_message) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  write_on(*conn, note, locked_message);
  tx.commit();
}

GlJournalRow helper_postings_header(std::string company_id, std::string journal_id,
                                    std::string journal_type, std::string transaction_id,
                                    std::string date, std::string description,
                                    std::string source_type, std::string source_id) {
  return {util::uuid_v7(),
          std::move(company_id),
          std::move(journal_id),
          std::move(journal_type),
          std::move(transaction_id),
          std::move(date),
          std::move(source_type),
          std::move(source_id),
          std::move(description),
          std::nullopt,
          std::nullopt};
}

}  // namespace

std::string stock_expense_account(std::string_view stock_account) {
  const std::string_view head = stock_account.substr(0, 3);
  if (stock_account.size() < 3) return "607";
  if (head == "301") return "601";
  if (head == "302") return "602";
  if (head == "303") return "603";
  if (head == "345" || head == "348") return "711";
  if (head == "381") return "608";
  return "607";
}

namespace {

GlBuiltNote stock_note(const StockMovementPosting& m) {
  require_date(m.date, kStockBadDate);
  GlBuiltNote note{helper_postings_header(
                       m.company_id, "STOCURI", "STOCK", "STK-" + m.source_id, m.date,
                       m.inbound ? "Recepție stoc" : "Descărcare gestiune", "STOCK", m.source_id),
                   {}};
  if (!m.delete_only && !written_zero(m.value)) {
    const std::string counter = stock_expense_account(m.stock_account);
    const std::string& debit = m.inbound ? m.stock_account : counter;
    const std::string& credit = m.inbound ? counter : m.stock_account;
    note.lines.push_back(make_gl_line(1, debit, m.value, 0));
    note.lines.push_back(make_gl_line(2, credit, 0, m.value));
  }
  return note;
}

}  // namespace

void post_stock_movement(Pool& pool, const StockMovementPosting& m) {
  write(pool, stock_note(m), kStockLocked);
}

void post_stock_movement(Connection& conn, const StockMovementPosting& m) {
  write_on(conn, stock_note(m), kStockLocked);
}

namespace {

GlBuiltNote revaluation_note(const AssetRevaluationPosting& r) {
  require_date(r.date, kHelperPostingsRevalBadDate);
  const Decimal zero;
  std::vector<GlLine> lines;
  auto add = [&](const std::string& account, const Decimal& debit, const Decimal& credit) {
    lines.push_back(
        make_gl_line(static_cast<std::int64_t>(lines.size()) + 1, account, debit, credit));
  };
  if (r.accumulated_depreciation > zero) {
    add(r.depreciation_account, r.accumulated_depreciation, zero);
    add(r.asset_account, zero, r.accumulated_depreciation);
  }
  Decimal net = r.gross_value - r.accumulated_depreciation;
  if (net < zero) net = zero;
  const Decimal surplus = r.fair_value - net;
  if (surplus > zero) {
    add(r.asset_account, surplus, zero);
    if (r.income > zero) add("7558", zero, r.income);
    if (r.reserve_movement > zero) add("105", zero, r.reserve_movement);
  } else if (surplus < zero) {
    add(r.asset_account, zero, -surplus);
    if (r.reserve_movement < zero) add("105", -r.reserve_movement, zero);
    if (r.expense > zero) add("655", r.expense, zero);
  }
  if (r.reserve_realised > zero) {
    add("105", r.reserve_realised, zero);
    add("1175", zero, r.reserve_realised);
  }
  // Figures that do not add up are refused before anything is touched.
  compute_note_imbalance(lines, r.source_id);
  return {
      helper_postings_header(r.company_id, "REEVALUARE", "ASSET_REVAL", r.source_id, r.date,
                             "Reevaluare imobilizare " + r.source_id, "ASSET_REVAL", r.source_id),
      std::move(lines)};
}

GlBuiltNote pair_note(const PairNote& n) {
  require_date(n.date, kNoteBadDate);
  Decimal total;
  for (const auto& p : n.pairs) total += p.amount;
  GlBuiltNote note{helper_postings_header(n.company_id, n.journal_id, n.source_type,
                                          n.source_type + "-" + n.source_id, n.date, n.description,
                                          n.source_type, n.source_id),
                   {}};
  if (!written_zero(total)) {
    std::int64_t record = 0;
    for (const auto& p : n.pairs) {
      if (written_zero(p.amount)) continue;
      note.lines.push_back(make_gl_line(++record, p.debit_account, p.amount, 0));
      note.lines.push_back(make_gl_line(++record, p.credit_account, 0, p.amount));
    }
  }
  return note;
}

NotePostingResult pair_result(const PairNote& n, const GlBuiltNote& note) {
  Decimal total;
  for (const auto& p : n.pairs) total += p.amount;
  return {gl_money_text(total), n.date, !note.lines.empty()};
}

}  // namespace

void post_asset_revaluation_gl(Pool& pool, const AssetRevaluationPosting& r) {
  write(pool, revaluation_note(r), kHelperPostingsRevalLocked);
}

void post_asset_revaluation_gl(Connection& conn, const AssetRevaluationPosting& r) {
  write_on(conn, revaluation_note(r), kHelperPostingsRevalLocked);
}

NotePostingResult post_gl_note_from_pairs(Pool& pool, const PairNote& n) {
  const GlBuiltNote note = pair_note(n);
  write(pool, note, kNoteLocked);
  return pair_result(n, note);
}

NotePostingResult post_gl_note_from_pairs(Connection& conn, const PairNote& n) {
  const GlBuiltNote note = pair_note(n);
  write_on(conn, note, kNoteLocked);
  return pair_result(n, note);
}

}  // namespace tovanel::db
