#pragma once

namespace tovanel {

// The program's start function: the process entry calls it and returns its exit status.
int run(int argc, char** argv);

}  // namespace tovanel
