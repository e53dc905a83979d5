// The norming products and the units-of-measurement references: present
// once the key names a version, silent without one, the "[X]" lines of the
// settings, and the references collected whatever the settings.

#include "collect/products/norming.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/product_machine.h"

namespace kv {
namespace {

using ::testing::ElementsAreArray;

// The path must come with its backslashes doubled, as .reg text wants them. With version "2.3" the
// key gets CurrentVersion and the path goes into the subkey "2.3". With an empty version the
// subkey "1.0" and its InstallPath are still written, but no CurrentVersion points to them, so a
// collector that reports nothing has been stopped by the missing version and not by a missing
// folder.
std::string Key(const std::string& key, const std::string& version, const std::string& path) {
  std::string reg = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\" + key + "]\r\n";
  if (!version.empty()) reg += "\"CurrentVersion\"=\"" + version + "\"\r\n";
  reg += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\" + key + "\\" +
         (version.empty() ? "1.0" : version) + "]\r\n";
  if (!path.empty()) reg += "\"InstallPath\"=\"" + path + "\"\r\n";
  // The closing blank line ends the section, so two results can be joined with +, as the
  // Measurement case does.
  return reg + "\r\n";
}

TEST(NormingTest, VersionDecidesSettingsGateReferencesAlwaysRun) {
  struct Case {
    const char* name;
    void (*collector)(CollectContext&);
    std::string reg;
    // One value for all three options set in the loop below.
    bool setting;
    std::vector<std::string> log;    // the whole log
    std::vector<std::string> files;  // the workspace, sorted
  };
  const std::string vd_list =
      "Список файлов VeruDize в папке [C:\\\\VD\\\\] ---> \"(VeruDize)Files.csv\"";
  const std::vector<Case> cases = {
      {"VeruDize: setting off",
       CollectVeruDize,
       Key("VeruDize", "2.3", "C:\\\\VD\\\\"),
       false,
       {" ", "[X] VeruDize"},
       {}},
      {"VeruDize: no version, no line",
       CollectVeruDize,
       Key("VeruDize", "", "C:\\\\VD\\\\"),
       true,
       {},
       {}},
      {"VeruDize: version without a folder still exports",
       CollectVeruDize,
       Key("VeruDize", "2.3", ""),
       true,
       {"    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\VeruDize] ---> \"(REG)VeruDize.txt\"",
        "[-] Не могу получить список файлов VeruDize, каталог [] не найден."},
       {"(REG)VeruDize.txt"}},
      {"VevAzuv: setting off",
       CollectVevAzuv,
       Key("Vevazuv", "3.0", "C:\\\\VA\\\\"),
       false,
       {" ", "[X] Vevazuv"},
       {}},
      {"VevAzuv: no version, no line",
       CollectVevAzuv,
       Key("Vevazuv", "", "C:\\\\VA\\\\"),
       true,
       {},
       {}},
      {"Measurement: only the library, nothing said of the reference",
       CollectMeasurement,
       Key("MeasurementLib", "2.4", "C:\\\\UL\\\\") + Key("Measurement", "", "C:\\\\U\\\\"),
       false,
       {"    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\MeasurementLib] ---> "
        "\"(REG)MeasurementLib.txt\"",
        "Список файлов MeasurementLib в папке [C:\\UL\\] ---> \"(MeasurementLib)Files.csv\"",
        "Список безопасности: \"C:\\UL\\\" > (cmd)(MeasurementLib)cacls.txt"},
       {"(MeasurementLib)Files.csv", "(REG)MeasurementLib.txt", "(cmd)(MeasurementLib)cacls.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvtest::ProductMachine m;
    // The only file on the machine lies in C:\UL\, the folder of the last case, which is the one
    // case that expects a file list.
    m.builder.Registry(kvtest::kRegFileHeader + c.reg).File("C:\\UL\\units.ini", "u");
    m.Open();
    // Each case runs a single collector, so setting all three options together spares the table a
    // column naming the one that matters.
    for (Option o : {Option::kVeruDize, Option::kVevAzuv, Option::kMiS}) {
      m.settings().Set(o, c.setting);
    }
    c.collector(m.ctx());
    // Order and count are both compared: an empty list demands that not a single line was logged.
    EXPECT_THAT(m.LogLines(), ElementsAreArray(c.log));
    EXPECT_THAT(m.WorkspaceFiles(), ElementsAreArray(c.files));
  }
}

// The three steps are found by their line starts and their positions compared, so further log
// lines between them do no harm.
TEST(NormingTest, VevAzuvCopiesAfterItsBranchAndBeforeItsList) {
  kvtest::ProductMachine m;
  m.builder.Registry(kvtest::kRegFileHeader + Key("Vevazuv", "3.0", "C:\\\\VA\\\\"))
      .File("C:\\VA\\Tools\\Ostrand\\AV_Int.ini", "[Ostrand]\r\nExchange=1\r\n")
      .File("C:\\Users\\user\\AppData\\Roaming\\Zelvant\\VevAzuv\\VevAzuv.html", "<html/>");
  m.Open();
  m.settings().Set(Option::kVevAzuv, true);
  CollectVevAzuv(m.ctx());
  const std::vector<std::string> log = m.LogLines();
  // Gives the index of the first line that starts with the prefix, or -1. With a start position of
  // 0, rfind tests only the beginning of the line.
  auto at = [&log](const std::string& prefix) {
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  };
  const int exported = at("    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Vevazuv]");
  const int copied = at("[C:\\VA\\Tools\\Ostrand\\AV_Int.ini] ---> \"(VevAzuv)AV_Int.ini\"");
  const int listed = at("Список файлов Vevazuv в папке [C:\\VA\\]");
  // Needed before the two comparisons: with the export missing, exported would be -1 and a copy at
  // index 0 would still count as later. A missing copy or list gives -1 and fails by itself.
  EXPECT_GE(exported, 0);
  EXPECT_GT(copied, exported);
  EXPECT_GT(listed, copied);
  // The HTML reports keep their text without the header; the settings file
  // gets it.
  EXPECT_EQ(m.WorkspaceText("(VevAzuv)VevAzuv.html"), "<html/>\r\n");
  // A result of 0 means the text begins with the file's name, the start of the header.
  EXPECT_EQ(m.WorkspaceText("(VevAzuv)AV_Int.ini").rfind("AV_Int.ini", 0), 0u);
  // The list carries the registry key's spelling "Vevazuv", while the copies carry "VevAzuv".
  EXPECT_TRUE(m.InWorkspace("(Vevazuv)Files.csv"));
}

}  // namespace
}  // namespace kv
