// Where the archive is when none is named: the same place for kvinta-cli
// and the window.

#include "archive/archive_location.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kv {
namespace {

TEST(ArchiveLocationTest, TheVariableThenTheUsersDataFolder) {
  struct Case {
    std::map<std::string, std::string> environment;
    const char* location;
  };
  // The cases fix the precedence: KV_ARCHIVE beats LOCALAPPDATA, and both LOCALAPPDATA and
  // XDG_DATA_HOME beat HOME. HOME alone leads to .local/share below it.
  const Case cases[] = {
      {{{"KV_ARCHIVE", "postgresql://kv@db/team"}, {"LOCALAPPDATA", "C:\\Users\\Колесов"}},
       "postgresql://kv@db/team"},
      {{{"LOCALAPPDATA", "C:\\Users\\Колесов\\AppData\\Local"}, {"HOME", "/home/k"}},
       "C:\\Users\\Колесов\\AppData\\Local\\Kvinta\\archive.sqlite"},
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/k"}}, "/data/kvinta/archive.sqlite"},
      {{{"HOME", "/home/k"}}, "/home/k/.local/share/kvinta/archive.sqlite"},
  };
  for (const Case& c : cases) {
    // The lookup is handed in as a function, so the test leaves the real environment alone. A
    // variable that is not set reads as an empty string.
    const auto environment = [&](const char* name) {
      const auto found = c.environment.find(name);
      return found != c.environment.end() ? found->second : std::string();
    };
    EXPECT_EQ(DefaultArchiveLocation(environment), c.location);
  }
}

}  // namespace
}  // namespace kv
