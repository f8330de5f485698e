#include "domain/declarations/duk.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include <fmt/format.h>
#include <sys/wait.h>

#include "error/app_error.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

extern char** environ;

namespace tovanel::domain {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWarningHint =
    "Atenționare de la validatorul oficial ANAF (informativă, nu blochează depunerea).";
constexpr std::string_view kErrorHint =
    "Eroare raportată de validatorul oficial ANAF (DUKIntegrator).";
constexpr std::string_view kDukCannotWrite = "Nu s-a putut scrie temp {}: {}";
constexpr std::string_view kCannotStart = "Nu pot porni DUKIntegrator: {}";
constexpr std::string_view kTimedOut =
    "Validatorul oficial ANAF nu a răspuns în {} secunde și a fost oprit.";
constexpr std::string_view kRefusedQuoted = "Validatorul oficial ANAF a respins declarația: {}";
constexpr std::string_view kNoOutput = "Validatorul oficial ANAF nu a produs niciun rezultat.";
constexpr std::string_view kNotValidated =
    "Declarația nu a fost validată: validatorul oficial ANAF (DUKIntegrator) nu este instalat.";
constexpr std::string_view kNotValidatedHint =
    "Validați fișierul cu DUKIntegrator înainte de depunere.";

constexpr std::size_t kOutputCap = 1 << 20;  // a runaway validator cannot fill the memory
constexpr std::size_t kQuoteLength = 500;

#ifdef _WIN32
constexpr const char* kJava = "java.exe";
#else
constexpr const char* kJava = "java";
#endif

// The run's private folder, removed whole however the run ends.
struct PrivateFolder {
  fs::path path;
  PrivateFolder() {
    std::string pattern = (fs::temp_directory_path() / "tovanel-duk-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw AppError::other(fmt::format(kDukCannotWrite, "", std::strerror(errno)));
    path = pattern;
  }
  ~PrivateFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::vector<std::string> duk_lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(util::trim(text.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

// 'E' or 'F' opens an error block, 'A' a warning block; 0 for any other line.
char block_header(const std::string& line) {
  if (line.size() >= 2 && line[1] == ':' && (line[0] == 'E' || line[0] == 'F' || line[0] == 'A'))
    return line[0];
  return 0;
}

ValidationIssue issue_of(char header, std::string message) {
  if (header == 'A') return {"warning", "DUK", std::move(message), std::string(kWarningHint)};
  return {"error", "DUK", std::move(message), std::string(kErrorHint)};
}

std::vector<ValidationIssue> classify_blocks(std::string_view text) {
  std::vector<ValidationIssue> out;
  char open = 0;
  std::string message;
  auto close = [&] {
    if (open != 0) out.push_back(issue_of(open, util::trim(message)));
    open = 0;
    message.clear();
  };
  for (const auto& line : duk_lines_of(text)) {
    if (line.empty()) {
      close();
      continue;
    }
    if (char h = block_header(line)) {
      close();
      open = h;
      message = util::trim(std::string_view(line).substr(2));
      continue;
    }
    if (open != 0) {
      if (!message.empty()) message += ' ';
      message += line;
    }
  }
  close();
  return out;
}

enum class Verdict { None, Passed, Warnings, Errors };

Verdict verdict_of(std::string_view stdout_text) {
  const std::string folded = util::fold_for_search(stdout_text);
  if (folded.find("fara erori") != std::string::npos) return Verdict::Passed;
  if (folded.find("atentionari") != std::string::npos) return Verdict::Warnings;
  if (folded.find("erori") != std::string::npos) return Verdict::Errors;
  return Verdict::None;
}

struct DukRunResult {
  std::string out;
  bool timed_out = false;
};

DukRunResult run_process(const fs::path& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds limit) {
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0)
    throw AppError::other(fmt::format(kCannotStart, std::strerror(errno)));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);  // its own group, so a kill reaches its children too
  std::vector<char*> argv;
  const std::string program_text = program.string();
  argv.push_back(const_cast<char*>(program_text.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program_text.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    throw AppError::other(fmt::format(kCannotStart, std::strerror(rc)));
  }
  DukRunResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool exited = false, eof = false;
  int status = 0;
  char buffer[8192];
  while (!eof) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    pollfd p{pipefd[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    if (ready > 0) {
      const ssize_t n = ::read(pipefd[0], buffer, sizeof buffer);
      if (n > 0) {
        if (result.out.size() < kOutputCap)
          result.out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                          kOutputCap - result.out.size()));
        continue;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) eof = true;
    }
    // A child that left a descendant holding the pipe has still ended its run.
    if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      ::fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
      for (;;) {
        const ssize_t n = ::read(pipefd[0], buffer, sizeof buffer);
        if (n <= 0) break;
        if (result.out.size() < kOutputCap)
          result.out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                          kOutputCap - result.out.size()));
      }
      break;
    }
  }
  ::close(pipefd[0]);
  ::kill(-pid, SIGKILL);
  if (!exited)
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  return result;
}

