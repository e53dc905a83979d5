// The settings model and Kvinta.ini: defaults, the two reading steps, the
// written file byte for byte, integer forms, loading another file, the
// dialog's interlocks and the unwritable file.

#include "settings/settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

// CR LF line ends for a file written out as lines.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Kvinta.ini as the defaults write it, with width given: no empty line
// between sections, as WritePrivateProfileString writes.
std::string DefaultFile(const std::string& width = "500") {
  // Callers compare this string with the whole written file, so the order of sections and keys is
  // checked along with the values.
  return CrLf({
      "[position]",
      "left=0",
      "width=" + width,
      "top=0",
      "height=500",
      "Tree_left=1",
      "Tree_width=312",
      "Tree_top=1",
      "Tree_height=532",
      "[Zelvant]",
      "All=0",
      "Brakwell=1",
      "Brakwell_KB=1",
      "Tarnel_Quill=1",
      "PGS_ORD=1",
      "VELMAR=1",
      "Libs=0",
      "Pelgrin=1",
      "MR=1",
      "Ostrand=1",
      "Tabulor=1",
      "MiS=1",
      "VevAzuv=1",
      "VeruDize=1",
      "Quandor=1",
      "[Tools]",
      "Logs=0",
      "md5=1",
      "Zelvant_Shared=1",
      "COD=1",
      "SisInf=1",
      "WordWrap=1",
      "[Table]",
      "AutoFit=1",
      "AutoSort=1",
      "Highlight=1",
      "NotSort=1",
      "Zebra=1",
      "ZebraBright=75",
      "[Comparison]",
      "Date=1",
      "md5_1=0",
      "md5_2=1",
      "md5_3=0",
      "[System_Information]",
      "netstat=1",
      "MS_Office=0",
      "COM_Plus=1",
      "[Set]",
      "AutoSave=0",
      "MSinfo32=0",
      "Zelvant_Shared_COD=1",
      "[Start]",
      "RBpo=1",
      "RBpoLIBS=0",
      "RBtools=0",
      "RBopen=0",
  });
}

// Each test gets its own simulated machine, event log and settings file. The tests put bytes into
// the machine's files, let file_ read or write them, and then look at the settings, the bytes or
// the log paragraphs.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Order matters: the log is built from the machine's ports, and the settings file from the
    // platform and the log. A failed ASSERT here ends SetUp, and gtest then skips the test body,
    // so no test runs without a machine.
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    log_ = std::make_unique<EventLog>(files(), platform().codepages);
    file_ = std::make_unique<SettingsFile>(platform(), *log_);
  }
  Platform& platform() { return machine_->platform(); }
  Files& files() { return platform().files; }
  std::string TempPath() { return files().TempPath(); }
  // TempPath already ends in a backslash, so this path has two before the file name, the form the
  // log line is expected to show. DefaultPath has one. A test that writes and then calls StartUp
  // relies on both forms reaching the same file.
  std::string WrittenPath() { return TempPath() + "\\Kvinta.ini"; }
  void WriteIni(const std::string& text) {
    ASSERT_TRUE(files().WriteFileBytes(file_->DefaultPath(), text).ok());
  }
  // EXPECT is used since gtest's ASSERT macros cannot stand in a function that returns a value;
  // after a failed read the caller still gets a string and goes on to its own comparison.
  std::string ReadFile(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(files().ReadFileBytes(path, &bytes).ok()) << path;
    return bytes;
  }
  Settings StartUp() {
    Settings settings;
    file_->ReadWindowSettings(settings);
    file_->ReadOptionSettings(settings);
    return settings;
  }

  // Declared in the order they depend on each other: members are destroyed in reverse, so the
  // settings file goes first, then the log it was given, then the machine behind both.
  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<EventLog> log_;
  std::unique_ptr<SettingsFile> file_;
};

TEST_F(SettingsFileTest, MissingFileGivesTheDefaults) {
  EXPECT_EQ(file_->DefaultPath(), "C:\\Users\\user\\AppData\\Local\\Temp\\Kvinta.ini");
  const Settings settings = StartUp();
  // The fields come in the order left, width, top, height, not left, top, width, height.
  EXPECT_EQ(settings.window, (WindowGeometry{0, 500, 0, 500}));
  EXPECT_EQ(settings.tree, (TreeGeometry{1, 312, 1, 532}));
  EXPECT_EQ(settings.blend_value, 50);
  EXPECT_EQ(settings.zebra_bright, 75);
  EXPECT_TRUE(settings.Get(Option::kTarnelQuill));
  EXPECT_TRUE(settings.Get(Option::kWordWrap));
  EXPECT_TRUE(settings.Get(Option::kNotificationLog));
  EXPECT_FALSE(settings.Get(Option::kAll));
  EXPECT_FALSE(settings.Get(Option::kLibs));
  EXPECT_FALSE(settings.Get(Option::kVault));
  EXPECT_TRUE(log_->paragraphs().empty());
}

