// Keyed-hash port: HMAC-SHA-256 and random bytes from the system's
// cryptography (OpenSSL's libcrypto on the posix side, CNG's BCrypt on
// Windows). The program never computes a cryptographic hash by hand.

#ifndef KVINTA_PLATFORM_KEYED_HASH_H_
#define KVINTA_PLATFORM_KEYED_HASH_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace kv {

inline constexpr size_t kHmacSha256Size = 32;

// *digest receives the 32 bytes of HMAC-SHA-256 of data under key. Safe to
// call from any thread.
[[nodiscard]] Status HmacSha256(std::string_view key, std::string_view data, std::string* digest);

// *bytes receives count bytes from the system's cryptographic random
// generator. Safe to call from any thread.
[[nodiscard]] Status RandomBytes(size_t count, std::string* bytes);

}  // namespace kv

#endif  // KVINTA_PLATFORM_KEYED_HASH_H_
