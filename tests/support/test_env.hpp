#pragma once
// Shared fixtures for the test programs: a temporary folder per test and
// environment variables set for the duration of a scope.

#include <filesystem>
#include <optional>
#include <string>

namespace tovanel::testing {

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) one environment variable and restores it on exit.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A port on 127.0.0.1 that was free a moment ago: nothing listens there until a test does.
int unused_loopback_port();

}  // namespace tovanel::testing
