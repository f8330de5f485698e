// The generic bank CSV reader and the text helpers it shares with the bank layouts.
#include "bank/csv.hpp"

#include <charconv>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::bank {

namespace {

using util::Decimal;

bool bank_csv_contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (auto p : parts) {
    if (bank_csv_contains(text, p)) return true;
  }
  return false;
}

bool equals_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (auto p : parts) {
    if (text == p) return true;
  }
  return false;
}

// A whole number without blanks: digits after an optional '+' (and '-' when signed).
template <class T>
std::optional<T> read_whole(std::string_view text, bool is_signed) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || (is_signed && text[0] == '-'))) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
  return negative ? -static_cast<T>(value) : static_cast<T>(value);
}

std::vector<std::string_view> split_view(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pieces;
}

std::string format_date(std::int64_t year, std::uint32_t month, std::uint32_t day) {
  return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

std::string remove_all(std::string text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
    text.erase(at, what.size());
  }
  return text;
}

}  // namespace

char detect_csv_delimiter(std::string_view line) {
  std::size_t semicolons = 0, commas = 0;
  for (char c : line) {
    if (c == ';') ++semicolons;
    if (c == ',') ++commas;
  }
  return semicolons > commas ? ';' : ',';
}

std::vector<std::string> split_csv_line(std::string_view line, char delimiter) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == delimiter && !quoted) {
      cells.push_back(util::trim(cell));
      cell.clear();
    } else {
      cell.push_back(c);
    }
  }
  cells.push_back(util::trim(cell));
  return cells;
}

bool is_header_row(const std::vector<std::string>& cells) {
  std::string joined;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) joined.push_back(' ');
    joined += cells[i];
  }
  const std::string lower = util::to_lower(joined);
  return bank_csv_contains(lower, "dat") &&
         contains_any(lower, {"debit", "credit", "suma", "sumă", "amount", "valoare"});
}

namespace {

std::optional<std::string> read_statement_date(std::string_view raw) {
  const std::string text = util::trim(raw);
  if (text.size() < 8) return std::nullopt;
  const std::string_view t(text);
  if (t.size() >= 10 && t[4] == '-' && t[7] == '-' &&
      read_whole<std::int32_t>(t.substr(0, 4), true) &&
      read_whole<std::uint32_t>(t.substr(5, 2), false) &&
      read_whole<std::uint32_t>(t.substr(8, 2), false)) {
    return std::string(t.substr(0, 10));
  }
  if (auto pieces = split_view(t, ' '); pieces.size() == 3) {
    const std::string month_name = util::to_lower(pieces[1]);
    for (std::uint32_t m = 0; m < 12; ++m) {
      if (month_name != util::ro_month_name(m + 1)) continue;
      auto day = read_whole<std::uint32_t>(pieces[0], false);
      auto year = read_whole<std::int32_t>(util::trim(pieces[2]), true);
      if (day && year && *day >= 1 && *day <= 31 && *year >= 1900) {
        return format_date(*year, m + 1, *day);
      }
      break;
    }
  }
  char separator;
  if (bank_csv_contains(t, ".")) {
    separator = '.';
  } else if (bank_csv_contains(t, "/")) {
    separator = '/';
  } else if (t.size() >= 10 && t[2] == '-') {
    separator = '-';
  } else {
    return std::nullopt;
  }
  const auto pieces = split_view(t, separator);
  if (pieces.size() < 3) return std::nullopt;
  const bool year_first = pieces[0].size() == 4;
  auto day = read_whole<std::uint32_t>(year_first ? pieces[2] : pieces[0], false);
  auto month = read_whole<std::uint32_t>(pieces[1], false);
  auto year = read_whole<std::int32_t>(util::trim(year_first ? pieces[0] : pieces[2]), true);
  if (!day || !month || !year) return std::nullopt;
  std::int64_t y = *year;
  if (y < 0) return std::nullopt;
  if (y < 100) y += 2000;
  return format_date(y, *month, *day);
}

}  // namespace

// A date that reads but does not exist (month 13, 30 February, a negative year) is no date.
std::optional<std::string> parse_statement_date(std::string_view raw) {
  auto date = read_statement_date(raw);
  if (date && !is_statement_date(*date)) return std::nullopt;
  return date;
}

std::optional<Decimal> parse_statement_amount(std::string_view raw) {
  std::string text = util::trim(raw);
  if (text.empty()) return std::nullopt;
  for (std::string_view space : {"\xC2\xA0", "\xE2\x80\x89", "\xE2\x80\xAF"}) {
    text = remove_all(std::move(text), space);
  }
  text = util::trim(text);
  const std::size_t comma = text.rfind(','), point = text.rfind('.');
  if (comma != std::string::npos && point != std::string::npos) {
    if (point > comma) {
      text = remove_all(std::move(text), ",");
    } else {
      text = remove_all(std::move(text), ".");
      for (char& c : text) {
        if (c == ',') c = '.';
      }
    }
  } else if (comma != std::string::npos) {
    for (char& c : text) {
      if (c == ',') c = '.';
    }
  }
  if (auto value = Decimal::parse(text)) return value;
  if (bank_csv_contains(text, "e") || bank_csv_contains(text, "E"))
    return Decimal::parse_with_exponent(text);
  return std::nullopt;
}

