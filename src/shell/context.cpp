#include "shell/context.hpp"

#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "core/paths.hpp"
#include "shell/assets.hpp"

namespace tovanel::shell {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct ThreadJob {
  std::optional<AppContext> context;
};

void* context_thread(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  try {
    job->context = build_app_context();
  } catch (...) {
    job->context.reset();
  }
  return nullptr;
}

}  // namespace

Version parse_version(std::string_view text) {
  Version v;
  int* parts[] = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    auto [next, ec] = std::from_chars(p, end, *parts[i]);
    if (ec != std::errc() || next == p) throw std::invalid_argument("invalid version");
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') throw std::invalid_argument("invalid version");
      ++p;
    }
  }
  if (p != end) throw std::invalid_argument("invalid version");
  return v;
}

std::vector<std::uint8_t> app_icon_rgba(int size) {
  // A blue rounded square with a white "T".
  std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4, 0);
  double r = size * 0.18;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double dx = std::max({r - x, 0.0, x - (size - 1 - r)});
      double dy = std::max({r - y, 0.0, y - (size - 1 - r)});
      if (dx * dx + dy * dy > r * r) continue;
      bool bar = y >= size * 0.22 && y < size * 0.36 && x >= size * 0.2 && x < size * 0.8;
      bool stem = y >= size * 0.22 && y < size * 0.8 && x >= size * 0.43 && x < size * 0.57;
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
      if (bar || stem) {
        p[0] = p[1] = p[2] = 255;
      } else {
        p[0] = 0x1f, p[1] = 0x5f, p[2] = 0xbf;
      }
      p[3] = 255;
    }
  }
  return px;
}

AppContext build_app_context() {
  AppContext c;
  c.product_name = "Tovanel";
  c.version = parse_version(TOVANEL_VERSION);
  c.identifier = kAppIdentifier;
  c.description = "Tovanel — Aplicație desktop pentru e-Factura ANAF";
  c.assets = &embedded_assets();
  c.icon_rgba_128 = app_icon_rgba(128);
  c.icon_rgba_32 = app_icon_rgba(32);
  return c;
}

AppContext build_app_context_on_thread() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t thread;
  ThreadJob job;
  if (pthread_attr_setstacksize(&attr, kContextStack) != 0 ||
      pthread_create(&thread, &attr, context_thread, &job) != 0) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::exit(101);
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fputs("error while creating the application context\n", stderr);
    std::exit(101);
  }
  return std::move(*job.context);
}

}  // namespace tovanel::shell
