// The keyed-hash port on OpenSSL's libcrypto.

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "platform/keyed_hash.h"

namespace kv {

// The MAC goes into a local buffer first, so *digest keeps its old value on failure; on success it
// holds raw bytes, not hex.
Status HmacSha256(std::string_view key, std::string_view data, std::string* digest) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), out,
           &length) == nullptr ||
      length != kHmacSha256Size) {
    return Status::IOError("HMAC-SHA-256 failed");
  }
  digest->assign(reinterpret_cast<const char*>(out), length);
  return Status::OK();
}

Status RandomBytes(size_t count, std::string* bytes) {
  bytes->assign(count, '\0');
  // RAND_bytes reports success only as 1. A zero count skips the generator and succeeds with an
  // empty string.
  if (count > 0 &&
      RAND_bytes(reinterpret_cast<unsigned char*>(bytes->data()), static_cast<int>(count)) != 1) {
    bytes->clear();
    return Status::IOError("the random generator failed");
  }
  return Status::OK();
}

}  // namespace kv
