#pragma once
// The streaming XML writer of the audit file (D406). Bytes go out through `flush` in
// chunks, so a file of any size is written with a small buffer. Every start and end tag
// opens a new line indented two spaces per level; a text element stays on one line; an
// empty section is a start tag with its end tag on the next line, never self-closing.
//
// Texts are cleaned of the characters XML 1.0 forbids, cut to the element's limit (in
// characters) and escaped exactly once, here. Amounts are written with two decimals,
// rounded half away from zero.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::domain {

using util::Decimal;

inline constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

// Two decimals, halves away from zero: 2.349 -> "2.35", 1234.5 -> "1234.50".
std::string money_text(const Decimal& value);
// Exactly `decimals` places, halves away from zero.
std::string fixed_text(const Decimal& value, unsigned decimals);

// What a document in a foreign currency states beside the lei: its ISO code, the amount in
// that currency and, when known, the rate (foreign amount x rate = lei).
struct ForeignAmount {
  std::string_view currency;
  Decimal amount;
  std::optional<Decimal> rate;
};

// Bytes a writer holds, in the memory that holds them.
struct SaftBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0, capacity = 0;
  std::string_view view() const { return {data.get(), size}; }
};

class SaftWriter {
 public:
  // `flush` receives the bytes in order; its AppError ends the build. A writer of one
  // section of the file starts at the section's `depth`.
  explicit SaftWriter(std::function<void(std::string_view)> flush, int depth = 0);
  // One that hands bytes to `flush` only once it holds `chunk` of them, so that a piece of
  // the file smaller than that is taken whole from its memory (take); it writes into
  // `memory` when that is large enough, its bytes dropped.
  SaftWriter(std::function<void(std::string_view)> flush, int depth, std::size_t chunk,
             SaftBytes memory);
  SaftWriter(const SaftWriter&) = delete;
  SaftWriter& operator=(const SaftWriter&) = delete;

  // The XML declaration; the first thing written.
  void declaration();
  void start(std::string_view name);
  void start_with_namespace(std::string_view name, std::string_view xmlns);
  void end(std::string_view name);
  // A start tag with its end tag on the next line.
  void empty(std::string_view name);
  // <name>text</name>: cleaned, cut to `max_chars` characters, escaped once.
  void text(std::string_view name, std::string_view value, std::size_t max_chars = kNoLimit);
  // <name><Amount/><CurrencyCode/><CurrencyAmount/>[<ExchangeRate/>]</name>: the lei
  // amount; RON and the same amount again, or the foreign code, amount and rate.
  void amount(std::string_view name, const Decimal& value,
              const std::optional<ForeignAmount>& foreign = std::nullopt);
  // The same for a lei amount given in bani.
  void amount_bani(std::string_view name, std::int64_t bani);
  // The same for an amount already written as money_text writes it.
  void amount_text(std::string_view name, std::string_view figure,
                   const std::optional<ForeignAmount>& foreign = std::nullopt);
  // TaxInformation with TaxType, TaxCode, TaxPercentage, TaxBase and TaxAmount (with the
  // tax in the document's currency when it is a foreign one).
  void tax_information(std::string_view type, std::string_view code, const Decimal& percentage,
                       const Decimal& base, const Decimal& tax,
                       const std::optional<ForeignAmount>& foreign_tax = std::nullopt);
  // The same of figures already written as money_text writes them.
  void tax_information_text(std::string_view type, std::string_view code,
                            std::string_view percentage, std::string_view base,
                            std::string_view tax,
                            const std::optional<ForeignAmount>& foreign_tax = std::nullopt);
  // Everything still buffered goes out.
  void flush();
  // The final line feed, then everything still buffered goes out.
  void finish();
  // The bytes not handed to `flush`, with their memory: the last use of the writer.
  SaftBytes take();

 private:
  void line(std::string_view bytes);
  // A new line at the current depth; `close_line` hands out a full chunk.
  void open_line();
  void close_line();
  void drain();
  // Room for `bytes` more at the end of the buffer; the caller fills it and moves size_.
  char* room(std::size_t bytes);
  void grow(std::size_t bytes);
  void put(std::string_view bytes);
  // A line `<name>body</name>` at the current depth, in one copy.
  void text_line(std::string_view name, std::string_view body);

  std::function<void(std::string_view)> flush_;
  // The bytes not yet handed out: a plain array, as every element is copied in whole.
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0, capacity_ = 0, chunk_ = 0;
  int depth_ = 0;
};

}  // namespace tovanel::domain
