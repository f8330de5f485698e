// The MT940 customer statement: tags :20: (reference, and with it a new statement),
// :25: (the account, and perhaps its currency), :60F:/:60M: (opening balance), :61: (statement
// line), :86: (information for the line before it) and :62F:/:62M: (closing balance); every other
// tag is read without a warning; a tag of no statement is told. Messages wrapped in {1:}{2:}{4: ...
// -} blocks read like bare ones.
#include <algorithm>
#include <charconv>
#include <span>

#include <fmt/format.h>

#include "bank/statement.hpp"
#include "util/text.hpp"
#include "util/utf8_scan.hpp"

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
  std::string supplementary;  // the details on the lines after the first, trimmed
};

std::optional<PendingLine> read_statement_line(std::string_view raw) {
  const std::string whole = util::trim(raw);
  const std::size_t first_end = std::min(whole.find('\n'), whole.size());
  std::string value = util::trim(std::string_view(whole).substr(0, first_end));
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
  if (first_end < whole.size()) {
    line.supplementary = util::trim(std::string_view(whole).substr(first_end + 1));
  }
  return line;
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

bool is_letter_or_high(char c) {
  return mt940_is_ascii_letter(c) || static_cast<unsigned char>(c) >= 0x80;
}

bool is_name_separator(char c) {
  return c == '/' || c == ';' || c == ',' || c == ':' || c == '-' || c == '|';
}

// How many bytes of `text` stay once the blanks and separators at its end are dropped, in
// one pass from the end: a name followed by a long run of them costs its length, not its
// square.
std::size_t name_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const auto c = static_cast<unsigned char>(text[end - 1]);
    if (c < 0x80) {
      if (!is_name_separator(static_cast<char>(c)) && !util::is_white_space(c)) break;
      --end;
      continue;
    }
    // The last character is not ASCII: Unicode white space (a no-break space) goes too.
    std::size_t lead = end - 1;
    while (lead > 0 && end - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
      --lead;
    const util::Utf8Step step = util::decode_utf8_at(text, lead);
    if (!step.valid || lead + step.size != end || !util::is_white_space(step.value)) break;
    end = lead;
  }
  return end;
}

// Longer than any bank writes a party: the rest of a crafted text is no name.
constexpr std::size_t kNameMaxCodePoints = 140;

// A name as found: blanks and the separators a bank leaves around it ("ALFA SRL/",
// "ALFA SRL;") dropped; a text without a letter names nobody.
std::optional<std::string> clean_name(std::string_view raw) {
  std::string name = util::trim(raw.substr(0, name_end(raw)));
  if (util::count_code_points(name) > kNameMaxCodePoints) {
    name = util::truncate_code_points(name, kNameMaxCodePoints);
    name.resize(name_end(name));
  }
  if (std::none_of(name.begin(), name.end(), is_letter_or_high)) return std::nullopt;
  return name;
}

// The party codewords of the structured text: "/NAME/", "/ORDP/" (the ordering party) and
// "/BENM/" (the beneficiary), the other side's first. The name runs to the next "/" or the
// end of its line; a codeword alone on its line names the party on the next line.
std::optional<std::string> codeword_name(std::string_view info, bool money_in) {
  static constexpr std::string_view kIn[] = {"/NAME/", "/ORDP/", "/BENM/"};
  static constexpr std::string_view kOut[] = {"/NAME/", "/BENM/", "/ORDP/"};
  for (std::string_view codeword : money_in ? kIn : kOut) {
    for (std::size_t at = find_any_case(info, codeword); at != std::string::npos;
         at = find_any_case(info, codeword, at + 1)) {
      // Read up to the next "/" or line end only: a text of many codewords stays linear.
      std::string_view rest = info.substr(at + codeword.size());
      std::size_t stop = rest.find_first_of("/\n");
      std::string_view piece = rest.substr(0, stop);
      if (stop != std::string_view::npos && rest[stop] == '\n' &&
          piece.find_first_not_of(" \t\r") == std::string_view::npos) {
        rest = rest.substr(stop + 1);
        const std::size_t first = rest.find_first_not_of(" \t");
        if (first != std::string_view::npos && rest[first] == '/') continue;
        piece = rest.substr(0, rest.find_first_of("/\n"));
      }
      if (auto name = clean_name(piece)) return name;
    }
  }
  return std::nullopt;
}

