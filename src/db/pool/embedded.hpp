#pragma once
// The migration scripts carried in the executable (generated at build time).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tovanel::db {

struct EmbeddedMigration {
  std::int64_t version;
  std::string_view description;
  std::string_view sql;
  std::array<std::uint8_t, 48> checksum;  // SHA-384 of the exact bytes of `sql`
};

// In ascending version order.
std::span<const EmbeddedMigration> embedded_migration_files();

}  // namespace tovanel::db
