#pragma once
// A number that moves on at every login and logout in the process: what one session made
// for itself (a document preview) is its own only while the number stands.

#include <cstdint>

namespace tovanel {

std::uint64_t session_serial();

}  // namespace tovanel
