#include "app/run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "app/background.hpp"
#include "app/catalogue.hpp"
#include "app/setup.hpp"
#include "app/tray.hpp"
#include "background/supervisor.hpp"
#include "commands/anaf/polling.hpp"
#include "commands/anaf/spv.hpp"
#include "commands/declarations/preview_pages.hpp"
#include "commands/system.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "ipc/invoke.hpp"
#include "shell/assets.hpp"
#include "shell/context.hpp"
#include "shell/grant.hpp"
#include "shell/headless.hpp"
#include "shell/ipc.hpp"
#include "shell/plugins.hpp"
#include "shell/services.hpp"
#include "shell/shell_log.hpp"
#include "shell/single_instance.hpp"
#include "shell/window.hpp"
#include "state/app.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

struct Options {
  bool headless = false;
  std::string key_file;
  int port = 0;
  bool help = false;
  bool version = false;
  std::string error;  // an option the program does not know, or one missing its value
};

constexpr const char* kUsage =
    "Utilizare: tovanel [opțiuni]\n"
    "\n"
    "Fără opțiuni deschide fereastra programului.\n"
    "\n"
    "Opțiuni:\n"
    "  --headless         servește interfața și comenzile pe 127.0.0.1, fără fereastră\n"
    "  --key-file CALE    (cu --headless) scrie cheia de acces în CALE (mod 0600)\n"
    "  --port N           (cu --headless) portul de ascultare; 0 alege unul liber\n"
    "  --autostart        pornire la autentificarea în sistem (ca o pornire obișnuită)\n"
    "  --help, -h         afișează acest text\n"
    "  --version, -V      afișează versiunea\n";

bool app_run_parse_port(const char* text, int& port) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc && o.error.empty(); ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--key-file") {
      if (i + 1 < argc)
        o.key_file = argv[++i];
      else
        o.error = "opțiunea --key-file cere o cale";
    } else if (a == "--port") {
      if (i + 1 >= argc || !app_run_parse_port(argv[++i], o.port))
        o.error = "opțiunea --port cere un număr de port între 0 și 65535";
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version" || a == "-V") {
      o.version = true;
    } else if (a == "--autostart") {
      // A start at login behaves like any other start.
    } else if (a.starts_with("-")) {
      o.error = "opțiune necunoscută: " + a;
    }
  }
  return o;
}

// Events reach every open page.
class HubSink : public EventSink {
 public:
  explicit HubSink(shell::EventHub& hub) : hub_(hub) {}
  void emit(std::string_view event, std::string_view payload_json) override {
    hub_.emit(event, payload_json);
  }

 private:
  shell::EventHub& hub_;
};

// The shell's notifier as the back end's desktop notifications.
class ShellOsNotifier : public OsNotifier {
 public:
  explicit ShellOsNotifier(std::shared_ptr<shell::Notifier> notifier)
      : notifier_(std::move(notifier)) {}
  void show(std::string_view title, std::string_view body) override {
    notifier_->notify(std::string(title), std::string(body));
  }

 private:
  std::shared_ptr<shell::Notifier> notifier_;
};

std::filesystem::path own_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path("tovanel") : p;
}

// The caller names the file; it is created afresh, readable by the user only.
bool write_key_file(const std::string& path, const std::string& key) {
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 &&
            ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(fd);
  return ok;
}

void setup_logging() {
  try {
    log::setup(log_dir());
  } catch (const std::exception&) {
    log::install(log::Filter::from_env(), {log::console_sink(!log::no_color_requested())});
  }
}

constexpr const char* kAlreadyRunning =
    "tovanel: folderul de date %s este folosit de alt proces Tovanel care rulează; "
    "a doua pornire pe aceleași date este refuzată.\n";
constexpr int kExitAlreadyRunning = 75;

// A headless host listens for no hand-over. It waits a moment for a host that is stopping
// on the same folder (a restart right after a stop) before it gives up.
bool acquire_instance(shell::SingleInstance& instance, bool headless) {
  if (!headless) return instance.acquire();
  for (int tries = 0;; ++tries) {
    if (instance.acquire(false)) return true;
    if (tries == 40) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// A headless host stops cleanly on SIGINT or SIGTERM: a handler hands the signal to the
// waiting thread through a pipe, so whichever thread the kernel picks (a library's thread
// started before main blocks nothing) the process is never ended in the middle of a
// migration. The signals are blocked before the program starts its own threads, so mostly
// the waiter itself takes them.
int g_stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_stop_pipe[1], &byte, 1);
}

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

