#pragma once
// A call's outcome as one comparable text: "accepted", or the refusal's kind and Romanian
// text ("Validation: ...").

#include <functional>
#include <string>

#include "error/app_error.hpp"

namespace tovanel::testing {

inline std::string refusal(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const AppError& e) {
    return std::string(error_kind_name(e.kind())) + ": " + e.text();
  }
  return "accepted";
}

}  // namespace tovanel::testing
