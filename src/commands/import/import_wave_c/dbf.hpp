#pragma once
// A bounds-checked reader of DBF tables (dBase III/IV, FoxPro, Visual FoxPro) held whole in
// memory, with the memo file beside the table when there is one. Every offset is checked
// against the buffer before it is read; numbers are kept as their exact decimal text.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel {

// A fault of the table or of one record; what() is a readable description.
class DbfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The code pages that the import tries on a table whose header cannot be trusted.
enum class Candidate { Cp852, Cp1250, Utf8 };

struct Memo {
  std::string_view bytes;
  bool foxpro = false;  // an .fpt file; otherwise a dBase .dbt
};

struct Field {
  std::string name;
  char type = 'C';
  std::uint32_t length = 0;
  std::uint32_t offset = 0;  // within the record, after the deletion flag
};

struct Value {
  enum class Kind {
    Absent,
    Character,
    Memo,
    Numeric,
    Float,
    Double,
    Currency,
    Integer,
    Logical,
    Date,
    DateTime
  };
  Kind kind = Kind::Absent;
  // Character and memo: the decoded text. Numeric, float, currency: the exact number in
  // plain decimal form. Date: YYYYMMDD. Date-time: YYYY-MM-DDTHH:MM:SS[.mmm].
  std::string text;
  double real = 0;           // Double
  std::int64_t integer = 0;  // Integer
  bool logical = false;      // Logical
};

using Record = std::vector<Value>;  // one value per field, in header order

class Table {
 public:
  // Opens the table in `candidate`, or, without one, in the code page that the header's
  // language driver declares (Windows-1252 when it declares none or one unknown here).
  // Throws DbfError when the header is malformed or the code page cannot be converted.
  static Table open(std::string_view bytes, std::optional<Candidate> candidate,
                    std::optional<Memo> memo = std::nullopt);

  const std::vector<Field>& fields() const { return fields_; }
  std::uint8_t language_driver() const { return language_driver_; }
  // The start of the record area.
  std::size_t header_length() const { return header_length_; }

  // The next live record in file order, or nothing at the end of the records (the header's
  // count, the end-of-file mark, or a record cut short by the end of the data). A record
  // that cannot be decoded throws DbfError; the following one can still be read.
  std::optional<Record> next();

  struct Decoder;

 private:
  std::string_view bytes_;
  std::optional<Memo> memo_;
  std::vector<Field> fields_;
  std::uint8_t version_ = 0;
  std::uint8_t language_driver_ = 0;
  std::size_t header_length_ = 0;
  std::size_t record_length_ = 0;
  std::uint32_t record_count_ = 0;
  std::uint32_t position_ = 0;  // records consumed, deleted ones too
  std::shared_ptr<const Decoder> decoder_;
};

// The candidate whose reading of the first `limit` records (all when nullopt) holds the most
// Romanian letters, or nothing when none holds any. A tie is settled by the code page the
// header declares, and never given to CP852 by mere order.
std::optional<Candidate> choose_code_page(std::string_view bytes, std::optional<std::size_t> limit,
                                          const std::optional<Memo>& memo = std::nullopt);

// Opens the table as the import does: the choice over 16 records, then, when the record
// area holds bytes of 0x80 or more, the choice over all of them, else the declared page.
Table open_for_import(std::string_view bytes, const std::optional<Memo>& memo = std::nullopt);

}  // namespace tovanel
