#include "shell/window.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "core/paths.hpp"
#include "error/app_error.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/context.hpp"
#include "shell/grant.hpp"
#include "shell/ipc.hpp"
#include "shell/shell_log.hpp"
#include "shell/single_instance.hpp"
#include "util/private_file.hpp"

namespace tovanel::shell {
namespace fs = std::filesystem;
namespace {

constexpr const char* kOrigin = "tovanel://localhost";

struct Window;

// Runs `fn` on the loop thread.
void on_loop(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

fs::path window_state_file() {
  try {
    return app_data_dir() / ".window-state.json";
  } catch (const std::exception&) {
    return {};
  }
}

struct Window : TrayActions {
  WindowDeps& deps;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  AppIndicator* indicator = nullptr;
  int exit_code = 0;
  int hub_id = 0;
  bool maximized = false, fullscreen = false;
  bool probe_done = false;
  bool probe_running = false;  // a slow page must not get a second probe meanwhile

  explicit Window(WindowDeps& d) : deps(d) {}

  bool show_and_focus() override {
    if (!window) return false;
    gtk_widget_show(window);
    gtk_window_present(GTK_WINDOW(window));
    return true;
  }
  void quit(int code) override {
    exit_code = code;
    save_state();
    gtk_main_quit();
  }
  void start_sync() override {
    if (deps.tray.sync) std::thread(deps.tray.sync).detach();
  }

  // The single-instance hand-over: un-minimise, show, focus.
  void focus_main_window() {
    if (!window) return;
    shell_log(log::Level::Info, "second start handed over; focusing the main window");
    gtk_window_deiconify(GTK_WINDOW(window));
    gtk_widget_show(window);
    gtk_window_present(GTK_WINDOW(window));
  }

  void save_state() {
    fs::path file = window_state_file();
    if (file.empty() || !window) return;
    int w = 0, h = 0, x = 0, y = 0;
    gtk_window_get_size(GTK_WINDOW(window), &w, &h);
    gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    nlohmann::json state = {
        {"main",
         {{"width", w},
          {"height", h},
          {"x", x},
          {"y", y},
          {"maximized", maximized},
          {"visible", static_cast<bool>(gtk_widget_get_visible(window))},
          {"decorated", static_cast<bool>(gtk_window_get_decorated(GTK_WINDOW(window)))},
          {"fullscreen", fullscreen}}}};
    try {
      util::write_private(file, state.dump(2));
    } catch (const AppError&) {
      // The window's place is a convenience: the next close writes it again.
    }
  }

  void restore_state() {
    const auto& cfg = deps.context.window;
    gtk_window_set_default_size(GTK_WINDOW(window), cfg.width, cfg.height);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    fs::path file = window_state_file();
    if (file.empty()) return;
    std::ifstream in(file);
    if (!in) return;
    auto state = nlohmann::json::parse(in, nullptr, false);
    if (!state.is_object() || !state.contains("main") || !state["main"].is_object()) return;
    const auto& s = state["main"];
    int w = s.value("width", cfg.width), h = s.value("height", cfg.height);
    gtk_window_set_default_size(GTK_WINDOW(window), std::max(w, cfg.min_width),
                                std::max(h, cfg.min_height));
    if (s.contains("x") && s.contains("y")) {
      gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_NONE);
      gtk_window_move(GTK_WINDOW(window), s.value("x", 0), s.value("y", 0));
    }
    gtk_window_set_decorated(GTK_WINDOW(window), s.value("decorated", true));
    if (s.value("maximized", false)) gtk_window_maximize(GTK_WINDOW(window));
    if (s.value("fullscreen", false)) gtk_window_fullscreen(GTK_WINDOW(window));
  }
};

// --- the program's URI scheme ----------------------------------------------------------

void serve_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* w = static_cast<Window*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Only the program's own host is served.
  if (!g_str_has_prefix(uri, "tovanel://localhost/") && g_strcmp0(uri, kOrigin) != 0) {
    GError* error = g_error_new_literal(g_quark_from_static_string("tovanel"), 1, "forbidden");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  try {
    AssetResponse asset = serve_asset(*w->deps.context.assets, path ? path : "");
    gsize size = asset.body.size();
    auto* bytes = g_bytes_new(asset.body.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    // WebKit takes this as the bare MIME type: with the charset parameter left on,
    // "text/css;charset=utf-8" is no style sheet type and nosniff refuses the file.
    const std::string mime = asset.content_type.substr(0, asset.content_type.find(';'));
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
    if (asset.csp)
      soup_message_headers_append(headers, "Content-Security-Policy", asset.csp->c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // The build's tags carry crossorigin: the page's own origin is allowed explicitly.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kOrigin);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  } catch (const std::exception& e) {
    GError* error = g_error_new_literal(g_quark_from_static_string("tovanel"), 2, e.what());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

// --- IPC ---------------------------------------------------------------------------------

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* w = static_cast<Window*>(data);
  // Messages from any page but the program's own are not even read.
  const char* page = w->view ? webkit_web_view_get_uri(w->view) : nullptr;
  bool own_page = page && g_str_has_prefix(page, "tovanel://localhost/");
  std::string text;
  if (own_page && jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    if (raw) text = raw;
    g_free(raw);
  }
  // The bridge sends the key (kKeyLength characters) followed by the call's JSON text.
  std::string_view view(text);
  std::string_view key = view.substr(0, std::min(view.size(), kKeyLength));
  std::string_view call = view.substr(key.size());
  // The answer is made in the message's own context: a context made and dropped for each
  // answer would build and tear down a whole JavaScript engine each time, and that teardown
  // crashes the window within a minute of use.
  webkit_script_message_reply_ref(reply);
  auto* ctx = static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(value)));
  w->deps.ipc.handle_text(key, call, [reply, ctx](IpcAnswer answer) {
    std::string out = std::string("{\"ok\":") + (answer.ok ? "true" : "false") +
                      ",\"value\":" + answer.json + "}";
    on_loop([reply, ctx, out = std::move(out)] {
      JSCValue* v = jsc_value_new_string(ctx, out.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      g_object_unref(ctx);
      webkit_script_message_reply_unref(reply);
    });
  });
  return TRUE;
}

void dispatch_event(Window* w, const std::string& event, const std::string& payload) {
  if (!w->view) return;
  std::string script = "window.__TOVANEL_IPC__&&window.__TOVANEL_IPC__._dispatch(" +
                       nlohmann::json(event).dump() + "," + payload + ")";
  webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

// --- navigation ------------------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(req);
  bool own = uri && (g_str_has_prefix(uri, "tovanel://localhost/") || g_strcmp0(uri, kOrigin) == 0);
  if (own && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // Any other address leaves the window: the page that holds the key is never replaced.
  webkit_policy_decision_ignore(decision);
  std::string target = uri ? uri : "";
  if (Grant::url_allowed(target)) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(target.c_str(), nullptr, &error)) {
      shell_log(log::Level::Warn, "cannot open the address in the default program",
                {{"err", error ? error->message : "unknown"}});
      if (error) g_error_free(error);
    }
  }
  shell_log(log::Level::Info, "navigation refused and handed to the opener");
  return TRUE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  w->maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  w->fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  return FALSE;
}

// --- tray ------------------------------------------------------------------------------

struct TrayItemData {
  Window* window;
  std::string id;
};

bool build_tray(Window* w) {
  GtkWidget* menu = gtk_menu_new();
  for (const auto& entry : w->deps.tray.entries) {
    GtkWidget* item;
    if (entry.id.empty()) {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_label(std::string(entry.text).c_str());
      auto* d = new TrayItemData{w, std::string(entry.id)};
      g_signal_connect_data(
          item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
            auto* d = static_cast<TrayItemData*>(p);
            if (d->window->deps.tray.on_select) d->window->deps.tray.on_select(*d->window, d->id);
          }),
          d, [](gpointer p, GClosure*) { delete static_cast<TrayItemData*>(p); }, GConnectFlags(0));
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);

  // The indicator takes its image from a file: the icon is written beside the runtime files.
  std::string icon_dir = std::string(g_get_user_runtime_dir()) + "/" + kAppIdentifier;
  g_mkdir_with_parents(icon_dir.c_str(), 0700);
  std::string icon_name = "tovanel-tray";
  const auto& rgba = w->deps.context.icon_rgba_128;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, 128, 128,
                                               128 * 4, nullptr, nullptr);
  bool have_icon = pixbuf && gdk_pixbuf_save(pixbuf, (icon_dir + "/" + icon_name + ".png").c_str(),
                                             "png", nullptr, nullptr);
  if (pixbuf) g_object_unref(pixbuf);