TEST_F(SettingsFileTest, OnlyWidthGivenKeepsEveryOtherDefault) {
  // A section that is present but incomplete must not turn its absent keys into zero: height stays
  // 500. Comparing the written file then checks the other written keys in one go.
  WriteIni("[position]\r\nwidth=900\r\n");
  const Settings settings = StartUp();
  EXPECT_EQ(settings.window, (WindowGeometry{0, 900, 0, 500}));
  file_->WriteSettings(settings, "");
  EXPECT_EQ(ReadFile(WrittenPath()), DefaultFile("900"));
}

TEST_F(SettingsFileTest, WritesEveryKeyInOrderOverAnOldFileAndLogsIt) {
  // Each of these lines would give itself away in the comparison if old content survived: a
  // section the writer does not know, a stray left key in it, and a BlendValue.
  WriteIni("[Junk]\r\nleft=over\r\n[position]\r\nBlendValue=7\r\n");
  file_->WriteSettings(Settings(), "");
  // The old file is gone, BlendValue is never written, WordWrap joins the
  // first Tools section.
  EXPECT_EQ(ReadFile(WrittenPath()), DefaultFile());

  const std::vector<LogParagraph> expected = {
      {" ", LogColor::kBlack, false},
      {"--- Создаем Kvinta.ini: C:\\Users\\user\\AppData\\Local\\Temp\\\\Kvinta.ini---",
       LogColor::kBlue, true},
      {"  ", LogColor::kBlack, true},
  };
  EXPECT_EQ(log_->paragraphs(), expected);
}

TEST_F(SettingsFileTest, WorkspaceCopyEqualsTheSettingsFile) {
  ASSERT_TRUE(files().CreateDirectory(TempPath() + "\\KV_Temp").ok());
  Settings settings;
  settings.Set(Option::kMsOffice, true);
  settings.zebra_bright = 50;
  file_->WriteSettings(settings, "");
  file_->WriteSettings(settings, "\\KV_Temp");
  EXPECT_EQ(ReadFile(TempPath() + "\\KV_Temp\\Kvinta.ini"), ReadFile(WrittenPath()));
}

TEST_F(SettingsFileTest, UnwritableFileRaisesAndStops) {
  // KV_Temp is a regular file, so nothing can be written below it.
  ASSERT_TRUE(files().WriteFileBytes(TempPath() + "\\KV_Temp", "not a folder").ok());
  const std::string path = TempPath() + "\\KV_Temp\\Kvinta.ini";
  // Written as try and catch, not EXPECT_THROW, because the message and the kind are checked as
  // well. FAIL is reached only if the call returns normally.
  try {
    file_->WriteSettings(Settings(), "\\KV_Temp");
    FAIL() << "no error raised";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), ("Unable to write to " + path).c_str());
    EXPECT_EQ(error.kind(), error_kind::kSettings);
  }
  EXPECT_EQ(log_->paragraphs().size(), 3u);  // the section line came first
}

// 0x384 and $384 are both 3*256 + 8*16 + 4 = 900. Text that is not wholly a number, such as 12abc,
// and a number too large for an int, such as 9999999999, give the default. Out-of-range values
// move to a limit: ZebraBright 0x14 is 20 and becomes 25, while 100 becomes 95. Width may be
// negative, so -20 stays.
TEST_F(SettingsFileTest, IntegerFormsAndRanges) {
  struct Case {
    std::string key;
    std::string text;
    int expected;
  } cases[] = {
      {"width", "900", 900},      {"width", "0x384", 900},    {"width", "$384", 900},
      {"width", "0X384", 900},    {"width", " 900 ", 900},    {"width", "-20", -20},
      {"width", "12abc", 500},    {"width", "", 500},         {"width", "9999999999", 500},
      {"width", "0x", 500},       {"BlendValue", "$FF", 255}, {"BlendValue", "300", 255},
      {"BlendValue", "10", 50},   {"BlendValue", "x", 50},    {"ZebraBright", "0x14", 25},
      {"ZebraBright", "100", 95}, {"ZebraBright", "50", 50},
  };
  for (const Case& c : cases) {
    const std::string section = c.key == "width"        ? "position"
                                : c.key == "BlendValue" ? "Tools"
                                                        : "Table";
    WriteIni("[" + section + "]\r\n" + c.key + "=" + c.text + "\r\n");
    const Settings settings = StartUp();
    const int value = c.key == "width"        ? settings.window.width
                      : c.key == "BlendValue" ? settings.blend_value
                                              : settings.zebra_bright;
    EXPECT_EQ(value, c.expected) << c.key << "=" << c.text;
  }
}

