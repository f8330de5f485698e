#pragma once
// The key-value settings table. Each call runs one statement on a pooled connection of
// its own, outside any transaction of the caller; SQL failures are Database errors.

#include <optional>
#include <string>
#include <string_view>

#include "db/pool/pool.hpp"

namespace tovanel::db {

// The value stored under `key` (byte-exact, case-sensitive), or nullopt when absent.
std::optional<std::string> get_setting_value(Pool& pool, std::string_view key);

// True exactly for the stored values "1" and "true"; `fallback` when the key is absent.
bool get_setting_bool(Pool& pool, std::string_view key, bool fallback);

// Inserts or replaces the value, stamping updated_at with the current Unix second.
void upsert_setting(Pool& pool, std::string_view key, std::string_view value);

// The boolean convention on a value already read.
bool setting_is_true(const std::optional<std::string>& value, bool fallback);

}  // namespace tovanel::db