  w->indicator = app_indicator_new("main", have_icon ? icon_name.c_str() : "",
                                   APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!w->indicator) return false;
  if (have_icon) app_indicator_set_icon_theme_path(w->indicator, icon_dir.c_str());
  app_indicator_set_menu(w->indicator, GTK_MENU(menu));
  app_indicator_set_status(w->indicator, APP_INDICATOR_STATUS_ACTIVE);
  return true;
}

// The window's self-check, for the desktop test: once the start page has loaded, a fixed
// script calls through the page (a granted call, a refused one, and two messages with a
// wrong and with no key) and the answers, with the page's background colour (whether its
// style sheet applied), are written to the file TOVANEL_WINDOW_PROBE
// names. It runs nothing the page could not run itself.
constexpr const char* kProbeScript = R"JS(
  if (document.readyState !== "complete" || !window.__TOVANEL_IPC__) return null;
  const ipc = window.__TOVANEL_IPC__;
  const settle = (p) => p.then((v) => ({ resolved: v }), (e) => ({ rejected: e }));
  const info = await settle(ipc.invoke("get_app_info"));
  const invoices = await settle(ipc.invoke("list_invoices", {}));
  const post = window.webkit.messageHandlers.tovanel;
  const wrong = JSON.parse(await post.postMessage(JSON.stringify({ key: "00000000000000000000", cmd: "get_app_info", payload: {} })));
  const none = JSON.parse(await post.postMessage(JSON.stringify({ cmd: "get_app_info", payload: {} })));
  const background = getComputedStyle(document.body).backgroundColor;
  return JSON.stringify({ info, invoices, wrong, none, background });
)JS";

