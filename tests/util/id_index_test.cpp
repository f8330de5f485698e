#include "util/id_index.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovanel::util {
namespace {

// Open addressing wraps round the table and probes past colliding ids: every id must be
// found at its first position, and no other text at all, whatever the table's fill.
TEST(IdIndex, FindsEveryIdAtItsFirstPositionAndNothingElse) {
  for (std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
    SCOPED_TRACE(count);
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < count; ++i) ids.push_back("inv-" + std::to_string(i));
    if (count > 1) ids.push_back(ids[1]);  // a repeat keeps the first position
    const IdIndex index(ids.size(), [&](std::size_t i) -> std::string_view { return ids[i]; });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(index.find(ids[i]), i);
    EXPECT_EQ(index.find("inv-" + std::to_string(count)), std::nullopt);
    EXPECT_EQ(index.find(""), std::nullopt);
    EXPECT_EQ(index.find("inv-"), std::nullopt);
  }
}

}  // namespace
}  // namespace tovanel::util
