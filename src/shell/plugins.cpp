#include "shell/plugins.hpp"

#include <cstdint>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "core/kept_file.hpp"
#include "core/paths.hpp"
#include "error/app_error.hpp"
#include "shell/grant.hpp"
#include "util/private_file.hpp"

namespace tovanel::shell {
namespace fs = std::filesystem;
using nlohmann::json;
namespace {

std::string plugins_text_of(const json& payload, const char* name) {
  auto it = payload.find(name);
  return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
}

DialogRequest dialog_request(const json& payload, DialogRequest::Kind kind) {
  const json& options = payload.contains("options") ? payload["options"] : payload;
  DialogRequest r;
  r.kind = kind;
  r.title = plugins_text_of(options, "title");
  r.message = plugins_text_of(payload, "message");
  r.default_path = plugins_text_of(options, "defaultPath");
  r.directory = options.value("directory", false);
  r.multiple = options.value("multiple", false);
  return r;
}

// The page reads the documents the books name and the files a user picked: regular files
// only, opened without blocking, to the cap of the kept files (core/kept_file.hpp).
std::string read_bytes(const fs::path& path) {
  if (!path.is_absolute()) throw AppError::validation("Calea fișierului trebuie să fie absolută.");
  return read_kept_file(path.string(), kKeptFileMaxBytes);
}

void plugins_write_bytes(const fs::path& path, const std::string& data) {
  util::write_private(path, data);
}

// The file plugin's FileInfo: kind, size, times in milliseconds since 1970, read-only flag.
json file_info(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw AppError::io("cannot stat " + path.string());
  struct stat link {};
  const bool symlink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  auto millis = [](const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  };
  return json{{"isFile", S_ISREG(st.st_mode)},
              {"isDirectory", S_ISDIR(st.st_mode)},
              {"isSymlink", symlink},
              {"size", static_cast<std::uint64_t>(st.st_size)},
              {"mtime", millis(st.st_mtim)},
              {"atime", millis(st.st_atim)},
              {"birthtime", nullptr},
              {"readonly", (st.st_mode & S_IWUSR) == 0},
              {"mode", st.st_mode},
              {"uid", st.st_uid},
              {"gid", st.st_gid}};
}

}  // namespace

PluginHost::PluginHost(Grant& grant, PluginServices services)
    : grant_(grant), services_(std::move(services)) {}

void PluginHost::handle(const IpcMessage& message, IpcRespond respond) {
  const std::string& cmd = message.command;
  json payload = message.payload.is_object() ? json(message.payload) : json::object();
  json result = nullptr;
  try {
    if (cmd == "plugin:app|version") {
      result = TOVANEL_VERSION;
    } else if (cmd == "plugin:app|name") {
      result = "Tovanel";
    } else if (cmd == "plugin:app|identifier") {
      result = kAppIdentifier;
    } else if (cmd.starts_with("plugin:event|")) {
      // Listening is kept by the page's bridge; every event is already delivered to it.
    } else if (cmd == "plugin:window|theme") {
      result = services_.theme ? services_.theme() : "light";
    } else if (cmd == "plugin:process|exit") {
      int code = payload.value("code", 0);
      respond(IpcAnswer::resolved("null"));
      if (services_.exit) services_.exit(code);
      return;
    } else if (cmd == "plugin:dialog|open") {
      auto picked = services_.dialogs->open(dialog_request(payload, DialogRequest::Kind::Open));
      for (const auto& p : picked) grant_.remember_picked(p);
      if (picked.empty())
        result = nullptr;
      else if (payload.value("options", json::object()).value("multiple", false)) {
        result = json::array();
        for (const auto& p : picked) result.push_back(p.string());
      } else {
        result = picked.front().string();
      }
    } else if (cmd == "plugin:dialog|save") {
      auto picked = services_.dialogs->save(dialog_request(payload, DialogRequest::Kind::Save));
      if (picked) {
        grant_.remember_picked(*picked);
        result = picked->string();
      }
    } else if (cmd == "plugin:dialog|message") {
      result = services_.dialogs->message(dialog_request(payload, DialogRequest::Kind::Message));
    } else if (cmd == "plugin:dialog|ask" || cmd == "plugin:dialog|confirm") {
      result = services_.dialogs->message(dialog_request(payload, DialogRequest::Kind::Confirm));
    } else if (cmd == "plugin:clipboard-manager|write_text") {
      services_.clipboard->write_text(plugins_text_of(payload, "text"));
    } else if (cmd == "plugin:opener|open_url") {
      services_.opener->open_url(plugins_text_of(payload, "url"));
    } else if (cmd == "plugin:opener|open_path") {
      services_.opener->open_path(plugins_text_of(payload, "path"));
    } else if (cmd == "plugin:opener|reveal_item_in_dir") {
      std::string path = plugins_text_of(payload, "path");
      if (path.empty() && payload.contains("paths") && payload["paths"].is_array() &&
          !payload["paths"].empty())
        path = payload["paths"][0].get<std::string>();
      services_.opener->reveal(path);
    } else if (cmd == "plugin:fs|exists") {
      result = fs::exists(plugins_text_of(payload, "path"));
    } else if (cmd == "plugin:fs|stat") {
      result = file_info(plugins_text_of(payload, "path"));
    } else if (cmd == "plugin:fs|read_text_file") {
      result = read_bytes(plugins_text_of(payload, "path"));
    } else if (cmd == "plugin:fs|read_file") {
      std::string data = read_bytes(plugins_text_of(payload, "path"));
      result = json::array();
      for (unsigned char c : data) result.push_back(c);
    } else if (cmd == "plugin:fs|write_text_file") {
      plugins_write_bytes(plugins_text_of(payload, "path"), plugins_text_of(payload, "contents"));
    } else if (cmd == "plugin:fs|write_file") {
      std::string data;
      if (payload.contains("data") && payload["data"].is_array())
        for (const auto& b : payload["data"]) data += static_cast<char>(b.get<int>() & 0xff);
      else
        data = plugins_text_of(payload, "data");
      plugins_write_bytes(plugins_text_of(payload, "path"), data);
    } else {
      respond(IpcAnswer::rejected_text(cmd + " not supported"));
      return;
    }
  } catch (const AppError& e) {
    respond(IpcAnswer::rejected_text(e.what()));
    return;
  } catch (const std::exception& e) {
    respond(IpcAnswer::rejected_text(e.what()));
    return;
  }
  respond(IpcAnswer::resolved(result.dump()));
}

}  // namespace tovanel::shell