TEST_F(SettingsFileTest, BooleansReadAsNonZeroIntegers) {
  // 0x0 is a valid zero and reads as off, 2 is on like 1, and yes is not an integer, so it gives
  // the default.
  struct Case {
    std::string text;
    bool expected;
  } cases[] = {{"0", false}, {"1", true},    {"2", true}, {"0x0", false},
               {"$1", true}, {"yes", false}, {"", false}};
  for (const Case& c : cases) {
    // MS_Office defaults to off, so an invalid value reads as off.
    WriteIni("[System_Information]\r\nMS_Office=" + c.text + "\r\n");
    EXPECT_EQ(StartUp().Get(Option::kMsOffice), c.expected) << c.text;
  }
}

TEST_F(SettingsFileTest, TwoReadingStepsReadTheirOwnKeys) {
  // The split goes by key, not by section: WordWrap and BlendValue belong to the first step, md5
  // to the second, though all three stand under [Tools]. Each value here differs from its default,
  // so a key that was read shows.
  WriteIni(CrLf({"[position]", "left=40", "[Tools]", "WordWrap=0", "BlendValue=100", "md5=0",
                 "[Zelvant]", "Brakwell=0"}));
  Settings settings;
  file_->ReadWindowSettings(settings);
  EXPECT_EQ(settings.window.left, 40);
  EXPECT_FALSE(settings.Get(Option::kWordWrap));
  EXPECT_EQ(settings.blend_value, 100);
  EXPECT_TRUE(settings.Get(Option::kMd5));
  EXPECT_TRUE(settings.Get(Option::kBrakwell));

  // Both values now disagree with the file, which says left=40 and WordWrap=0; if the second step
  // read these keys again, they would change back.
  settings.window.left = 0;
  settings.Set(Option::kWordWrap, true);
  file_->ReadOptionSettings(settings);
  EXPECT_EQ(settings.window.left, 0);
  EXPECT_TRUE(settings.Get(Option::kWordWrap));
  EXPECT_FALSE(settings.Get(Option::kMd5));
  EXPECT_FALSE(settings.Get(Option::kBrakwell));
}

