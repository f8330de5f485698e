#include "bank/statement.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/iconv.hpp"
#include "util/text.hpp"

namespace tovanel::bank {

namespace {

bool statement_starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

using util::iconv_decode;

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

}  // namespace

std::string decode_statement_text(std::string_view bytes) {
  if (statement_starts_with(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (util::is_valid_utf8(bytes)) return std::string(bytes);
  if (statement_starts_with(bytes, "\xEF\xBB\xBF")) return util::lossy_utf8(bytes.substr(3));
  if (statement_starts_with(bytes, "\xFF\xFE")) return iconv_decode(bytes.substr(2), "UTF-16LE", 2);
  if (statement_starts_with(bytes, "\xFE\xFF")) return iconv_decode(bytes.substr(2), "UTF-16BE", 2);
  return iconv_decode(bytes, "CP1250", 1);
}

StatementText::StatementText(std::string_view bytes) {
  std::string_view plain = bytes;
  if (statement_starts_with(plain, "\xEF\xBB\xBF")) plain.remove_prefix(3);
  if (util::is_valid_utf8(plain)) {
    view_ = plain;
  } else {
    decoded_ = decode_statement_text(bytes);
    view_ = decoded_;
  }
}

namespace {

// SipHash-1-3 of `head` (none, or one block of eight bytes) followed by `bytes`.
std::string siphash13_hex_after(std::optional<std::uint64_t> head, std::string_view bytes) {
  SipState s;
  std::size_t total = bytes.size();
  if (head) {
    s.compress(*head);
    total += 8;
  }
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    for (int k = 7; k >= 0; --k) m = (m << 8) | static_cast<unsigned char>(bytes[i + k]);
    s.compress(m);
  }
  std::uint64_t last = static_cast<std::uint64_t>(total & 0xff) << 56;
  for (std::size_t k = 0; k < bytes.size() - whole; ++k) {
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[whole + k])) << (8 * k);
  }
  s.compress(last);
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  // Written by hand: this runs for every statement line.
  static constexpr char kSipDigits[] = "0123456789abcdef";
  std::uint64_t digest = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  std::string out(16, '0');
  for (int k = 15; k >= 0; --k, digest >>= 4)
    out[static_cast<std::size_t>(k)] = kSipDigits[digest & 0xF];
  return out;
}

}  // namespace

std::string siphash13_hex(std::string_view bytes) {
  return siphash13_hex_after(std::nullopt, bytes);
}

std::string compute_txn_hash(std::string_view booking_date, const util::Decimal& amount,
                             const std::optional<std::string>& reference) {
  std::string data;
  data.append(booking_date);
  data.push_back('\xFF');
  data.append(amount.to_string());
  data.push_back('\xFF');
  if (reference) data.append(*reference);
  data.push_back('\xFF');
  return siphash13_hex(data);
}

// The size as the first eight bytes (little-endian), hashed in place: a copy of the file
// cost its size in memory again.
std::string content_hash(std::string_view bytes) {
  return siphash13_hex_after(static_cast<std::uint64_t>(bytes.size()), bytes);
}

std::optional<util::Decimal> sum_amounts(const std::vector<ParsedTransaction>& lines) {
  util::Decimal sum;
  for (const auto& line : lines) {
    auto next = sum.checked_add(line.amount);
    if (!next) return std::nullopt;
    sum = *next;
  }
  return sum;
}

std::optional<bool> check_statement_integrity(const util::Decimal& opening,
                                              const util::Decimal& closing,
                                              const std::vector<ParsedTransaction>& lines) {
  if (opening.is_zero() && closing.is_zero()) return std::nullopt;
  const auto sum = sum_amounts(lines);
  if (!sum) return false;
  auto with_sum = opening.checked_add(*sum);
  if (!with_sum) return false;
  auto difference = with_sum->checked_sub(closing);
  if (!difference) return false;
  return difference->abs() <= util::Decimal::from_scaled(1, 2);
}

std::string integrity_difference_text(const util::Decimal& opening, const util::Decimal& closing,
                                      const std::vector<ParsedTransaction>& lines) {
  const auto sum = sum_amounts(lines);
  const auto with_sum = sum ? opening.checked_add(*sum) : std::nullopt;
  const auto difference = with_sum ? closing.checked_sub(*with_sum) : std::nullopt;
  return difference ? fmt::format(", diferență {}", ro_amount(difference->abs())) : "";
}

void apply_integrity_check(ParsedStatement& statement) {
  statement.integrity_ok = check_statement_integrity(
      statement.opening_balance, statement.closing_balance, statement.transactions);
  if (statement.integrity_ok == false) {
    const auto sum = sum_amounts(statement.transactions);
    statement.warnings.push_back(fmt::format(
        "Verificarea soldurilor: sold inițial({}) + rulaj({}) ≠ sold final({}){}",
        ro_amount(statement.opening_balance), sum ? ro_amount(*sum) : std::string("depășit"),
        ro_amount(statement.closing_balance),
        integrity_difference_text(statement.opening_balance, statement.closing_balance,
                                  statement.transactions)));
  }
}

std::string currency_mismatch_warning(std::string_view opening, std::string_view closing) {
  return fmt::format(
      "Soldul inițial este în {}, iar soldul final în {} — verificați extrasul: soldurile nu se "
      "pot compara.",
      opening, closing);
}

std::string ro_amount(const util::Decimal& amount) {
  std::string text = amount.to_string();
  std::string sign;
  if (!text.empty() && text.front() == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  while (fraction.size() < 2) fraction.push_back('0');
  std::string out = sign;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out.push_back('.');
    out.push_back(whole[i]);
  }
  return out + "," + fraction;
}

bool is_valid_iban(std::string_view text) {
  std::string iban;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    iban.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (iban.size() < 15 || iban.size() > 34) return false;
  const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!letter(iban[0]) || !letter(iban[1]) || !digit(iban[2]) || !digit(iban[3])) return false;
  unsigned rest = 0;
  for (std::size_t k = 0; k < iban.size(); ++k) {
    const char c = iban[(k + 4) % iban.size()];
    if (digit(c)) {
      rest = (rest * 10 + static_cast<unsigned>(c - '0')) % 97;
    } else if (letter(c)) {
      rest = (rest * 100 + static_cast<unsigned>(c - 'A' + 10)) % 97;
    } else {
      return false;
    }
  }
  return rest == 1;
}

bool is_statement_date(std::string_view text) {
  if (!util::parse_iso_date(text)) return false;
  return text[0] == '1' ? text.substr(0, 2) == "19" : text[0] == '2';
}

std::string normalize_account(std::string_view text) {
  std::string plain;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    plain.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (auto slash = plain.rfind('/'); slash != std::string::npos) plain.erase(0, slash + 1);
  if (plain.size() > 24 && plain.starts_with("RO")) plain.resize(24);
  return plain;
}

void check_statement_size(std::size_t size) {
  if (size > kMaxStatementBytes) {
    throw AppError::validation(fmt::format(
        "Fișierul extrasului are {} octeți, peste limita de 20 MiB ({} octeți) — nu a fost "
        "importat.",
        size, kMaxStatementBytes));
  }
}

std::vector<std::string> statement_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!util::trim(line).empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace tovanel::bank
