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
  function envelope(cmd, args, options) {
    return JSON.stringify({
      cmd: String(cmd), payload: args === undefined ? {} : args,
      poll: !!(options && options.poll)
    });
  }
  function post(path, body) {
    return fetch(path, {
      method: "POST",
      // The server's HTTP layer percent-decodes header values; sent encoded, a key
      // holding "%" and two hex digits arrives as drawn.
      headers: { "Content-Type": "application/json", "X-Tovanel-Key": encodeURIComponent(key || "") },
      body: body
    }).then(function (r) { return r.json(); });
  }
  // Calls asked for together (options.together names their group) in one run of the page's
  // code go as one request a group once that run ends, answered all at once: a first
  // screen's twenty quick reads cost one request and one redraw instead of twenty.
  var groups = null;
  function sendGroups() {
    var all = groups;
    groups = null;
    Object.keys(all).forEach(function (name) {
      var calls = all[name];
      if (calls.length === 1) {
        post("/__tovanel/ipc", calls[0].body).then(calls[0].resolve, calls[0].reject);
        return;
      }
      post("/__tovanel/ipc-batch", calls.map(function (c) { return c.body; }).join("\n")).then(
        function (answers) {
          calls.forEach(function (c, i) {
            // A refusal of the whole request is every call's answer.
            c.resolve(Array.isArray(answers) ? answers[i] : answers);
          });
        },
        function (e) {
          calls.forEach(function (c) { c.reject(e); });
        }
      );
    });
  }
  window.__TOVANEL_IPC__ = Object.freeze({
    invoke: function (cmd, args, options) {
      var body = envelope(cmd, args, options);
      var name = options && options.together;
      if (!name) return post("/__tovanel/ipc", body).then(settle);
      return new Promise(function (resolve, reject) {
        if (!groups) {
          groups = Object.create(null);
          Promise.resolve().then(sendGroups);
        }
        (groups[name] = groups[name] || []).push({ body: body, resolve: resolve, reject: reject });
      }).then(settle);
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
