#include "lib/run.hpp"

#include <cstdio>

namespace tovanel {

int run(int argc, char** argv) {
  std::puts("Tovanel " TOVANEL_VERSION);
  return 0;
}

}  // namespace tovanel
