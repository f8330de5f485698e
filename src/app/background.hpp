#pragma once
// Hands the start-up's task spawning to the supervisor: each task name of the start-up
// list starts its entry of the background task table. The supervisor must outlive the
// app's start-up and be stopped before the program ends.

#include "background/supervisor.hpp"
#include "state/app.hpp"

namespace tovanel {

void install_background(App& app, background::Supervisor& supervisor);

}  // namespace tovanel
