// The CAD collectors on small simulated machines: the full product's log
// line by line, how it finds the installation (both registry views, the
// App Paths fallback, an empty CurrentVersion, the Home executable alone),
// ResolveIniDirectory's cases, the library setting, the debug lines, the
// electrical add-on, and the editions.

#include "collect/products/velmar.h"

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/support/pe_image.h"
#include "tests/support/product_machine.h"

namespace kv {
namespace {

using kvtest::kRegFileHeader;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The ten branches in the order both views export them.
const char* const kBranchFiles[][2] = {
    {"VELMAR-3D", "HKLM_VELMAR-3D_.txt"},
    {"VELMAR-3D HOME", "HKLM_VELMAR-3D_HOME_.txt"},
    {"Velmar", "HKLM_Velmar.txt"},
    {"VELMAR-3D LT", "HKLM_VELMAR-3D_LT.txt"},
    {"VELMAR LT", "HKLM_VELMAR_LT.txt"},
    {"VELMAR-3D SE", "HKLM_VELMAR-3D_SE.txt"},
    {"VELMAR Viewer", "HKLM_VELMAR_Viewer.txt"},
    {"VELMAR-3D Viewer", "HKLM_VELMAR-3D_Viewer.txt"},
    {"VELMAR-SPDS", "HKLM_VELMAR-SPDS.txt"},
    {"Classifier", "HKLM_Classifier.txt"},
};

// Expects twenty lines, the whole table with the (REG) prefix first and then the whole table again
// with (REG)(64). Velmar, for instance, gives "(REG)HKLM_Velmar.txt" in the first half and
// "(REG)(64)HKLM_Velmar.txt" in the second.
std::vector<std::string> BranchLines() {
  std::vector<std::string> lines;
  for (const char* prefix : {"(REG)", "(REG)(64)"}) {
    for (const auto& b : kBranchFiles) {
      // The key is written the same way in both passes, without WOW6432Node. Only the prefix of
      // the file name tells the two views apart.
      lines.push_back(std::string("    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\") + b[0] +
                      "] ---> \"" + prefix + b[1] + "\"");
    }
  }
  return lines;
}

// The date of a file line depends on when the test made the file.
std::vector<std::string> WithoutDates(std::vector<std::string> lines) {
  // Matches a tab, dd.mm.yyyy, a time and the closing tab, and puts both tabs back around
  // "<date>", so the columns of a file line still compare exactly. A line without such a field
  // passes through unchanged.
  static const std::regex date("\t[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9:]+\t");
  for (std::string& line : lines) line = std::regex_replace(line, date, "\t<date>\t");
  return lines;
}

// Reg, File and RegisterVelmar32 describe the machine through its builder and are called before
// Open; the collector runs after Open and Log reads what it wrote. Work on the running machine,
// such as holding a file open, writing into the workspace or changing a setting, has to follow
// Open.
class VelmarTest : public ::testing::Test {
 protected:
  kvtest::ProductMachine& m() { return machine_; }
  // The body comes without the .reg header, which is added here on each call. Tests call this
  // several times and count on the keys adding up, as when RegisterVelmar32 is followed by more
  // registrations.
  void Reg(const std::string& body) { machine_.builder.Registry(kRegFileHeader + body); }
  // The default single byte is enough where a file merely has to exist; a test that checks a size
  // or a version passes its own bytes.
  void File(const std::string& path, const std::string& bytes = "x") {
    machine_.builder.File(path, bytes);
  }
  // The full product registered as a 32-bit program sees it on a 64-bit
  // machine, version 21 at C:\CAD\.
  void RegisterVelmar32() {
    Reg("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D]\r\n"
        "\"CurrentVersion\"=\"21\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D\\21]\r\n"
        "\"InstallPath\"=\"C:\\\\CAD\\\\\"\r\n");
  }
  // Turns the product setting on, so a test about the switched-off state must clear kVelmar again
  // after this call. libs decides whether library folders are to be listed.
  void Open(bool libs = true) {
    machine_.Open();
    machine_.settings().Set(Option::kVelmar, true);
    machine_.settings().Set(Option::kLibs, libs);
  }
  std::vector<std::string> Log() { return machine_.LogLines(); }
  // Compares whole lines, so leading spaces, the closing quote and a final full stop all count.
  bool LogHas(const std::string& line) {
    const std::vector<std::string> lines = Log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // GoogleTest builds a new fixture object for each test, so registry, files and log start afresh
  // with every test and every parameter.
  kvtest::ProductMachine machine_;
};

// Compares the complete log in order, so an added, missing or moved line fails the test. A change
// to the collector's output has to be mirrored here.
TEST_F(VelmarTest, FullProductLogsEveryStepInOrder) {
  RegisterVelmar32();
  // Besides the product itself, this registers the eDrawings converter, the COM server as a 32-bit
  // program sees it, and the add-on's library. The server's command line is expected in the log
  // with its /automation argument kept.
  Reg("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D\\Converters\\eDrawings]\r\n"
      "\"Path\"=\"C:\\\\eDrawings\\\\eDrawings.exe\"\r\n\r\n"
      "[HKEY_CLASSES_ROOT\\WOW6432Node\\CLSID\\{2F6D8E17-B935-4C0A-8E74-D1F0A6C3925E}\\"
      "LocalServer32]\r\n"
      "@=\"C:\\\\CAD\\\\Bin\\\\VELMAR.Exe /automation\"\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Zelvant\\ВЕЛМАР-Электрик\\13.0\\ve]\r\n"
      "\"Путь к файлу библиотеки\"=\"C:\\\\VE\\\\lib.vel\"\r\n");
  File("C:\\CAD\\Bin\\VELMAR.Exe");
  File("C:\\CAD\\Bin\\VELMAR.ini", "[Directories]\r\nLibs=..\\Libs\\\r\nSys=D:\\Sys\\\r\n");
  File("C:\\CAD\\Sys\\a.cfg");
  File("C:\\CAD\\Libs\\b.lib");
  kvtest::PeImageOptions pe;
  pe.major = 5;
  pe.minor = 0;
  pe.release = 7;
  pe.build = 12;
  File("C:\\eDrawings\\eDrawings.exe", kvtest::BuildPeImage(pe));
  // The lengths of these contents, five and two bytes, are the sizes expected in the last two
  // lines. VE_Integrator.dll is left out on purpose of the machine, and no line is expected for
  // it.
  File("C:\\Windows\\system32\\VE_DataExch.dll", "12345");
  File("C:\\VE\\lib.vel", "ab");
  Open();
  CollectVelmar(m().ctx());

  // The log opens with a blank and the branch heading, followed by the twenty branch lines and
  // then the steps of the product itself.
  std::vector<std::string> expected = {" ", "Ветки реестра ВЕЛМАР:"};
  for (const std::string& line : BranchLines()) expected.push_back(line);
  // Backslashes in these lines are significant. The install path ends in one and "\bin" follows
  // it, hence the doubled one before bin. A converted folder keeps the final backslash of its
  // entry, as in C:\CAD\Libs\, while the defaults such as C:\CAD\Sys have none.
  const std::vector<std::string> rest = {
      "    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\VELMAR-3D] ---> \"(REG)VELMAR.txt\"",
      " ",
      "********************* VELMAR-3D V21 *********************",
      "Список безопасности: \"C:\\CAD\\\" > (cmd)(VELMAR)cacls.txt",
      "",
      "(VELMAR)VELMAR.ini: ",
      "[C:\\CAD\\\\bin\\VELMAR.ini] ---> \"(VELMAR)VELMAR.ini\"",
      "",
      "(VELMAR)vHome.ini: ",
      "(VELMAR)vHome.ini - не найден.",
      "Загружен параметр: \"Libs\" из \"velmar.ini\" = ..\\Libs\\",
      "Параметр: \"Libs\" из \"velmar.ini\" после преобразования = C:\\CAD\\Libs\\",
      "Загружен параметр: \"Sys\" из \"velmar.ini\" = D:\\Sys\\",
      "Список файлов VELMAR_Bin в папке [C:\\CAD\\Bin] ---> \"(VELMAR_Bin)Files.csv\"",
      "Список безопасности: \"C:\\CAD\\Bin\" > (cmd)(VELMAR_Bin)cacls.txt",
      "Список файлов VELMAR_sys в папке [C:\\CAD\\Sys] ---> \"(VELMAR_sys)Files.csv\"",
      "Список безопасности: \"C:\\CAD\\Sys\" > (cmd)(VELMAR_sys)cacls.txt",
      "Список файлов VELMAR_Libs в папке [C:\\CAD\\Libs\\] ---> \"(VELMAR_Libs)Files.csv\"",
      "Список безопасности: \"C:\\CAD\\Libs\\\" > (cmd)(VELMAR_Libs)cacls.txt",
      " ",
      "eDrawings:",
      "C:\\eDrawings\\eDrawings.exe",
      "Версия файла: 5.0.7.12",
      " ",
      "ВЕЛМАР-3D зарегистрирован (velmar.exe -register): C:\\CAD\\Bin\\VELMAR.Exe /automation",
      " ",
      "********************* ВЕЛМАР-Электрик *********************",
      "C:\\Windows\\system32\\VE_DataExch.dll\t - 5 байт  -  \t<date>\t - версия: 00",
      "C:\\VE\\lib.vel\t - 2 байт  -  \t<date>\t - версия: 00",
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_THAT(WithoutDates(Log()), ElementsAreArray(expected));
  // The copy carries a header naming its source, placed before the file's own text.
  // ResolveIniDirectory later reads such copies, header included.
  EXPECT_THAT(m().WorkspaceText("(VELMAR)VELMAR.ini"),
              HasSubstr("VELMAR.ini: [C:\\CAD\\\\bin\\VELMAR.ini]"));
  // The default library folder is the same directory, so b.lib shows that the listing was filled;
  // that the converted value was used shows in the final backslash of the log line above.
  EXPECT_THAT(m().WorkspaceText("(VELMAR_Libs)Files.csv"), HasSubstr("b.lib"));
}

// How the full product is found, and what the heading then says.
struct LocateCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters and digits.
  const char* name;
  const char* registry;  // below the .reg header
  // Files to create, each holding just an empty [Directories] section. For an executable the
  // content does not matter, since its presence decides the case.
  std::vector<std::string> files;
  const char* program;      // [Folders] Program; nullptr: the default
  const char* heading;      // nullptr: no heading at all
  const char* access_line;  // nullptr: none
  bool absence_line;  // "Не могу получить список файлов VELMAR, ..."
  bool export_is_64;  // "(REG)VELMAR.txt" read through the 64-bit view
  // The test looks for (VELMAR)VELMAR.ini and (VELMAR)vHome.ini; one that is not named here must
  // be absent.
  std::vector<std::string> copies;  // workspace copies made
};

const LocateCase kLocateCases[] = {
    {"Registered32",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D]\r\n"
     "\"CurrentVersion\"=\"21\"\r\n\r\n"
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D\\21]\r\n"
     "\"InstallPath\"=\"C:\\\\CAD\\\\\"\r\n",
     {"C:\\CAD\\Bin\\VELMAR.Exe", "C:\\CAD\\Bin\\VELMAR.ini"},
     nullptr,
     "********************* VELMAR-3D V21 *********************",
     "Список безопасности: \"C:\\CAD\\\" > (cmd)(VELMAR)cacls.txt",
     false,
     false,
     {"(VELMAR)VELMAR.ini"}},
    // Registered in the 64-bit view only: found through App Paths, "\Bin"
    // removed, no version to show.
    {"Registered64OnlyFoundThroughAppPaths",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\VELMAR-3D]\r\n"
     "\"CurrentVersion\"=\"21\"\r\n\r\n"
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\VELMAR-3D\\21]\r\n"
     "\"InstallPath\"=\"C:\\\\CAD\\\\\"\r\n\r\n"
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"
     "VELMAR.Exe]\r\n"
     "\"Path\"=\"C:\\\\CAD\\\\Bin\\\\\"\r\n",
     {"C:\\CAD\\Bin\\VELMAR.Exe", "C:\\CAD\\Bin\\VELMAR.ini"},
     nullptr,
     "********************* VELMAR-3D V *********************",
     "Список безопасности: \"C:\\CAD\\\" > (cmd)(VELMAR)cacls.txt",
     false,
     true,
     {"(VELMAR)VELMAR.ini"}},
    {"AppPathsOfTheHomeExecutable",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"
     "vHome.Exe]\r\n"
     "\"Path\"=\"C:\\\\Home\\\\Bin\\\\\"\r\n",
     {"C:\\Home\\Bin\\vHome.Exe", "C:\\Home\\Bin\\vHome.ini"},
     nullptr,
     "********************* VELMAR-3D V Home *********************.",
     "Список безопасности: \"C:\\Home\\\" > (cmd)(VELMAR)cacls.txt",
     false,
     true,
     {"(VELMAR)vHome.ini"}},
    {"EmptyCurrentVersionReadsInstallPathFromTheKey",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D]\r\n"
     "\"InstallPath\"=\"C:\\\\CAD\\\\\"\r\n",
     {"C:\\CAD\\Bin\\VELMAR.Exe"},
     nullptr,
     "********************* VELMAR-3D V *********************",
     "Список безопасности: \"C:\\CAD\\\" > (cmd)(VELMAR)cacls.txt",
     false,
     false,
     {}},
    // Only the Home executable: the heading with " Home" and its full
    // stop, the copies still under the main tags.
    {"OnlyTheHomeExecutable",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D]\r\n"
     "\"CurrentVersion\"=\"20\"\r\n\r\n"
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D\\20]\r\n"
     "\"InstallPath\"=\"C:\\\\CAD\\\\\"\r\n",
     {"C:\\CAD\\Bin\\vHome.Exe", "C:\\CAD\\Bin\\vHome.ini"},
     nullptr,
     "********************* VELMAR-3D V20 Home *********************.",
     "Список безопасности: \"C:\\CAD\\\" > (cmd)(VELMAR)cacls.txt",
     false,
     false,
     {"(VELMAR)vHome.ini"}},
    {"NoExecutableNoHeading",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D]\r\n"
     "\"CurrentVersion\"=\"21\"\r\n\r\n"
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D\\21]\r\n"
     "\"InstallPath\"=\"C:\\\\CAD\\\\\"\r\n",
     {"C:\\CAD\\Bin\\VELMAR.ini"},
     nullptr,
     nullptr,
     nullptr,
     false,
     false,
     {}},
    // No install path, but the current folder holds Bin\VELMAR.Exe: the
    // only way to the absence line.
    {"NoInstallPathButAnExecutableInTheCurrentFolder",
     "",
     {"C:\\Kv\\Bin\\VELMAR.Exe"},
     "C:\\Kv\\Kvinta.exe",
     "********************* VELMAR-3D V *********************",
     "Список безопасности: \"\" > (cmd)(VELMAR)cacls.txt",
     true,
     true,
     {}},
};

