#include "util/password.hpp"

#include <argon2.h>
#include <malloc.h>

#include <array>
#include <mutex>
#include <vector>

#include <fmt/format.h>
#include <openssl/rand.h>

#include "error/app_error.hpp"

namespace tovanel::util {
namespace {

[[noreturn]] void hash_failed(std::string_view detail) {
  throw AppError::other(fmt::format("password hash failed: {}", detail));
}

// The hash's 19 MiB of working memory comes from malloc. glibc raises its mmap threshold
// after the first such block is freed, so later blocks are carved from the calling thread's
// arena, whose top is never given back: every worker thread that ever hashed would keep its
// own 19 MiB. A fixed threshold keeps every block of a megabyte or more on its own mapping,
// returned to the system when freed.
void give_large_blocks_back() {
  static std::once_flag once;
  std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
}

}  // namespace

std::string hash_password_with_salt(std::string_view password,
                                    std::span<const unsigned char> salt) {
  const std::size_t encoded_len =
      argon2_encodedlen(kArgon2Iterations, kArgon2MemoryKib, kArgon2Parallelism,
                        static_cast<uint32_t>(salt.size()), kArgon2HashBytes, Argon2_id);
  std::vector<char> encoded(encoded_len);
  give_large_blocks_back();
  const int rc = argon2id_hash_encoded(kArgon2Iterations, kArgon2MemoryKib, kArgon2Parallelism,
                                       password.data(), password.size(), salt.data(), salt.size(),
                                       kArgon2HashBytes, encoded.data(), encoded.size());
  if (rc != ARGON2_OK) hash_failed(argon2_error_message(rc));
  return std::string(encoded.data());
}

std::string hash_password(std::string_view password) {
  std::array<unsigned char, kArgon2SaltBytes> salt{};
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
    hash_failed("random source unavailable");
  }
  return hash_password_with_salt(password, salt);
}

bool verify_password(std::string_view password, std::string_view stored) {
  // argon2id_verify decodes whatever parameters the string names; only the Argon2id form
  // is ours, so anything else is refused before any work.
  if (stored.rfind("$argon2id$", 0) != 0) return false;
  const std::string encoded(stored);
  give_large_blocks_back();
  return argon2id_verify(encoded.c_str(), password.data(), password.size()) == ARGON2_OK;
}

}  // namespace tovanel::util