namespace {

struct ColumnMap {
  std::size_t booking = 0;
  std::optional<std::size_t> value_date, amount, debit, credit, reference, iban, name;
};

ColumnMap map_columns(const std::vector<std::string>& header) {
  ColumnMap map;
  bool booking_preferred = false;
  bool strong_reference = false;
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string cell = util::to_lower(header[i]);
    if (contains_any(cell, {"data valut", "value date"}) && !map.value_date) {
      map.value_date = i;
      continue;
    }
    if (bank_csv_contains(cell, "dat")) {
      const bool preferred =
          contains_any(cell, {"data tranzactie", "data tranzacție", "data finalizarii",
                              "data finalizării", "data operatiun", "data operațiun", "booking",
                              "data inregistr", "data înregistr"});
      if (preferred && !booking_preferred) {
        map.booking = i;
        booking_preferred = true;
      } else if (!preferred && !booking_preferred) {
        map.booking = i;
      }
      continue;
    }
    if (equals_any(cell, {"suma", "sumă", "amount", "suma tranzactie", "debit/credit"}) ||
        bank_csv_contains(cell, "valoare")) {
      map.amount = i;
      continue;
    }
    if (bank_csv_contains(cell, "debit") &&
        !contains_any(cell, {"credit", "total", "sold", "plafon", "sume blocate"}) && !map.debit) {
      map.debit = i;
      continue;
    }
    if (bank_csv_contains(cell, "credit") &&
        !contains_any(cell, {"debit", "total", "sold", "plafon", "sume blocate"}) && !map.credit) {
      map.credit = i;
      continue;
    }
    if (contains_any(cell, {"descrip", "descrier", "detalii", "narat"}) && !strong_reference) {
      map.reference = i;
      strong_reference = true;
      continue;
    }
    if ((contains_any(cell, {"referinta", "referință", "explain", "info"}) || cell == "note") &&
        !map.reference) {
      map.reference = i;
      continue;
    }
    if (bank_csv_contains(cell, "iban")) {
      map.iban = i;
      continue;
    }
    if (contains_any(cell, {"beneficiar", "platitor", "contrag", "partener"}) ||
        equals_any(cell, {"name", "denumire"})) {
      map.name = i;
    }
  }
  return map;
}

std::optional<std::string> cell_at(const std::vector<std::string>& cells,
                                   const std::optional<std::size_t>& column) {
  if (!column || *column >= cells.size() || cells[*column].empty()) return std::nullopt;
  return cells[*column];
}

}  // namespace

ParsedStatement parse_bank_csv(std::string_view bytes) {
  ParsedStatement out;
  const auto lines = statement_lines(decode_statement_text(bytes));
  if (lines.empty()) {
    out.warnings.push_back("Fișier CSV gol.");
    return out;
  }
  char delimiter = detect_csv_delimiter(lines[0]);
  std::size_t header_index = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const char own = detect_csv_delimiter(lines[i]);
    if (is_header_row(split_csv_line(lines[i], own))) {
      header_index = i;
      delimiter = own;
      break;
    }
  }
  if (header_index > 0) {
    out.warnings.push_back(fmt::format(
        "CSV: {} rând(uri) de preambul ignorate înainte de antetul coloanelor.", header_index));
  }
  const ColumnMap map = map_columns(split_csv_line(lines[header_index], delimiter));
  out.transactions.reserve(lines.size() - header_index - 1);
  for (std::size_t i = header_index + 1; i < lines.size(); ++i) {
    const std::size_t row = i - header_index - 1 + 2;
    const auto cells = split_csv_line(util::trim(lines[i]), delimiter);
    if (map.booking >= cells.size()) continue;
    const std::string& date_cell = cells[map.booking];
    const auto date = parse_statement_date(date_cell);
    if (!date) {
      if (!date_cell.empty()) {
        out.warnings.push_back(
            fmt::format("Rândul {}: data '{}' nu poate fi citită — ignorat.", row, date_cell));
      }
      continue;
    }
    if (out.statement_date.empty()) out.statement_date = *date;
    Decimal amount;
    if (map.amount) {
      const std::string cell = *map.amount < cells.size() ? cells[*map.amount] : std::string();
      auto value = parse_statement_amount(cell);
      if (!value) {
        out.warnings.push_back(
            fmt::format("Rândul {}: suma '{}' nu poate fi citită — ignorat.", row, cell));
        continue;
      }
      amount = *value;
    } else {
      auto read = [&](const std::optional<std::size_t>& column) {
        if (!column || *column >= cells.size()) return Decimal();
        return parse_statement_amount(cells[*column]).value_or(Decimal());
      };
      const Decimal credit = read(map.credit), debit = read(map.debit);
      auto difference = credit.checked_sub(debit);
      if ((credit.is_zero() && debit.is_zero()) || !difference) {
        out.warnings.push_back(
            fmt::format("Rândul {}: debitul și creditul sunt zero sau goale — ignorat.", row));
        continue;
      }
      amount = *difference;
    }
    ParsedTransaction t;
    t.booking_date = *date;
    t.amount = amount;
    if (auto v = cell_at(cells, map.value_date)) t.value_date = parse_statement_date(*v);
    t.counterparty_name = cell_at(cells, map.name);
    t.counterparty_iban = cell_at(cells, map.iban);
    t.reference = cell_at(cells, map.reference);
    t.txn_hash = compute_txn_hash(t.booking_date, t.amount, t.reference);
    out.transactions.push_back(std::move(t));
  }
  return out;
}

}  // namespace tovanel::bank
