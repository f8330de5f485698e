#pragma once
// A validator kit whose Java runtime is a shell script: the test writes what the script
// does with its arguments ($6 the XML under test, $7 the result file). The script notes
// the folder it was handed in `dirs` so a test can see that the folder was removed.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/test_env.hpp"

namespace tovanel::testing {

class FakeKit {
 public:
  explicit FakeKit(const std::string& body, const std::string& code = "D300") {
    namespace fs = std::filesystem;
    fs::create_directories(root() / "duk" / "lib");
    fs::create_directories(root() / "jre-min" / "bin");
    touch(root() / "duk" / "DUKIntegrator.jar");
    touch(root() / "duk" / "lib" / (code + "Validator.jar"));
    set_body(body);
  }

  void set_body(const std::string& body) {
    const auto java = root() / "jre-min" / "bin" / "java";
    std::ofstream(java) << "#!/bin/sh\necho \"$(dirname \"$6\")\" >> '"
                        << (root() / "dirs").string() << "'\n"
                        << body << "\n";
    ::chmod(java.c_str(), 0755);
  }

  const std::filesystem::path& root() const { return dir_.path(); }

  // The private folders the runs were handed, in run order.
  std::vector<std::string> folders() const {
    std::vector<std::string> out;
    std::ifstream in(root() / "dirs");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  static void touch(const std::filesystem::path& p) { std::ofstream(p) << ""; }
  TempDir dir_;
};

}  // namespace tovanel::testing
