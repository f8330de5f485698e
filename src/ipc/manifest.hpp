#pragma once
// The command manifest (command_manifest.json, embedded at build time): every command of
// the catalogue with its owning subsystem, its kind and its argument keys in declared
// order. The registry, the gate's tests and the front end's client are checked against it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel {

enum class CommandKind { Sync, Async };

struct ManifestArg {
  std::string key;   // camelCase
  std::string type;  // string, integer, number, boolean, object, array, any
  bool optional = false;
  std::string record;  // record type of an object (or of array elements); may be empty
  std::string items;   // element type of an array; may be empty
};

struct ManifestEntry {
  std::string name;
  int subsystem = 0;
  CommandKind kind = CommandKind::Async;
  std::vector<ManifestArg> args;
};

// All entries, in file order. Parsed once, on first use; thread-safe.
std::span<const ManifestEntry> command_manifest();

// The entry of exactly this name (case-sensitive), or nullptr.
const ManifestEntry* find_manifest_entry(std::string_view name);

}  // namespace tovanel
