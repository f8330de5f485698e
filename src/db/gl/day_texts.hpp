#pragma once
// The texts of one day of a report being read, one after another in one buffer instead of a
// string each: a month's lines are tens of thousands of short texts. A text is known by its
// place and read back once the day is complete (the buffer may move as it grows).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovanel::db::gl {

struct DayText {
  std::size_t at = 0, size = 0;
  bool present = false;  // false for a NULL
};

class DayTexts {
 public:
  DayText add(std::string_view text) {
    DayText t{buffer_.size(), text.size(), true};
    buffer_.append(text);
    return t;
  }
  DayText add_optional(const std::optional<std::string_view>& text) {
    return text ? add(*text) : DayText{};
  }
  std::string_view view(const DayText& t) const { return {buffer_.data() + t.at, t.size}; }
  void clear() { buffer_.clear(); }

 private:
  std::string buffer_;
};

}  // namespace tovanel::db::gl
