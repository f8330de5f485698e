#include "app/tray.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/app.hpp"

using namespace tovanel;

namespace {

struct FakeWindow : TrayActions {
  bool exists = true;
  std::vector<std::string> calls;
  bool show_and_focus() override {
    calls.push_back("show");
    return exists;
  }
  void quit(int code) override { calls.push_back("quit " + std::to_string(code)); }
  void start_sync() override { calls.push_back("sync"); }
};

TEST(Tray, MenuEntriesInOrder) {
  std::vector<std::string> ids, texts;
  for (const auto& e : tray_menu()) {
    ids.emplace_back(e.id);
    texts.emplace_back(e.text);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"show", "", "new_invoice", "new_receipt", "new_contact",
                                           "", "sync", "", "quit"}));
  EXPECT_EQ(texts[0], "Deschide Tovanel");
  EXPECT_EQ(texts[3], "Chitanță nouă");
  EXPECT_EQ(texts[8], "Ieșire");
}

TEST(Tray, EntriesShowNavigateSyncAndQuit) {
  App app;
  auto sink = std::make_shared<MemoryEventSink>();
  app.set_events(sink);
  FakeWindow w;
  for (auto id :
       {"show", "new_receipt", "new_invoice", "new_contact", "sync", "sync", "quit", "bogus"})
    handle_tray_menu_event(app, w, id);
  EXPECT_EQ(w.calls,
            (std::vector<std::string>{"show", "show", "show", "show", "sync", "sync", "quit 0"}));
  auto events = sink->events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].name, "tray_navigate");
  EXPECT_EQ(events[0].payload_json, "\"/receipts\"");
  EXPECT_EQ(events[1].payload_json, "\"/invoices/new\"");
  EXPECT_EQ(events[2].payload_json, "\"/contacts\"");

  // Without the window nothing is navigated.
  FakeWindow gone;
  gone.exists = false;
  handle_tray_menu_event(app, gone, "new_receipt");
  EXPECT_EQ(sink->events().size(), 3u);
}

}  // namespace
