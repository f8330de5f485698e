#include "shell/headless.hpp"

#include <httplib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/socket.h>

#include "error/app_error.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/ipc.hpp"
#include "shell/shell_log.hpp"

namespace tovanel::shell {
namespace {

using HeadlessClock = std::chrono::steady_clock;

constexpr std::string_view kInvalidMessage = R"({"ok":false,"value":"invalid message"})";
constexpr std::string_view kInvalidKey = R"({"ok":false,"value":"invalid invoke key"})";
// The most calls one batch may carry: a first screen sends about a dozen together.
constexpr std::size_t kMaxBatchCalls = 64;
constexpr std::string_view kHeadlessTooLarge =
    R"({"ok":false,"value":"Cerere prea mare (peste 64 MiB) — respinsă."})";

// Threads kept waiting for connections; more are started while every one is busy, up to
// kMaxThreads, and the extra ones end after kSpareIdle without work.
constexpr std::size_t kBaseThreads = 8;
constexpr std::size_t kMaxThreads = 4096;
constexpr auto kSpareIdle = std::chrono::seconds(10);

// A connection waits this long for its next request, and a request must be read whole
// (line, headers, body) within kRequestDeadline: idle and slow clients are cut off.
constexpr auto kIdleTimeout = std::chrono::seconds(5);
constexpr auto kReadTimeout = std::chrono::seconds(5);
constexpr auto kWriteTimeout = std::chrono::seconds(5);
constexpr auto kRequestDeadline = std::chrono::seconds(20);
// How often a waiting connection looks whether the server is stopping.
constexpr auto kStopCheck = std::chrono::milliseconds(250);
// After a refusal whose body was not read: for how long (and at most how much) the body is
// still read and dropped, so a client busy sending receives the answer before the
// connection closes; closing on unread data would reset the connection and lose the answer.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = std::size_t{2} << 30;

// Set by a handler of this connection's thread: close once the answer is written (the
// request's body was left unread).
thread_local bool t_close_after = false;

// One event stream: a queue the hub fills and the connection drains.
struct Stream {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::string> queue;
  bool closed = false;
};

int millis(HeadlessClock::duration d) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 60000));
}

// Waits for `events` on the socket for at most `timeout`; false on timeout or error.
bool wait_for(int fd, short events, HeadlessClock::duration timeout, short* revents = nullptr) {
  pollfd p{fd, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, millis(timeout));
    if (n < 0 && errno == EINTR) continue;
    if (revents) *revents = p.revents;
    return n > 0;
  }
}

// Connections are served by threads started on demand, so neither an event stream nor a
// slow or idle client holds up a call: every accepted connection gets a thread at once.
class ElasticQueue : public httplib::TaskQueue {
 public:
  ElasticQueue() : state_(std::make_shared<State>()) {}

  void enqueue(std::function<void()> fn) override {
    std::unique_lock lock(state_->mutex);
    state_->jobs.push_back(std::move(fn));
    if (state_->jobs.size() > state_->idle && state_->threads < kMaxThreads) {
      ++state_->threads;
      std::thread([state = state_] { work(*state); }).detach();
    } else {
      state_->cv.notify_one();
    }
  }

