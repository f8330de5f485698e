// The own CSV layouts of three Romanian banks, read in place of the generic CSV reader.
#include <fmt/format.h>

#include "bank/csv.hpp"
#include "util/text.hpp"

namespace tovanel::bank {

namespace {

using util::Decimal;

bool profiles_contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool profiles_is_digit(char c) { return c >= '0' && c <= '9'; }
bool profiles_is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Position of `needle` in `text`, ASCII letters compared without case, other bytes exactly.
std::size_t find_ascii_ci(std::string_view text, std::string_view needle) {
  return util::ascii_lower(text).find(util::ascii_lower(needle));
}

std::vector<std::string> lower_cells(const std::vector<std::string>& cells) {
  std::vector<std::string> lower;
  lower.reserve(cells.size());
  for (const auto& c : cells) lower.push_back(util::to_lower(c));
  return lower;
}

// The first header cell holding `keyword`; `fallback` is looked for only when none does.
std::optional<std::size_t> column(const std::vector<std::string>& header, std::string_view keyword,
                                  std::string_view fallback = {}) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (profiles_contains(header[i], keyword)) return i;
  }
  if (fallback.empty()) return std::nullopt;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (profiles_contains(header[i], fallback)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> column_without(const std::vector<std::string>& header,
                                          std::string_view keyword, std::string_view excluded) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (profiles_contains(header[i], keyword) && !profiles_contains(header[i], excluded)) return i;
  }
  return std::nullopt;
}

const std::string& profiles_cell(const std::vector<std::string>& cells,
                                 std::optional<std::size_t> col) {
  static const std::string kEmpty;
  if (!col || *col >= cells.size()) return kEmpty;
  return cells[*col];
}

Decimal profiles_amount_or_zero(const std::string& text) {
  return parse_statement_amount(text).value_or(Decimal());
}

// Credit minus debit; nullopt when both are zero or the difference leaves the range.
std::optional<Decimal> net_amount(const std::string& debit_cell, const std::string& credit_cell) {
  const Decimal debit = profiles_amount_or_zero(debit_cell),
                credit = profiles_amount_or_zero(credit_cell);
  if (debit.is_zero() && credit.is_zero()) return std::nullopt;
  return credit.checked_sub(debit);
}

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

ParsedTransaction make_line(std::string date, Decimal amount) {
  ParsedTransaction t;
  t.booking_date = std::move(date);
  t.amount = amount;
  return t;
}

void finish_line(ParsedStatement& out, ParsedTransaction t) {
  t.txn_hash = compute_txn_hash(t.booking_date, t.amount, t.reference);
  out.transactions.push_back(std::move(t));
}

using Rows = std::vector<std::vector<std::string>>;

void read_bt24(const std::vector<std::string>& header, const Rows& rows, ParsedStatement& out) {
  const auto date_col = column(header, "data tranzactie");
  const auto value_col = column(header, "data valuta");
  const auto description_col = column(header, "descriere");
  const auto reference_col = column(header, "referinta tranzactiei");
  const auto debit_col = column_without(header, "debit", "credit");
  const auto credit_col = column_without(header, "credit", "debit");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& cells = rows[r];
    const std::size_t row = r + 2;
    const std::string& date_cell = profiles_cell(cells, date_col);
    const auto date = parse_statement_date(date_cell);
    if (!date) {
      if (!date_cell.empty()) {
        out.warnings.push_back(
            fmt::format("Rând {}: dată neparsabilă „{}” — ignorat.", row, date_cell));
      }
      continue;
    }
    if (out.statement_date.empty()) out.statement_date = *date;
    const auto amount =
        net_amount(profiles_cell(cells, debit_col), profiles_cell(cells, credit_col));
    if (!amount) {
      out.warnings.push_back(
          fmt::format("Rând {}: debit și credit ambele zero/goale — ignorat.", row));
      continue;
    }
    ParsedTransaction t = make_line(*date, *amount);
    const std::string& description = profiles_cell(cells, description_col);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = description.find(';', start);
      pieces.push_back(util::trim(
          std::string_view(description)
              .substr(start, end == std::string::npos ? std::string::npos : end - start)));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    if (pieces.size() >= 4) t.counterparty_name = non_empty(pieces[3]);
    if (pieces.size() >= 5 && is_iban_like(pieces[4])) t.counterparty_iban = pieces[4];
    t.value_date = parse_statement_date(profiles_cell(cells, value_col));
    t.reference = non_empty(util::trim(profiles_cell(cells, reference_col)));
    if (!t.reference) t.reference = non_empty(description);
    finish_line(out, std::move(t));
  }
}

