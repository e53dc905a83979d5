// Taking a Windows path apart before anything on the host is looked at:
// every form Windows accepts, against a current folder, and the names it
// refuses.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/simulated/path_map.h"
#include "platform/windows_path.h"

namespace kv {
namespace {

using Parts = std::vector<std::string>;

// The drive comes out as an upper-case first component, so "c:/Data//a.txt" and "C:\Data\a.txt"
// give the same parts. For a UNC path the server and share are kept apart and components holds
// only what follows them. Four ".." from C:\Work\Sub remove Sub, then Work, and the other two stop
// at the drive. On a share nothing is folded: "x", ".." and "a.txt" stay three components.
TEST(ParseWindowsPathTest, TakesEveryFormApart) {
  // This folder is on C:, so "C:a.txt" continues from Work\Sub, while "D:a.txt" takes nothing from
  // it and lands directly under D:.
  const std::string cwd = "C:\\Work\\Sub";
  struct Case {
    const char* path;
    bool unc;
    const char* server;
    const char* share;
    Parts components;
  } cases[] = {
      {"C:\\Data\\a.txt", false, "", "", {"C:", "Data", "a.txt"}},
      {"c:/Data//a.txt", false, "", "", {"C:", "Data", "a.txt"}},
      {"C:\\", false, "", "", {"C:"}},
      {"C:", false, "", "", {"C:", "Work", "Sub"}},
      {"C:a.txt", false, "", "", {"C:", "Work", "Sub", "a.txt"}},
      {"D:a.txt", false, "", "", {"D:", "a.txt"}},
      {"\\Data\\a.txt", false, "", "", {"C:", "Data", "a.txt"}},
      {"a.txt", false, "", "", {"C:", "Work", "Sub", "a.txt"}},
      {"..\\..\\..\\..\\a.txt", false, "", "", {"C:", "a.txt"}},
      {"C:\\Data\\.\\x\\..\\a.txt. . ", false, "", "", {"C:", "Data", "a.txt"}},
      {"C:\\Data\\...\\a.txt", false, "", "", {"C:", "Data", "a.txt"}},
      {"\\\\?\\C:\\Data\\a.txt", false, "", "", {"C:", "Data", "a.txt"}},
      {"\\\\.\\C:\\Data", false, "", "", {"C:", "Data"}},
      {"\\\\Server\\Share\\x\\..\\a.txt", true, "Server", "Share", {"x", "..", "a.txt"}},
      {"\\\\?\\UNC\\Server\\C$\\a.txt", true, "Server", "C$", {"a.txt"}},
      {"//Server", true, "Server", "", {}},
      {"\\\\Сервер\\Общая\\Файл.txt", true, "Сервер", "Общая", {"Файл.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Fresh parts for each row, so a field the parser leaves alone cannot pass on the previous
    // row's value.
    WindowsPathParts parts;
    ASSERT_TRUE(ParseWindowsPath(c.path, cwd, &parts).ok());
    EXPECT_EQ(parts.unc, c.unc);
    EXPECT_EQ(parts.server, c.server);
    EXPECT_EQ(parts.share, c.share);
    EXPECT_EQ(parts.components, c.components);
  }
}

TEST(ParseWindowsPathTest, RefusesWhatWindowsRefuses) {
  struct Case {
    const char* path;
    const char* cwd;
    int error;
  } cases[] = {
      {"C:\\Data\\a<b.txt", "C:\\", 123},
      {"C:\\Da\"ta\\a.txt", "C:\\", 123},
      {"C:\\Data\\a|b", "C:\\", 123},
      {"C:\\Data\\a\x01", "C:\\", 123},
      {"a.txt", "", 3},
      {"\\a.txt", "", 3},
      {"\\\\", "C:\\", 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WindowsPathParts parts;
    const Status s = ParseWindowsPath(c.path, c.cwd, &parts);
    ASSERT_FALSE(s.ok());
    // The number is compared as well as the failure: a forbidden or control character must give
    // 123, a bare "\\" 53.
    EXPECT_EQ(s.system_error(), c.error);
  }
}

// The join works on text alone. A folder already ending in a backslash gets no second one, and
// "D:x.cab" and "\x.cab" come back unchanged although neither is a complete path.
TEST(InWindowsFolderTest, JoinsOnlyWhatDependsOnTheCurrentFolder) {
  struct Case {
    const char* folder;
    const char* path;
    const char* seen;
  };
  const Case cases[] = {
      {"C:\\Work", "", "C:\\Work"},
      {"C:\\Work", ".", "C:\\Work"},
      {"C:\\Work", "a.ddf", "C:\\Work\\a.ddf"},
      {"C:\\Work\\", "sub\\a.ddf", "C:\\Work\\sub\\a.ddf"},
      {"C:\\Work", "D:\\x.cab", "D:\\x.cab"},
      {"C:\\Work", "D:x.cab", "D:x.cab"},
      {"C:\\Work", "\\x.cab", "\\x.cab"},
      {"C:\\Work", "\\\\srv\\share\\x.cab", "\\\\srv\\share\\x.cab"},
      {"", "x.cab", "x.cab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InWindowsFolder(c.folder, c.path), c.seen) << c.folder << " + " << c.path;
  }
}

}  // namespace
}  // namespace kv
