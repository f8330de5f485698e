// The credential store against a real Secret Service: a private session bus and a
// keyring daemon started here, with their files in a temporary folder.

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "anaf/token_store.hpp"
#include "shell/services.hpp"
#include "support/test_env.hpp"

namespace tovanel::shell {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// Starts `argv` with `input` on its standard input and its output read until the first
// `lines` lines; answers the pid and the lines read.
pid_t spawn(std::vector<std::string> argv, const std::string& input, int lines,
            std::vector<std::string>& out) {
  int in[2], outp[2];
  if (pipe(in) != 0 || pipe(outp) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(outp[1], 1);
    close(in[1]);
    close(outp[0]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(outp[1]);
  if (!input.empty()) (void)!write(in[1], input.data(), input.size());
  close(in[1]);
  FILE* f = fdopen(outp[0], "r");
  std::array<char, 1024> buffer{};
  for (int i = 0; i < lines && std::fgets(buffer.data(), buffer.size(), f); ++i) {
    std::string line = buffer.data();
    while (!line.empty() && line.back() == '\n') line.pop_back();
    out.push_back(line);
  }
  return pid;
}

constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

class SecretService : public ::testing::Test {
 protected:
  void SetUp() override {
    // A bus that activates nothing: with the system's service files the first call could
    // start a second keyring daemon without the unlocked login collection, which then asks
    // for a password on a display that does not exist.
    const auto config = dir_.path() / "bus.conf";
    std::ofstream(config) << kBusConfig;
    std::vector<std::string> bus;
    bus_pid_ =
        spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"},
              "", 1, bus);
    if (bus_pid_ <= 0 || bus.empty() || bus[0].empty())
      GTEST_SKIP() << "no session bus could be started (dbus-daemon missing?)";
    address_.emplace("DBUS_SESSION_BUS_ADDRESS", bus[0]);
    data_.emplace("XDG_DATA_HOME", dir_.path().string());
    runtime_.emplace("XDG_RUNTIME_DIR", dir_.path().string());
    std::vector<std::string> ignored;
    // An empty password on standard input creates and unlocks the login keyring.
    keyring_pid_ =
        spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, "\n", 0,
              ignored);
    if (keyring_pid_ <= 0) GTEST_SKIP() << "gnome-keyring-daemon could not be started";
    store_ = secret_service_store();
    // The daemon takes a moment to claim its name on the bus.
    for (int i = 0; i < 50; ++i) {
      try {
        store_->get("probe", "probe");
        return;
      } catch (const std::exception& e) {
        last_error_ = e.what();
      }
      usleep(100'000);
    }
    GTEST_SKIP() << "the Secret Service did not answer: " << last_error_;
  }
  void TearDown() override {
    for (pid_t pid : {keyring_pid_, bus_pid_}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  TempDir dir_;
  pid_t bus_pid_ = -1, keyring_pid_ = -1;
  std::optional<ScopedEnv> address_, data_, runtime_;
  std::shared_ptr<CredentialStore> store_;
  std::string last_error_;
};

TEST_F(SecretService, KeepsEntriesByServiceAndAccountAndTheTokenLayout) {
  // 2000 bytes of UTF-8, the largest piece the token store writes.
  std::string piece;
  while (piece.size() < 1998) piece += "ș";
  piece += "ab";
  ASSERT_EQ(piece.size(), 2000u);
  store_->set("svc-a", "acct", piece);
  store_->set("svc-b", "acct", "other");
  EXPECT_EQ(store_->get("svc-a", "acct"), piece);
  EXPECT_EQ(store_->get("svc-b", "acct"), "other");
  EXPECT_EQ(store_->get("svc-a", "missing"), std::nullopt);
  EXPECT_TRUE(store_->remove("svc-a", "acct"));
  EXPECT_FALSE(store_->remove("svc-a", "acct"));
  EXPECT_EQ(store_->get("svc-b", "acct"), "other");

  const anaf::TokenBundle bundle{std::string(4100, 'x'), "refresh", 1'900'000'000};
  ASSERT_TRUE(anaf::save_company_token(*store_, "company-1", bundle).ok());
  EXPECT_EQ(anaf::load_company_token(*store_, "company-1"), bundle);
  anaf::delete_company_token(*store_, "company-1");
  EXPECT_FALSE(anaf::load_company_token(*store_, "company-1").has_value());
  EXPECT_EQ(store_->get(std::string(anaf::kTokenService), "company-1::at::0"), std::nullopt);
}

}  // namespace
}  // namespace tovanel::shell
