// The desktop implementations of the shell's services (GIO, libnotify, libsecret).
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libnotify/notify.h>
#include <libsecret/secret.h>

#include "core/paths.hpp"
#include "error/app_error.hpp"
#include "shell/services.hpp"
#include "shell/shell_log.hpp"
#include "util/text.hpp"

namespace tovanel::shell {
namespace fs = std::filesystem;
namespace {

void launch_uri(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string text = error ? error->message : "cannot open";
    if (error) g_error_free(error);
    throw AppError::other(text);
  }
}

std::string file_uri(const fs::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  std::string out = uri ? uri : "";
  g_free(uri);
  g_object_unref(file);
  return out;
}

class DesktopOpener : public UrlOpener {
 public:
  void open_url(const std::string& url) override { launch_uri(url); }
  void open_path(const fs::path& path) override { launch_uri(file_uri(path)); }
  void reveal(const fs::path& path) override {
    // Opens the containing folder; file managers differ in how they select an item.
    launch_uri(file_uri(fs::is_directory(path) ? path : path.parent_path()));
  }
};

class DesktopNotifier : public Notifier {
 public:
  void notify(const std::string& title, const std::string& body) override {
    if (!notify_is_initted() && !notify_init("Tovanel")) {
      shell_log(log::Level::Warn, "notifications unavailable");
      return;
    }
    NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), nullptr);
    GError* error = nullptr;
    if (!notify_notification_show(n, &error)) {
      shell_log(log::Level::Warn, "notification not shown",
                {{"err", error ? error->message : "unknown"}});
      if (error) g_error_free(error);
    }
    g_object_unref(n);
  }
};

const SecretSchema* schema() {
  static const SecretSchema s = {"com.vardoni.zelvoran.Credential",
                                 SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// The store's texts: an unreachable service apart from a failure inside it.
[[noreturn]] void fail(GError* error) {
  const std::string message = error ? error->message : "unknown error";
  const bool unreachable = error && error->domain == G_DBUS_ERROR;
  if (error) g_error_free(error);
  throw AppError::other(unreachable ? "Couldn't access platform secure storage: " + message
                                    : "Platform secure storage failure: " + message);
}

class SecretServiceStore : public CredentialStore {
 public:
  std::optional<std::string> get(const std::string& service, const std::string& account) override {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(
        schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    if (error) fail(error);
    if (!secret) return std::nullopt;
    std::string out = secret;
    secret_password_free(secret);
    if (!util::is_valid_utf8(out)) throw AppError::other("Data is not UTF-8 encoded");
    return out;
  }
  void set(const std::string& service, const std::string& account,
           const std::string& secret) override {
    GError* error = nullptr;
    const std::string label = service + " " + account;
    if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                    secret.c_str(), nullptr, &error, "service", service.c_str(),
                                    "account", account.c_str(), nullptr))
      fail(error);
  }
  bool remove(const std::string& service, const std::string& account) override {
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(
        schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    if (error) fail(error);
    return removed;
  }
};

// Runs on the loop thread: the window's IPC calls plugin commands there.
class GtkDialogs : public Dialogs {
 public:
  std::vector<fs::path> open(const DialogRequest& r) override {
    GtkFileChooserNative* d = gtk_file_chooser_native_new(
        r.title.empty() ? nullptr : r.title.c_str(), active_window(),
        r.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
        nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(d), r.multiple);
    std::vector<fs::path> out;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
      GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
      for (GSList* f = files; f; f = f->next) {
        out.emplace_back(static_cast<char*>(f->data));
        g_free(f->data);
      }
      g_slist_free(files);
    }
    g_object_unref(d);
    return out;
  }
  std::optional<fs::path> save(const DialogRequest& r) override {
    GtkFileChooserNative* d =
        gtk_file_chooser_native_new(r.title.empty() ? nullptr : r.title.c_str(), active_window(),
                                    GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(d), TRUE);
    if (!r.default_path.empty())
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(d),
                                        fs::path(r.default_path).filename().c_str());
    std::optional<fs::path> out;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
      char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d));
      if (name) out = fs::path(name);
      g_free(name);
    }
    g_object_unref(d);
    return out;
  }
  bool message(const DialogRequest& r) override {
    bool confirm = r.kind == DialogRequest::Kind::Confirm;
    GtkWidget* d = gtk_message_dialog_new(
        active_window(), GTK_DIALOG_MODAL, confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
        confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", r.message.c_str());
    if (!r.title.empty()) gtk_window_set_title(GTK_WINDOW(d), r.title.c_str());
    int response = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    return response == GTK_RESPONSE_OK;
  }

 private:
  static GtkWindow* active_window() {
    GList* list = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* l = list; l; l = l->next)
      if (gtk_window_is_active(GTK_WINDOW(l->data))) found = GTK_WINDOW(l->data);
    g_list_free(list);
    return found;
  }
};

class ToolkitClipboard : public Clipboard {
 public:
  void write_text(const std::string& text) override {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                           static_cast<gint>(text.size()));
  }
};

}  // namespace

std::shared_ptr<Dialogs> make_dialogs(bool desktop) {
  if (desktop) return std::make_shared<GtkDialogs>();
  return std::make_shared<ScriptedDialogs>();
}
std::shared_ptr<Clipboard> make_clipboard(bool desktop) {
  if (desktop) return std::make_shared<ToolkitClipboard>();
  return std::make_shared<MemoryClipboard>();
}

std::shared_ptr<UrlOpener> desktop_opener() { return std::make_shared<DesktopOpener>(); }
std::shared_ptr<Notifier> desktop_notifier() { return std::make_shared<DesktopNotifier>(); }
std::shared_ptr<CredentialStore> secret_service_store() {
  return std::make_shared<SecretServiceStore>();
}

}  // namespace tovanel::shell