// VelmarTest is already a ::testing::Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class VelmarLocateTest : public VelmarTest, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(VelmarLocateTest, FindsTheInstallationAndHeadsItsSection) {
  const LocateCase& c = GetParam();
  // The last case registers nothing at all, so no .reg text is handed to the builder.
  if (c.registry[0] != '\0') Reg(c.registry);
  for (const std::string& f : c.files) File(f, "[Directories]\r\n");
  // The program's own path is part of the machine profile and must be set before Open. It puts the
  // program in C:\Kv, whose Bin folder holds the executable of the last case.
  if (c.program != nullptr) {
    File(c.program, "MZ");
    m().builder.Set("Folders", "Program", c.program);
  }
  Open();
  CollectVelmar(m().ctx());
  const std::vector<std::string> log = Log();
  // Counts by prefix, so a heading with any version or suffix is caught. The add-on's heading is
  // in Cyrillic and does not match.
  const auto headings = std::count_if(log.begin(), log.end(), [](const std::string& line) {
    return line.starts_with("********************* VELMAR-3D");
  });
  if (c.heading == nullptr) {
    EXPECT_EQ(headings, 0);
  } else {
    // Exactly one heading is wanted, so a second section for the Home executable would fail even
    // if the expected line were there too.
    EXPECT_EQ(headings, 1);
    EXPECT_THAT(log, Contains(c.heading));
  }
  if (c.access_line != nullptr) {
    EXPECT_THAT(log, Contains(c.access_line));
  } else {
    // Matches on the file name alone, so an access line for any folder under the main tag fails
    // the case.
    EXPECT_THAT(log, Not(Contains(HasSubstr("(cmd)(VELMAR)cacls.txt"))));
  }
  // Comparing with the flag checks both directions: the line must appear in the last case and must
  // stay out of the others.
  EXPECT_EQ(LogHas("Не могу получить список файлов VELMAR, нет параметра реестра"), c.absence_line);
  // An export read through the 64-bit view starts with this marker line, which is how the test
  // learns the view from the file itself.
  EXPECT_EQ(m().WorkspaceText("(REG)VELMAR.txt").starts_with("!--- 64-разрядный раздел реестра"),
            c.export_is_64);
  // Both possible copies are checked in each case, so an unwanted copy fails just as a missing one
  // does.
  for (const std::string& copy :
       {std::string("(VELMAR)VELMAR.ini"), std::string("(VELMAR)vHome.ini")}) {
    const bool wanted = std::find(c.copies.begin(), c.copies.end(), copy) != c.copies.end();
    EXPECT_EQ(m().InWorkspace(copy), wanted) << copy;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, VelmarLocateTest, ::testing::ValuesIn(kLocateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No product is registered here. The log still names twenty branch exports as on a 64-bit machine,
// but no file with the (REG)(64) prefix may be written.
TEST_F(VelmarTest, ThirtyTwoBitWindowsStillLogsTheSixtyFourBitExports) {
  m().builder.Set("Machine", "Is64Bit", "0");
  Open();
  CollectVelmar(m().ctx());
  const std::vector<std::string> branch_lines = BranchLines();
  const std::vector<std::string> log = Log();
  // One blank, one heading, twenty branch lines and the main export make 23. It is an ASSERT
  // because the iterators and the index below would run past the end of a shorter log.
  ASSERT_GE(log.size(), 23u);
  // Entries 0 and 1 are the blank and the heading, so the branch lines fill 2 to 21 and the main
  // export stands at 22.
  EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.begin() + 22), branch_lines);
  EXPECT_EQ(log[22],
            "    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\VELMAR-3D] ---> \"(REG)VELMAR.txt\"");
  for (const std::string& name : m().WorkspaceFiles()) EXPECT_FALSE(name.starts_with("(REG)(64)"));
  EXPECT_FALSE(m().InWorkspace("(REG)VELMAR.txt"));  // the fallback reads the 64-bit view
  // The 32-bit export of a branch is written although this test registered no such key.
  EXPECT_TRUE(m().InWorkspace("(REG)HKLM_Velmar.txt"));
  // Without a registered COM server the collector reports the product as not registered.
  // ElectricTest uses the same line as its landmark.
  EXPECT_TRUE(LogHas("ВЕЛМАР-3D незарегистрирован"));
}

