// Consistent tokens: the same value gets the same token in every file and in
// every result redacted with the same key. A token is derived from
// HMAC-SHA-256 of the value under the customer's key, so without the key
// nobody can tell the value from the token; two values whose tokens would
// be the same are told apart by the mapping (the next free token goes to
// the later one), which is kept beside the key and read back each time.
//
//   user      ПОЛЬЗОВАТЕЛЬ-N        computer  КОМПЬЮТЕР-N     domain ДОМЕН-N
//   ipv4      192.0.2.N, 198.51.100.N, 203.0.113.N (the documentation ranges)
//   ipv6      2001:db8::XXXX:XXXX   mac       02-00-00-00-XX-NN
//   email     userN@example.invalid secret    *** (no token, no mapping)

#ifndef KVINTA_PRIVACY_TOKEN_MAP_H_
#define KVINTA_PRIVACY_TOKEN_MAP_H_

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/status.h"
#include "platform/text.h"
#include "privacy/kinds.h"

namespace kv::privacy {

inline constexpr char kSecretToken[] = "***";

struct MappingEntry {
  Kind kind;
  std::string token;
  std::string value;  // as first seen
};

class TokenMap {
 public:
  // key: the customer's key (bytes); text: case mapping for names.
  TokenMap(std::string key, Text& text);

  // Adds the entries of a mapping file (as Serialize writes it). Corruption
  // for a line that is not an entry.
  [[nodiscard]] Status Load(std::string_view mapping);
  // The mapping file: a comment, then one line "kind<TAB>token<TAB>value"
  // per entry, in UTF-8.
  std::string Serialize() const;

  // The token of value (as it stands in a file) of kind. Names compare
  // without regard to case, addresses by their canonical form. Sets *error
  // and returns "" when the keyed hash fails.
  std::string TokenFor(Kind kind, std::string_view value, Status* error);

  const std::vector<MappingEntry>& entries() const { return entries_; }
  // Whether TokenFor has added entries since the map was made or loaded.
  bool changed() const { return changed_; }

 private:
  std::string Canonical(Kind kind, std::string_view value);
  static std::string MakeToken(Kind kind, uint64_t number);

  std::string key_;
  Text& text_;
  std::vector<MappingEntry> entries_;
  // kind + '\t' + canonical value -> token; kind + '\t' + token -> canonical.
  std::map<std::string, std::string> by_value_, by_token_;
  // kind + '\t' + the value as it stood -> token.
  std::unordered_map<std::string, std::string> seen_;
  std::string scratch_;  // the key of seen_ being looked up
  bool changed_ = false;
};

}  // namespace kv::privacy

#endif  // KVINTA_PRIVACY_TOKEN_MAP_H_
