#include "util/password.hpp"

#include <array>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "error/app_error.hpp"

namespace tovanel {
namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), buf.size(), pipe) != nullptr) out += buf.data();
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(PasswordHash, MatchesTheReferenceCommandLineTool) {
  // The command-line tool of the reference implementation, with our parameters and a
  // fixed 16-byte salt.
  const std::string salt = "0123456789abcdef";
  const std::string password = "parolă-sigură ț";
  const std::string reference =
      run("printf '%s' '" + password + "' | argon2 " + salt + " -id -t 2 -k 19456 -p 1 -l 32 -e");
  ASSERT_EQ(reference.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << reference;
  EXPECT_TRUE(util::verify_password(password, reference));
  EXPECT_FALSE(util::verify_password(password + " ", reference));
  const auto* bytes = reinterpret_cast<const unsigned char*>(salt.data());
  EXPECT_EQ(util::hash_password_with_salt(password, {bytes, salt.size()}), reference);
}

TEST(PasswordHash, FreshHashesHaveTheStoredFormAndRandomSalts) {
  const std::string a = util::hash_password("secret-123");
  const std::string b = util::hash_password("secret-123");
  EXPECT_EQ(a.size(), 97u);
  EXPECT_EQ(a.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(util::verify_password("secret-123", a));
  EXPECT_FALSE(util::verify_password("secret-124", a));
}

TEST(PasswordHash, MalformedStoredStringsNeverVerify) {
  const std::string good = util::hash_password("secret-123");
  const std::string argon2i =
      run("printf '%s' 'secret-123' | argon2 0123456789abcdef -i -t 2 -k 19456 -p 1 -l 32 -e");
  for (const std::string& stored :
       {std::string(), std::string("secret-123"), good.substr(0, 60),
        std::string("$argon2id$v=19$m=19456,t=2,p=1$$"), good + "A", argon2i}) {
    SCOPED_TRACE(stored);
    EXPECT_FALSE(util::verify_password("secret-123", stored));
  }
}

}  // namespace
}  // namespace tovanel