// ResolveIniDirectory on a copy holding one Directories entry.
struct ResolveCase {
  const char* name;
  const char* entry_line;  // the line under [Directories]; "" for none
  // The folder after the call, which starts out as C:\CAD\Libs in each case.
  const char* expected_folder;
  // The complete log of the call: one line for the value read, and a second one only when
  // something in it was replaced.
  std::vector<std::string> lines;
};

const ResolveCase kResolveCases[] = {
    {"RelativeEntry",
     "Libs=..\\Libs\\",
     "C:\\CAD\\Libs\\",
     {"Загружен параметр: \"Libs\" из \"velmar.ini\" = ..\\Libs\\",
      "Параметр: \"Libs\" из \"velmar.ini\" после преобразования = C:\\CAD\\Libs\\"}},
    {"EveryOccurrenceWhereverItStands",
     "Libs=Base\\..\\Libs\\..\\Std\\",
     "Base\\C:\\CAD\\Libs\\C:\\CAD\\Std\\",
     {"Загружен параметр: \"Libs\" из \"velmar.ini\" = Base\\..\\Libs\\..\\Std\\",
      "Параметр: \"Libs\" из \"velmar.ini\" после преобразования = "
      "Base\\C:\\CAD\\Libs\\C:\\CAD\\Std\\"}},
    {"AbsoluteEntryKeepsTheDefault",
     "Libs=D:\\Libs\\",
     "C:\\CAD\\Libs",
     {"Загружен параметр: \"Libs\" из \"velmar.ini\" = D:\\Libs\\"}},
    {"MissingEntryKeepsTheDefault",
     "",
     "C:\\CAD\\Libs",
     {"Загружен параметр: \"Libs\" из \"velmar.ini\" = "}},
};

