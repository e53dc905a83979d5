// The keyed-hash port on CNG (BCrypt).

#include <windows.h>

#include <bcrypt.h>

#include "platform/keyed_hash.h"

namespace kv {
namespace {

// NTSTATUS warnings and errors have the top bit set and so are negative; informational codes count
// as success.
bool Succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

Status HmacSha256(std::string_view key, std::string_view data, std::string* digest) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!Succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr,
                                             BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
    return Status::IOError("HMAC-SHA-256 is not available");
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char out[kHmacSha256Size];
  // CNG takes non-const pointers, so it is given copies of the caller's views.
  std::string key_copy(key);
  std::string data_copy(data);
  bool ok = Succeeded(BCryptCreateHash(algorithm, &hash, nullptr, 0,
                                       reinterpret_cast<PUCHAR>(key_copy.data()),
                                       static_cast<ULONG>(key_copy.size()), 0));
  // Each step runs only if the one before succeeded; a failure still reaches the cleanup below.
  ok = ok && Succeeded(BCryptHashData(hash, reinterpret_cast<PUCHAR>(data_copy.data()),
                                      static_cast<ULONG>(data_copy.size()), 0));
  ok = ok && Succeeded(BCryptFinishHash(hash, out, sizeof out, 0));
  // The hash object has to go before the provider it was created from.
  if (hash != nullptr) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!ok) return Status::IOError("HMAC-SHA-256 failed");
  // *digest is written only on success.
  digest->assign(reinterpret_cast<const char*>(out), sizeof out);
  return Status::OK();
}

Status RandomBytes(size_t count, std::string* bytes) {
  bytes->assign(count, '\0');
  // A count of zero succeeds without a call. The null algorithm handle is valid only together with
  // the system-preferred flag.
  if (count > 0 &&
      !Succeeded(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes->data()),
                                 static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    // Keeps the zero fill from being taken for random bytes after a failure.
    bytes->clear();
    return Status::IOError("the random generator failed");
  }
  return Status::OK();
}

}  // namespace kv
