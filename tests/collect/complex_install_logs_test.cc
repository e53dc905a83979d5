/*
 * Checks the collector that finds an install log through the uninstall registry entries, copies it
 * into the workspace and lists it in Install_log.csv. Each table case becomes a registry text plus
 * files on a simulated machine; the collector then runs once, and the CSV, the run log and the
 * copied bytes are compared exactly. The registry and files have to be in place before the machine
 * is opened, while a workspace file can be planted after that. A second test covers the
 * switched-off option.
 */
#include "collect/products/complex_install_logs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collect/products/log_index.h"
#include "tests/support/product_machine.h"

namespace kv {
namespace {

using kvtest::Software32;
using ::testing::ElementsAreArray;

// Both strings serve as the subkey name under Uninstall and, for an entry without a folder, as its
// DisplayName too.
constexpr char k2013[] = "КОМПЛЕКС РЕШЕНИЙ ЗЕЛВАНТ 2013";
constexpr char k2011[] = "КОМПЛЕКС РЕШЕНИЙ ЗЕЛВАНТ 2011";

struct Entry {
  const char* name;
  const char* location;  // InstallLocation as the .reg file writes it; nullptr: no value
};

struct Case {
  const char* name;
  std::vector<Entry> entries;
  std::vector<std::string> logs;  // files of the machine
  bool copy_in_workspace;         // Complex2013Install.log is already in the workspace
  const char* copied;             // the log copied and listed; nullptr: none
  const char* from;               // its folder
};

// Locations carry four backslashes in C++ because the .reg text itself needs two: "C:\\\\Complex"
// is written as C:\\Complex and stands for C:\Complex. The paths in logs are plain machine paths,
// so they are escaped once only.
std::vector<Case> Cases() {
  return {
      {"Only2013",
       {{k2013, "C:\\\\Complex"}},
       {"C:\\Complex\\Complex2013Install.log"},
       false,
       "Complex2013Install.log",
       "C:\\Complex"},
      // Both entries: only the 2013 log is sought, even when it is missing.
      {"Both2013LogMissing",
       {{k2013, "C:\\\\Complex"}, {k2011, "C:\\\\Complex2011"}},
       {"C:\\Complex2011\\Complex2011Install.log"},
       false,
       nullptr,
       nullptr},
      // The 2011 entry is read when the 2013 one names no folder.
      {"2013WithoutLocation",
       {{k2013, nullptr}, {k2011, "C:\\\\Complex2011"}},
       {"C:\\Complex2011\\Complex2011Install.log"},
       false,
       "Complex2011Install.log",
       "C:\\Complex2011"},
      {"NoEntries", {}, {"C:\\Complex\\Complex2013Install.log"}, false, nullptr, nullptr},
      // A copy already in the workspace is not replaced, nor listed.
      {"CopyExists",
       {{k2013, "C:\\\\Complex"}},
       {"C:\\Complex\\Complex2013Install.log"},
       true,
       nullptr,
       nullptr},
  };
}

TEST(ComplexInstallLogsTest, Cases) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    kvtest::ProductMachine m;
    std::string reg = kvtest::kRegFileHeader;
    // An entry without a location still gets a DisplayName value, so its key exists and the case
    // tests a missing value, not a missing key.
    for (const Entry& e : c.entries) {
      reg += Software32(true,
                        std::string("Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + e.name) +
             (e.location ? std::string("\"InstallLocation\"=\"") + e.location + "\"\r\n"
                         : std::string("\"DisplayName\"=\"") + e.name + "\"\r\n") +
             "\r\n";
    }
    m.builder.Registry(reg);
    // The content names the file's own path, so the comparison of the copy below also proves which
    // source it came from.
    for (const std::string& log : c.logs) m.builder.File(log, "install log of " + log);
    m.Open();
    // The workspace path comes from the context, so this waits for Open, yet it must precede the
    // collector to count as an earlier copy.
    if (c.copy_in_workspace) {
      m.builder.File(m.ctx().WorkspaceFile("Complex2013Install.log"), "earlier");
    }
    m.settings().Set(Option::kLogs, true);
    CollectComplexInstallLogs(m.ctx());

    // These two starting lists are the whole expectation when nothing is copied: the CSV still has
    // its header row, and the log still has its blank line and heading.
    std::vector<std::string> lines = {kLogIndexHeader};
    std::vector<std::string> log = {"", "Журналы установки КОМПЛЕКСа:"};
    if (c.copied != nullptr) {
      lines.push_back(LogIndexRow(m.ctx(), c.copied, c.from));
      log.push_back(std::string("[") + c.from + "\\" + c.copied + "] ---> \"" + c.copied + "\"");
      EXPECT_EQ(m.WorkspaceText(c.copied),
                std::string("install log of ") + c.from + "\\" + c.copied);
    }
    // Every row, the last included, ends in CRLF, so an extra or unterminated row fails the
    // comparison.
    EXPECT_EQ(m.WorkspaceText("Install_log.csv"), [&] {
      std::string text;
      for (const std::string& l : lines) text += l + "\r\n";
      return text;
    }());
    EXPECT_THAT(m.LogLines(), ElementsAreArray(log));
    if (c.copy_in_workspace) {
      EXPECT_EQ(m.WorkspaceText("Complex2013Install.log"), "earlier");
    }
  }
}

// With the option off the heading is replaced by the [X] line, and not even a CSV holding just the
// header is created.
TEST(ComplexInstallLogsTest, SettingOffLogsItsLineAndWritesNothing) {
  kvtest::ProductMachine m;
  m.Open();
  m.settings().Set(Option::kLogs, false);
  CollectComplexInstallLogs(m.ctx());
  EXPECT_THAT(m.LogLines(), ElementsAreArray({"[X] Журналы установки КОМПЛЕКСа"}));
  EXPECT_TRUE(m.WorkspaceFiles().empty());
}

}  // namespace
}  // namespace kv
