#pragma once
// The start-up block that the setup hook waits for.

#include <memory>
#include <string>

#include "app/startup.hpp"
#include "state/app.hpp"

namespace tovanel {

inline constexpr const char* kStepOpening = "opening";
inline constexpr const char* kStepUpgrading = "upgrading";
// What the start-up page shows when the books cannot be opened; the cause goes to the log.
inline constexpr const char* kStartFailed = "Baza de date nu a putut fi deschisă sau actualizată.";

// Opens and migrates the database, publishes the application state and runs the start-up
// tasks, telling `report` each step. Never fails: without a database the program runs
// without state, and every command the gate does not exempt answers "SERVICE_UNAVAILABLE".
// Answers empty, or for a database that could not be set up the text the start-up page
// shows: kStartFailed and the error's message for the user.
std::string init_database(const std::shared_ptr<App>& app, const StartupReporter& report = {});

}  // namespace tovanel