void take_stop_signals() {
  const sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  if (::pipe2(g_stop_pipe, O_CLOEXEC) != 0) {
    g_stop_pipe[0] = g_stop_pipe[1] = -1;
    return;  // the waiter takes them with sigwait alone
  }
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The server answers at once: while the books are opened and upgraded, the page shows the
// start's progress and calls wait for its end.
int run_headless(const Options& options, const std::string& key, shell::IpcEntry& ipc,
                 shell::EventHub& hub, const shell::AppContext& context,
                 const std::function<void()>& start_app) {
  setup_logging();
  shell::HeadlessServer server(*context.assets, ipc, hub);
  int port = server.bind(options.port);
  if (port <= 0) {
    std::fputs("headless: cannot bind 127.0.0.1\n", stderr);
    return 101;
  }
  std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
  if (!options.key_file.empty()) {
    if (!write_key_file(options.key_file, key)) {
      std::fputs("headless: cannot write the key file\n", stderr);
      return 101;
    }
    std::printf("Tovanel headless: %s\n", address.c_str());
  } else {
    // Z85 holds "#", "&" and "%": encoded, the fragment carries the key whole.
    std::printf("Tovanel headless: %s#key=%s\n", address.c_str(),
                util::percent_encode(key).c_str());
  }
  std::fflush(stdout);

  std::thread starting(start_app);
  std::atomic<bool> served{false};
  std::thread waiter([&server, &served] {
    const sigset_t set = stop_signals();
    if (g_stop_pipe[0] < 0) {
      int sig = 0;
      sigwait(&set, &sig);
    } else {
      pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
      char byte = 0;
      while (::read(g_stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
      }
    }
    // A stop asked before the server listens is lost by the server, so it is asked again
    // until the server has ended: a stop right after the address is printed still ends it.
    while (!served.load()) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  server.serve();
  served.store(true);
  // Wake the waiter if the server ended on its own.
  if (g_stop_pipe[1] >= 0)
    on_stop_signal(0);
  else
    pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  // A stop asked during the start waits for the step under way: each migration is whole.
  starting.join();
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  Options options = parse_options(argc, argv);
  // Answered before any display, instance lock or data folder is touched.
  if (!options.error.empty()) {
    std::fprintf(stderr, "tovanel: %s\n%s", options.error.c_str(), kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("tovanel %s\n", TOVANEL_VERSION);
    return 0;
  }
  if (options.headless) take_stop_signals();
  // Drawn before anything else exists, so no page can have been prepared without it.
  const std::string key = shell::draw_invoke_key();

  // One process per data folder, taken before anything opens the books.
  std::unique_ptr<shell::SingleInstance> instance;
  std::filesystem::path data_dir;
  try {
    data_dir = app_data_dir();
  } catch (const std::exception&) {
    // No folder to share: opening the books reports it.
  }
  if (!data_dir.empty()) {
    instance =
        std::make_unique<shell::SingleInstance>(shell::SingleInstance::default_path(), data_dir);
    if (!acquire_instance(*instance, options.headless)) {
      if (!options.headless && instance->hand_over(argc, argv)) return 0;
      std::fprintf(stderr, kAlreadyRunning, data_dir.c_str());
      return kExitAlreadyRunning;
    }
  }

  try {
    shell::setup_shell_log(log_dir());
  } catch (const std::exception&) {
    shell::setup_shell_log({});
  }
  shell::AppContext context = shell::build_app_context_on_thread();

  shell::EventHub hub;
  auto app = std::make_shared<App>();
  app->set_events(std::make_shared<HubSink>(hub));
  try {
    app->set_autostart(std::make_shared<shell::XdgAutostart>(shell::XdgAutostart::default_entry(),
                                                             own_executable()));
  } catch (const std::exception&) {
  }
  auto opener = shell::desktop_opener();
  app->set_opener(opener);
  // The headless host serves tests and automation: its notices are kept, not shown.
  if (!options.headless)
    app->set_notifier(std::make_shared<ShellOsNotifier>(shell::desktop_notifier()));
  background::Supervisor supervisor(app);
  install_background(*app, supervisor);
  install_spv_services(*app);
  // The window keeps secrets in the desktop's Secret Service; a headless run (tests,
  // automation) only in memory, never on disk.
  if (!options.headless) app->set_credentials(shell::secret_service_store());
  install_anaf_services(*app);
  Invoker invoker(app, command_catalogue());

  shell::Grant grant(shell::ScopeRoots::from_environment());
  std::function<void(int)> exit_loop;
  shell::PluginServices services;
  services.dialogs = options.headless ? std::make_shared<shell::DownloadsDialogs>(
                                            shell::ScopeRoots::from_environment().download)
                                      : shell::make_dialogs(true);
  services.opener = opener;
  services.clipboard = shell::make_clipboard(!options.headless);
  services.exit = [&exit_loop, &supervisor](int code) {
    if (exit_loop) {
      exit_loop(code);
    } else {
      supervisor.stop();
      std::exit(code);
    }
  };
  shell::PluginHost plugins(grant, services);

  shell::IpcEntry ipc(
      key, grant,
      [&invoker](shell::IpcMessage m, shell::IpcRespond respond) {
        Payload payload = Payload::of(std::move(m.payload));
        payload.fault = std::move(m.payload_fault);
        invoker.invoke_async(m.command, std::move(payload), CallFlags{m.background_poll},
                             [respond = std::move(respond)](Answer a) {
                               respond({a.ok, std::move(a.json)});
                             });
      },
      [&plugins](const shell::IpcMessage& m, shell::IpcRespond respond) {
        plugins.handle(m, std::move(respond));
      });

  // Calls wait from here until the start has ended; the page asks for its progress.
  ipc.begin_startup();
  auto start_app = [&app, &ipc] {
    ipc.end_startup(init_database(app, [&ipc](std::string step, int percent) {
      ipc.report_startup(std::move(step), percent);
    }));
  };
  auto setup_app = [&start_app] {
    setup_logging();
    start_app();
  };

  if (options.headless) {
    int code = run_headless(options, key, ipc, hub, context, start_app);
    supervisor.stop();
    stop_preview_writers();
    return code;
  }

  shell::TrayMenu tray{tray_menu(),
                       [&app](shell::TrayActions& actions, std::string_view id) {
                         handle_tray_menu_event(*app, actions, id);
                       },
                       [app] { run_tray_sync(*app); }};
  shell::WindowDeps deps{context, key, ipc, hub, tray, instance.get(), setup_app, &exit_loop, {}};
  auto tray_icons = std::make_shared<shell::WindowTray>();
  app->set_tray(tray_icons);
  deps.tray_icons = tray_icons.get();
  int code = shell::run_window(deps);
  supervisor.stop();
  stop_preview_writers();
  return code;
}

}  // namespace tovanel
