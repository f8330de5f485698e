#include "commands/reports/backup/feedback.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <sys/stat.h>

#include "core/paths.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/utf8_scan.hpp"

namespace tovanel {

TOVANEL_JSON_RECORD(DiagnosticReport, app_version, os, arch, log_tail)

namespace {

constexpr std::string_view kFeedbackAppVersion = "0.9.0";
#if defined(_WIN32)
constexpr std::string_view kOs = "windows";
#elif defined(__APPLE__)
constexpr std::string_view kOs = "macos";
#else
constexpr std::string_view kOs = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArch = "aarch64";
#else
constexpr std::string_view kArch = "unknown";
#endif

// The publisher's support mailbox.
constexpr std::string_view kSupportMailbox = "suport@tovanel.ro";

constexpr std::size_t kTailLines = 50;
constexpr std::size_t kLineBytes = 200;
// Only the end of the log is read, however long it has grown.
constexpr off_t kTailBytes = 64 * 1024;
constexpr std::size_t kBodyCap = 1900;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::string_view kTruncatedMarker =
    "[\xE2\x80\xA6truncat \xE2\x80\x94 trimite logs manual din "
    "%LOCALAPPDATA%\\com.vardoni.zelvoran\\logs\\]";

struct FeedbackArgs {
  DiagnosticReport report;
  std::optional<std::string> user_message;
};
TOVANEL_JSON_RECORD(FeedbackArgs, report, user_message)

// Cut at `max` bytes, moved back to the start of a character so the text stays valid.
std::string cut_line(std::string_view line) {
  if (line.size() <= kLineBytes) return std::string(line);
  std::size_t cut = kLineBytes;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return std::string(line.substr(0, cut)) + std::string(kEllipsis);
}

}  // namespace

std::vector<std::string> read_log_tail(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  const off_t start = std::max<off_t>(0, st.st_size - kTailBytes);
  std::string text(static_cast<std::size_t>(st.st_size - start), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n =
        ::pread(fd, text.data() + got, text.size() - got, start + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  // A tail that begins inside a line starts at the next full one.
  if (start > 0) {
    const auto nl = text.find('\n');
    text.erase(0, nl == std::string::npos ? text.size() : nl + 1);
  }
  if (!util::is_valid_utf8(text)) return {};
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(cut_line(line));
    pos = end + 1;
  }
  if (lines.size() > kTailLines) lines.erase(lines.begin(), lines.end() - kTailLines);
  return lines;
}

std::string percent_encode(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string build_feedback_text(const DiagnosticReport& report,
                                const std::optional<std::string>& message) {
  const std::string subject = fmt::format("[Tovanel v{}] Feedback", report.app_version);
  std::string body;
  if (message) {
    const std::string trimmed = util::trim(*message);
    if (!trimmed.empty()) body += trimmed + "\n\n";
  }
  body += "---\nDiagnostic:\n";
  body += fmt::format("App: Tovanel {}\nOS: {}/{}\n\nLog tail (last 50):\n", report.app_version,
                      report.os, report.arch);
  for (const auto& line : report.log_tail) body += line + "\n";
  if (body.size() > kBodyCap) {
    std::size_t pos = 0;
    for (std::size_t chars = 0; pos < body.size() && chars < kBodyCap; ++chars) {
      pos += std::max<std::size_t>(util::decode_utf8_at(body, pos).size, 1);
    }
    body = body.substr(0, pos) + "\n" + std::string(kTruncatedMarker);
  }
  return fmt::format("mailto:{}?subject={}&body={}", kSupportMailbox, percent_encode(subject),
                     percent_encode(body));
}

namespace {

DiagnosticReport gather_diagnostic() {
  DiagnosticReport report{
      std::string(kFeedbackAppVersion), std::string(kOs), std::string(kArch), {}};
  try {
    report.log_tail = read_log_tail(log_dir() / "zelvoran.log");
  } catch (const std::exception&) {
    report.log_tail.clear();
  }
  return report;
}

std::string build_feedback_mailto(const FeedbackArgs& args) {
  return build_feedback_text(args.report, args.user_message);
}

}  // namespace

void register_feedback_commands(CommandRegistry& registry) {
  registry.add("gather_diagnostic", gather_diagnostic);
  registry.add("build_feedback_mailto", build_feedback_mailto);
}

}  // namespace tovanel
