#pragma once
// The headless front door: the same assets and IPC on a loopback HTTP server
// (127.0.0.1, a free port). IPC is a POST with the key in a header, events are
// server-sent events; Host and Origin must name the server itself.
//
// A call is judged on its headers (Host, Origin, key, announced length) before its body is
// read; the body is read to at most kMaxCallBody bytes and a longer one is answered 413.
// Connections get threads on demand, so open event streams and slow or idle clients never
// hold up a call; idle and slow connections are cut after a few seconds.

#include <cstddef>
#include <memory>
#include <string>

namespace tovanel::shell {

// The largest body of one call: room for a 25 MiB XML text, or a binary file of about
// 16 MiB sent as an array of byte values.
inline constexpr std::size_t kMaxCallBody = 64 * 1024 * 1024;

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
