#include "commands/payments/received_reread.hpp"

#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "commands/payments/received.hpp"
#include "core/log.hpp"
#include "db/payments/received.hpp"
#include "db/pool/pool.hpp"
#include "state/app.hpp"
#include "state/archive_dir.hpp"

namespace tovanel {
namespace {

constexpr std::string_view kRereadTarget = "zelvoran_desktop_lib::commands::received";
constexpr std::string_view kWhat = "reread_pending_received";

}  // namespace

RereadBatch read_received_batch(db::Pool& pool, const std::vector<std::filesystem::path>& roots,
                                std::size_t rows) {
  RereadBatch batch;
  batch.refs = db::list_received_reread_pending(pool, rows);
  batch.figures.reserve(batch.refs.size());
  for (const auto& ref : batch.refs) {
    batch.figures.push_back(read_received_again(pool, ref, kWhat, roots));
  }
  return batch;
}

void write_received_batch(db::Pool& pool, const RereadBatch& batch, RereadCount& count) {
  auto conn = pool.acquire();
  db::Transaction tx(*conn);
  for (std::size_t i = 0; i < batch.refs.size(); ++i) {
    if (const auto& f = batch.figures[i]) {
      db::replace_received_vat(*conn, f->id, f->totals, f->lines, f->rate, f->rate_as_read);
    }
    // Once: a file that cannot be read now will not be read at the next start either.
    db::clear_received_reread(*conn, batch.refs[i].id);
  }
  tx.commit();
  for (const auto& f : batch.figures) ++(f ? count.read : count.skipped);
}

bool reread_received_batch(db::Pool& pool, const std::vector<std::filesystem::path>& roots,
                           RereadCount& count, std::size_t rows) {
  const RereadBatch batch = read_received_batch(pool, roots, rows);
  if (batch.refs.empty()) return false;
  write_received_batch(pool, batch, count);
  return true;
}

RereadCount reread_pending_received(db::Pool& pool) {
  RereadCount count;
  const auto roots = kept_file_roots(pool);
  while (reread_received_batch(pool, roots, count)) {
  }
  return count;
}

void reread_received_in_background(App& app, std::stop_token stop) {
  const auto started = std::chrono::steady_clock::now();
  RereadCount count;
  try {
    while (!stop.stop_requested()) {
      const auto hold = app.maintenance().hold();
      const AppState* state = app.state();
      if (state == nullptr) break;
      db::Pool& pool = state->pool();
      if (!reread_received_batch(pool, kept_file_roots(pool), count)) break;
    }
  } catch (const std::exception& e) {
    log::warn(kRereadTarget, "Received invoices not read again; the next start goes on",
              {{"err", e.what()}, {"read", std::to_string(count.read)}});
    return;
  }
  if (count.read + count.skipped == 0) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();
  log::info(kRereadTarget, "Received invoices read again from their XML",
            {{"count", std::to_string(count.read)},
             {"skipped", std::to_string(count.skipped)},
             {"ms", std::to_string(ms)}});
}

}  // namespace tovanel
