#include "domain/declarations/saft/writer.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "util/text.hpp"
#include "util/utf8_scan.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Room past a chunk, so that nearly every element fits without growing the buffer.
constexpr std::size_t kSlack = 4096;

// Printable ASCII without the five markup characters.
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c <= 0x7e; ++c) plain[static_cast<std::size_t>(c)] = true;
  for (const char c : {'&', '<', '>', '"', '\''}) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}();

// Nothing to clean, cut or escape once it fits the limit: printable ASCII but markup, and
// letters past it (diacritics) that XML allows. Most texts of the file are such.
bool saft_writer_plain_text(std::string_view value, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < value.size(); ++chars) {
    const auto b = static_cast<unsigned char>(value[pos]);
    if (b < 0x80) {
      if (!kPlainByte[b]) return false;
      ++pos;
      continue;
    }
    const util::Utf8Step step = util::decode_utf8_at(value, pos);
    if (!step.valid || !util::is_xml_char(step.value)) return false;
    pos += step.size;
  }
  return chars <= max_chars;
}

char* put_bytes(char* at, std::string_view bytes) {
  std::memcpy(at, bytes.data(), bytes.size());
  return at + bytes.size();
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
    : SaftWriter(std::move(flush), depth, kChunk, {}) {}

SaftWriter::SaftWriter(std::function<void(std::string_view)> flush, int depth, std::size_t chunk,
                       SaftBytes memory)
    : flush_(std::move(flush)), chunk_(chunk), depth_(depth) {
  if (memory.data && memory.capacity >= chunk + kSlack) {
    buffer_ = std::move(memory.data);
    capacity_ = memory.capacity;
  } else {
    buffer_ = std::make_unique_for_overwrite<char[]>(chunk + kSlack);
    capacity_ = chunk + kSlack;
  }
}

// Only an element larger than the slack past a chunk grows the buffer: the test is kept apart
// from the growing, so every element's write takes it in line.
inline char* SaftWriter::room(std::size_t bytes) {
  if (capacity_ - size_ < bytes) grow(bytes);
  return buffer_.get() + size_;
}

void SaftWriter::grow(std::size_t bytes) {
  const std::size_t capacity = std::max(2 * capacity_, size_ + bytes);
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  std::memcpy(grown.get(), buffer_.get(), size_);
  buffer_ = std::move(grown);
  capacity_ = capacity;
}

void SaftWriter::put(std::string_view bytes) {
  put_bytes(room(bytes.size()), bytes);
  size_ += bytes.size();
}

void SaftWriter::declaration() { put(R"(<?xml version="1.0" encoding="UTF-8"?>)"); }

void SaftWriter::open_line() {
  const std::size_t indent = static_cast<std::size_t>(depth_) * 2;
  char* at = room(indent + 1);
  *at = '\n';
  std::memset(at + 1, ' ', indent);
  size_ += indent + 1;
}

void SaftWriter::close_line() {
  if (size_ >= chunk_) drain();
}

void SaftWriter::line(std::string_view bytes) {
  open_line();
  put(bytes);
  close_line();
}

void SaftWriter::drain() {
  if (size_ == 0) return;
  flush_(std::string_view(buffer_.get(), size_));
  size_ = 0;
}

void SaftWriter::start(std::string_view name) {
  const std::size_t indent = static_cast<std::size_t>(depth_) * 2;
  const std::size_t bytes = indent + name.size() + 3;
  char* at = room(bytes);
  *at++ = '\n';
  std::memset(at, ' ', indent);
  at += indent;
  *at++ = '<';
  at = put_bytes(at, name);
  *at = '>';
  size_ += bytes;
  close_line();
  ++depth_;
}

void SaftWriter::start_with_namespace(std::string_view name, std::string_view xmlns) {
  line("<" + std::string(name) + " xmlns=\"" + util::xml_escape(xmlns) + "\">");
  ++depth_;
}

void SaftWriter::end(std::string_view name) {
  --depth_;
  const std::size_t indent = static_cast<std::size_t>(depth_) * 2;
  const std::size_t bytes = indent + name.size() + 4;
  char* at = room(bytes);
  *at++ = '\n';
  std::memset(at, ' ', indent);
  at += indent;
  *at++ = '<';
  *at++ = '/';
  at = put_bytes(at, name);
  *at = '>';
  size_ += bytes;
  close_line();
}

void SaftWriter::empty(std::string_view name) {
  start(name);
  end(name);
}

void SaftWriter::text_line(std::string_view name, std::string_view body) {
  const std::size_t indent = static_cast<std::size_t>(depth_) * 2;
  const std::size_t bytes = indent + 2 * name.size() + body.size() + 6;
  char* at = room(bytes);
  *at++ = '\n';
  std::memset(at, ' ', indent);
  at += indent;
  *at++ = '<';
  at = put_bytes(at, name);
  *at++ = '>';
  at = put_bytes(at, body);
  *at++ = '<';
  *at++ = '/';
  at = put_bytes(at, name);
  *at = '>';
  size_ += bytes;
  close_line();
}

void SaftWriter::text(std::string_view name, std::string_view value, std::size_t max_chars) {
  if (saft_writer_plain_text(value, max_chars))
    text_line(name, value);
  else
    text_line(name, util::xml_escape(util::sanitize_xml_text(value, max_chars)));
}

void SaftWriter::amount(std::string_view name, const Decimal& value,
                        const std::optional<ForeignAmount>& foreign) {
  amount_text(name, money_text(value), foreign);
}

void SaftWriter::amount_text(std::string_view name, std::string_view figure,
                             const std::optional<ForeignAmount>& foreign) {
  // A written amount needs no cleaning.
  start(name);
  text_line("Amount", figure);
  if (foreign) {
    text("CurrencyCode", util::to_upper(util::trim(foreign->currency)), 3);
    text("CurrencyAmount", money_text(foreign->amount));
    if (foreign->rate && *foreign->rate > Decimal())
      text("ExchangeRate", fixed_text(*foreign->rate, 4));
  } else {
    text_line("CurrencyCode", "RON");
    text_line("CurrencyAmount", figure);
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
  amount_text(name, std::string_view(at, static_cast<std::size_t>(last - at)));
}

void SaftWriter::tax_information(std::string_view type, std::string_view code,
                                 const Decimal& percentage, const Decimal& base, const Decimal& tax,
                                 const std::optional<ForeignAmount>& foreign_tax) {
  tax_information_text(type, code, money_text(percentage), money_text(base), money_text(tax),
                       foreign_tax);
}

void SaftWriter::tax_information_text(std::string_view type, std::string_view code,
                                      std::string_view percentage, std::string_view base,
                                      std::string_view tax,
                                      const std::optional<ForeignAmount>& foreign_tax) {
  start("TaxInformation");
  text("TaxType", type);
  text("TaxCode", code);
  text("TaxPercentage", percentage);
  text("TaxBase", base);
  amount_text("TaxAmount", tax, foreign_tax);
  end("TaxInformation");
}

void SaftWriter::flush() { drain(); }

void SaftWriter::finish() {
  put("\n");
  drain();
}

SaftBytes SaftWriter::take() {
  SaftBytes out{std::move(buffer_), size_, capacity_};
  size_ = capacity_ = 0;
  return out;
}

}  // namespace tovanel::domain
