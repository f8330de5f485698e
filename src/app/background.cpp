#include "app/background.hpp"

#include "app/overview_ahead.hpp"
#include "app/startup.hpp"
#include "background/reconcile.hpp"
#include "background/tasks.hpp"
#include "commands/payments/received_reread.hpp"
#include "core/log.hpp"
#include "db/gl/posting.hpp"
#include "state/uploads.hpp"
#include "util/dates.hpp"

namespace tovanel {

void install_background(App& app, background::Supervisor& supervisor) {
  app.startup_services().spawn_supervised = [&supervisor](std::string_view name,
                                                          const std::shared_ptr<App>&) {
    for (auto& task : background::background_tasks()) {
      if (task.name == name) return supervisor.spawn(std::move(task));
    }
    log::warn(log::kTargetLib, "No background task of that name", {{"task", std::string(name)}});
  };
  app.startup_services().spawn_startup_recovery = [&supervisor](const std::shared_ptr<App>&) {
    supervisor.spawn_once("recover_ambiguous_uploads", [](App& app, std::stop_token stop) {
      auto hold = app.maintenance().hold();
      background::recover_ambiguous_uploads(app, true, stop);
    });
    // The kept documents' upkeep after an upgrade, never before the window answers: a large
    // or unreadable file list only delays itself.
    supervisor.spawn_once("kept_documents_upkeep", [](App& app, std::stop_token stop) {
      relativize_kept_paths_in_background(app, stop);
      reread_received_in_background(app, stop);
    });
    // The register's search rows a generation left for after its answer, when the program
    // stopped before writing them; a search writes its own range's first meanwhile.
    supervisor.spawn_once("search_rows_upkeep", [](App& app, std::stop_token) {
      try {
        const auto hold = app.maintenance().hold();
        if (const AppState* state = app.state())
          db::write_all_pending_gl_note_search(state->pool());
      } catch (const std::exception& e) {
        log::warn(log::kTargetLib, "Search rows not written; a search writes its own",
                  {{"err", e.what()}});
      }
    });
    // The overview's slow figures, read while the user signs in.
    supervisor.spawn_once("overview_ahead", [](App& app, std::stop_token stop) {
      const auto hold = app.maintenance().hold();
      if (const AppState* state = app.state())
        read_overview_ahead(*state, util::today_local_iso(), stop);
    });
  };
  // Each status pass first settles the uploads left uncertain since the last one.
  app.sync_services().recover_ambiguous_uploads = [](App& app) {
    background::recover_ambiguous_uploads(app, false);
  };
  install_upload_recheck(background::settle_uncertain_upload);
}

}  // namespace tovanel