void read_bcr(const std::vector<std::string>& header, const Rows& rows, ParsedStatement& out) {
  const auto date_col =
      column(header, "data finalizarii tranzactiei", "data finalizării tranzactiei");
  const auto details_col = column(header, "tranzactii finalizate (detalii)", "detalii");
  const auto debit_col = column_without(header, "debit (suma)", "total");
  const auto credit_col = column_without(header, "credit (suma)", "total");
  const auto currency_col = column(header, "valuta", "valută");
  const auto reference_col = column(header, "referinta oper", "referință oper");
  const auto opening_col = column(header, "sold contabil initial", "sold contabil inițial");
  const auto closing_col = column(header, "sold contabil final");
  bool have_opening = false, have_currency = false;
  for (const auto& cells : rows) {
    if (!have_opening) {
      if (auto v = parse_statement_amount(profiles_cell(cells, opening_col))) {
        out.opening_balance = *v;
        have_opening = true;
      }
    }
    if (auto v = parse_statement_amount(profiles_cell(cells, closing_col)))
      out.closing_balance = *v;
    const auto date = parse_statement_date(profiles_cell(cells, date_col));
    if (!date) continue;
    if (out.statement_date.empty()) out.statement_date = *date;
    if (!have_currency) {
      const std::string currency = util::to_upper(util::trim(profiles_cell(cells, currency_col)));
      if (!currency.empty()) {
        out.currency = currency;
        have_currency = true;
      }
    }
    const auto amount =
        net_amount(profiles_cell(cells, debit_col), profiles_cell(cells, credit_col));
    if (!amount) continue;
    ParsedTransaction t = make_line(*date, *amount);
    const std::string& details = profiles_cell(cells, details_col);
    const auto payer = extract_counterparty_ids(details, {"platitor:", "plătitor:"});
    const auto beneficiary = extract_counterparty_ids(details, {"beneficiar:"});
    const auto& preferred = amount->is_negative() || amount->is_zero() ? beneficiary : payer;
    const auto& other = amount->is_negative() || amount->is_zero() ? payer : beneficiary;
    if (const auto& ids = preferred ? preferred : other) {
      t.counterparty_name = ids->name;
      t.counterparty_iban = ids->iban;
      t.counterparty_cui = ids->cui;
    }
    t.reference = non_empty(util::trim(profiles_cell(cells, reference_col)));
    if (!t.reference) t.reference = non_empty(details);
    finish_line(out, std::move(t));
  }
  out.integrity_ok =
      check_statement_integrity(out.opening_balance, out.closing_balance, out.transactions);
  if (out.integrity_ok == false) {
    out.warnings.push_back(
        "Verificare integritate BCR: soldul inițial + tranzacții ≠ sold final" +
        integrity_difference_text(out.opening_balance, out.closing_balance, out.transactions) +
        ".");
  }
}

bool reads_as_date(const std::string& text) { return parse_statement_date(text).has_value(); }
bool reads_as_amount(const std::string& text) { return parse_statement_amount(text).has_value(); }