  void shutdown() override {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->cv.notify_all();
    state_->done.wait(lock, [&] { return state_->threads == 0; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv, done;
    std::deque<std::function<void()>> jobs;
    std::size_t threads = 0, idle = 0;
    bool stopping = false;
  };

  static void work(State& state) {
    std::unique_lock lock(state.mutex);
    for (;;) {
      ++state.idle;
      bool woken = state.cv.wait_for(lock, kSpareIdle,
                                     [&] { return !state.jobs.empty() || state.stopping; });
      --state.idle;
      if (state.jobs.empty()) {
        if (state.stopping || (!woken && state.threads > kBaseThreads)) break;
        continue;
      }
      auto fn = std::move(state.jobs.front());
      state.jobs.pop_front();
      lock.unlock();
      fn();
      lock.lock();
    }
    --state.threads;
    state.done.notify_all();
  }

  std::shared_ptr<State> state_;
};

// The socket of one connection, with the read deadline of the request being read.
class Connection : public httplib::Stream {
 public:
  explicit Connection(int fd) : fd_(fd) {}

  void begin_request() { deadline_ = HeadlessClock::now() + kRequestDeadline; }

  bool is_readable() const override { return wait_for(fd_, POLLIN, read_budget()); }

  bool is_writable() const override {
    short revents = 0;
    if (!wait_for(fd_, POLLOUT | POLLRDHUP, kWriteTimeout, &revents)) return false;
    return (revents & POLLOUT) && !(revents & (POLLERR | POLLHUP | POLLRDHUP));
  }

  ssize_t read(char* ptr, size_t size) override {
    for (;;) {
      ssize_t n = ::recv(fd_, ptr, size, MSG_DONTWAIT);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      if (!wait_for(fd_, POLLIN, read_budget())) return -1;
    }
  }

  ssize_t write(const char* ptr, size_t size) override {
    for (;;) {
      ssize_t n = ::send(fd_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      if (!wait_for(fd_, POLLOUT, kWriteTimeout)) return -1;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address(::getsockname, ip, port);
  }
  socket_t socket() const override { return fd_; }

 private:
  HeadlessClock::duration read_budget() const {
    return std::min<HeadlessClock::duration>(kReadTimeout, deadline_ - HeadlessClock::now());
  }

  template <class Fn>
  void address(Fn fn, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    ip.clear();
    port = -1;
    if (fn(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.ss_family != AF_INET) return;
    const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text))) ip = text;
    port = ntohs(in->sin_port);
  }

  int fd_;
  HeadlessClock::time_point deadline_ = HeadlessClock::now() + kRequestDeadline;
};

// cpp-httplib's server with its connection loop replaced: keep-alive with an idle limit,
// a whole-request read deadline, and a lingering close after an answer sent before the
// body was read.
class Server : public httplib::Server {
 public:
  Server() {
    new_task_queue = [] { return new ElasticQueue; };
  }

  // The default backlog is tiny: a burst of connections would wait on SYN retries.
  void widen_backlog() {
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    Connection connection(sock);
    bool ok = true;
    for (std::size_t served = 0; served < keep_alive_max_count_; ++served) {
      if (!wait_for_request(sock)) break;
      connection.begin_request();
      t_close_after = false;
      bool closed = false;
      ok = process_request(connection, served + 1 == keep_alive_max_count_, closed, nullptr);
      if (!ok || closed || t_close_after) break;
    }
    if (t_close_after) linger(sock);
    t_close_after = false;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }

  // Waits for the first byte of the next request; false when idle too long or stopping.
  bool wait_for_request(int sock) const {
    auto until = HeadlessClock::now() + kIdleTimeout;
    while (svr_sock_ != INVALID_SOCKET) {
      auto left = until - HeadlessClock::now();
      if (left <= HeadlessClock::duration::zero()) return false;
      short revents = 0;
      if (wait_for(sock, POLLIN, std::min<HeadlessClock::duration>(left, kStopCheck), &revents))
        return (revents & POLLIN) != 0;
      if (revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    }
    return false;
  }

  static void linger(int sock) {
    ::shutdown(sock, SHUT_WR);
    auto until = HeadlessClock::now() + kLingerTime;
    std::size_t dropped = 0;
    char buffer[16384];
    while (dropped < kLingerBytes) {
      auto left = until - HeadlessClock::now();
      if (left <= HeadlessClock::duration::zero() || !wait_for(sock, POLLIN, left)) break;
      ssize_t n = ::recv(sock, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) break;
      if (n > 0) dropped += static_cast<std::size_t>(n);
    }
  }
};

// Enough open files for thousands of connections: the soft limit is raised to the hard one.
void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Answers go out as they are: the HTTP layer would otherwise brotli-compress every text
// answer at its slowest level (about 1.5 s of CPU for the 580 KB main script), which on
// loopback saves nothing. A body sent by a provider of known length is never compressed.
void headless_send(httplib::Response& res, std::string body, const std::string& type) {
  if (body.empty()) {
    res.set_content(std::move(body), type);
    return;
  }
  auto shared = std::make_shared<const std::string>(std::move(body));
  res.set_content_provider(shared->size(), type,
                           [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                             return sink.write(shared->data() + offset, length);
                           });
}

// A call's answer, {"ok":...,"value":...}, sent around its value without copying it: an
// answer may be megabytes (a page of a preview).
void headless_send_answer(httplib::Response& res, bool ok, std::string value) {
  struct Reply {
    std::string_view head;
    std::string value;
  };
  auto reply = std::make_shared<const Reply>(
      Reply{ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"value\":", std::move(value)});
  res.set_content_provider(
      reply->head.size() + reply->value.size() + 1, "application/json",
      [reply](size_t offset, size_t, httplib::DataSink& sink) {
        for (const std::string_view part :
             {reply->head, std::string_view(reply->value), std::string_view("}")}) {
          if (offset < part.size()) return sink.write(part.data() + offset, part.size() - offset);
          offset -= part.size();
        }
        return false;
      });
}

// Whether Accept-Encoding names brotli without refusing it (q=0).
bool headless_accepts_brotli(const std::string& accept) {
  std::size_t start = 0;
  while (start < accept.size()) {
    std::size_t end = accept.find(',', start);
    if (end == std::string::npos) end = accept.size();
    std::string item = accept.substr(start, end - start);
    start = end + 1;
    item.erase(
        std::remove_if(item.begin(), item.end(), [](char c) { return c == ' ' || c == '\t'; }),
        item.end());
    const std::size_t semi = item.find(';');
    if (item.substr(0, semi) != "br") continue;
    if (semi == std::string::npos) return true;
    const std::string params = item.substr(semi + 1);
    return !(params.starts_with("q=0") && params.find_first_not_of("0.", 2) == std::string::npos);
  }
  return false;
}

void headless_refuse(httplib::Response& res, int status, std::string_view body) {
  res.status = status;
  headless_send(res, std::string(body), "application/json");
}

}  // namespace

struct HeadlessServer::Impl {
  const AssetTable& assets;
  const IpcEntry& ipc;
  EventHub& events;
  Server server;
  int port = -1;
  // The open event streams, so that a stop ends them at once rather than at their next
  // keep-alive (the server's stop waits for every connection's thread).
  std::mutex streams_mutex;
  std::vector<std::weak_ptr<Stream>> streams;

  Impl(const AssetTable& a, const IpcEntry& i, EventHub& e) : assets(a), ipc(i), events(e) {}

  bool own_host(const std::string& host) const {
    return host == "127.0.0.1:" + std::to_string(port) ||
           host == "localhost:" + std::to_string(port);
  }
  bool own_origin(const std::string& origin) const {
    return origin == "http://127.0.0.1:" + std::to_string(port) ||
           origin == "http://localhost:" + std::to_string(port);
  }

  // Refuses requests that name another host (DNS rebinding) or come from another
  // origin's page; tools without an Origin header are let through to the key check.
  bool admitted(const httplib::Request& req, httplib::Response& res) const {
    bool ok = own_host(req.get_header_value("Host"));
    if (ok && req.has_header("Origin")) ok = own_origin(req.get_header_value("Origin"));
    if (ok && req.get_header_value("Sec-Fetch-Site") == "cross-site") ok = false;
    if (!ok) {
      res.status = 403;
      headless_send(res, "forbidden", "text/plain");
      // Whatever body came with it stays unread.
      t_close_after = true;
      res.set_header("Connection", "close");
    }
    return ok;
  }

  // The headers of a call are judged first (Host and Origin before routing, then the key
  // and the announced length), and only then is the body read, at most kMaxCallBody bytes.
  // False when the request is already answered (refused).
  bool take_body(const httplib::Request& req, httplib::Response& res,
                 const httplib::ContentReader* reader, std::string& key, std::string& body) {
    // Already percent-decoded by the HTTP layer: clients send the key encoded.
    key = req.get_header_value("X-Tovanel-Key");
    if (!ipc.accepts_key(key)) {
      shell_log(log::Level::Warn, "IPC message refused: invalid invoke key");
      close_with(res, 403, kInvalidKey);
      return false;
    }
    const bool chunked = req.get_header_value("Transfer-Encoding") == "chunked";
    std::size_t announced = 0;
    if (!chunked && req.has_header("Content-Length")) {
      const std::string length = req.get_header_value("Content-Length");
      if (length.empty() || length.size() > 12 ||
          !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        close_with(res, 400, kInvalidMessage);
        return false;
      }
      if (std::stoull(length) > kMaxCallBody) {
        close_with(res, 413, kHeadlessTooLarge);
        return false;
      }
      announced = std::stoull(length);
    }
    // Room for the announced body at once: grown as it arrives, a large one would be
    // copied again and again and held twice meanwhile.
    body.reserve(announced);
    if (reader) {
      bool too_large = false;
      bool read = (*reader)([&](const char* data, size_t size) {
        if (body.size() + size > kMaxCallBody) {
          too_large = true;
          return false;
        }
        body.append(data, size);
        return true;
      });
      if (too_large) {
        close_with(res, 413, kHeadlessTooLarge);
        return false;
      }
      if (!read) {
        close_with(res, 400, kInvalidMessage);
        return false;
      }
    }
    return true;
  }

  // One call.
  void handle_call(const httplib::Request& req, httplib::Response& res,
                   const httplib::ContentReader* reader) {
    std::string key, body;
    if (!take_body(req, res, reader, key, body)) return;
    auto message = read_ipc_body(std::move(body));
    body = std::string();
    if (!message) return headless_refuse(res, 400, kInvalidMessage);
    message->key = key;
    auto promise = std::make_shared<std::promise<IpcAnswer>>();
    auto future = promise->get_future();
    ipc.handle(std::move(*message), [promise](IpcAnswer a) { promise->set_value(std::move(a)); });
    message.reset();
    IpcAnswer answer = future.get();
    headless_send_answer(res, answer.ok, std::move(answer.json));
  }

  // Several calls in one request: one envelope a line (JSON text holds no raw line break),
  // each read and judged as a call of its own, all answered together, in their order, as
  // an array of {"ok":...,"value":...}. A page that asks for many quick reads at once pays
  // for one request instead of one each, and takes their answers in one go.
  void handle_batch(const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader* reader) {
    std::string key, text;
    if (!take_body(req, res, reader, key, text)) return;
    std::vector<IpcMessage> messages;
    std::string_view body(text);
    while (!body.empty()) {
      const std::size_t end = std::min(body.find('\n'), body.size());
      std::string_view line = body.substr(0, end);
      body.remove_prefix(std::min(end + 1, body.size()));
      if (line.empty()) continue;
      auto message = read_ipc_message(line);
      if (!message || messages.size() == kMaxBatchCalls)
        return headless_refuse(res, 400, kInvalidMessage);
      message->key = key;
      messages.push_back(std::move(*message));
    }
    if (messages.empty()) return headless_refuse(res, 400, kInvalidMessage);
    std::vector<std::future<IpcAnswer>> pending;
    pending.reserve(messages.size());
    for (auto& message : messages) {
      auto promise = std::make_shared<std::promise<IpcAnswer>>();
      pending.push_back(promise->get_future());
      ipc.handle(std::move(message), [promise](IpcAnswer a) { promise->set_value(std::move(a)); });
    }
    std::vector<IpcAnswer> answers;
    answers.reserve(pending.size());
    std::size_t size = 2;
    for (auto& answer : pending) {
      answers.push_back(answer.get());
      size += answers.back().json.size() + 24;
    }
    std::string out;
    out.reserve(size);
    out += '[';
    for (std::size_t i = 0; i < answers.size(); ++i) {
      if (i > 0) out += ',';
      out += answers[i].ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"value\":";
      out += answers[i].json;
      out += '}';
    }
    out += ']';
    headless_send(res, std::move(out), "application/json");
  }

  static void close_with(httplib::Response& res, int status, std::string_view body) {
    headless_refuse(res, status, body);
    t_close_after = true;
    res.set_header("Connection", "close");
  }

  void setup() {
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return admitted(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                : httplib::Server::HandlerResponse::Handled;
    });
    // Small request and answer pairs: without this each round trip waits on delayed ACKs.
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1000);
    server.set_payload_max_length(kMaxCallBody);
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                {"Cache-Control", "no-store"},
                                {"Referrer-Policy", "no-referrer"}});
    // A fault of a handler: a fixed answer; its text stays in no header.
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
          res.status = 500;
          headless_send(res, "internal error", "text/plain");
        });

    server.Get(std::string(kBridgePath), [](const httplib::Request&, httplib::Response& res) {
      headless_send(res, std::string(headless_bridge_script()), "text/javascript;charset=utf-8");
    });

    server.Post(std::string(kIpcPath),
                [this](const httplib::Request& req, httplib::Response& res,
                       const httplib::ContentReader& reader) { handle_call(req, res, &reader); });
    server.Post(std::string(kIpcBatchPath),
                [this](const httplib::Request& req, httplib::Response& res,
                       const httplib::ContentReader& reader) { handle_batch(req, res, &reader); });
    // A call without a body reaches the plain handler.
    server.Post(std::string(kIpcPath), [this](const httplib::Request& req, httplib::Response& res) {
      handle_call(req, res, nullptr);
    });

    server.Get(
        std::string(kEventsPath), [this](const httplib::Request& req, httplib::Response& res) {
          // EventSource cannot send headers: the key comes in the query.
          if (!ipc.accepts_key(req.get_param_value("key"))) {
            res.status = 403;
            headless_send(res, "invalid invoke key", "text/plain");
            return;
          }
          auto stream = std::make_shared<Stream>();
          {
            std::lock_guard lock(streams_mutex);
            std::erase_if(streams, [](const std::weak_ptr<Stream>& s) { return s.expired(); });
            streams.push_back(stream);
          }
          int id = events.subscribe([stream](const std::string& event, const std::string& payload) {
            std::lock_guard lock(stream->mutex);
            stream->queue.push_back("data: {\"event\":" + nlohmann::json(event).dump() +
                                    ",\"payload\":" + payload + "}\n\n");
            stream->cv.notify_one();
          });
          res.set_header("Cache-Control", "no-store");
          res.set_chunked_content_provider(
              "text/event-stream",
              [stream](size_t, httplib::DataSink& sink) {
                std::unique_lock lock(stream->mutex);
                stream->cv.wait_for(lock, std::chrono::seconds(15),
                                    [&] { return !stream->queue.empty() || stream->closed; });
                if (stream->closed) return false;
                if (stream->queue.empty()) return sink.write(": keep-alive\n\n", 15);
                while (!stream->queue.empty()) {
                  std::string chunk = std::move(stream->queue.front());
                  stream->queue.pop_front();
                  if (!sink.write(chunk.data(), chunk.size())) return false;
                }
                return true;
              },
              [this, stream, id](bool) {
                events.unsubscribe(id);
                std::lock_guard lock(stream->mutex);
                stream->closed = true;
              });
        });

    server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      try {
        // A file as built is sent as the brotli stream it is stored as, undecoded.
        const bool brotli = headless_accepts_brotli(req.get_header_value("Accept-Encoding"));
        AssetResponse asset = serve_asset(assets, req.path, !brotli);
        const bool html = asset.key == "/index.html" || asset.content_type.starts_with("text/html");
        if (html) asset.body = with_bridge_tag(std::move(asset.body));
        if (asset.csp) res.set_header("Content-Security-Policy", *asset.csp);
        res.set_header("Vary", "Accept-Encoding");
        if (!html && brotli) {
          res.set_header("Content-Encoding", "br");
          asset.body = std::string(asset.source->brotli);
        }
        headless_send(res, std::move(asset.body), asset.content_type);
      } catch (const std::exception& e) {
        res.status = 404;
        headless_send(res, "not found", "text/plain");
      }
    });
  }
};

HeadlessServer::HeadlessServer(const AssetTable& assets, const IpcEntry& ipc, EventHub& events)
    : impl_(std::make_unique<Impl>(assets, ipc, events)) {
  impl_->setup();
}

HeadlessServer::~HeadlessServer() { stop(); }

int HeadlessServer::bind(int port) {
  raise_open_file_limit();
  if (port == 0)
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  else
    impl_->port = impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
  if (impl_->port > 0) impl_->server.widen_backlog();
  return impl_->port;
}

void HeadlessServer::serve() { impl_->server.listen_after_bind(); }

void HeadlessServer::stop() {
  if (!impl_) return;
  {
    std::lock_guard lock(impl_->streams_mutex);
    for (const auto& weak : impl_->streams) {
      if (auto stream = weak.lock()) {
        std::lock_guard stream_lock(stream->mutex);
        stream->closed = true;
        stream->cv.notify_all();
      }
    }
  }
  impl_->server.stop();
}

int HeadlessServer::port() const { return impl_->port; }

}  // namespace tovanel::shell