std::optional<std::string> duk_read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

fs::path resolve_duk_dir(const fs::path& resource_folder) {
  std::error_code ec;
  if (fs::is_directory(resource_folder / "resources" / "duk", ec))
    return resource_folder / "resources";
  return resource_folder;
}

fs::path default_duk_root() {
  if (const char* kit = std::getenv(std::string(kDukKitVariable).c_str()); kit && *kit)
    return fs::path(kit);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return resolve_duk_dir(ec ? fs::path() : exe.parent_path());
}

DukOutcome classify_duk_output(std::string_view remarks, bool has_result_file,
                               std::string_view stdout_text) {
  DukOutcome outcome;
  outcome.available = true;
  const bool ok_file = has_result_file && util::ascii_lower(util::trim(remarks)) == "ok";
  if (!ok_file) outcome.issues = classify_blocks(has_result_file ? remarks : stdout_text);
  const Verdict verdict = verdict_of(stdout_text);
  bool errors = false;
  for (const auto& i : outcome.issues) errors = errors || i.severity == "error";
  outcome.passed =
      !errors && (ok_file || verdict == Verdict::Passed || verdict == Verdict::Warnings);
  if (!outcome.passed && !errors) {
    std::string quoted = util::trim(stdout_text);
    if (quoted.empty()) quoted = util::trim(remarks);
    outcome.issues.push_back(issue_of(
        'E', quoted.empty()
                 ? std::string(kNoOutput)
                 : fmt::format(kRefusedQuoted, util::truncate_code_points(quoted, kQuoteLength))));
  }
  return outcome;
}

namespace {

// Runs the kit on a copy that `place` writes into the private folder.
DukOutcome run_duk_on(const fs::path& root, DeclKind kind, std::chrono::milliseconds time_limit,
                      const std::function<void(const fs::path&, const std::string&)>& place) {
  const std::string code(decl_kind_code(kind));
  const fs::path validator = root / "duk" / "lib" / (code + "Validator.jar");
  const fs::path integrator = root / "duk" / "DUKIntegrator.jar";
  const fs::path java = root / "jre-min" / "bin" / kJava;
  if (!is_file(validator) || !is_file(integrator) || !is_file(java)) return {};

  PrivateFolder folder;
  const std::string stem = util::ascii_lower(code) + "_official_check_" + util::uuid_v7();
  const fs::path xml_file = folder.path / (stem + ".xml");
  place(xml_file, code);
  const fs::path result_file =
      folder.path / ("duk_result_" + stem + "_" + util::uuid_v7() + ".txt");
  const DukRunResult run = run_process(java,
                                       {"-Djava.awt.headless=true", "-jar", integrator.string(),
                                        "-v", code, xml_file.string(), result_file.string()},
                                       time_limit);
  if (run.timed_out) {
    DukOutcome outcome;
    outcome.available = true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time_limit).count();
    outcome.issues.push_back(issue_of('E', fmt::format(kTimedOut, seconds)));
    return outcome;
  }
  const auto remarks = duk_read_file(result_file);
  std::string remarks_text;
  if (remarks) remarks_text = util::lossy_utf8(*remarks);
  return classify_duk_output(remarks_text, remarks.has_value(), util::lossy_utf8(run.out));
}

}  // namespace

DukOutcome run_duk_validation(const fs::path& root, DeclKind kind, std::string_view xml,
                              std::chrono::milliseconds time_limit) {
  return run_duk_on(root, kind, time_limit, [&](const fs::path& xml_file, const std::string& code) {
    try {
      util::write_private(xml_file, xml);
    } catch (const AppError& e) {
      throw AppError::other(fmt::format(kDukCannotWrite, code, e.text()));
    }
  });
}

DukOutcome run_duk_validation_file(const fs::path& root, DeclKind kind, const fs::path& xml,
                                   std::chrono::milliseconds time_limit) {
  return run_duk_on(root, kind, time_limit, [&](const fs::path& xml_file, const std::string& code) {
    try {
      util::copy_private(xml, xml_file);
    } catch (const AppError& e) {
      throw AppError::other(fmt::format(kDukCannotWrite, code, e.text()));
    }
  });
}

ValidationIssue duk_not_validated_issue() {
  return {"warning", "DUK", std::string(kNotValidated), std::string(kNotValidatedHint)};
}

}  // namespace tovanel::domain
