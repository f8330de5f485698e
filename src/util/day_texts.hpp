#pragma once
// The texts of one day of a report being read, one after another in one buffer instead of a
// string each: a month's lines are tens of thousands of short texts. A text is known by its
// place and read back once the day is complete (the buffer may move as it grows).

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::util {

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

// Puts a day's records in the order of two of their texts, `first` and then `second`.
template <class Record>
void order_by_texts(std::vector<Record>& records, const DayTexts& texts, DayText Record::*first,
                    DayText Record::*second) {
  auto before = [&](const Record& a, const Record& b) {
    const std::string_view af = texts.view(a.*first), bf = texts.view(b.*first);
    if (af != bf) return af < bf;
    return texts.view(a.*second) < texts.view(b.*second);
  };
  if (!std::is_sorted(records.begin(), records.end(), before))
    std::sort(records.begin(), records.end(), before);
}

}  // namespace tovanel::util
