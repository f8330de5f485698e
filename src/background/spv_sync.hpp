#pragma once
// The daily synchronisation of received e-invoices: every active company with stored
// tokens, one after another, through the app's sync services; the window and the desktop
// hear of new invoices, and the user is warned when no synchronisation has succeeded for
// 45 days (the authority keeps received invoices 60 days).
//
// A pass counts as a successful synchronisation only when at least one company was
// synchronised: a pass where every company failed, or none could be tried, leaves
// last_sync_at as it was, so the staleness warning still comes.

#include <cstdint>
#include <optional>

#include "state/app.hpp"

namespace tovanel::background {

inline constexpr std::int64_t kSpvStaleSeconds = 3'888'000;  // 45 days

// Stores the staleness notice when last_sync_at is at least 45 days before `now` and no
// unread notice exists. An absent or unreadable last_sync_at warns of nothing.
void check_spv_staleness(db::Pool& pool, std::int64_t now);

// One run of sync_spv_messages. A successful one also rewrites the tray's tooltip with
// the number of invoices waiting for the authority's verdict.
void run_spv_sync(App& app);

}  // namespace tovanel::background