// The export may shift its data cells one column away from their header cells: the date
// and details columns are found again on the first dated line, and debit and credit by
// the offset that most lines agree with.
void realign_ing(const Rows& rows, std::optional<std::size_t>& date_col,
                 std::optional<std::size_t>& details_col, std::optional<std::size_t>& debit_col,
                 std::optional<std::size_t>& credit_col) {
  const std::vector<std::string>* first = nullptr;
  for (const auto& cells : rows) {
    for (const auto& c : cells) {
      if (reads_as_date(c)) {
        first = &cells;
        break;
      }
    }
    if (first) break;
  }
  if (first) {
    const auto& cells = *first;
    if (date_col && !reads_as_date(profiles_cell(cells, date_col))) {
      const std::size_t d = *date_col;
      std::vector<std::size_t> tries = {d == 0 ? 1 : d - 1};
      if (d != 0) tries.push_back(d + 1);
      for (std::size_t t : tries) {
        if (reads_as_date(profiles_cell(cells, t))) {
          date_col = t;
          break;
        }
      }
    }
    if (details_col) {
      const std::size_t d = *details_col;
      std::size_t best = util::trim(profiles_cell(cells, d)).size();
      std::vector<std::size_t> candidates;
      if (d > 0) candidates.push_back(d - 1);
      candidates.push_back(d);
      candidates.push_back(d + 1);
      for (std::size_t c : candidates) {
        if (c >= cells.size()) continue;
        const std::string text = util::trim(cells[c]);
        if (text.size() > best && !reads_as_date(text) && !reads_as_amount(text)) {
          details_col = c;
          best = text.size();
        }
      }
    }
  }
  if (!debit_col || !credit_col || *debit_col == *credit_col) return;
  auto is_amount = [](const std::string& text) {
    return !text.empty() && reads_as_amount(text) && !reads_as_date(text);
  };
  std::optional<long> best_offset;
  long best_score = 0;
  for (long offset : {0L, 1L, -1L}) {
    if (static_cast<long>(*debit_col) + offset < 0 || static_cast<long>(*credit_col) + offset < 0) {
      continue;
    }
    const std::size_t dc = *debit_col + offset, cc = *credit_col + offset;
    long good = 0, bad = 0;
    for (const auto& cells : rows) {
      const std::string& d = profiles_cell(cells, dc);
      const std::string& c = profiles_cell(cells, cc);
      if (is_amount(d)) {
        (c.empty() ? good : bad)++;
      } else if (is_amount(c)) {
        (d.empty() ? good : bad)++;
      }
    }
    if (good > bad && (!best_offset || good - bad > best_score)) {
      best_offset = offset;
      best_score = good - bad;
    }
  }
  if (best_offset) {
    debit_col = *debit_col + *best_offset;
    credit_col = *credit_col + *best_offset;
  }
}

void read_ing(const std::vector<std::string>& header, const Rows& rows, ParsedStatement& out) {
  auto date_col = column(header, "data");
  auto details_col = column(header, "detalii");
  auto debit_col = column_without(header, "debit", "credit");
  auto credit_col = column_without(header, "credit", "debit");
  realign_ing(rows, date_col, details_col, debit_col, credit_col);
  for (const auto& cells : rows) {
    if (is_header_row(cells)) continue;
    bool footer = false;
    for (const auto& c : cells) {
      const std::string lower = util::to_lower(c);
      if (profiles_contains(lower, "titular cont") || profiles_contains(lower, "sold final") ||
          profiles_contains(lower, "semnatura")) {
        footer = true;
        break;
      }
    }
    if (footer) continue;
    const std::string details = util::trim(profiles_cell(cells, details_col));
    if (const auto date = parse_statement_date(profiles_cell(cells, date_col))) {
      if (out.statement_date.empty()) out.statement_date = *date;
      const auto amount =
          net_amount(profiles_cell(cells, debit_col), profiles_cell(cells, credit_col));
      if (!amount) continue;
      ParsedTransaction t = make_line(*date, *amount);
      t.reference = non_empty(details);
      finish_line(out, std::move(t));
    } else if (!details.empty() && !out.transactions.empty()) {
      ParsedTransaction& last = out.transactions.back();
      last.reference =
          last.reference && !last.reference->empty() ? *last.reference + " " + details : details;
      last.txn_hash = compute_txn_hash(last.booking_date, last.amount, last.reference);
    }
  }
}

}  // namespace

std::string_view bank_profile_name(BankProfileKind kind) {
  switch (kind) {
    case BankProfileKind::Bt24:
      return "Banca Transilvania (BT24)";
    case BankProfileKind::BcrGeorge:
      return "BCR (George)";
    case BankProfileKind::IngHomeBank:
      return "ING Home'Bank";
  }
  return {};
}

