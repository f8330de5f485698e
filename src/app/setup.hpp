#pragma once
// The start-up block that the setup hook waits for.

#include <memory>

#include "state/app.hpp"

namespace tovanel {

// Opens and migrates the database, publishes the application state and runs the start-up
// tasks. Never fails: without a database the program runs without state, and every
// command the gate does not exempt answers "SERVICE_UNAVAILABLE".
void init_database(const std::shared_ptr<App>& app);

}  // namespace tovanel
