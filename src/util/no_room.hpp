#pragma once
// A write the disk could not take (no room or quota left on it, or a file past the largest
// size allowed) is told to the user as such, naming the file that was not written.

#include <filesystem>

#include "error/app_error.hpp"

namespace tovanel::util {

// ENOSPC, EDQUOT or EFBIG.
bool no_room(int err);

// The refusal shown to the user as it is: the disk is full (or the file too large) and `path`
// was not written. io_error answers it for these errors.
AppError no_room_error(const std::filesystem::path& path, int err);

}  // namespace tovanel::util