class ResolveIniDirectoryTest : public VelmarTest,
                                public ::testing::WithParamInterface<ResolveCase> {};

// Calls the function directly, without a collector, so the log holds nothing but its own lines.
TEST_P(ResolveIniDirectoryTest, ReplacesEveryParentReferenceByTheInstallPath) {
  const ResolveCase& c = GetParam();
  Open();
  // A workspace copy: the three header lines stand before the section.
  const std::string copy = m().ctx().WorkspaceFile("(VELMAR)vHome.ini");
  // Mirrors the layout of a real copy: the name line, a rule of 68 underscores, a line of two
  // spaces, then the section. Reading has to get past the text that stands before the first
  // section.
  const std::string text = std::string("vHome.ini: [C:\\CAD\\\\bin\\vHome.ini]\r\n") +
                           std::string(68, '_') + "\r\n  \r\n[Directories]\r\n" + c.entry_line +
                           "\r\n";
  // Written through the running machine's file port because the workspace path is taken from its
  // context, which needs Open first.
  ASSERT_TRUE(m().ctx().platform.files.WriteFileBytes(copy, text).ok());
  // The folder is both input and output. It must hold the default before the call, since the call
  // leaves it untouched when there is nothing to replace.
  std::string folder = "C:\\CAD\\Libs";
  ResolveIniDirectory(m().ctx(), copy, "Libs", "C:\\CAD\\", &folder);
  EXPECT_EQ(folder, c.expected_folder);
  // The lines say "velmar.ini" although the copy read here is vHome.ini; the message text does not
  // follow the file name.
  EXPECT_THAT(Log(), ElementsAreArray(c.lines));
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolveIniDirectoryTest, ::testing::ValuesIn(kResolveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both files carry a Libs entry, but only vHome.ini has Sys. The empty Sys value in the log shows
// that a gap in the main file is not filled from the Home file.
TEST_F(VelmarTest, BothSettingsFilesResolveFromTheMainOneOnly) {
  RegisterVelmar32();
  File("C:\\CAD\\Bin\\VELMAR.Exe");
  File("C:\\CAD\\Bin\\VELMAR.ini", "[Directories]\r\nLibs=..\\MainLibs\\\r\n");
  File("C:\\CAD\\Bin\\vHome.ini", "[Directories]\r\nLibs=..\\HomeLibs\\\r\nSys=..\\HomeSys\\\r\n");
  // The two library folders hold differently named files, so the listing tells which folder was
  // really read.
  File("C:\\CAD\\MainLibs\\m.lib");
  File("C:\\CAD\\HomeLibs\\h.lib");
  Open();
  CollectVelmar(m().ctx());
  EXPECT_TRUE(
      LogHas("Параметр: \"Libs\" из \"velmar.ini\" после преобразования = C:\\CAD\\MainLibs\\"));
  EXPECT_TRUE(LogHas("Загружен параметр: \"Sys\" из \"velmar.ini\" = "));
  // Searches the whole log, so a Home folder may not turn up even as a value that was loaded and
  // then dropped.
  EXPECT_THAT(Log(), Not(Contains(HasSubstr("HomeLibs"))));
  EXPECT_THAT(Log(), Not(Contains(HasSubstr("HomeSys"))));
  EXPECT_THAT(m().WorkspaceText("(VELMAR_Libs)Files.csv"), HasSubstr("m.lib"));
}

// The library setting off: no collector of the family lists a library
// folder; the other folders are still listed.
TEST_F(VelmarTest, LibrarySettingOffListsNoLibraryFolder) {
  RegisterVelmar32();
  Reg("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D HOME]\r\n"
      "\"CurrentVersion\"=\"20\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D HOME\\20]\r\n"
      "\"InstallPath\"=\"C:\\\\Home\\\\\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D Viewer]\r\n"
      "\"CurrentVersion\"=\"21\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D Viewer\\21]\r\n"
      "\"InstallPath\"=\"C:\\\\Viewer\\\\\"\r\n");
  // Gives the three installations the same layout, including a library file in each. A missing
  // library listing can then be put down to the setting and not to a missing folder.
  for (const char* folder : {"C:\\CAD\\", "C:\\Home\\", "C:\\Viewer\\"}) {
    File(std::string(folder) + "Bin\\VELMAR.Exe");
    File(std::string(folder) + "Libs\\a.lib");
  }
  Open(false);
  // The three collectors run one after another on the same machine and share its workspace, so the
  // loop below judges their files together.
  CollectVelmar(m().ctx());
  CollectVelmarHome(m().ctx());
  CollectVelmarViewer(m().ctx());
  for (const std::string& name : m().WorkspaceFiles()) {
    // The tags end in "Libs)", as in (VELMAR_Home_Libs)Files.csv, so this covers the file lists
    // and the access lists of the three products alike.
    EXPECT_THAT(name, Not(HasSubstr("Libs)"))) << name;
  }
  // These listings prove that each collector found its installation and ran; otherwise the loop
  // above would pass on an empty workspace.
  EXPECT_TRUE(m().InWorkspace("(VELMAR_Bin)Files.csv"));
  EXPECT_TRUE(m().InWorkspace("(VELMAR_Home_Bin)Files.csv"));
  EXPECT_TRUE(m().InWorkspace("(VELMAR_Viewer_Bin)Files.csv"));
}

// The folders are traced twice: with their defaults before the settings file is copied, and with
// the resolved values after Bin and Sys have been listed but before Libs is.
TEST_F(VelmarTest, DebugModeTracesTheFoldersBeforeAndAfter) {
  RegisterVelmar32();
  File("C:\\CAD\\Bin\\VELMAR.Exe");
  File("C:\\CAD\\Bin\\VELMAR.ini", "[Directories]\r\nSys=..\\System\\\r\n");
  File("C:\\CAD\\System\\s.cfg");
  File("C:\\CAD\\Libs\\a.lib");
  Open();
  m().ctx().log.SetDebugMode(true);
  CollectVelmar(m().ctx());
  const std::vector<std::string> log = Log();
  // Gives the position of a line, or the size of the log when it is absent.
  auto at = [&log](const std::string& line) {
    return std::find(log.begin(), log.end(), line) - log.begin();
  };
  const auto first = at("Путь VELMAR - puti: C:\\CAD\\");
  // Fails when the first line is missing, as its position is then the size of the log, and keeps
  // the two lookups below in range. The cast makes both sides signed.
  ASSERT_LT(first + 2, static_cast<long>(log.size()));
  EXPECT_EQ(log[first + 1], "Путь VELMAR - vLibs: C:\\CAD\\Libs");
  EXPECT_EQ(log[first + 2], "Путь VELMAR - vSys: C:\\CAD\\Sys");
  EXPECT_LT(first, at("(VELMAR)VELMAR.ini: "));
  const auto second = at("Путь VELMAR2 - puti+Bin: C:\\CAD\\Bin");
  ASSERT_LT(second + 2, static_cast<long>(log.size()));
  EXPECT_EQ(log[second + 1], "Путь VELMAR2 - vLibs: C:\\CAD\\Libs");
  EXPECT_EQ(log[second + 2], "Путь VELMAR2 - vSys: C:\\CAD\\System\\");
  // Together with the check below this fixes the second trace between the Sys listing and the Libs
  // listing.
  EXPECT_LT(at("Список безопасности: \"C:\\CAD\\System\\\" > (cmd)(VELMAR_sys)cacls.txt"), second);
  EXPECT_LT(
      second,
      at("Список файлов VELMAR_Libs в папке [C:\\CAD\\Libs] ---> \"(VELMAR_Libs)Files.csv\""));
}

// The electrical add-on is reported only when its data-exchange library is
// in the system folder.
struct ElectricCase {
  // Also the test's name suffix, under the same rule as in LocateCase.
  const char* name;
  bool data_exchange;
  bool locked;                     // the data-exchange library held open by another program
  std::vector<std::string> lines;  // from the section heading on; dates replaced
};

// A file held open by another program still gets its line, with -1 in place of its size and its
// date intact. The first case expects no output at all, not even the heading.
const ElectricCase kElectricCases[] = {
    {"WithoutTheDataExchangeLibraryNothing", false, false, {}},
    {"EveryFileInOrder",
     true,
     false,
     {" ", "********************* ВЕЛМАР-Электрик *********************",
      "C:\\Windows\\system32\\VE_Integrator.dll\t - 3 байт  -  \t<date>\t - версия: 00",
      "C:\\Windows\\system32\\VE_DataExch.dll\t - 5 байт  -  \t<date>\t - версия: 00",
      "C:\\VE\\std.vel\t - 1 байт  -  \t<date>\t - версия: 00",
      "C:\\VE\\pro.vel\t - 2 байт  -  \t<date>\t - версия: 00"}},
    {"ALockedFileShowsSizeMinusOne",
     true,
     true,
     {" ", "********************* ВЕЛМАР-Электрик *********************",
      "C:\\Windows\\system32\\VE_Integrator.dll\t - 3 байт  -  \t<date>\t - версия: 00",
      "C:\\Windows\\system32\\VE_DataExch.dll\t - -1 байт  -  \t<date>\t - версия: 00",
      "C:\\VE\\std.vel\t - 1 байт  -  \t<date>\t - версия: 00",
      "C:\\VE\\pro.vel\t - 2 байт  -  \t<date>\t - версия: 00"}},
};

class ElectricTest : public VelmarTest, public ::testing::WithParamInterface<ElectricCase> {};

// Runs the full collector but checks just the part of the log that belongs to the add-on.
TEST_P(ElectricTest, ListsTheAddOnsFiles) {
  const ElectricCase& c = GetParam();
  // Three editions are registered, under different version keys. Express points to a file that is
  // not created, and the expected lists have no line for it.
  Reg("[HKEY_CURRENT_USER\\Software\\Zelvant\\ВЕЛМАР-Электрик\\13.0\\ve]\r\n"
      "\"Путь к файлу библиотеки\"=\"C:\\\\VE\\\\std.vel\"\r\n\r\n"
      // The Express edition's library is gone.
      "[HKEY_CURRENT_USER\\Software\\Zelvant\\ВЕЛМАР-Электрик Express\\13.0\\ve]\r\n"
      "\"Путь к файлу библиотеки\"=\"C:\\\\VE\\\\express.vel\"\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Zelvant\\ВЕЛМАР-Электрик Pro\\11.0\\ve]\r\n"
      "\"Путь к файлу библиотеки\"=\"C:\\\\VE\\\\pro.vel\"\r\n");
  // Present in each case, including the one that expects nothing, which shows that this library
  // alone does not bring up the section.
  File("C:\\Windows\\system32\\VE_Integrator.dll", "abc");
  if (c.data_exchange) File("C:\\Windows\\system32\\VE_DataExch.dll", "12345");
  File("C:\\VE\\std.vel", "1");
  File("C:\\VE\\pro.vel", "22");
  Open();
  // The lease must live until the collector has finished, so it is declared outside the if; the
  // optional stays empty in the cases without a lock. It is taken after Open because it needs the
  // running machine.
  std::optional<FileLocks::Lease> lease;
  if (c.locked) lease.emplace(m().machine().HoldOpen("C:\\Windows\\system32\\VE_DataExch.dll"));
  CollectVelmar(m().ctx());
  std::vector<std::string> log = WithoutDates(Log());
  // No COM server is registered here, so this line is sure to appear, and the add-on's section
  // follows it directly.
  const auto com = std::find(log.begin(), log.end(), "ВЕЛМАР-3D незарегистрирован");
  // Must stop the test, since stepping past the end of the log below would be undefined.
  ASSERT_NE(com, log.end());
  EXPECT_THAT(std::vector<std::string>(com + 1, log.end()), ElementsAreArray(c.lines));
}

INSTANTIATE_TEST_SUITE_P(Cases, ElectricTest, ::testing::ValuesIn(kElectricCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The Home edition has its own section, tags and order of steps. Its heading ends without the full
// stop seen when the main collector finds a Home executable, and no executable is needed: only the
// settings file lies in Bin.
TEST_F(VelmarTest, HomeEditionLogsEveryStepInOrder) {
  Reg("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D HOME]\r\n"
      "\"CurrentVersion\"=\"20\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D HOME\\20]\r\n"
      "\"InstallPath\"=\"C:\\\\Home\\\\\"\r\n");
  // Only Libs is set and no Sys folder is created, so one run shows a converted folder, an empty
  // entry and the line for a folder that is not found.
  File("C:\\Home\\Bin\\vHome.ini", "[Directories]\r\nLibs=..\\UserLibs\\\r\n");
  File("C:\\Home\\UserLibs\\u.lib");
  Open();
  m().ctx().log.SetDebugMode(true);
  CollectVelmarHome(m().ctx());
  // The registry line writes "Home" where the key was created as "HOME"; registry key names do not
  // depend on case. The closing blank is logged by the collector itself, also when it has nothing
  // else to report.
  EXPECT_THAT(
      Log(),
      ElementsAreArray(std::vector<std::string>{
          " ",
          "********************* VELMAR-3D V20 Home *********************",
          "Список безопасности: \"C:\\Home\\\" > (cmd)(VELMAR_Home)cacls.txt",
          "Путь VELMAR HOME - puti: C:\\Home\\",
          "Путь VELMAR HOME - vLibs: C:\\Home\\Libs",
          "Путь VELMAR HOME - vSys: C:\\Home\\Sys",
          "",
          "(VELMAR_Home)vHome.ini: ",
          "[C:\\Home\\\\bin\\vHome.ini] ---> \"(VELMAR_Home)vHome.ini\"",
          "Загружен параметр: \"Libs\" из \"velmar.ini\" = ..\\UserLibs\\",
          "Параметр: \"Libs\" из \"velmar.ini\" после преобразования = C:\\Home\\UserLibs\\",
          "Загружен параметр: \"Sys\" из \"velmar.ini\" = ",
          "    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\VELMAR-3D Home] ---> "
          "\"(REG)VELMAR_Home.txt\"",
          "Список файлов VELMAR_Home_Bin в папке [C:\\Home\\Bin] ---> "
          "\"(VELMAR_Home_Bin)Files.csv\"",
          "Список безопасности: \"C:\\Home\\Bin\" > (cmd)(VELMAR_Home_Bin)cacls.txt",
          "[-] Не могу получить список файлов VELMAR_Home_sys, каталог [C:\\Home\\Sys] не найден.",
          "Путь VELMAR HOME2 - puti+Bin: C:\\Home\\Bin",
          "Путь VELMAR HOME2 - vLibs: C:\\Home\\UserLibs\\",
          "Путь VELMAR HOME2 - vSys: C:\\Home\\Sys",
          "Список файлов VELMAR_Home_Libs в папке [C:\\Home\\UserLibs\\] ---> "
          "\"(VELMAR_Home_Libs)Files.csv\"",
          "Список безопасности: \"C:\\Home\\UserLibs\\\" > (cmd)(VELMAR_Home_Libs)cacls.txt",
          " ",
      }));
}

// Without vViewer.ini there is no copy to read entries from, so no "loaded" lines appear and Sys
// and Libs are listed from their default places below the install path.
TEST_F(VelmarTest, ViewerEditionWithoutItsSettingsFileKeepsTheDefaultFolders) {
  Reg("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D Viewer]\r\n"
      "\"CurrentVersion\"=\"21\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D Viewer\\21]\r\n"
      "\"InstallPath\"=\"C:\\\\Viewer\\\\\"\r\n");
  File("C:\\Viewer\\Bin\\vViewer.exe");
  File("C:\\Viewer\\Sys\\s.cfg");
  File("C:\\Viewer\\Libs\\l.lib");
  Open();
  // Debug mode is on so that the missing folder trace checked below says something about this
  // edition and is not just the effect of a quiet log.
  m().ctx().log.SetDebugMode(true);
  CollectVelmarViewer(m().ctx());
  const std::vector<std::string> log = Log();
  EXPECT_THAT(log, Contains("********************* VELMAR-3D V21 Viewer *********************"));
  EXPECT_THAT(log, Contains("(VELMAR_Viewer)vViewer.ini - не найден."));
  EXPECT_THAT(log, Not(Contains(HasSubstr("Загружен параметр"))));
  EXPECT_THAT(log, Not(Contains(HasSubstr("Путь VELMAR"))));  // Home only
  EXPECT_THAT(m().WorkspaceText("(VELMAR_Viewer_sys)Files.csv"), HasSubstr("s.cfg"));
  EXPECT_THAT(m().WorkspaceText("(VELMAR_Viewer_Libs)Files.csv"), HasSubstr("l.lib"));
}

// The Home edition is properly registered, so its silence comes from the setting and not from a
// missing installation.
TEST_F(VelmarTest, EditionWithItsSettingOffLogsOnlyTheClosingBlank) {
  Reg("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D HOME]\r\n"
      "\"CurrentVersion\"=\"20\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D HOME\\20]\r\n"
      "\"InstallPath\"=\"C:\\\\Home\\\\\"\r\n");
  Open();
  // Undoes what Open has just set, and so has to come after it.
  m().settings().Set(Option::kVelmar, false);
  CollectVelmarHome(m().ctx());
  CollectVelmarViewer(m().ctx());
  // Two collectors ran, and each leaves its one closing blank.
  EXPECT_THAT(Log(), ElementsAreArray(std::vector<std::string>{" ", " "}));
}

}  // namespace
}  // namespace kv
