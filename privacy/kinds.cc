/*
 * Holds the table of kinds and looks it up both ways: by position for a Kind, by scanning the
 * names for a string.
 */
#include "privacy/kinds.h"

namespace kv::privacy {
namespace {

constexpr KindRow kKinds[] = {
    {Kind::kUserName, "user", "Имена пользователей"},
    {Kind::kComputerName, "computer", "Имена компьютеров"},
    {Kind::kDomain, "domain", "Домены и рабочие группы"},
    {Kind::kIpv4, "ipv4", "Адреса IPv4"},
    {Kind::kIpv6, "ipv6", "Адреса IPv6"},
    {Kind::kMac, "mac", "MAC-адреса"},
    {Kind::kEmail, "email", "Адреса электронной почты"},
    {Kind::kSecret, "secret", "Пароли, ключи и другие секреты"},
};
// Checks only the number of rows. Their order has to follow the enum as well, since KindInfo uses
// the kind as the index.
static_assert(std::size(kKinds) == kKindCount);

}  // namespace

const KindRow& KindInfo(Kind kind) { return kKinds[static_cast<size_t>(kind)]; }

// Letter case counts in the comparison, and *kind stays untouched when no row fits.
bool KindFromName(std::string_view name, Kind* kind) {
  for (const KindRow& row : kKinds) {
    if (name == row.name) {
      *kind = row.kind;
      return true;
    }
  }
  return false;
}

}  // namespace kv::privacy
