// Writes a database as a build of an older schema left it, for the browser tests of an
// upgrade start: every migration of the catalogue but the last PENDING, applied by the
// program's own runner.
//
//   tovanel_older_schema DATA_DB PENDING

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "db/pool/migrate.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATA_DB PENDING\n", argv[0]);
    return 2;
  }
  try {
    const auto& all = tovanel::db::embedded_migrations();
    const auto pending = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
    std::vector<tovanel::db::Migration> older(
        all.begin(), all.end() - static_cast<std::ptrdiff_t>(std::min(pending, all.size())));
    auto pool = tovanel::db::Pool::open(std::filesystem::path(argv[1]));
    tovanel::db::run_migrations(*pool, older);
    std::printf("%lld\n", static_cast<long long>(older.empty() ? 0 : older.back().version));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
