#include "domain/declarations/saft/writer.hpp"

#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain::declarations::saft {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Printable ASCII without the five markup characters: nothing to clean, cut or escape
// once it fits the limit. Most texts of the file are such.
bool saft_writer_plain_text(std::string_view value, std::size_t max_chars) {
  if (value.size() > max_chars) return false;
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7e || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
      return false;
  }
  return true;
}

}  // namespace

std::string money_text(const Decimal& value) { return fixed_text(value, 2); }

std::string fixed_text(const Decimal& value, unsigned decimals) {
  const Decimal rounded = value.round_dp(decimals, util::RoundingMode::HalfAwayFromZero);
  // A value that rounds to zero is written without a sign.
  if (rounded.is_zero()) return Decimal().to_string_fixed(decimals, util::RoundingMode::HalfEven);
  return rounded.to_string_fixed(decimals, util::RoundingMode::HalfAwayFromZero);
}

SaftWriter::SaftWriter(std::function<void(std::string_view)> flush, int depth)
    : flush_(std::move(flush)), depth_(depth) {
  buffer_.reserve(kChunk + 4096);
}

void SaftWriter::declaration() { buffer_ += R"(<?xml version="1.0" encoding="UTF-8"?>)"; }

void SaftWriter::open_line() {
  buffer_ += '\n';
  buffer_.append(static_cast<std::size_t>(depth_) * 2, ' ');
}

void SaftWriter::close_line() {
  if (buffer_.size() >= kChunk) drain();
}

void SaftWriter::line(std::string_view bytes) {
  open_line();
  buffer_ += bytes;
  close_line();
}

void SaftWriter::drain() {
  if (buffer_.empty()) return;
  flush_(buffer_);
  buffer_.clear();
}

void SaftWriter::start(std::string_view name) {
  open_line();
  buffer_ += '<';
  buffer_ += name;
  buffer_ += '>';
  close_line();
  ++depth_;
}

void SaftWriter::start_with_namespace(std::string_view name, std::string_view xmlns) {
  line("<" + std::string(name) + " xmlns=\"" + util::xml_escape(xmlns) + "\">");
  ++depth_;
}

void SaftWriter::end(std::string_view name) {
  --depth_;
  open_line();
  buffer_ += "</";
  buffer_ += name;
  buffer_ += '>';
  close_line();
}

void SaftWriter::empty(std::string_view name) {
  start(name);
  end(name);
}

void SaftWriter::text(std::string_view name, std::string_view value, std::size_t max_chars) {
  open_line();
  buffer_ += '<';
  buffer_ += name;
  buffer_ += '>';
  if (saft_writer_plain_text(value, max_chars))
    buffer_ += value;
  else
    buffer_ += util::xml_escape(util::sanitize_xml_text(value, max_chars));
  buffer_ += "</";
  buffer_ += name;
  buffer_ += '>';
  close_line();
}

void SaftWriter::amount(std::string_view name, const Decimal& value,
                        const std::optional<ForeignAmount>& foreign) {
  const std::string figure = money_text(value);
  start(name);
  text("Amount", figure);
  if (foreign) {
    text("CurrencyCode", util::to_upper(util::trim(foreign->currency)), 3);
    text("CurrencyAmount", money_text(foreign->amount));
    if (foreign->rate && *foreign->rate > Decimal())
      text("ExchangeRate", fixed_text(*foreign->rate, 4));
  } else {
    text("CurrencyCode", "RON");
    text("CurrencyAmount", figure);
  }
  end(name);
}

void SaftWriter::amount_bani(std::string_view name, std::int64_t bani) {
  // Two decimals from the whole bani, as money_text writes the same value.
  char digits[32];
  char* const last = digits + sizeof(digits);
  char* at = last;
  std::uint64_t left =
      bani < 0 ? 0 - static_cast<std::uint64_t>(bani) : static_cast<std::uint64_t>(bani);
  for (int place = 0; place < 3 || left != 0; ++place) {
    if (place == 2) *--at = '.';
    *--at = static_cast<char>('0' + left % 10);
    left /= 10;
  }
  if (bani < 0) *--at = '-';
  const std::string_view figure(at, static_cast<std::size_t>(last - at));
  start(name);
  text("Amount", figure);
  text("CurrencyCode", "RON");
  text("CurrencyAmount", figure);
  end(name);
}

void SaftWriter::tax_information(std::string_view type, std::string_view code,
                                 const Decimal& percentage, const Decimal& base, const Decimal& tax,
                                 const std::optional<ForeignAmount>& foreign_tax) {
  start("TaxInformation");
  text("TaxType", type);
  text("TaxCode", code);
  text("TaxPercentage", money_text(percentage));
  text("TaxBase", money_text(base));
  amount("TaxAmount", tax, foreign_tax);
  end("TaxInformation");
}

void SaftWriter::flush() { drain(); }

void SaftWriter::finish() {
  buffer_ += '\n';
  drain();
}

}  // namespace tovanel::domain::declarations::saft
