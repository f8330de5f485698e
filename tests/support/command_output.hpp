#pragma once
// The standard output of a shell command, for reading documents back with independent
// tools (pdftotext, pdfinfo, xmllint); empty when the command cannot be started.

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace tovanel::testing {

inline std::string command_output(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  return out;
}

}  // namespace tovanel::testing
