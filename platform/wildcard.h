// Matching a name against a file mask with '*' and '?', over any kind of
// unit (bytes, UTF-8 characters), so each caller chooses what a character is
// and when two are the same.

#ifndef KVINTA_PLATFORM_WILDCARD_H_
#define KVINTA_PLATFORM_WILDCARD_H_

#include <cstddef>
#include <span>

namespace kv {

// True when name matches pattern: a pattern unit equal to star stands for
// any run of units (none included), one equal to one for exactly one unit,
// and any other unit for a unit it is the same as by same(pattern unit,
// name unit). A literal match is tried before a star, and a failed match
// goes back to the last star, letting it take one unit more.
template <typename Unit, typename Same>
bool MatchWildcards(std::span<const Unit> pattern, std::span<const Unit> name, const Unit& star,
                    const Unit& one, Same same) {
  constexpr size_t kNoStar = static_cast<size_t>(-1);
  size_t p = 0, n = 0, last_star = kNoStar, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == one || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == star) {
      last_star = p++;
      resume = n;
    } else if (last_star != kNoStar) {
      p = last_star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == star) ++p;
  return p == pattern.size();
}

}  // namespace kv

#endif  // KVINTA_PLATFORM_WILDCARD_H_
