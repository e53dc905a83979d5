// The customer's key and mapping, kept in the user's data folder (never in
// a result): key.txt (the key in hex) and mapping.txt (token -> value),
// both readable by their owner only. The key is made once, from the
// system's random generator, the first time a result is redacted.

#ifndef KVINTA_PRIVACY_KEY_STORE_H_
#define KVINTA_PRIVACY_KEY_STORE_H_

#include <string>

#include "platform/files.h"
#include "platform/status.h"
#include "privacy/token_map.h"

namespace kv::privacy {

class KeyStore {
 public:
  // folder: a Windows path (LocalAppData\Kvinta on Windows); created when
  // missing (one level).
  KeyStore(Files& files, std::string folder) : files_(files), folder_(std::move(folder)) {}

  std::string KeyPath() const { return folder_ + "\\key.txt"; }
  std::string MappingPath() const { return folder_ + "\\mapping.txt"; }
  std::string RulesPath() const { return folder_ + "\\rules.txt"; }

  // The key, made and saved when there is none yet.
  [[nodiscard]] Status LoadOrCreateKey(std::string* key);
  // Loads the mapping into tokens (nothing when there is none yet).
  [[nodiscard]] Status LoadMapping(TokenMap* tokens);
  // Saves tokens' mapping when it changed.
  [[nodiscard]] Status SaveMapping(const TokenMap& tokens);

 private:
  Status EnsureFolder();

  Files& files_;
  std::string folder_;
};

}  // namespace kv::privacy

#endif  // KVINTA_PRIVACY_KEY_STORE_H_
