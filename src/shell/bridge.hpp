#pragma once
// The page side of the IPC: window.__TOVANEL_IPC__ with invoke(command, args, options)
// and listen(event, handler). Resolved answers resolve the promise; rejections reject it
// with the answer's value unchanged (an object or a bare string).

#include <string>
#include <string_view>

namespace tovanel::shell {

// For the window: injected as a user script into the program's own pages only; carries
// the invoke key and posts to the "tovanel" script message handler.
std::string window_bridge_script(std::string_view key);

// For the headless server: served as /__tovanel/bridge.js. It holds no key: the page takes
// it from the address fragment the launcher handed out ("#key=...") and keeps it in
// session storage, so no other origin can read it by loading this script.
std::string_view headless_bridge_script();

inline constexpr std::string_view kBridgePath = "/__tovanel/bridge.js";
inline constexpr std::string_view kIpcPath = "/__tovanel/ipc";
inline constexpr std::string_view kIpcBatchPath = "/__tovanel/ipc-batch";
inline constexpr std::string_view kEventsPath = "/__tovanel/events";

// The entry page with the bridge loaded before any other script (headless only).
std::string with_bridge_tag(std::string html);

}  // namespace tovanel::shell
