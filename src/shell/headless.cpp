#include "shell/headless.hpp"

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <future>

#include <nlohmann/json.hpp>

#include "error/app_error.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/ipc.hpp"
#include "shell/shell_log.hpp"

namespace tovanel::shell {
namespace {

// One event stream: a queue the hub fills and the connection drains.
struct Stream {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::string> queue;
  bool closed = false;
};

}  // namespace

struct HeadlessServer::Impl {
  const AssetTable& assets;
  const IpcEntry& ipc;
  EventHub& events;
  httplib::Server server;
  int port = -1;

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
      res.set_content("forbidden", "text/plain");
    }
    return ok;
  }

  void setup() {
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return admitted(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                : httplib::Server::HandlerResponse::Handled;
    });
    // Small request and answer pairs: without this each round trip waits on delayed ACKs.
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1000);
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                {"Cache-Control", "no-store"},
                                {"Referrer-Policy", "no-referrer"}});

    server.Get(std::string(kBridgePath), [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(headless_bridge_script()), "text/javascript;charset=utf-8");
    });

    server.Post(std::string(kIpcPath), [this](const httplib::Request& req, httplib::Response& res) {
      IpcMessage message;
      // Already percent-decoded by the HTTP layer: clients send the key encoded.
      message.key = req.get_header_value("X-Tovanel-Key");
      auto body = nlohmann::json::parse(req.body, nullptr, false);
      if (!body.is_object() || !body.contains("cmd") || !body["cmd"].is_string()) {
        res.status = 400;
        res.set_content(R"({"ok":false,"value":"invalid message"})", "application/json");
        return;
      }
      message.command = body["cmd"].get<std::string>();
      message.payload_json = body.contains("payload") ? body["payload"].dump() : "{}";
      message.background_poll = body.value("poll", false);
      auto promise = std::make_shared<std::promise<IpcAnswer>>();
      auto future = promise->get_future();
      ipc.handle(message, [promise](IpcAnswer a) { promise->set_value(std::move(a)); });
      IpcAnswer answer = future.get();
      if (!key_matches_status(answer, message)) res.status = 403;
      res.set_content(std::string("{\"ok\":") + (answer.ok ? "true" : "false") +
                          ",\"value\":" + answer.json + "}",
                      "application/json");
    });

    server.Get(
        std::string(kEventsPath), [this](const httplib::Request& req, httplib::Response& res) {
          // EventSource cannot send headers: the key comes in the query.
          if (!ipc.accepts_key(req.get_param_value("key"))) {
            res.status = 403;
            res.set_content("invalid invoke key", "text/plain");
            return;
          }
          auto stream = std::make_shared<Stream>();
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
        AssetResponse asset = serve_asset(assets, req.path);
        if (asset.key == "/index.html" || asset.content_type.starts_with("text/html"))
          asset.body = with_bridge_tag(std::move(asset.body));
        if (asset.csp) res.set_header("Content-Security-Policy", *asset.csp);
        res.set_content(std::move(asset.body), asset.content_type);
      } catch (const std::exception& e) {
        res.status = 404;
        res.set_content("not found", "text/plain");
      }
    });
  }

  static bool key_matches_status(const IpcAnswer& answer, const IpcMessage&) {
    return answer.ok || answer.json != "\"invalid invoke key\"";
  }
};

HeadlessServer::HeadlessServer(const AssetTable& assets, const IpcEntry& ipc, EventHub& events)
    : impl_(std::make_unique<Impl>(assets, ipc, events)) {
  impl_->setup();
}

HeadlessServer::~HeadlessServer() { stop(); }

int HeadlessServer::bind(int port) {
  if (port == 0)
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  else
    impl_->port = impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
  return impl_->port;
}

void HeadlessServer::serve() { impl_->server.listen_after_bind(); }

void HeadlessServer::stop() {
  if (impl_) impl_->server.stop();
}

int HeadlessServer::port() const { return impl_->port; }

}  // namespace tovanel::shell
