#include "ipc/json_text.hpp"

#include <bit>
#include <charconv>
#include <cstring>

#include "util/utf8_scan.hpp"

namespace tovanel {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// The high bit of each byte of `x` that is zero.
constexpr std::uint64_t zero_bytes(std::uint64_t x) { return (x - kOnes) & ~x & kHigh; }

// The high bit of each byte of `x` that a JSON string cannot hold as it is: a control
// character, '"', '\\', or any byte of a multi-byte sequence (checked one by one). Bytes
// above a flagged one may be flagged wrongly; the caller only uses the lowest.
constexpr std::uint64_t special_bytes(std::uint64_t x) {
  return (zero_bytes(x ^ (kOnes * '"')) | zero_bytes(x ^ (kOnes * '\\')) |
          ((x - kOnes * 0x20) & ~x) | x) &
         kHigh;
}

}  // namespace

void JsonTextWriter::open(char c) {
  before_value();
  put(c);
  first_ = true;
}

void JsonTextWriter::close(char c) {
  put(c);
  first_ = false;
}

void JsonTextWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_) put(',');
  first_ = false;
}

void JsonTextWriter::key(std::string_view name) {
  before_value();
  put('"');
  put(name);
  put("\":");
  after_key_ = true;
}

void JsonTextWriter::string(std::string_view value) {
  before_value();
  put('"');
  std::size_t i = 0;
  while (i < value.size()) {
    // Plain runs eight bytes at a time.
    while (value.size() - i >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, value.data() + i, 8);
      const std::uint64_t special = special_bytes(chunk);
      if (special != 0) {
        const std::size_t plain = static_cast<std::size_t>(std::countr_zero(special)) / 8;
        put(value.substr(i, plain));
        i += plain;
        break;
      }
      put(value.substr(i, 8));
      i += 8;
    }
    if (i == value.size()) break;
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x80) {
      const auto step = util::decode_utf8_at(value, i);
      if (!step.valid) ok_ = false;
      put(value.substr(i, step.size));
      i += step.size;
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        put("\\\"");
        break;
      case '\\':
        put("\\\\");
        break;
      case '\b':
        put("\\b");
        break;
      case '\f':
        put("\\f");
        break;
      case '\n':
        put("\\n");
        break;
      case '\r':
        put("\\r");
        break;
      case '\t':
        put("\\t");
        break;
      default:
        if (c >= 0x20) {
          put(static_cast<char>(c));
        } else {
          static constexpr char kHex[] = "0123456789abcdef";
          put("\\u00");
          put(kHex[c >> 4]);
          put(kHex[c & 0xf]);
        }
    }
  }
  put('"');
}

void JsonTextWriter::append_values(JsonTextWriter& values) {
  if (!values.out_.empty()) {
    before_value();
    put(values.out_);
  }
  ok_ = ok_ && values.ok_;
  values.out_.clear();
  values.first_ = true;
  values.after_key_ = false;
  values.ok_ = true;
}

void JsonTextWriter::optional_string(const std::optional<std::string>& value) {
  if (value) {
    string(*value);
  } else {
    null();
  }
}

void JsonTextWriter::integer(std::int64_t value) {
  before_value();
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonTextWriter::null() {
  before_value();
  put("null");
}

}  // namespace tovanel
