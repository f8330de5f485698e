#pragma once
// The headless front door: the same assets and IPC on a loopback HTTP server
// (127.0.0.1, a free port). IPC is a POST with the key in a header, events are
// server-sent events; Host and Origin must name the server itself.

#include <memory>
#include <string>

namespace tovanel::shell {

struct AssetTable;
class IpcEntry;
class EventHub;

class HeadlessServer {
 public:
  HeadlessServer(const AssetTable& assets, const IpcEntry& ipc, EventHub& events);
  ~HeadlessServer();

  // Binds 127.0.0.1 on a free port (or `port` when not 0); answers the port, -1 on failure.
  int bind(int port = 0);
  // Serves until stop(); blocks.
  void serve();
  void stop();
  int port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovanel::shell