bool word_starts(std::string_view text, std::size_t at) {
  return at == 0 || !is_letter_or_high(text[at - 1]);
}

bool word_ends(std::string_view text, std::size_t end) {
  return end >= text.size() || !is_letter_or_high(text[end]);
}

// Where one of the words (upper-case needles) stands as a whole word from `from` on.
struct FoundWord {
  std::size_t at = std::string::npos;
  std::size_t end = std::string::npos;
};

FoundWord find_word(std::string_view text, std::span<const std::string_view> words,
                    std::size_t from = 0) {
  FoundWord best;
  for (std::string_view word : words) {
    for (std::size_t at = find_any_case(text, word, from); at != std::string::npos;
         at = find_any_case(text, word, at + 1)) {
      if (!word_starts(text, at) || !word_ends(text, at + word.size())) continue;
      if (at < best.at) best = {at, at + word.size()};
      break;
    }
  }
  return best;
}

// The words after which a bank writes something other than the name; each ends a name.
constexpr std::string_view kFieldWords[] = {"CUI",
                                            "CIF",
                                            "CNP",
                                            "IBAN",
                                            "CONT",
                                            "CONTUL",
                                            "BANCA",
                                            "BIC",
                                            "SWIFT",
                                            "ADRESA",
                                            "DETALII",
                                            "EXPLICATII",
                                            "EXPLICATIE",
                                            "REF",
                                            "REFERINTA",
                                            "BENEFICIAR",
                                            "PLATITOR",
                                            "PL\xC4\x82TITOR",
                                            "PL\xC4\x83TITOR",
                                            "SUMA"};

// Whether one of the field words stands as a whole word at `at`: compared there only, so a
// long text is read once, not once per word at every character.
bool field_word_at(std::string_view text, std::size_t at) {
  if (at >= text.size() || !mt940_is_ascii_letter(text[at])) return false;
  for (std::string_view word : kFieldWords) {
    if (text.size() - at < word.size()) continue;
    std::size_t k = 0;
    while (k < word.size() && upper_ascii(text[at + k]) == word[k]) ++k;
    if (k == word.size() && word_ends(text, at + word.size())) return true;
  }
  return false;
}

bool opens_romanian_iban(std::string_view text, std::size_t at) {
  if (at + 8 > text.size() || upper_ascii(text[at]) != 'R' || upper_ascii(text[at + 1]) != 'O')
    return false;
  if (!mt940_is_digit(text[at + 2]) || !mt940_is_digit(text[at + 3])) return false;
  for (std::size_t k = 4; k < 8; ++k) {
    if (!mt940_is_ascii_letter(text[at + k])) return false;
  }
  return word_starts(text, at);
}

// The party after "Platitor" (money in) or "Beneficiar" (money out); the other word names
// the company itself. The name starts past a colon, hyphen or blanks and runs up to a
// separator (";", "|", "/", ","), the next field word or IBAN, or the end. A line of the
// text goes on into the next unless the next begins a field of its own.
std::optional<std::string> keyword_name(std::string_view info, bool money_in) {
  static constexpr std::string_view kPayer[] = {"PLATITOR", "PL\xC4\x82TITOR", "PL\xC4\x83TITOR",
                                                "ORDONATOR"};
  static constexpr std::string_view kPayee[] = {"BENEFICIAR"};
  {
    const FoundWord word = money_in ? find_word(info, kPayer) : find_word(info, kPayee);
    if (word.at == std::string::npos) return std::nullopt;
    std::size_t at = word.end;
    while (at < info.size() && (info[at] == ' ' || info[at] == ':' || info[at] == '-' ||
                                info[at] == '.' || info[at] == '=' || info[at] == '\t')) {
      ++at;
    }
    std::string name;
    for (std::size_t k = at; k < info.size(); ++k) {
      const char c = info[k];
      if (c == ';' || c == '|' || c == '/' || c == ',') break;
      if (c == '\r') continue;
      if (c == '\n') {
        std::size_t next = k + 1;
        while (next < info.size() && info[next] == ' ') ++next;
        if (field_word_at(info, next) || opens_romanian_iban(info, next) ||
            (next < info.size() && info[next] == '/'))
          break;
        continue;
      }
      if (word_starts(info, k) && (opens_romanian_iban(info, k) || field_word_at(info, k))) {
        break;
      }
      name.push_back(c);
    }
    return clean_name(name);
  }
}

