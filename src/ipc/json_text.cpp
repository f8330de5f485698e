#include "ipc/json_text.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "util/utf8_scan.hpp"

namespace tovanel {

namespace {

constexpr std::uint64_t kJsonTextOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// The high bit of each byte of `x` that is zero.
constexpr std::uint64_t zero_bytes(std::uint64_t x) { return (x - kJsonTextOnes) & ~x & kHigh; }

// The high bit of each byte of `x` that a JSON string cannot hold as it is: a control
// character, '"', '\\', or any byte of a multi-byte sequence (checked one by one). Bytes
// above a flagged one may be flagged wrongly; the caller only uses the lowest.
constexpr std::uint64_t special_bytes(std::uint64_t x) {
  return (zero_bytes(x ^ (kJsonTextOnes * '"')) | zero_bytes(x ^ (kJsonTextOnes * '\\')) |
          ((x - kJsonTextOnes * 0x20) & ~x) | x) &
         kHigh;
}

// Room enough for `value` written as a JSON string: its bytes and quotes, and five more for
// each byte that may need an escape (six bytes at most, as "\u001f"). Asking for six a byte
// cleared six megabytes for a page of one.
std::size_t string_room(std::string_view value) {
  std::size_t room = value.size() + 3, i = 0;
  for (; value.size() - i >= 8; i += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, value.data() + i, 8);
    room += 5 * static_cast<std::size_t>(std::popcount(special_bytes(chunk)));
  }
  return room + 5 * (value.size() - i);
}

}  // namespace

// Each call asks once for room enough for what it may write, then writes through a pointer.
void JsonTextWriter::grow(std::size_t bytes) {
  out_.resize(std::max(out_.size() * 2, size_ + bytes));
}

char* JsonTextWriter::separate(char* at) {
  if (after_key_) {
    after_key_ = false;
  } else if (!first_) {
    *at++ = ',';
  }
  first_ = false;
  return at;
}

std::string JsonTextWriter::take() {
  out_.resize(size_);
  std::string text = std::move(out_);
  out_.clear();
  size_ = 0;
  first_ = true;
  after_key_ = false;
  ok_ = true;
  return text;
}

void JsonTextWriter::open(char c) {
  char* at = separate(room(2));
  *at++ = c;
  written_to(at);
  first_ = true;
}

void JsonTextWriter::close(char c) {
  char* at = room(1);
  *at++ = c;
  written_to(at);
  first_ = false;
}

void JsonTextWriter::key(std::string_view name) {
  char* at = separate(room(name.size() + 4));
  *at++ = '"';
  std::memcpy(at, name.data(), name.size());
  at += name.size();
  *at++ = '"';
  *at++ = ':';
  written_to(at);
  after_key_ = true;
}

void JsonTextWriter::string(std::string_view value) {
  char* at = separate(room(string_room(value)));
  *at++ = '"';
  auto copy = [&](std::size_t from, std::size_t count) {
    std::memcpy(at, value.data() + from, count);
    at += count;
  };
  auto escaped = [&](char c) {
    at[0] = '\\';
    at[1] = c;
    at += 2;
  };
  std::size_t i = 0;
  while (i < value.size()) {
    // Plain runs eight bytes at a time.
    while (value.size() - i >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, value.data() + i, 8);
      const std::uint64_t special = special_bytes(chunk);
      if (special != 0) {
        const std::size_t plain = static_cast<std::size_t>(std::countr_zero(special)) / 8;
        copy(i, plain);
        i += plain;
        break;
      }
      copy(i, 8);
      i += 8;
    }
    if (i == value.size()) break;
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x80) {
      const auto step = util::decode_utf8_at(value, i);
      if (!step.valid) ok_ = false;
      copy(i, step.size);
      i += step.size;
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        escaped('"');
        break;
      case '\\':
        escaped('\\');
        break;
      case '\b':
        escaped('b');
        break;
      case '\f':
        escaped('f');
        break;
      case '\n':
        escaped('n');
        break;
      case '\r':
        escaped('r');
        break;
      case '\t':
        escaped('t');
        break;
      default:
        if (c >= 0x20) {
          *at++ = static_cast<char>(c);
        } else {
          static constexpr char kHex[] = "0123456789abcdef";
          std::memcpy(at, "\\u00", 4);
          at[4] = kHex[c >> 4];
          at[5] = kHex[c & 0xf];
          at += 6;
        }
    }
  }
  *at++ = '"';
  written_to(at);
}

void JsonTextWriter::append_values(JsonTextWriter& values) {
  if (values.size_ != 0) {
    char* at = separate(room(values.size_ + 1));
    std::memcpy(at, values.out_.data(), values.size_);
    written_to(at + values.size_);
  }
  ok_ = ok_ && values.ok_;
  values.size_ = 0;  // its room is kept for the next values
  values.first_ = true;
  values.after_key_ = false;
  values.ok_ = true;
}

void JsonTextWriter::optional_string(const std::optional<std::string_view>& value) {
  if (value) {
    string(*value);
  } else {
    null();
  }
}

void JsonTextWriter::integer(std::int64_t value) {
  char* at = separate(room(21));  // a comma and at most 20 characters
  written_to(std::to_chars(at, at + 20, value).ptr);
}

void JsonTextWriter::null() {
  char* at = separate(room(5));
  std::memcpy(at, "null", 4);
  written_to(at + 4);
}

void JsonTextWriter::boolean(bool value) {
  char* at = separate(room(6));
  std::memcpy(at, value ? "true" : "false", value ? 4 : 5);
  written_to(at + (value ? 4 : 5));
}

}  // namespace tovanel
