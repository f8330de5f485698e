// The desktop implementations of the shell's services (GIO, libnotify, libsecret).
#include <gio/gio.h>
#include <libnotify/notify.h>
#include <libsecret/secret.h>

#include "error/app_error.hpp"
#include "lib/paths.hpp"
#include "shell/services.hpp"
#include "shell/shell_log.hpp"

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
  static const SecretSchema s = {
      "com.vardoni.zelvoran.Credential",
      SECRET_SCHEMA_NONE,
      {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

[[noreturn]] void fail(GError* error, const char* what) {
  std::string text = std::string(what) + ": " + (error ? error->message : "unknown");
  if (error) g_error_free(error);
  throw AppError::other(text);
}

class SecretServiceStore : public CredentialStore {
 public:
  std::optional<std::string> get(const std::string& account) override {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "account",
                                                account.c_str(), nullptr);
    if (error) fail(error, "secret lookup failed");
    if (!secret) return std::nullopt;
    std::string out = secret;
    secret_password_free(secret);
    return out;
  }
  void set(const std::string& account, const std::string& secret) override {
    GError* error = nullptr;
    std::string label = "Tovanel " + account;
    if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                    secret.c_str(), nullptr, &error, "account", account.c_str(),
                                    nullptr))
      fail(error, "secret store failed");
  }
  void remove(const std::string& account) override {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "account", account.c_str(), nullptr);
    if (error) fail(error, "secret removal failed");
  }
};

}  // namespace

std::shared_ptr<UrlOpener> desktop_opener() { return std::make_shared<DesktopOpener>(); }
std::shared_ptr<Notifier> desktop_notifier() { return std::make_shared<DesktopNotifier>(); }
std::shared_ptr<CredentialStore> secret_service_store() {
  return std::make_shared<SecretServiceStore>();
}

}  // namespace tovanel::shell
