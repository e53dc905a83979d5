// The finder: where personal data stands in a text (UTF-8), by kind. Known
// values (user, computer and domain names) are found as whole words without
// regard to Latin case; addresses, e-mails and secrets by their patterns.
// Discover reads the values a text itself names (profile folders, "net
// user" lists, labels like USERNAME=), so a result's own names are found
// everywhere in it. Pure functions over text: no platform, no state beyond
// the values added.

#ifndef KVINTA_PRIVACY_FINDER_H_
#define KVINTA_PRIVACY_FINDER_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "privacy/kinds.h"
#include "privacy/rules.h"

namespace kv::privacy {

// Bytes [begin, end) of the text hold a value of kind.
struct Match {
  size_t begin = 0;
  size_t end = 0;
  Kind kind = Kind::kUserName;
  friend bool operator==(const Match&, const Match&) = default;
};

class Finder {
 public:
  explicit Finder(Rules rules);

  // Adds a value to find wherever it stands as a whole word, without regard
  // to Latin letter case (add other case forms of non-Latin letters as
  // values of their own). Values shorter than two bytes and the common user
  // names of the rules are ignored.
  void AddValue(Kind kind, std::string_view value);

  // Every match in text, in order of position, none overlapping. Where two
  // would overlap, a secret wins, then the longer.
  void Find(std::string_view text, std::vector<Match>* matches) const;

  // Appends the names text itself gives: user names of profile folders
  // (C:\Users\NAME) and of "net user" and "net localgroup" lists, computer
  // names of UNC paths (\\NAME\), and the values of the rules' labels.
  // The values are as written; common user names are left out.
  void Discover(std::string_view text, std::vector<std::pair<Kind, std::string>>* found) const;

  const Rules& rules() const { return rules_; }

 private:
  struct Literal {
    std::string lower;  // ASCII letters lowered
    Kind kind;
  };
  bool IsCommonUser(std::string_view name) const;
  void AddDiscovered(Kind kind, std::string_view value,
                     std::vector<std::pair<Kind, std::string>>* found) const;
  void FindLiterals(std::string_view text, std::vector<Match>* out) const;
  void FindSecrets(std::string_view text, std::vector<Match>* out) const;
  void DiscoverLabels(std::string_view line,
                      std::vector<std::pair<Kind, std::string>>* found) const;

  Rules rules_;
  // Literals by their first byte (ASCII letters lowered).
  std::array<std::vector<Literal>, 256> literals_;
};

}  // namespace kv::privacy

#endif  // KVINTA_PRIVACY_FINDER_H_