TEST_F(SettingsFileTest, SelectAllIsWrittenButStartsUntickedNextTime) {
  Settings settings;
  settings.Set(Option::kAll, true);
  file_->WriteSettings(settings, "");
  const std::string text = ReadFile(WrittenPath());
  for (const char* line : {"All=1", "Libs=1", "Tarnel_Quill=1", "Quandor=1", "Logs=1", "md5=1",
                           "Zelvant_Shared=1", "COD=1", "SisInf=1"}) {
    // The line ends on both sides force a whole-line match. Without them COD=1 would also be found
    // at the end of Zelvant_Shared_COD=1.
    EXPECT_NE(text.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line;
  }

  // All=1 is in the file, yet reads as off, while the options it ticked have keys of their own and
  // must stay on.
  const Settings next = StartUp();
  EXPECT_FALSE(next.Get(Option::kAll));
  for (Option option : {Option::kLibs, Option::kLogs, Option::kVelmar, Option::kQuandor,
                        Option::kTarnelQuill, Option::kSisInf}) {
    EXPECT_TRUE(next.Get(option)) << static_cast<int>(option);
  }
}

TEST_F(SettingsFileTest, LoadingAnotherFileUsesItsOwnTarnelQuillDefault) {
  const std::string other = TempPath() + "saved settings.ini";
  const std::string text = CrLf(
      {"[position]", "left=120", "width=800", "[Zelvant]", "Brakwell=0", "[Tools]", "WordWrap=0"});
  ASSERT_TRUE(files().WriteFileBytes(other, text).ok());

  // Fresh Settings have Tarnel-Quill on and the file has no Tarnel_Quill key, so loading must turn
  // it off, not merely leave it alone.
  Settings loaded;
  EXPECT_TRUE(file_->LoadSettingsFile(loaded, [&] { return other; }));
  EXPECT_FALSE(loaded.Get(Option::kTarnelQuill));
  EXPECT_FALSE(loaded.Get(Option::kBrakwell));
  EXPECT_EQ(loaded.window, (WindowGeometry{120, 800, 0, 500}));
  EXPECT_TRUE(loaded.Get(Option::kWordWrap));  // not read by loading
  ASSERT_FALSE(log_->paragraphs().empty());
  EXPECT_EQ(log_->paragraphs().back().text, "Загружен файл настроек: " + other);
  // Loading does not write Kvinta.ini.
  EXPECT_FALSE(files().FileExists(file_->DefaultPath()));

  // The same file as Kvinta.ini at program start ticks Tarnel-Quill.
  WriteIni(text);
  EXPECT_TRUE(StartUp().Get(Option::kTarnelQuill));
}

TEST_F(SettingsFileTest, CancelledLoadChangesNothing) {
  Settings settings;
  // A load that went ahead without a Tarnel_Quill key would turn this off, so the value still
  // being on shows that nothing was applied.
  settings.Set(Option::kTarnelQuill, true);
  EXPECT_FALSE(file_->LoadSettingsFile(settings, [] { return std::string(); }));
  EXPECT_TRUE(settings.Get(Option::kTarnelQuill));
  EXPECT_TRUE(log_->paragraphs().empty());
}

TEST(SettingsInterlockTest, DialogInterlocks) {
  using Steps = std::vector<std::pair<Option, bool>>;
  // Steps run in order on fresh Settings, then only the options listed in expected are checked.
  // Some cases first undo a default: kVelmar starts on, so it is unticked before kLibs is ticked,
  // or the link between them would not show.
  struct Case {
    const char* name;
    Steps steps;
    Steps expected;
  } cases[] = {
      {"libraries tick the CAD product",
       {{Option::kVelmar, false}, {Option::kLibs, true}},
       {{Option::kVelmar, true}, {Option::kLibs, true}}},
      {"unticking the CAD product unticks the libraries",
       {{Option::kLibs, true}, {Option::kVelmar, false}},
       {{Option::kVelmar, false}, {Option::kLibs, false}}},
      {"unticking PLM unticks the notification log",
       {{Option::kBrakwell, false}},
       {{Option::kBrakwell, false}, {Option::kNotificationLog, false}}},
      {"the notification log ticks PLM",
       {{Option::kBrakwell, false}, {Option::kNotificationLog, true}},
       {{Option::kBrakwell, true}, {Option::kNotificationLog, true}}},
      {"Vault ticks the standard parts, unticking them unticks Vault",
       {{Option::kMr, false}, {Option::kVault, true}},
       {{Option::kMr, true}, {Option::kVault, true}}},
      {"unticking the standard parts unticks Vault",
       {{Option::kVault, true}, {Option::kMr, false}},
       {{Option::kMr, false}, {Option::kVault, false}}},
      {"select all ticks the whole set",
       {{Option::kAll, true}},
       {{Option::kLibs, true},
        {Option::kLogs, true},
        {Option::kNotificationLog, true},
        {Option::kVault, false},
        {Option::kMsOffice, false},
        {Option::kAutoSave, false}}},
      {"unselect all unticks the whole set and nothing else",
       {{Option::kAll, true}, {Option::kAll, false}},
       {{Option::kSisInf, false},
        {Option::kCod, false},
        {Option::kZelvantShared, false},
        {Option::kOstrand, false},
        {Option::kBrakwell, false},
        {Option::kNotificationLog, false},
        {Option::kMd5, false},
        {Option::kMr, false},
        {Option::kBrakwellKb, false},
        {Option::kMiS, false},
        {Option::kVelmar, false},
        {Option::kLibs, false},
        {Option::kPelgrin, false},
        {Option::kVevAzuv, false},
        {Option::kTabulor, false},
        {Option::kVeruDize, false},
        {Option::kLogs, false},
        {Option::kTarnelQuill, false},
        {Option::kPgsOrd, false},
        {Option::kQuandor, false},
        {Option::kZebra, true},
        {Option::kComPlus, true},
        {Option::kZelvantSharedCod, true},
        {Option::kWordWrap, true}}},
      {"comparison radio buttons",
       {{Option::kMd5_3, true}},
       {{Option::kMd5_1, false}, {Option::kMd5_2, false}, {Option::kMd5_3, true}}},
      {"start wizard radio buttons",
       {{Option::kRbOpen, true}},
       {{Option::kRbPo, false},
        {Option::kRbPoLibs, false},
        {Option::kRbTools, false},
        {Option::kRbOpen, true}}},
  };
  for (const Case& c : cases) {
    Settings settings;
    // Order decides the outcome. kVelmar off and then kLibs on leaves both on, as kLibs ticks
    // kVelmar again; kLibs on and then kVelmar off leaves both off.
    for (const auto& [option, on] : c.steps) settings.Set(option, on);
    for (const auto& [option, on] : c.expected) {
      EXPECT_EQ(settings.Get(option), on) << c.name << ", option " << static_cast<int>(option);
    }
  }
}

TEST(SettingsInterlockTest, ObserverSeesChangesOnly) {
  Settings settings;
  int changes = 0;
  settings.SetChangeObserver([&] { ++changes; });
  settings.Set(Option::kBrakwell, true);  // already ticked
  EXPECT_EQ(changes, 0);
  settings.Set(Option::kBrakwell, false);  // and the notification log with it
  // One call for kBrakwell itself and one for the linked option: the observer runs per changed
  // option, not once per Set.
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace kv
