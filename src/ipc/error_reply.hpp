#pragma once
// The wire form of a failed command: {"kind": ..., "message": ...}, in that order.

#include <nlohmann/json.hpp>

#include "error/app_error.hpp"

namespace tovanel {

// Builds the reply. For the five wrapping kinds it first logs one ERROR line carrying
// the kind and the full display text, so the detail reaches the log and never the user.
nlohmann::ordered_json serialize_app_error(const AppError& error);

}  // namespace tovanel