// The legal forms that end a company's name ("ALFA SRL", "BETA S.A.").
constexpr std::string_view kLegalForms[] = {"SRL",  "S.R.L.", "SRL-D", "SA",  "S.A.", "PFA",
                                            "II",   "IF",     "SNC",   "SCS", "SCA",  "RA",
                                            "GMBH", "BV",     "LTD",   "SPA"};

// A first line of its own that ends in a legal form names the party, as banks write the name
// above the payment's details; a wrap of one long field would not stop after the name.
std::optional<std::string> name_line(std::string_view info) {
  const std::size_t end = info.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string first = util::trim(info.substr(0, end));
  if (first.empty() || first.front() == '/') return std::nullopt;
  auto name = clean_name(first);
  if (!name) return std::nullopt;
  const std::size_t blank = name->find_last_of(" \t");
  if (blank == std::string::npos) return std::nullopt;
  const std::string_view last = std::string_view(*name).substr(blank + 1);
  for (std::string_view form : kLegalForms) {
    if (last.size() != form.size()) continue;
    std::size_t k = 0;
    while (k < form.size() && upper_ascii(last[k]) == form[k]) ++k;
    if (k == form.size()) return name;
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

// A line that opens with a codeword ("/ACC/", "/REMI/") starts a field of its own.
bool opens_codeword(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '/') return false;
  std::size_t end = at + 1;
  while (end < text.size() && end - at <= 5 && text[end] >= 'A' && text[end] <= 'Z') ++end;
  return end - at >= 3 && end < text.size() && text[end] == '/';
}

// The :86: text as the bank wrote it: its lines are a wrap of one field, so they are
// joined with nothing between them, except that a codeword line is set apart by a blank.
std::string joined_lines(std::string_view info) {
  std::string out;
  out.reserve(info.size());
  for (std::size_t k = 0; k < info.size(); ++k) {
    const char c = info[k];
    if (c == '\n' && opens_codeword(info, k + 1) && !out.empty()) out.push_back(' ');
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return util::trim(out);
}

// The structured :86: forms: an optional three-digit transaction code, then subfields of a
// separator ("?", "+", "~" or "^") and a two-digit number. 20-29 and 60-63 hold the payment
// details, each a field of its own; 31 and 38 the counterparty's account, 32-33 its name,
// or 33 its account when it holds an IBAN.
struct Subfields {
  std::string details, name, account;
};

bool opens_subfield(std::string_view text, std::size_t at, char separator) {
  return at + 2 < text.size() && text[at] == separator && mt940_is_digit(text[at + 1]) &&
         mt940_is_digit(text[at + 2]);
}

void append_field(std::string& out, std::string_view value) {
  const std::string field = util::trim(value);
  if (field.empty()) return;
  if (!out.empty()) out.push_back(' ');
  out += field;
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
  std::string name;
  for (const auto& [code, value] : fields) {
    if ((code >= 20 && code <= 29) || (code >= 60 && code <= 63)) {
      append_field(out.details, value);
    } else if (code == 33 && is_valid_iban(value)) {
      if (out.account.empty()) out.account = normalize_account(value);
    } else if (code == 32 || code == 33) {
      name.append(value);
    } else if ((code == 31 || code == 38) && out.account.empty()) {
      out.account = util::trim(value);
    }
  }
  if (auto cleaned = clean_name(name)) out.name = *cleaned;
  return out;
}

struct Information {
  std::optional<std::string> reference, name, iban, cui;
};

// A text of one plain line ("ALFA SRL") is the party itself: it holds no subfields, no
// codeword, no field word and no account that would say it is something else.
std::optional<std::string> free_text_name(std::string_view raw) {
  const std::string line = util::trim(raw);
  if (line.empty() || line.front() == '/' || line.find_first_of("\r\n") != std::string::npos)
    return std::nullopt;
  if (read_subfields(line)) return std::nullopt;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (!word_starts(line, at)) continue;
    if (field_word_at(line, at) || opens_romanian_iban(line, at)) return std::nullopt;
  }
  static constexpr std::string_view kParties[] = {"ORDONATOR"};
  if (find_word(line, kParties).at != std::string::npos) return std::nullopt;
  return clean_name(line);
}

// The counterparty is named, by what each bank uses: in the subfields, after a party
// codeword, after "Platitor"/"Beneficiar", on a first line of its own ending in a legal form,
// or on the statement line's own details. A text that names nobody in these places leaves
// the name empty.
Information read_information(const std::optional<std::string>& raw, std::string_view supplementary,
                             bool money_in) {
  Information out;
  if (raw) {
    const std::string lines = util::trim(*raw);
    const std::string joined = joined_lines(*raw);
    const auto fields = read_subfields(joined);
    out.reference = fields && !fields->details.empty() ? fields->details : joined;
    if (fields && !fields->name.empty()) out.name = fields->name;
    if (!out.name) out.name = codeword_name(lines, money_in);
    if (!out.name) out.name = keyword_name(lines, money_in);
    if (!out.name) out.name = name_line(lines);
    if (fields && !fields->account.empty()) {
      out.iban = counterparty_iban(fields->account);
      if (!out.iban) out.iban = normalize_account(fields->account);
    }
    // A wrap may split an IBAN: the lines are tried first, so one standing at a line end is
    // not glued to the next line's first word, then the joined text.
    if (!out.iban) out.iban = counterparty_iban(lines);
    if (!out.iban) out.iban = counterparty_iban(joined);
    out.cui = counterparty_cui(joined);
  }
  if (!out.name && !supplementary.starts_with("/")) {
    out.name = clean_name(joined_lines(supplementary));
  }
  if (!out.name && raw) out.name = free_text_name(*raw);
  return out;
}

// The account line: "IBAN", "bank code/IBAN", "IBAN CCY" or the IBAN with the currency
// glued to it. A last word of three letters is the currency unless it belongs to the IBAN.
struct AccountLine {
  std::string account;
  std::optional<std::string> currency;
};

bool is_currency_code(std::string_view text) {
  return text.size() == 3 && std::all_of(text.begin(), text.end(), mt940_is_ascii_letter);
}

AccountLine read_account_line(std::string_view value) {
  AccountLine out;
  const std::string line = util::trim(value);
  const std::size_t blank = line.find_last_of(" \t\r\n");
  const bool written_apart =
      blank != std::string::npos && is_currency_code(std::string_view(line).substr(blank + 1));
  std::string plain = line;
  std::erase_if(plain, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  if (auto slash = plain.rfind('/'); slash != std::string::npos) plain.erase(0, slash + 1);
  if (plain.size() > 3) {
    const std::string_view head = std::string_view(plain).substr(0, plain.size() - 3);
    const std::string_view tail = std::string_view(plain).substr(plain.size() - 3);
    if (is_currency_code(tail) && !is_valid_iban(plain) && (written_apart || is_valid_iban(head))) {
      out.currency = util::ascii_upper(tail);
      plain.resize(plain.size() - 3);
    }
  }
  out.account = normalize_account(plain);
  return out;
}

// The tags a statement may hold; anything else at a line start is told as unreadable.
bool is_statement_tag(std::string_view name) {
  static constexpr std::string_view kTags[] = {"20",  "21",  "25",  "25P", "28", "28C", "28D", "13",
                                               "13D", "34F", "60F", "60M", "61", "62F", "62M", "64",
                                               "65",  "86",  "90C", "90D", "NS", "940", "942"};
  return std::find(std::begin(kTags), std::end(kTags), name) != std::end(kTags);
}

// Nothing of a statement read yet; warnings met before a statement's first tag go with it.
bool is_blank(const ParsedStatement& s) {
  return s.statement_ref.empty() && s.transactions.empty() && s.opening_balance.is_zero() &&
         s.closing_balance.is_zero() && !s.account_iban;
}

}  // namespace

ParsedStatements parse_mt940_statements(std::string_view bytes) {
  const StatementText decoded(bytes);
  const std::string_view text = decoded.view();
  ParsedStatements file;
  ParsedStatement out;
  std::optional<std::string> currency;
  std::optional<std::string> account_currency;  // from :25:, when no balance names one
  std::optional<std::string> opening_currency, closing_currency;
  bool have_opening = false;
  std::optional<PendingLine> pending;

  auto finish = [&](const std::optional<std::string>& info) {
    if (!pending) return;
    ParsedTransaction t;
    t.booking_date = std::move(pending->booking_date);
    t.value_date = std::move(pending->value_date);
    t.amount = pending->amount;
    t.currency = currency.value_or("");
    Information read = read_information(info, pending->supplementary, !t.amount.is_negative());
    t.reference = std::move(read.reference);
    t.counterparty_name = std::move(read.name);
    t.counterparty_iban = std::move(read.iban);
    t.counterparty_cui = std::move(read.cui);
    t.txn_hash = compute_txn_hash(t.booking_date, t.amount, t.reference);
    out.transactions.push_back(std::move(t));
    pending.reset();
  };
  auto close_statement = [&]() {
    finish(std::nullopt);
    if (!currency && account_currency) {
      currency = account_currency;
      for (auto& t : out.transactions) {
        if (t.currency.empty()) t.currency = *currency;
      }
    }
    out.currency = currency.value_or("RON");
    if (opening_currency && closing_currency && *opening_currency != *closing_currency) {
      out.warnings.push_back(currency_mismatch_warning(*opening_currency, *closing_currency));
    }
    apply_integrity_check(out);
    file.statements.push_back(std::move(out));
    out = ParsedStatement{};
    currency.reset();
    account_currency.reset();
    opening_currency.reset();
    closing_currency.reset();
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
      AccountLine account = read_account_line(tag.value);
      if (!account.account.empty()) out.account_iban = std::move(account.account);
      if (account.currency) account_currency = std::move(account.currency);
    } else if (tag.name == "60F" || tag.name == "60M") {
      if (auto b = read_balance(tag.value)) {
        // Several days under one reference: the check runs from the first opening balance
        // to the last closing one, so only the first opening balance is kept.
        if (!have_opening) {
          out.opening_balance = b->amount;
          opening_currency = b->currency;
        }
        have_opening = true;
        if (out.statement_date.empty()) out.statement_date = b->date;
        if (b->currency) currency = b->currency;
      }
    } else if (tag.name == "62F" || tag.name == "62M") {
      if (auto b = read_balance(tag.value)) {
        out.closing_balance = b->amount;
        closing_currency = b->currency;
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
    } else if (!is_statement_tag(tag.name)) {
      std::string_view line = tag.value.substr(0, tag.value.find_first_of("\r\n"));
      out.warnings.push_back(
          fmt::format("Rândul „:{}:{}” nu este o etichetă MT940 — a fost ignorat.", tag.name,
                      util::truncate_code_points(line, 60)));
    }
  }
  if (!is_blank(out) || pending || file.statements.empty()) {
    close_statement();
  } else if (!out.warnings.empty()) {
    auto& last = file.statements.back().warnings;
    last.insert(last.end(), out.warnings.begin(), out.warnings.end());
  }
  return file;
}

ParsedStatement parse_mt940(std::string_view bytes) {
  return std::move(parse_mt940_statements(bytes).statements.front());
}

}  // namespace tovanel::bank
