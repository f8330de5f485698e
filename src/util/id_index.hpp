#pragma once
// Positions of ids in a list, found by id: an open-addressing table of positions, built
// once over texts that outlive it. The lists hold tens of thousands of invoices, matched
// against more payments still; a node per id would cost an allocation each and a cache
// miss per look-up.

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tovanel::util {

class IdIndex {
 public:
  // `id(i)` is the i-th id, for i below `count`; a repeated id keeps its first position.
  template <class Id>
  IdIndex(std::size_t count, Id id) : slots_(std::bit_ceil(2 * count + 2), kEmpty) {
    mask_ = slots_.size() - 1;
    ids_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      ids_.push_back(id(i));
      std::size_t s = std::hash<std::string_view>{}(ids_.back()) & mask_;
      while (slots_[s] != kEmpty && ids_[slots_[s]] != ids_.back()) s = (s + 1) & mask_;
      if (slots_[s] == kEmpty) slots_[s] = static_cast<std::uint32_t>(i);
    }
  }

  std::optional<std::uint32_t> find(std::string_view id) const {
    for (std::size_t s = std::hash<std::string_view>{}(id)&mask_;; s = (s + 1) & mask_) {
      if (slots_[s] == kEmpty) return std::nullopt;
      if (ids_[slots_[s]] == id) return slots_[s];
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  std::vector<std::string_view> ids_;
  std::vector<std::uint32_t> slots_;
  std::size_t mask_ = 0;
};

}  // namespace tovanel::util
