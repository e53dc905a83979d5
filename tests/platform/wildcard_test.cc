// The '*' and '?' matcher over bytes (case folded by the caller's sameness)
// and over whole UTF-8 characters.

#include "platform/wildcard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

namespace kv {
namespace {

bool SameIgnoringAsciiCase(char a, char b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return lower(a) == lower(b);
}

TEST(WildcardTest, BytesWithTheCallersSameness) {
  struct Case {
    std::string_view pattern;
    std::string_view name;
    bool matches;
  } cases[] = {
      {"*", "", true},
      {"*", "anything.txt", true},
      {"", "", true},
      {"", "a", false},
      {"a", "", false},
      {"*.INI", "velmar.ini", true},
      {"*.ini", "velmar.ini.bak", false},
      {"v?ew*", "Viewer.ini", true},
      {"?", "", false},
      {"??", "a", false},
      {"a*b*c", "aXbYbZc", true},  // the first star gives back what the second needs
      {"a*b*c", "aXbYbZ", false},
      {"*a", "aaa", true},  // backtracking to the last star
      {"**x", "yx", true},
      {"a*", "a", true},  // trailing stars match nothing
      {"*x*", "abc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcards<char>(c.pattern, c.name, '*', '?', SameIgnoringAsciiCase), c.matches)
        << c.pattern << " " << c.name;
  }
}

TEST(WildcardTest, UnitsCanBeWholeCharacters) {
  // "?" stands for one character of two bytes once the units are characters.
  const std::vector<std::string_view> pattern = {"?", ".", "t", "x", "t"};
  const std::vector<std::string_view> name = {"Ж", ".", "t", "x", "t"};
  EXPECT_TRUE(MatchWildcards<std::string_view>(pattern, name, "*", "?", std::equal_to<>()));
  const std::vector<std::string_view> longer = {"Ж", "Ж", ".", "t", "x", "t"};
  EXPECT_FALSE(MatchWildcards<std::string_view>(pattern, longer, "*", "?", std::equal_to<>()));
}

}  // namespace
}  // namespace kv
