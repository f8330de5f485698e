#include "ipc/manifest.hpp"

#include <stdexcept>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace tovanel {
namespace detail {
std::string_view embedded_command_manifest();
}

namespace {

struct Catalogue {
  std::vector<ManifestEntry> entries;
  std::unordered_map<std::string_view, const ManifestEntry*> by_name;
};

const Catalogue& catalogue() {
  static const Catalogue cat = [] {
    Catalogue c;
    auto doc = nlohmann::json::parse(detail::embedded_command_manifest());
    for (const auto& cmd : doc.at("commands")) {
      ManifestEntry e;
      e.name = cmd.at("name").get<std::string>();
      e.subsystem = cmd.at("subsystem").get<int>();
      e.kind = cmd.at("kind").get<std::string>() == "sync" ? CommandKind::Sync : CommandKind::Async;
      for (const auto& a : cmd.at("args")) {
        ManifestArg arg;
        arg.key = a.at("key").get<std::string>();
        arg.type = a.at("type").get<std::string>();
        arg.optional = a.value("optional", false);
        arg.record = a.value("record", std::string());
        arg.items = a.value("items", std::string());
        e.args.push_back(std::move(arg));
      }
      c.entries.push_back(std::move(e));
    }
    for (const auto& e : c.entries) {
      if (!c.by_name.emplace(e.name, &e).second) {
        throw std::logic_error("command manifest names " + e.name + " twice");
      }
    }
    return c;
  }();
  return cat;
}

}  // namespace

std::span<const ManifestEntry> command_manifest() { return catalogue().entries; }

const ManifestEntry* find_manifest_entry(std::string_view name) {
  const auto& by_name = catalogue().by_name;
  auto it = by_name.find(name);
  return it == by_name.end() ? nullptr : it->second;
}

}  // namespace tovanel
