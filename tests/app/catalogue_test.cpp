#include "app/catalogue.hpp"

#include <iostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ipc/gate.hpp"
#include "ipc/invoke.hpp"
#include "ipc/manifest.hpp"

namespace tovanel {
namespace {

struct RenamedArgs {
  std::string setting_key;
};
TOVANEL_JSON_RECORD(RenamedArgs, setting_key)

TEST(CatalogueTest, ManifestHoldsTheWholeCatalogue) {
  EXPECT_EQ(command_manifest().size(), 426u);
  std::set<std::string> sync;
  for (const auto& e : command_manifest()) {
    if (e.kind == CommandKind::Sync) sync.insert(e.name);
  }
  EXPECT_EQ(sync, (std::set<std::string>{"build_feedback_mailto", "get_app_info",
                                         "get_contacts_csv_template", "get_db_path",
                                         "get_invoices_csv_template"}));
  EXPECT_EQ(find_manifest_entry("get_setting")->args.at(0).key, "key");
  EXPECT_EQ(find_manifest_entry("get_Setting"), nullptr);
}

TEST(CatalogueTest, GateTablesNameOnlyCatalogueCommands) {
  auto tables = gate_tables();
  for (auto table :
       {tables.exempt, tables.admin_only, tables.operator_denied, tables.read_only_commands}) {
    for (auto name : table) {
      if (name == "dev_seed") continue;  // the front end's seed command, never built
      EXPECT_NE(find_manifest_entry(name), nullptr) << name;
    }
  }
}

TEST(CatalogueTest, EveryBodyIsACatalogueCommand) {
  const CommandRegistry& registry = command_catalogue();
  for (auto name : registry.names()) {
    const ManifestEntry* entry = find_manifest_entry(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(registry.find(name)->manifest, entry);
  }
  std::cout << registry.size() << " of " << command_manifest().size() << " commands have bodies\n";
}

TEST(CatalogueTest, RegistrationChecksNameAndArguments) {
  CommandRegistry registry;
  EXPECT_THROW(registry.add("no_such_command", [] {}), std::logic_error);
  EXPECT_THROW(registry.add("get_setting", [](const AppState&) {}), std::logic_error);
  EXPECT_THROW(registry.add("get_setting", [](const RenamedArgs&) {}), std::logic_error);
  registry.add("get_autostart", [] { return true; });
  EXPECT_THROW(registry.add("get_autostart", [] { return true; }), std::logic_error);
}

}  // namespace
}  // namespace tovanel
