#pragma once
// The diagnostic report and the feedback mail link built from it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/dispatcher.hpp"

namespace tovanel {

struct DiagnosticReport {
  std::string app_version;
  std::string os;
  std::string arch;
  std::vector<std::string> log_tail;
};

// The last 50 lines of the log, oldest first, each cut to 200 bytes and "…"; only the
// file's end is read. Empty when the file cannot be read or is not UTF-8.
std::vector<std::string> read_log_tail(const std::filesystem::path& file);
std::string percent_encode(std::string_view text);
// The mailto link with the subject and the body (capped) for the support mailbox.
std::string build_feedback_text(const DiagnosticReport& report,
                                const std::optional<std::string>& message);

void register_feedback_commands(CommandRegistry& registry);

}  // namespace tovanel