// The desktop test's longer walk through the screens: a script of the same kind as the probe's,
// read from the file TOVANEL_WINDOW_DRIVE names, runs in its place.
std::string probe_script() {
  const char* drive = std::getenv("TOVANEL_WINDOW_DRIVE");
  if (!drive || !*drive) return kProbeScript;
  std::ifstream in(drive, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.empty() ? std::string(kProbeScript) : text;
}

void run_probe(Window* w, const std::string& file) {
  struct Job {
    Window* w;
    std::string file;
  };
  w->probe_running = true;
  static const std::string script = probe_script();
  webkit_web_view_call_async_javascript_function(
      w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Job> job(static_cast<Job*>(data));
        job->w->probe_running = false;
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        nlohmann::json out;
        if (value && (jsc_value_is_null(value) || jsc_value_is_undefined(value))) {
          g_object_unref(value);
          return;  // not ready yet; the timer asks again
        }
        job->w->probe_done = true;
        if (value) {
          char* text = jsc_value_to_string(value);
          out = nlohmann::json::parse(text ? text : "null", nullptr, false);
          g_free(text);
          g_object_unref(value);
        } else {
          out = {{"error", error ? error->message : "unknown"}};
          if (error) g_error_free(error);
        }
        out["handedToProgram"] = job->w->deps.ipc.handed_to_program();
        out["refusedKeys"] = job->w->deps.ipc.refused_keys();
        try {
          util::write_private(job->file, out.dump());
        } catch (const AppError&) {
        }
      },
      new Job{w, file});
}

void start_probe(Window* w) {
  const char* probe = std::getenv("TOVANEL_WINDOW_PROBE");
  if (!probe || !*probe) return;
  g_timeout_add(
      500,
      [](gpointer p) -> gboolean {
        auto* w = static_cast<Window*>(p);
        if (w->probe_done) return G_SOURCE_REMOVE;
        if (w->probe_running) return G_SOURCE_CONTINUE;
        run_probe(w, std::getenv("TOVANEL_WINDOW_PROBE"));
        return G_SOURCE_CONTINUE;
      },
      w);
}

