#pragma once
// Password hashes as Argon2id PHC strings:
//   $argon2id$v=19$m=19456,t=2,p=1$<22-character salt>$<43-character hash>

#include <span>
#include <string>
#include <string_view>

namespace tovanel::util {

inline constexpr unsigned kArgon2MemoryKib = 19456;
inline constexpr unsigned kArgon2Iterations = 2;
inline constexpr unsigned kArgon2Parallelism = 1;
inline constexpr std::size_t kArgon2SaltBytes = 16;
inline constexpr std::size_t kArgon2HashBytes = 32;

// The PHC string of `password` with a fresh 16-byte salt from the kernel's random source.
// Throws AppError (Other) "password hash failed: {}" with the library's text.
std::string hash_password(std::string_view password);

// The same with a given salt; for checks against other tools.
std::string hash_password_with_salt(std::string_view password, std::span<const unsigned char> salt);

// True only when `stored` is an Argon2id PHC string and `password` hashes to it under the
// parameters and salt it names. Never throws: malformed input is simply false.
bool verify_password(std::string_view password, std::string_view stored);

}  // namespace tovanel::util
