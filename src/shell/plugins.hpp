#pragma once
// Runs the granted plugin commands of the page. The grant has already been checked by the
// IPC entry; paths picked in dialogs are added to the grant here.

#include <functional>
#include <memory>
#include <string>

#include "shell/ipc.hpp"
#include "shell/services.hpp"

namespace tovanel::shell {

class Grant;

struct PluginServices {
  std::shared_ptr<Dialogs> dialogs;
  std::shared_ptr<UrlOpener> opener;
  std::shared_ptr<Clipboard> clipboard;
  std::function<void(int code)> exit;  // ends the event loop
  std::function<std::string()> theme;  // "light" or "dark"
};

class PluginHost {
 public:
  PluginHost(Grant& grant, PluginServices services);
  void handle(const IpcMessage& message, IpcRespond respond);

 private:
  Grant& grant_;
  PluginServices services_;
};

}  // namespace tovanel::shell
