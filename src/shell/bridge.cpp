#include "shell/bridge.hpp"

#include <nlohmann/json.hpp>

namespace tovanel::shell {
namespace {

constexpr std::string_view kCommon = R"JS(
  var listeners = Object.create(null);
  function dispatch(event, payload) {
    var list = listeners[event];
    if (!list) return;
    list.slice().forEach(function (handler) {
      try { handler(payload); } catch (e) { console.error(e); }
    });
  }
  function listen(event, handler) {
    (listeners[event] = listeners[event] || []).push(handler);
    return function () {
      var list = listeners[event] || [];
      var i = list.indexOf(handler);
      if (i >= 0) list.splice(i, 1);
    };
  }
  function settle(answer) {
    if (answer && answer.ok) return answer.value;
    throw answer ? answer.value : "no answer";
  }
)JS";

constexpr std::string_view kBridgeWindow = R"JS(
  var post = window.webkit.messageHandlers.tovanel;
  Object.defineProperty(window, "__TOVANEL_IPC__", {
    value: Object.freeze({
      invoke: function (cmd, args, options) {
        // The key leads, so the shell checks it before it reads anything else.
        var message = KEY + JSON.stringify({
          cmd: String(cmd), payload: args === undefined ? {} : args,
          poll: !!(options && options.poll)
        });
        return post.postMessage(message).then(function (reply) {
          return settle(JSON.parse(reply));
        });
      },
      listen: listen,
      _dispatch: dispatch
    })
  });
})();
)JS";

constexpr std::string_view kHeadless = R"JS((function () {
  "use strict";
  var key = null;
  var match = /(?:^#|&)key=([^&]+)/.exec(window.location.hash);
  if (match) {
    key = decodeURIComponent(match[1]);
    try { sessionStorage.setItem("tovanel.key", key); } catch (e) {}
    history.replaceState(null, "", window.location.pathname + window.location.search);
  } else {
    try { key = sessionStorage.getItem("tovanel.key"); } catch (e) {}
  }
)JS";

constexpr std::string_view kHeadlessTail = R"JS(
  window.__TOVANEL_IPC__ = Object.freeze({
    invoke: function (cmd, args, options) {
      return fetch("/__tovanel/ipc", {
        method: "POST",
        // The server's HTTP layer percent-decodes header values; sent encoded, a key
        // holding "%" and two hex digits arrives as drawn.
        headers: { "Content-Type": "application/json", "X-Tovanel-Key": encodeURIComponent(key || "") },
        body: JSON.stringify({
          cmd: String(cmd), payload: args === undefined ? {} : args,
          poll: !!(options && options.poll)
        })
      }).then(function (r) { return r.json(); }).then(settle);
    },
    listen: listen
  });
  if (key) {
    var source = new EventSource("/__tovanel/events?key=" + encodeURIComponent(key));
    source.onmessage = function (e) {
      var data = JSON.parse(e.data);
      dispatch(data.event, data.payload);
    };
  }
})();
)JS";

}  // namespace

std::string window_bridge_script(std::string_view key) {
  std::string out = "(function () {\n  \"use strict\";\n  var KEY = ";
  out += nlohmann::json(std::string(key)).dump();
  out +=
      ";\n  if (!window.webkit || !window.webkit.messageHandlers || "
      "!window.webkit.messageHandlers.tovanel) return;";
  out += kCommon;
  out += kBridgeWindow;
  return out;
}

std::string_view headless_bridge_script() {
  static const std::string script =
      std::string(kHeadless) + std::string(kCommon) + std::string(kHeadlessTail);
  return script;
}

std::string with_bridge_tag(std::string html) {
  std::string tag = "<script src=\"" + std::string(kBridgePath) + "\"></script>";
  size_t head = html.find("<head>");
  if (head != std::string::npos)
    html.insert(head + 6, tag);
  else
    html.insert(0, tag);
  return html;
}

}  // namespace tovanel::shell
