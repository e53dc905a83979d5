// The kinds of personal data the redaction finds, as one table: each kind's
// name in rules files and mappings, its caption in the preview and in
// Kvinta_redacted.txt, and how its tokens look.

#ifndef KVINTA_PRIVACY_KINDS_H_
#define KVINTA_PRIVACY_KINDS_H_

#include <cstddef>
#include <string_view>

namespace kv::privacy {

enum class Kind { kUserName, kComputerName, kDomain, kIpv4, kIpv6, kMac, kEmail, kSecret, kCount };

inline constexpr size_t kKindCount = static_cast<size_t>(Kind::kCount);

struct KindRow {
  Kind kind;
  const char* name;     // in rules files and the mapping: "user", "ipv4", ...
  const char* caption;  // what the preview and Kvinta_redacted.txt call it
};

// The row of kind.
const KindRow& KindInfo(Kind kind);

// The kind named name (as KindRow::name); false when none is.
bool KindFromName(std::string_view name, Kind* kind);

}  // namespace kv::privacy

#endif  // KVINTA_PRIVACY_KINDS_H_
