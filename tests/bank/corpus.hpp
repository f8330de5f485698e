#pragma once
// The small statement files shared by the reader tests and the fuzz targets' seeds.
#include <fstream>
#include <sstream>
#include <string>

namespace tovanel::testing {

inline std::string corpus_file(const std::string& name) {
  std::ifstream in(std::string(TOVANEL_SOURCE_DIR) + "/tests/fuzz/corpus/" + name,
                   std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tovanel::testing
