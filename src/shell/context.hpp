#pragma once
// The fixed configuration the shell needs before it opens anything: the package
// information, the one window, the security policy, the icons and the asset table.
// Built once per process on a thread with an 8 MiB stack.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::shell {

struct AssetTable;

struct Version {
  int major = 0, minor = 0, patch = 0;
};

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "Tovanel";
  int width = 1280, height = 800;
  int min_width = 1024, min_height = 600;
  bool resizable = true;
};

struct AppContext {
  std::string product_name;
  Version version;
  std::string identifier;
  std::string description;
  WindowConfig window;
  const AssetTable* assets = nullptr;
  std::vector<std::uint8_t> icon_rgba_128;  // 128 x 128 RGBA, 65536 bytes
  std::vector<std::uint8_t> icon_rgba_32;   // 32 x 32 RGBA, 4096 bytes
};

// Throws std::invalid_argument for a version text that does not parse.
Version parse_version(std::string_view text);
AppContext build_app_context();

// The program's icon drawn at `size` x `size` pixels, RGBA.
std::vector<std::uint8_t> app_icon_rgba(int size);

// Runs build_app_context on a new thread with an 8 MiB stack and waits for it. On
// failure prints the fixed text to standard error and exits with status 101.
AppContext build_app_context_on_thread();

}  // namespace tovanel::shell