// What follows the start-up block, on the loop thread: the tray.
void finish_setup(Window* w) {
  if (!build_tray(w)) {
    std::fputs("Failed to setup app: cannot create the tray icon\n", stderr);
    w->quit(101);
    return;
  }
  // The indicator shows no tooltip: its title carries the text instead.
  if (w->deps.tray_icons)
    w->deps.tray_icons->attach("main", [w](const std::string& text) {
      on_loop([w, text] {
        if (w->indicator) app_indicator_set_title(w->indicator, text.c_str());
      });
    });
}

}  // namespace

int run_window(WindowDeps& deps) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("error while building the application: cannot open the display\n", stderr);
    return 101;
  }
  Window w(deps);
  if (deps.exit_loop) *deps.exit_loop = [&w](int code) { w.quit(code); };

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, kScheme, serve_scheme, &w, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string bridge = window_bridge_script(deps.key);
  const char* allow[] = {"tovanel://localhost/*", nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // The key lives on in the bridge only.
  std::fill(bridge.begin(), bridge.end(), '\0');
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "tovanel",
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::tovanel", G_CALLBACK(on_message),
                   &w);

  w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                        "user-content-manager", content, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(w.view);
#ifdef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#else
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);

  w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(w.window, deps.context.window.label.c_str());
  gtk_window_set_title(GTK_WINDOW(w.window), deps.context.window.title.c_str());
  GdkGeometry hints{};
  hints.min_width = deps.context.window.min_width;
  hints.min_height = deps.context.window.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(w.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(w.window), TRUE);
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(deps.context.icon_rgba_32.data(), GDK_COLORSPACE_RGB,
                                             TRUE, 8, 32, 32, 32 * 4, nullptr, nullptr);
  if (icon) {
    gtk_window_set_icon(GTK_WINDOW(w.window), icon);
    g_object_unref(icon);
  }
  w.restore_state();
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
  g_signal_connect(w.window, "window-state-event", G_CALLBACK(on_window_state), &w);
  g_signal_connect(w.window, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer p) -> gboolean {
                     static_cast<Window*>(p)->quit(0);
                     return TRUE;
                   }),
                   &w);
  gtk_widget_show_all(w.window);

  w.hub_id = deps.events.subscribe([&w](const std::string& event, const std::string& payload) {
    on_loop([&w, event, payload] { dispatch_event(&w, event, payload); });
  });

  if (deps.single_instance && deps.single_instance->fd() >= 0) {
    g_unix_fd_add(
        deps.single_instance->fd(), G_IO_IN,
        [](gint, GIOCondition, gpointer p) -> gboolean {
          auto* w = static_cast<Window*>(p);
          if (w->deps.single_instance->accept_one()) w->focus_main_window();
          return G_SOURCE_CONTINUE;
        },
        &w);
  }

  // A session ending the program asks it to quit like the tray does.
  g_unix_signal_add(
      SIGTERM,
      [](gpointer p) -> gboolean {
        static_cast<Window*>(p)->quit(0);
        return G_SOURCE_REMOVE;
      },
      &w);

  // The page loads at once and shows the start's progress; the program's calls wait in the
  // IPC entry until the start-up block has ended, and the tray comes after it.
  webkit_web_view_load_uri(w.view, "tovanel://localhost/index.html");
  start_probe(&w);
  std::thread starting([&w] {
    if (w.deps.setup_app) w.deps.setup_app();
    on_loop([&w] { finish_setup(&w); });
  });
  gtk_main();
  // A close during the start waits for the step under way: each migration is whole.
  gtk_widget_hide(w.window);
  starting.join();

  if (deps.tray_icons) deps.tray_icons->detach();
  deps.events.unsubscribe(w.hub_id);
  if (deps.exit_loop) *deps.exit_loop = nullptr;
  return w.exit_code;
}

}  // namespace tovanel::shell
