// The MT940 customer statement: tags :20: (reference, and with it a new statement),
// :25: (the account), :60F:/:60M: (opening balance), :61: (statement line), :86:
// (information for the line before it) and :62F:/:62M: (closing balance); every other tag
// is skipped. Messages wrapped in {1:}{2:}{4: ... -} blocks read like bare ones.
#include <charconv>

#include <fmt/format.h>

#include "bank/statement.hpp"
#include "util/text.hpp"

namespace tovanel::bank {

namespace {

using util::Decimal;

struct Mt940Tag {
  std::string_view name;
  std::string_view value;
};

bool mt940_is_digit(char c) { return c >= '0' && c <= '9'; }
bool mt940_is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_alnum(char c) { return mt940_is_digit(c) || mt940_is_ascii_letter(c); }

// A colon opens a tag at the start of the text, right after a line break or right after a
// block opening "{4:", when a second colon follows within six characters.
std::optional<std::size_t> tag_name_end(std::string_view text, std::size_t colon) {
  const bool after_block = colon >= 3 && text.substr(colon - 3, 3) == "{4:";
  if (colon != 0 && text[colon - 1] != '\r' && text[colon - 1] != '\n' && !after_block) {
    return std::nullopt;
  }
  for (std::size_t k = colon + 1; k < text.size() && k <= colon + 6; ++k) {
    if (text[k] == ':') return k;
  }
  return std::nullopt;
}

// A line that opens with "-}" or holds only "-" ends the message block: what follows it
// (trailer blocks, the next message's header) belongs to no tag.
std::string_view cut_at_block_end(std::string_view value) {
  for (std::size_t at = value.find('\n'); at != std::string_view::npos;
       at = value.find('\n', at + 1)) {
    std::string_view rest = value.substr(at + 1);
    if (rest.starts_with("-}")) return value.substr(0, at);
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (util::trim(line) == "-") return value.substr(0, at);
  }
  return value;
}

std::vector<Mt940Tag> split_tags(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> starts;  // colon, closing colon
  for (std::size_t i = text.find(':'); i != std::string_view::npos; i = text.find(':', i + 1)) {
    if (auto end = tag_name_end(text, i)) {
      starts.emplace_back(i, *end);
      i = *end;
    }
  }
  std::vector<Mt940Tag> tags;
  for (std::size_t t = 0; t < starts.size(); ++t) {
    const auto [colon, close] = starts[t];
    const std::size_t stop = t + 1 < starts.size() ? starts[t + 1].first : text.size();
    std::string_view value = cut_at_block_end(text.substr(close + 1, stop - close - 1));
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
    tags.push_back({text.substr(colon + 1, close - colon - 1), value});
  }
  return tags;
}

std::optional<int> mt940_two_digits(std::string_view text, std::size_t at) {
  if (at + 2 > text.size() || !mt940_is_digit(text[at]) || !mt940_is_digit(text[at + 1]))
    return std::nullopt;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

struct YyMmDd {
  int year, month, day;
  // Written by hand: this runs twice for every statement line.
  std::string text() const {
    std::string out = "0000-00-00";
    for (int k = 3, y = year; k >= 0 && y > 0; --k, y /= 10)
      out[k] = static_cast<char>('0' + y % 10);
    out[5] = static_cast<char>('0' + month / 10);
    out[6] = static_cast<char>('0' + month % 10);
    out[8] = static_cast<char>('0' + day / 10);
    out[9] = static_cast<char>('0' + day % 10);
    return out;
  }
};

// An impossible date (month 13, 30 February) makes the field unreadable.
std::optional<YyMmDd> read_yymmdd(std::string_view text, std::size_t at) {
  auto yy = mt940_two_digits(text, at), mm = mt940_two_digits(text, at + 2),
       dd = mt940_two_digits(text, at + 4);
  if (!yy || !mm || !dd) return std::nullopt;
  const YyMmDd date{2000 + *yy, *mm, *dd};
  if (!is_statement_date(date.text())) return std::nullopt;
  return date;
}

std::optional<Decimal> read_amount(std::string_view text) {
  std::string plain(text);
  for (char& c : plain) {
    if (c == ',') c = '.';
  }
  return Decimal::parse(util::trim(plain));
}

struct Mt940Balance {
  Decimal amount;
  std::string date;
  std::optional<std::string> currency;
};

std::optional<Mt940Balance> read_balance(std::string_view raw) {
  const std::string value = util::trim(raw);
  if (value.size() < 10) return std::nullopt;
  if (value[0] != 'C' && value[0] != 'D') return std::nullopt;
  auto date = read_yymmdd(value, 1);
  if (!date) return std::nullopt;
  Mt940Balance b;
  b.date = date->text();
  std::size_t at = 7;
  if (mt940_is_ascii_letter(value[7]) && mt940_is_ascii_letter(value[8]) &&
      mt940_is_ascii_letter(value[9])) {
    b.currency = value.substr(7, 3);
    at = 10;
  }
  auto amount = read_amount(std::string_view(value).substr(at));
  if (!amount) return std::nullopt;
  b.amount = value[0] == 'D' ? -*amount : *amount;
  return b;
}

struct PendingLine {
  std::string value_date;
  std::string booking_date;
  Decimal amount;
};

std::optional<PendingLine> read_statement_line(std::string_view raw) {
  const std::string value = util::trim(raw);
  if (value.size() < 10) return std::nullopt;
  auto date = read_yymmdd(value, 0);
  if (!date) return std::nullopt;
  PendingLine line;
  line.value_date = date->text();
  line.booking_date = line.value_date;
  std::size_t at = 6;
  auto mm = mt940_two_digits(value, 6), dd = mt940_two_digits(value, 8);
  if (mm && dd) {
    int year = date->year;
    if (*mm - date->month >= 7) --year;
    if (date->month - *mm >= 7) ++year;
    line.booking_date = YyMmDd{year, *mm, *dd}.text();
    if (!is_statement_date(line.booking_date)) return std::nullopt;
    at = 10;
  }
  const std::string_view rest = std::string_view(value).substr(at);
  bool debit = false;
  std::size_t mark = 0;
  static constexpr std::pair<std::string_view, bool> kMarks[] = {
      {"RD", false}, {"DR", true}, {"RC", true}, {"CR", false}, {"D", true}, {"C", false}};
  for (const auto& [text, is_debit] : kMarks) {
    if (rest.substr(0, text.size()) == text) {
      mark = text.size();
      debit = is_debit;
      break;
    }
  }
  if (mark == 0) return std::nullopt;
  at += mark;
  if (at + 1 < value.size() && mt940_is_ascii_letter(value[at]) &&
      (mt940_is_digit(value[at + 1]) || value[at + 1] == ',')) {
    ++at;
  }
  std::size_t end = at;
  while (end < value.size() && (mt940_is_digit(value[end]) || value[end] == ',')) ++end;
  if (end == at) return std::nullopt;
  // The amount is followed by the transaction type (N, F or S and three characters) or
  // ends the line; anything else ("1e400", "12x50", "10.50") is a malformed amount.
  if (end < value.size() && value[end] != 'N' && value[end] != 'F' && value[end] != 'S') {
    return std::nullopt;
  }
  auto amount = read_amount(std::string_view(value).substr(at, end - at));
  if (!amount) return std::nullopt;
  line.amount = debit ? -*amount : *amount;
  return line;
}

std::string trim_line_end(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return util::trim(line);
}

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Where an upper-case ASCII `needle` stands in `text` in either case.
std::size_t find_any_case(std::string_view text, std::string_view needle, std::size_t from = 0) {
  if (needle.size() > text.size()) return std::string::npos;
  for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
    std::size_t k = 0;
    while (k < needle.size() && upper_ascii(text[at + k]) == needle[k]) ++k;
    if (k == needle.size()) return at;
  }
  return std::string::npos;
}

std::optional<std::string> counterparty_name(const std::string& info) {
  if (auto at = find_any_case(info, "/NAME/"); at != std::string::npos) {
    std::string_view rest = std::string_view(info).substr(at + 6);
    rest = rest.substr(0, rest.find('\n'));
    std::string name = trim_line_end(rest);
    if (auto slash = name.find('/'); slash != std::string::npos) {
      name = util::trim(std::string_view(name).substr(0, slash));
    }
    if (!name.empty()) return name;
  }
  std::size_t start = 0;
  while (start <= info.size()) {
    std::size_t end = info.find('\n', start);
    if (end == std::string::npos) end = info.size();
    const std::string line = util::trim(std::string_view(info).substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line[0] != '/') return line;
    const std::size_t second = line.find('/', 1);
    if (second == std::string::npos) return line;
    std::string third = util::trim(std::string_view(line).substr(second + 1));
    if (!third.empty()) return third;
  }
  return std::nullopt;
}

std::optional<std::string> counterparty_iban(std::string_view info) {
  constexpr std::size_t kLength = 24;
  const auto upper = [&](std::size_t at) { return upper_ascii(info[at]); };
  for (std::size_t at = find_any_case(info, "RO"); at != std::string::npos;
       at = find_any_case(info, "RO", at + 1)) {
    if (at + kLength > info.size()) break;
    if (at > 0 && is_alnum(info[at - 1])) continue;
    if (at + kLength < info.size() && is_alnum(info[at + kLength])) continue;
    bool shaped = mt940_is_digit(info[at + 2]) && mt940_is_digit(info[at + 3]);
    for (std::size_t k = 4; shaped && k < 8; ++k)
      shaped = upper(at + k) >= 'A' && upper(at + k) <= 'Z';
    for (std::size_t k = 8; shaped && k < kLength; ++k) {
      shaped = mt940_is_digit(info[at + k]) || (upper(at + k) >= 'A' && upper(at + k) <= 'Z');
    }
    if (shaped) return util::ascii_upper(info.substr(at, kLength));
  }
  return std::nullopt;
}

std::optional<std::string> counterparty_cui(std::string_view info) {
  for (std::string_view marker : {"CUI:", "CIF:", "CUI ", "CIF "}) {
    const std::size_t at = find_any_case(info, marker);
    if (at == std::string::npos) continue;
    std::size_t end = at + marker.size();
    while (end < info.size() && mt940_is_digit(info[end])) ++end;
    if (end - at - marker.size() >= 2)
      return std::string(info.substr(at + marker.size(), end - at - marker.size()));
  }
  return std::nullopt;
}

// The :86: text as the bank wrote it: its lines are a wrap of one field, so they are
// joined with nothing between them.
std::string joined_lines(std::string_view info) {
  std::string out;
  out.reserve(info.size());
  for (char c : info) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return util::trim(out);
}

// The structured :86: forms: an optional three-digit transaction code, then subfields of a
// separator ("?", "+", "~" or "^") and a two-digit number. 20-29 and 60-63 hold the payment
// details, 31 and 38 the counterparty's account, 32-33 its name.
struct Subfields {
  std::string details, name, account;
};

bool opens_subfield(std::string_view text, std::size_t at, char separator) {
  return at + 2 < text.size() && text[at] == separator && mt940_is_digit(text[at + 1]) &&
         mt940_is_digit(text[at + 2]);
}

std::optional<Subfields> read_subfields(std::string_view text) {
  std::size_t start = 0;
  if (text.size() >= 3 && mt940_is_digit(text[0]) && mt940_is_digit(text[1]) &&
      mt940_is_digit(text[2]))
    start = 3;
  if (start >= text.size()) return std::nullopt;
  const char separator = text[start];
  if (separator != '?' && separator != '+' && separator != '~' && separator != '^') {
    return std::nullopt;
  }
  if (!opens_subfield(text, start, separator)) return std::nullopt;
  std::vector<std::pair<int, std::string_view>> fields;
  std::size_t at = start;
  while (at < text.size()) {
    const int code = (text[at + 1] - '0') * 10 + (text[at + 2] - '0');
    std::size_t end = at + 3;
    while (end < text.size() && !opens_subfield(text, end, separator)) ++end;
    fields.emplace_back(code, text.substr(at + 3, end - at - 3));
    at = end;
  }
  // Without a transaction code, one marker alone may be ordinary text ("+40 ...").
  if (start == 0 && fields.size() < 2) return std::nullopt;
  Subfields out;
  for (const auto& [code, value] : fields) {
    if ((code >= 20 && code <= 29) || (code >= 60 && code <= 63)) {
      out.details.append(value);
    } else if (code == 32 || code == 33) {
      out.name.append(value);
    } else if ((code == 31 || code == 38) && out.account.empty()) {
      out.account = util::trim(value);
    }
  }
  out.details = util::trim(out.details);
  out.name = util::trim(out.name);
  return out;
}

struct Information {
  std::optional<std::string> reference, name, iban, cui;
};

Information read_information(const std::string& raw) {
  Information out;
  const std::string lines = util::trim(raw);
  const std::string joined = joined_lines(raw);
  const auto fields = read_subfields(joined);
  out.reference = fields && !fields->details.empty() ? fields->details : joined;
  if (fields && !fields->name.empty()) {
    out.name = fields->name;
  } else if (!fields) {
    out.name = counterparty_name(lines);
  }
  if (fields && !fields->account.empty()) {
    out.iban = counterparty_iban(fields->account);
    if (!out.iban) out.iban = normalize_account(fields->account);
  }
  // A wrap may split an IBAN: the lines are tried first, so one standing at a line end is
  // not glued to the next line's first word, then the joined text.
  if (!out.iban) out.iban = counterparty_iban(lines);
  if (!out.iban) out.iban = counterparty_iban(joined);
  out.cui = counterparty_cui(joined);
  return out;
}

bool is_blank(const ParsedStatement& s) {
  return s.statement_ref.empty() && s.transactions.empty() && s.opening_balance.is_zero() &&
         s.closing_balance.is_zero() && s.warnings.empty() && !s.account_iban;
}

}  // namespace

ParsedStatements parse_mt940_statements(std::string_view bytes) {
  const StatementText decoded(bytes);
  const std::string_view text = decoded.view();
  ParsedStatements file;
  ParsedStatement out;
  std::optional<std::string> currency;
  bool have_opening = false;
  std::optional<PendingLine> pending;

  auto finish = [&](const std::optional<std::string>& info) {
    if (!pending) return;
    ParsedTransaction t;
    t.booking_date = std::move(pending->booking_date);
    t.value_date = std::move(pending->value_date);
    t.amount = pending->amount;
    t.currency = currency.value_or("");
    if (info) {
      Information read = read_information(*info);
      t.reference = std::move(read.reference);
      t.counterparty_name = std::move(read.name);
      t.counterparty_iban = std::move(read.iban);
      t.counterparty_cui = std::move(read.cui);
    }
    t.txn_hash = compute_txn_hash(t.booking_date, t.amount, t.reference);
    out.transactions.push_back(std::move(t));
    pending.reset();
  };
  auto close_statement = [&]() {
    finish(std::nullopt);
    out.currency = currency.value_or("RON");
    apply_integrity_check(out);
    file.statements.push_back(std::move(out));
    out = ParsedStatement{};
    currency.reset();
    have_opening = false;
  };

  const std::vector<Mt940Tag> tags = split_tags(text);
  // Room for the lines up to the next reference, so a large statement is not moved as it grows.
  auto reserve_from = [&](std::size_t first) {
    std::size_t count = 0;
    for (std::size_t k = first; k < tags.size() && tags[k].name != "20"; ++k) {
      count += tags[k].name == "61" ? 1 : 0;
    }
    out.transactions.reserve(out.transactions.size() + count);
  };
  reserve_from(0);
  for (std::size_t index = 0; index < tags.size(); ++index) {
    const Mt940Tag& tag = tags[index];
    if (tag.name == "20") {
      if (!is_blank(out) || pending) close_statement();
      out.statement_ref = util::trim(tag.value);
      reserve_from(index + 1);
    } else if (tag.name == "25") {
      const std::string account = normalize_account(tag.value);
      if (!account.empty()) out.account_iban = account;
    } else if (tag.name == "60F" || tag.name == "60M") {
      if (auto b = read_balance(tag.value)) {
        // Several days under one reference: the check runs from the first opening balance
        // to the last closing one, so only the first opening balance is kept.
        if (!have_opening) out.opening_balance = b->amount;
        have_opening = true;
        if (out.statement_date.empty()) out.statement_date = b->date;
        if (b->currency) currency = b->currency;
      }
    } else if (tag.name == "62F" || tag.name == "62M") {
      if (auto b = read_balance(tag.value)) {
        out.closing_balance = b->amount;
        if (out.statement_date.empty()) out.statement_date = b->date;
        if (b->currency && !currency) currency = b->currency;
      }
    } else if (tag.name == "61") {
      finish(std::nullopt);
      pending = read_statement_line(tag.value);
      if (!pending) {
        out.warnings.push_back(fmt::format("Eticheta :61: nu poate fi citită: {}",
                                           util::truncate_code_points(tag.value, 60)));
      }
    } else if (tag.name == "86") {
      if (pending) finish(std::string(tag.value));
    }
  }
  if (!is_blank(out) || pending || file.statements.empty()) close_statement();
  return file;
}

ParsedStatement parse_mt940(std::string_view bytes) {
  return std::move(parse_mt940_statements(bytes).statements.front());
}

}  // namespace tovanel::bank
