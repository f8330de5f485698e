#include "util/record_relay.hpp"

#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

namespace tovanel::util {
namespace {

// Records put on one side come out on the other whole and in order, across many batches
// and with a text larger than a batch.
TEST(RecordRelay, RecordsArriveWholeAndInOrder) {
  const std::string big(700 * 1024, 'x');
  std::string seen;
  int batches = 0;
  RecordRelay relay([&](const RecordBatch& batch) {
    ++batches;
    for (RecordBatch::Reader r(batch); !r.done();) {
      const std::int64_t n = r.integer();
      const std::string_view text = r.text();
      const auto note = r.optional_text();
      seen += std::to_string(n) + ":" + (text.size() > 100 ? "big" : std::string(text)) + ":" +
              (note ? std::string(*note) : "-") + ";";
    }
  });
  std::string expected;
  for (int i = 0; i < 40'000; ++i) {
    const std::string text = i == 1234 ? big : std::string(static_cast<std::size_t>(i % 7), 'a');
    const std::optional<std::string_view> note =
        i % 3 == 0 ? std::nullopt : std::optional<std::string_view>(i % 3 == 1 ? "" : "ă\0b");
    relay.batch().integer(i - 20'000);
    relay.batch().text(text);
    relay.batch().optional_text(note);
    relay.record_done();
    expected += std::to_string(i - 20'000) + ":" + (i == 1234 ? "big" : text) + ":" +
                (note ? std::string(*note) : "-") + ";";
  }
  relay.finish();
  EXPECT_EQ(seen, expected);
  EXPECT_GT(batches, 3);
}

// A failure of the writing side comes back to the reading side, which stops there.
TEST(RecordRelay, AWriteFailureComesBackToTheReader) {
  std::atomic<int> written{0};
  RecordRelay relay([&](const RecordBatch&) {
    if (++written == 2) throw std::runtime_error("disk full");
  });
  const std::string text(10'000, 't');
  auto read_all = [&] {
    for (int i = 0; i < 10'000; ++i) {
      relay.batch().text(text);
      relay.record_done();
    }
    relay.finish();
  };
  EXPECT_THROW(read_all(), std::runtime_error);
  EXPECT_EQ(written, 2);
}

// A reader that fails leaves an unfinished relay: it stops without waiting for the rest.
TEST(RecordRelay, AnUnfinishedRelayStops) {
  std::atomic<int> written{0};
  {
    RecordRelay relay([&](const RecordBatch&) { ++written; });
    for (int i = 0; i < 1000; ++i) {
      relay.batch().text(std::string(1000, 'r'));
      relay.record_done();
    }
  }
  EXPECT_LE(written, 4);
  RecordRelay unused([&](const RecordBatch&) { ++written; });
}

}  // namespace
}  // namespace tovanel::util