bool contains_all_keywords(const std::vector<std::string>& cells,
                           const std::vector<std::string_view>& keywords) {
  const auto lower = lower_cells(cells);
  for (auto keyword : keywords) {
    bool found = false;
    for (const auto& c : lower) {
      if (profiles_contains(c, keyword)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

bool is_iban_like(std::string_view text) {
  std::string compact;
  for (char c : util::trim(text)) {
    if (c != ' ') compact.push_back(c);
  }
  if (compact.size() < 15 || compact.size() > 34) return false;
  if (!profiles_is_ascii_letter(compact[0]) || !profiles_is_ascii_letter(compact[1]) ||
      !profiles_is_digit(compact[2]) || !profiles_is_digit(compact[3])) {
    return false;
  }
  for (std::size_t i = 4; i < compact.size(); ++i) {
    if (!profiles_is_ascii_letter(compact[i]) && !profiles_is_digit(compact[i])) return false;
  }
  return true;
}

std::optional<CounterpartyIds> extract_counterparty_ids(
    std::string_view details, const std::vector<std::string_view>& markers) {
  for (auto marker : markers) {
    const std::size_t at = find_ascii_ci(details, marker);
    if (at == std::string::npos) continue;
    std::string_view segment = details.substr(at + marker.size());
    segment = segment.substr(0, segment.find(" - "));
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = segment.find(';', start);
      pieces.push_back(
          util::trim(segment.substr(start, end == std::string_view::npos ? end : end - start)));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    CounterpartyIds ids;
    ids.name = non_empty(pieces[0]);
    for (const auto& p : pieces) {
      if (is_iban_like(p)) {
        ids.iban = p;
        break;
      }
    }
    if (const std::size_t fisc = find_ascii_ci(segment, "codfisc"); fisc != std::string::npos) {
      std::size_t d = fisc + 7;
      while (d < segment.size() && !profiles_is_digit(segment[d])) ++d;
      std::size_t end = d;
      while (end < segment.size() && profiles_is_digit(segment[end])) ++end;
      if (end - d >= 2 && end - d <= 10) ids.cui = std::string(segment.substr(d, end - d));
    }
    return ids;
  }
  return std::nullopt;
}

std::optional<BankProfile> detect_bank_profile(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const char delimiter = detect_csv_delimiter(lines[i]);
    const auto cells = split_csv_line(lines[i], delimiter);
    if (contains_all_keywords(cells,
                              {"data finalizarii tranzactiei", "tranzactii finalizate (detalii)",
                               "debit (suma)", "credit (suma)"})) {
      return BankProfile{i, delimiter, BankProfileKind::BcrGeorge};
    }
    if (contains_all_keywords(
            cells, {"data tranzactie", "descriere", "referinta tranzactiei", "debit", "credit"})) {
      return BankProfile{i, delimiter, BankProfileKind::Bt24};
    }
  }
  bool ing_marker_before = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const char delimiter = detect_csv_delimiter(lines[i]);
    if (ing_marker_before && contains_all_keywords(split_csv_line(lines[i], delimiter),
                                                   {"detalii", "debit", "credit"})) {
      return BankProfile{i, delimiter, BankProfileKind::IngHomeBank};
    }
    const std::string whole = util::to_lower(lines[i]);
    if (profiles_contains(whole, "titular cont") || whole.rfind("ing ", 0) == 0 ||
        profiles_contains(whole, "home'bank")) {
      ing_marker_before = true;
    }
  }
  return std::nullopt;
}

ParsedStatement parse_bank_profile_rows(std::string_view bytes, const BankProfile& profile) {
  ParsedStatement out;
  const auto lines = statement_lines(decode_statement_text(bytes));
  if (profile.header_index < lines.size()) {
    const auto header = lower_cells(split_csv_line(lines[profile.header_index], profile.delimiter));
    Rows rows;
    for (std::size_t i = profile.header_index + 1; i < lines.size(); ++i) {
      rows.push_back(split_csv_line(lines[i], profile.delimiter));
    }
    if (profile.header_index > 0) {
      out.warnings.push_back(
          fmt::format("CSV: {} rând(uri) de preambul ignorate înainte de antetul coloanelor.",
                      profile.header_index));
    }
    switch (profile.kind) {
      case BankProfileKind::Bt24:
        read_bt24(header, rows, out);
        break;
      case BankProfileKind::BcrGeorge:
        read_bcr(header, rows, out);
        break;
      case BankProfileKind::IngHomeBank:
        read_ing(header, rows, out);
        break;
    }
  }
  out.warnings.insert(out.warnings.begin(),
                      fmt::format("Format detectat: {}", bank_profile_name(profile.kind)));
  return out;
}

}  // namespace tovanel::bank
