/*
 * Runs the copying, lookup and console-command primitives on a simulated Windows machine and
 * checks what they leave behind: event log paragraphs, workspace files and started command lines.
 * A fixture test first describes the machine through builder_, then calls Open(), which builds the
 * machine, the collection context and the workspace folder. UsePorts() may afterwards rebuild the
 * context over a failing or recording port, while the checks go on reading the machine's own
 * files. The ShowActivity tests need no machine and work on a bare RunState.
 */
#include "engine/primitives.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/forwarding.h"
#include "tests/support/platform_with.h"
#include "tests/support/recording_processes.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The rule is the second line of the header that a copy gets, so the expected texts below are
// built from it: title line, rule, a line of two blanks, then the content.
const std::string kRule(68, '_');
constexpr char kTemp[] = "C:\\Users\\user\\AppData\\Local\\Temp\\";
// The doubled backslash before KV_Temp is deliberate: the expected command lines and the path that
// UnwritableFiles compares hold it in this spelling. The temporary plain copy is logged with a
// single one, which is why those tests build its path from kTemp instead.
constexpr char kWorkspace[] = "C:\\Users\\user\\AppData\\Local\\Temp\\\\KV_Temp\\";

class SilentUi : public UserInterface {
 public:
  void ShowError(const std::string&, const std::string&) override {}
  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string&) override { return true; }
  void ProcessMessages() override {}
};

// Files that cannot write one path, while the shell can still copy there.
class UnwritableFiles : public FilesWrapper {
 public:
  UnwritableFiles(Files& base, std::string path) : FilesWrapper(base), path_(std::move(path)) {}
  Status WriteFileBytes(const std::string& p, std::string_view b) override {
    // The comparison is by exact text, so the path must be given just as the code under test
    // spells it; another spelling of the same file would be written normally. The message text
    // turns up in the log line that the fallback test expects.
    if (p == path_) return Status::AccessDenied("Access is denied.");
    return FilesWrapper::WriteFileBytes(p, b);
  }

 private:
  std::string path_;
};

// A collection context over a simulated machine, its workspace created.
class PrimitivesTest : public ::testing::Test {
 protected:
  // Only the description is changed here. The machine is not opened yet, so that a test can still
  // add files, registry keys and settings before it calls Open().
  void SetUp() override { builder_.Set("Machine", "Is64Bit", "0"); }

  // Must come before any use of files(), log_ or ctx_, which are null or lead to a null machine
  // until then.
  void Open() {
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    // The context has to exist before the next step, because the workspace path is asked from it.
    UsePorts(nullptr, nullptr);
    const Status made = files().CreateDirectory(ctx_->Workspace());
    ASSERT_TRUE(made.ok()) << made.ToString();
  }
  // Builds the context anew; files or processes, when given, replace the
  // machine's ports.
  void UsePorts(Files* files, Processes* processes) {
    // Rebuilt in order of dependence: the log uses the files of the new platform, and the context
    // refers to both. The log therefore starts empty after each call, while settings_, the buffers
    // and run_ carry over. A port passed in must outlive the calls made through ctx_. The last
    // null leaves out the callback for listed files.
    Platform& p = machine_->platform();
    platform_ = std::make_unique<Platform>(
        kvtest::PlatformWith(p, {.files = files, .processes = processes}));
    log_ = std::make_unique<EventLog>(platform_->files, p.codepages);
    ctx_ = std::make_unique<CollectContext>(CollectContext{
        *platform_, settings_, *log_, summary_, copy_buffer_, scratch_buffer_, run_, ui_, nullptr});
  }

  // These are the machine's own files, not the replacement given to UsePorts(), so checks see the
  // true state of the disk even while the context works through a failing wrapper.
  Files& files() { return machine_->platform().files; }
  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    for (const LogParagraph& p : log_->paragraphs()) texts.push_back(p.text);
    return texts;
  }
  // A workspace file's text in UTF-8; "<missing>" when absent.
  std::string WorkspaceText(const std::string& name) {
    std::string bytes;
    // Every read failure counts as missing here, but a zero-byte file gives an empty string, so
    // the two can be told apart.
    if (!files().ReadFileBytes(kWorkspace + name, &bytes).ok()) return "<missing>";
    return machine_->platform().codepages.ToUtf8(bytes, 1251);
  }
  // Text in code page 1251, for files made before the machine opens.
  std::string Ansi(const std::string& utf8) { return cp1251_.FromUtf8(utf8, 1251); }

  // A converter of its own, because the machine's code pages are not there before Open(). Members
  // are destroyed in reverse order of declaration, so ctx_ goes first and the objects it refers to
  // outlive it; keep it last.
  IcuCodePages cp1251_{1251, 866};
  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<Platform> platform_;
  Settings settings_;
  std::unique_ptr<EventLog> log_;
  RunSummary summary_;
  TextList copy_buffer_;
  TextList scratch_buffer_;
  RunState run_;
  SilentUi ui_;
  std::unique_ptr<CollectContext> ctx_;
};

// Success needs a file with content. A missing and an empty file both return false without a log
// line, and only a file that exists but cannot be opened is reported. The content comes back byte
// for byte, with its line ends and without conversion.
TEST_F(PrimitivesTest, ReadWholeFile) {
  builder_.File("C:\\Data\\a.txt", "abc\r\nдва")
      .File("C:\\Data\\empty.txt", "")
      .File("C:\\Data\\locked.txt", "held");
  Open();
  // The file stays held as long as the lease lives, so it has to be kept in a variable until the
  // loop is done.
  auto lease = machine_->HoldOpen("C:\\Data\\locked.txt");

  struct Case {
    std::string path;
    bool read;
    std::string content;
    size_t log_lines;
  } cases[] = {
      {"C:\\Data\\a.txt", true, "abc\r\nдва", 0},
      {"C:\\Data\\missing.txt", false, "", 0},
      {"C:\\Data\\empty.txt", false, "", 0},
      {"C:\\Data\\locked.txt", false, "", 1},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that the count covers that case alone. After the loop the log still
    // holds the lines of the last case, which the checks below rely on: the locked file must stay
    // last in the table.
    log_->Clear();
    std::string content;
    EXPECT_EQ(ReadWholeFile(*ctx_, c.path, &content), c.read) << c.path;
    EXPECT_EQ(content, c.content) << c.path;
    EXPECT_EQ(LogTexts().size(), c.log_lines) << c.path;
  }
  EXPECT_THAT(LogTexts()[0], StartsWith("[!!] [ 1) Открыть файл не удалось] "
                                        "[\"C:\\Data\\locked.txt\"] - FileOpenError ошибка, с "
                                        "сообщением: "));
  // The wording of the system's message is left open; the text only has to be longer than its
  // fixed prefix.
  EXPECT_GT(LogTexts()[0].size(), std::string("[!!] [ 1) Открыть файл не удалось] "
                                              "[\"C:\\Data\\locked.txt\"] - FileOpenError ошибка, "
                                              "с сообщением: ")
                                      .size())
      << "the message of the failure follows";
}

TEST_F(PrimitivesTest, CopyIntoWorkspaceWritesHeaderAndText) {
  builder_.File("C:\\Prog\\Settings\\a.ini", Ansi("[Раздел]\nКлюч=1\n"));
  Open();
  // The folder arrives with doubled backslashes. The heading in the log repeats it as given, while
  // the file's path has them reduced, so C:\\Prog\\Settings and a.ini become
  // C:\Prog\Settings\a.ini.
  CopyIntoWorkspace(*ctx_, "C:\\\\Prog\\\\Settings", "Настройки", "(Velmar)", "a.ini", "");

  EXPECT_THAT(LogTexts(), ElementsAre("", "a.ini Настройки (Velmar): [C:\\\\Prog\\\\Settings]",
                                      "[C:\\Prog\\Settings\\a.ini] ---> \"(Velmar)a.ini\""));
  for (const LogParagraph& p : log_->paragraphs()) EXPECT_EQ(p.color, LogColor::kBlue);
  EXPECT_EQ(log_->color(), LogColor::kBlue) << "the colour stays blue";

  const std::vector<std::string> lines = {"a.ini Настройки: [C:\\Prog\\Settings\\a.ini]", kRule,
                                          "  ", "[Раздел]", "Ключ=1"};
  EXPECT_THAT(copy_buffer_.lines(), ElementsAreArray(lines)) << "the buffer keeps its last copy";
  std::string expected;
  // The source ends its lines with a bare line feed, yet each line of the copy, the last included,
  // is expected to end in CR LF.
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(WorkspaceText("(Velmar)a.ini"), expected);
}

// The title line is the file name, a blank, the caption and a colon, so an empty caption leaves
// "a.log :" with a blank before the colon. A folder is joined to the name with one backslash
// whether or not it already ends in one. For the UNC folder each pair is halved: four leading
// backslashes become two, and the two before "share" become one.
TEST_F(PrimitivesTest, CopyIntoWorkspaceCases) {
  builder_.File("C:\\Prog\\config.xml", "<a>\r\n</a>\r\n")
      .File("C:\\Prog\\a.log", "line\r\n")
      .File("C:\\Prog\\empty.log", "")
      .File("C:\\Prog\\locked.log", "x");
  Open();
  auto lease = machine_->HoldOpen("C:\\Prog\\locked.log");

  struct Case {
    const char* what;
    std::string folder, caption, file_name, raw;
    // The text "<any>" marks where a message may vary; the loop compares only what stands before
    // it. A missing source is logged without a target, whereas an empty or locked one names the
    // target after an "x".
    std::vector<std::string> log;
    std::string target_text;  // of "(T)" + file_name
  } cases[] = {
      {"raw xml has no header",
       "C:\\Prog\\",
       "Конфигурация",
       "config.xml",
       "xml",
       {"", "config.xml Конфигурация (T): [C:\\Prog\\]",
        "[C:\\Prog\\config.xml] ---> \"(T)config.xml\""},
       "<a>\r\n</a>\r\n"},
      {"empty caption",
       "C:\\Prog",
       "",
       "a.log",
       "",
       {"", "a.log  (T): [C:\\Prog]", "[C:\\Prog\\a.log] ---> \"(T)a.log\""},
       "a.log : [C:\\Prog\\a.log]\r\n" + kRule + "\r\n  \r\nline\r\n"},
      {"zero-byte file",
       "C:\\Prog",
       "",
       "empty.log",
       "",
       {"", "empty.log  (T): [C:\\Prog]", "[-] [C:\\Prog\\empty.log] x (T)empty.log"},
       "<missing>"},
      {"missing file",
       "C:\\Prog",
       "",
       "none.log",
       "",
       {"", "none.log  (T): [C:\\Prog]", "[-] [C:\\Prog\\none.log]"},
       "<missing>"},
      {"UNC folder keeps both backslashes",
       "\\\\\\\\server\\\\share",
       "",
       "none.log",
       "",
       {"", "none.log  (T): [\\\\\\\\server\\\\share]", "[-] [\\\\server\\share\\none.log]"},
       "<missing>"},
      {"file held open by another program",
       "C:\\Prog",
       "",
       "locked.log",
       "",
       {"", "locked.log  (T): [C:\\Prog]",
        "[!!] [ 1) Открыть файл не удалось] [\"C:\\Prog\\locked.log\"] - FileOpenError ошибка, "
        "с сообщением: <any>",
        "[-] [C:\\Prog\\locked.log] x (T)locked.log"},
       "<missing>"},
  };
  for (const Case& c : cases) {
    log_->Clear();
    CopyIntoWorkspace(*ctx_, c.folder, c.caption, "(T)", c.file_name, c.raw);
    std::vector<std::string> log = LogTexts();
    // The sizes must agree before the loop indexes both lists, hence ASSERT rather than EXPECT.
    ASSERT_EQ(log.size(), c.log.size()) << c.what;
    for (size_t i = 0; i < log.size(); ++i) {
      const size_t any = c.log[i].find("<any>");
      if (any == std::string::npos) {
        EXPECT_EQ(log[i], c.log[i]) << c.what;
      } else {
        EXPECT_THAT(log[i], StartsWith(c.log[i].substr(0, any))) << c.what;
      }
    }
    EXPECT_EQ(WorkspaceText("(T)" + c.file_name), c.target_text) << c.what;
  }
}

TEST_F(PrimitivesTest, CopyIntoWorkspaceFallsBackToAPlainCopy) {
  builder_.File("C:\\Prog\\a.log", "text\r\n");
  Open();
  // Built from kWorkspace so that it matches, character for character, the path the primitive
  // writes to; otherwise the write would succeed and the fallback would not be reached.
  const std::string target = std::string(kWorkspace) + "(T)a.log";
  UnwritableFiles unwritable(files(), target);
  UsePorts(&unwritable, nullptr);
  // Saving with a header fails first and is logged as step 2, then the shell copies the source
  // unchanged and that is logged as step 3. The shell's copy does not pass through WriteFileBytes,
  // so the wrapper does not stop it.
  CopyIntoWorkspace(*ctx_, "C:\\Prog", "", "(T)", "a.log", "");
  EXPECT_THAT(LogTexts(), ElementsAre("", "a.log  (T): [C:\\Prog]",
                                      "[!!] [ 2) Создать файл не удалось] [\"C:\\Prog\\a.log\"] - "
                                      "FileCreateError ошибка, с сообщением: Access is denied.",
                                      "[ 3)C:\\Prog\\a.log] ---> \"(T)a.log\""));
  EXPECT_EQ(WorkspaceText("(T)a.log"), "text\r\n") << "the plain copy has no header";

  // When the shell cannot copy either (the target is held open), that is
  // reported too and nothing is raised.
  auto lease = machine_->HoldOpen(target);
  log_->Clear();
  CopyIntoWorkspace(*ctx_, "C:\\Prog", "", "(T)", "a.log", "");
  // The first three paragraphs are the same as above; only the fourth, the outcome of the shell
  // copy, changes.
  ASSERT_EQ(LogTexts().size(), 4u);
  EXPECT_EQ(LogTexts()[3], "[!!] [ 3) Скопировать файл не удалось][C:\\Prog\\a.log] x (T)a.log");
}

TEST_F(PrimitivesTest, CopyFromRegistryFolder) {
  builder_
      .Registry(
          "Windows Registry Editor Version 5.00\r\n\r\n"
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Velmar\\20.4]\r\n"
          "\"InstallPath\"=\"C:\\\\Prog\\\\\"\r\n"
          "\"IniFileName\"=\"C:\\\\Prog\\\\pelgrin.ini\"\r\n")
      .File("C:\\Prog\\Sys\\a.ini", Ansi("ключ=1\r\n"))
      .File("C:\\Prog\\pelgrin.ini", "p=1\r\n");
  Open();
  // A file of the name in the current folder must not stand in for a
  // folder that the registry does not give.
  std::string cwd = files().GetCurrentDirectory();
  // The name is joined with exactly one backslash, also when the current folder is a drive root
  // that already ends in one.
  if (!cwd.ends_with("\\")) cwd += "\\";
  builder_.File(cwd + "a.ini", "must not be read");
  // Proves that the bait can be reached by its bare name. Without this, the NoSuchValue cases
  // below could pass merely because no such file was visible.
  ASSERT_TRUE(files().FileExists("a.ini"));

  std::string source = "unchanged";
  // The source path is the registry value, the subfolder and the file name joined as they stand:
  // "C:\Prog\" + "Sys\" + "a.ini". The backslashes come from the parts themselves.
  CopyFromRegistryFolder(*ctx_, RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Velmar", "20.4",
                         "InstallPath", "", "Sys\\", "a.ini", "Velmar", &source);
  EXPECT_EQ(source, "C:\\Prog\\Sys\\a.ini");
  EXPECT_THAT(LogTexts(),
              ElementsAre("", "(Velmar)a.ini: ", "[C:\\Prog\\Sys\\a.ini] ---> \"(Velmar)a.ini\""));
  EXPECT_EQ(WorkspaceText("(Velmar)a.ini"),
            "a.ini: [C:\\Prog\\Sys\\a.ini]\r\n" + kRule + "\r\n  \r\nключ=1\r\n");

  // A folder given by the caller is used as it stands; an empty file name
  // takes the folder as the file's full path and names the copy "(" tag ")".
  log_->Clear();
  // With an empty file name the header's title has nothing before its colon, and the copy is
  // called "(Pelgrin)" without an extension.
  CopyFromRegistryFolder(*ctx_, RegRoot::kLocalMachine, "", "", "", "C:\\Prog\\pelgrin.ini", "", "",
                         "Pelgrin", &source);
  EXPECT_EQ(source, "C:\\Prog\\pelgrin.ini");
  EXPECT_EQ(WorkspaceText("(Pelgrin)"),
            "" + std::string(": [C:\\Prog\\pelgrin.ini]\r\n") + kRule + "\r\n  \r\np=1\r\n");

  struct Case {
    std::string value_name, subfolder, file_name, tag;
  } missing[] = {
      {"InstallPath", "Sys\\", "none.ini", "Velmar"},  // the file is not there
      {"NoSuchValue", "", "a.ini", "Velmar"},          // no folder: never the current folder
      {"NoSuchValue", "", "", "Pelgrin"},
  };
  for (const Case& c : missing) {
    log_->Clear();
    // Reset to a marker so that the check shows the output parameter is left alone when nothing is
    // copied. A missing file or folder is an ordinary result: it is logged as not found and raises
    // nothing.
    source = "unchanged";
    CopyFromRegistryFolder(*ctx_, RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Velmar", "20.4",
                           c.value_name, "", c.subfolder, c.file_name, c.tag, &source);
    EXPECT_EQ(source, "unchanged") << c.value_name << c.file_name;
    EXPECT_THAT(LogTexts(), ElementsAre("", "(" + c.tag + ")" + c.file_name + ": ",
                                        "(" + c.tag + ")" + c.file_name + " - не найден."));
  }
  EXPECT_EQ(WorkspaceText("(Velmar)none.ini"), "<missing>");
}

// Unlike a missing source, a copy that cannot be saved is raised as an Error of the file-creation
// kind, and callers have to expect it. The source path is not handed out in that case.
TEST_F(PrimitivesTest, CopyFromRegistryFolderRaisesWhenTheWorkspaceIsMissing) {
  builder_.File("C:\\Prog\\a.ini", "x\r\n");
  Open();
  // Removed only after Open(), which creates the workspace; the source file itself stays readable,
  // so the save is the step that fails.
  ASSERT_TRUE(files().DeleteTree(ctx_->Workspace()));
  std::string source;
  try {
    CopyFromRegistryFolder(*ctx_, RegRoot::kLocalMachine, "", "", "", "C:\\Prog\\", "", "a.ini",
                           "T", &source);
    FAIL() << "the failed save must reach the caller";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), error_kind::kFileCreate);
  }
  EXPECT_EQ(source, "");
}

// A reg-export-shaped text: header, a key, Cyrillic names and values.
const char kRegText[] =
    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Network\\Z]\r\n"
    "\"Имя\"=\"Значение\"\r\n";

// Whatever the source encoding, the result is the same text in code page 1251. The file first goes
// into the workspace under its own name, is converted to the tagged name, and the plain copy is
// then deleted.
TEST_F(PrimitivesTest, CopyUnicodeIntoWorkspaceConvertsEveryEncoding) {
  Open();
  CodePages& cp = machine_->platform().codepages;
  struct Case {
    const char* what;
    // Three of the cases start with the byte order mark of their encoding; the ANSI case has none
    // and is taken as code page 1251.
    std::string bytes;
  } cases[] = {
      {"UTF-16LE", "\xFF\xFE" + cp.FromUtf8(kRegText, code_page::kUtf16Le)},
      {"UTF-16BE", "\xFE\xFF" + cp.FromUtf8(kRegText, code_page::kUtf16Be)},
      {"UTF-8", "\xEF\xBB\xBF" + std::string(kRegText)},
      {"ANSI", cp.FromUtf8(kRegText, 1251)},
  };
  const std::string plain = std::string(kTemp) + "KV_Temp\\Network.txt";
  for (const Case& c : cases) {
    // Rewriting the file through the builder reaches the machine that is already open, so one
    // machine serves all four encodings.
    builder_.File("C:\\Exports\\Network.txt", c.bytes);
    log_->Clear();
    CopyUnicodeIntoWorkspace(*ctx_, "C:\\\\Exports\\\\", "(REG)", "Network.txt");
    EXPECT_THAT(LogTexts(), ElementsAre("", "Network.txt (REG):",
                                        "[C:\\\\Exports\\\\Network.txt] ---> \"(REG)Network.txt\"",
                                        plain + " - временный файл удалён"))
        << c.what;
    // Here the tag follows the path in the title line, unlike in CopyIntoWorkspace, where the
    // caption stands before it. The path has single backslashes although the folder was passed
    // with doubled ones.
    EXPECT_EQ(WorkspaceText("(REG)Network.txt"),
              "Network.txt: [C:\\Exports\\Network.txt] (REG)\r\n" + kRule + "\r\n  \r\n" + kRegText)
        << c.what;
    EXPECT_FALSE(files().FileExists(plain)) << c.what;
  }
  // Looks at the raw bytes on disk, since the comparison above sees them only after decoding.
  std::string bytes;
  ASSERT_TRUE(files().ReadFileBytes(std::string(kWorkspace) + "(REG)Network.txt", &bytes).ok());
  EXPECT_NE(bytes.find(cp.FromUtf8("\"Имя\"=\"Значение\"", 1251)), std::string::npos)
      << "single-byte text";
}

TEST_F(PrimitivesTest, CopyUnicodeIntoWorkspaceEdgeCases) {
  // The length is given because the text holds zero bytes, at the first of which a plain C string
  // would end: 2 bytes of mark and 3 characters of 2 bytes make 8. The literal is split after \xFE
  // because the letter "a" is a hex digit and would otherwise be read as part of the escape.
  builder_.File("C:\\Exports\\a.txt", std::string("\xFF\xFE"
                                                  "a\0\r\0\n\0",
                                                  8));
  Open();
  const std::string plain = std::string(kTemp) + "KV_Temp\\a.txt";

  // Missing source.
  CopyUnicodeIntoWorkspace(*ctx_, "C:\\Exports\\", "(REG)", "none.txt");
  EXPECT_THAT(
      LogTexts(),
      ElementsAre("", "none.txt (REG):", "[-] [C:\\Exports\\none.txt] x \"(REG)none.txt\""));

  // A plain copy already in the workspace is converted as it is.
  log_->Clear();
  // Its content differs from that of the source, so finding "old" in the result shows that the
  // existing copy was converted and not replaced.
  builder_.File(plain, "old\r\n");
  CopyUnicodeIntoWorkspace(*ctx_, "C:\\Exports\\", "(REG)", "a.txt");
  EXPECT_THAT(LogTexts(), ElementsAre("", "a.txt (REG):", "Файл \"a.txt\" уже существует в KV_Temp",
                                      "[C:\\Exports\\a.txt] ---> \"(REG)a.txt\"",
                                      plain + " - временный файл удалён"));
  EXPECT_EQ(WorkspaceText("(REG)a.txt"),
            "a.txt: [C:\\Exports\\a.txt] (REG)\r\n" + kRule + "\r\n  \r\nold\r\n");

  // A plain copy that cannot be deleted is reported with the system error.
  log_->Clear();
  builder_.File(plain, "held\r\n");
  {
    // Holding the copy open does not stop its conversion, only its deletion. Error 32 is the
    // Windows sharing violation. The copy then stays in the workspace, as the last check confirms.
    auto lease = machine_->HoldOpen(plain);
    CopyUnicodeIntoWorkspace(*ctx_, "C:\\Exports\\", "(REG)", "a.txt");
  }
  ASSERT_EQ(LogTexts().size(), 5u);
  EXPECT_EQ(LogTexts()[4], plain + " - временный файл удалить не удалось, ошибка = 32");
  EXPECT_TRUE(files().FileExists(plain));
}

// Each call puts one blank before the label and one dot after it, and one dot in the status text.
// Once five are there, the next call takes them all off again: call 5 gives five blanks, "X" and
// five dots, call 6 gives plain "X", and call 7 starts over.
TEST(ShowActivityTest, ElevenCallsGrowTrimAndGrowAgain) {
  RunState run;
  run.SetLabel("X");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {" X.", "."},          {"  X..", ".."},          {"   X...", "..."},
      {"    X....", "...."}, {"     X.....", "....."}, {"X", ""},
      {" X.", "."},          {"  X..", ".."},          {"   X...", "..."},
      {"    X....", "...."}, {"     X.....", "....."},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    ShowActivity(run, ".", 5);
    EXPECT_EQ(run.label(), expected[i].first) << "call " << i + 1;
    EXPECT_EQ(run.status_text(), expected[i].second) << "call " << i + 1;
  }
}

TEST(ShowActivityTest, TrimsWholeCharactersOfACyrillicLabel) {
  RunState run;
  run.SetLabel("Сбор");
  run.SetStatusText("Готово");
  // Five calls add and the sixth removes. The label is 4 characters but 8 bytes in UTF-8, so
  // trimming that mixed up the two would cut into the word. A status text set beforehand must
  // survive as well.
  for (int i = 0; i < 6; ++i) ShowActivity(run, ".", 5);
  EXPECT_EQ(run.label(), "Сбор");
  EXPECT_EQ(run.status_text(), "Готово");
}

TEST_F(PrimitivesTest, SmallLookups) {
  builder_.Set("Machine", "UserName", "Пользователь");
  Open();
  EXPECT_EQ(CurrentUserName(*platform_), "Пользователь");
  // The path comes without a closing backslash, so a caller has to add one before a file name.
  EXPECT_EQ(SpecialFolderPath(*platform_, csidl::kWindows), "C:\\Windows");
}

TEST_F(PrimitivesTest, ConsoleCommandLineAndEcho) {
  builder_.Set("Folders", "Temp", "C:\\Documents and Settings\\user\\Local Settings\\Temp");
  Open();
  kvtest::RecordingProcesses recording(machine_->platform().processes);
  // The recorder takes the place of the machine's processes and keeps the command lines in
  // started, so the exact text can be compared. The log shows the short target name, while the
  // real command redirects to the full workspace path.
  UsePorts(nullptr, &recording);
  StartConsoleCommand(*ctx_, "ipconfig /all", "(cmd)ipconfig.txt");
  StartConsoleCommand(*ctx_, "cacls \"C:\\Program Files\\Zelvant\"", "(cmd)cacls.txt");
  EXPECT_THAT(LogTexts(), ElementsAre("ipconfig /all > (cmd)ipconfig.txt",
                                      "cacls \"C:\\Program Files\\Zelvant\" > (cmd)cacls.txt"));
  // A temporary folder with blanks would split an unquoted redirection.
  EXPECT_THAT(recording.started,
              ElementsAre("cmd /c ipconfig /all > \"C:\\Documents and Settings\\user\\Local "
                          "Settings\\Temp\\\\KV_Temp\\(cmd)ipconfig.txt\"",
                          "cmd /c cacls \"C:\\Program Files\\Zelvant\" > \"C:\\Documents and "
                          "Settings\\user\\Local Settings\\Temp\\\\KV_Temp\\(cmd)cacls.txt\""));
}

TEST_F(PrimitivesTest, ConsoleCommandOfAMissingToolLeavesAnEmptyOutput) {
  Open();
  kvtest::RecordingProcesses recording(machine_->platform().processes);
  UsePorts(nullptr, &recording);
  StartConsoleCommand(*ctx_, "systeminfo", "(cmd)systeminfo.txt");
  // This temporary folder has no blanks, so the target stays unquoted, unlike in the test above.
  EXPECT_THAT(recording.started, ElementsAre(std::string("cmd /c systeminfo > ") + kWorkspace +
                                             "(cmd)systeminfo.txt"));

  // Back to the machine's own processes, so that the command really runs. The log is new as well,
  // which is why only the second command is expected in it.
  UsePorts(nullptr, nullptr);
  StartConsoleCommand(*ctx_, "nosuchtool", "(cmd)nosuchtool.txt");
  EXPECT_THAT(LogTexts(), ElementsAre("nosuchtool > (cmd)nosuchtool.txt"));
  const std::string output = std::string(kWorkspace) + "(cmd)nosuchtool.txt";
  // The command is started without waiting for its end, so the output is polled for up to 500
  // times 10 ms, about 5 seconds. The redirection creates the file even though the tool does not
  // exist.
  for (int i = 0; i < 500 && !files().FileExists(output); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(files().FileExists(output));
  // Starts with a marker so that the emptiness check cannot pass on a string the read never
  // touched.
  std::string bytes = "?";
  EXPECT_TRUE(files().ReadFileBytes(output, &bytes).ok());
  EXPECT_EQ(bytes, "");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A runaway log of several gigabytes (sparse, so it costs no disk): the copy
// holds its last part up to the limit under the program's line, and the
// event log says it was cut and how big it was. A part of a few MiB goes
// through the copy buffer; a bigger one from file to file in pieces, with
// the same bytes. A small file is copied whole.
TEST_F(PrimitivesTest, AFileOverTheCopyLimitIsCopiedAsItsLastPart) {
  builder_.File("C:\\Prog\\Logs\\small.log", "first\r\nsecond\r\n");
  Open();
  const std::string huge = builder_.HostPath("C:\\Prog\\Logs\\huge.log");
  constexpr uint64_t kSize = 5ull << 30;
  // The last 6.5 MiB are lines of text; before them, a hole of zeros.
  std::string tail;
  // 13 << 19 is 6.5 MiB, more than the larger limit of 6 MiB, so the cut falls within the text for
  // both limits and never in the zeros.
  for (int i = 0; tail.size() < (13u << 19); ++i) tail += "line " + std::to_string(i) + "\r\n";
  tail += "the last line\r\n";
  kvtest::WriteHostFile(huge, "head\r\n");
  // Leaves room for exactly the tail: stretching the file to kSize less the tail's length makes
  // the hole, and the text appended next brings it to kSize.
  std::filesystem::resize_file(huge, kSize - tail.size());
  {
    std::ofstream out(huge, std::ios::binary | std::ios::app);
    out << tail;
  }
  ASSERT_EQ(std::filesystem::file_size(huge), kSize);

  for (const int limit_mib : {1, 6}) {
    // The context refers to settings_, so the new limit holds from the next call without a
    // rebuild.
    settings_.copy_limit_mib = limit_mib;
    CopyIntoWorkspace(*ctx_, "C:\\Prog\\Logs", "Журналы", "(Velmar)", "huge.log", "");
    const std::string copy = WorkspaceText("(Velmar)huge.log");
    // The part from the first line that starts in the last limit bytes.
    const size_t from = tail.find('\n', tail.size() - (size_t{1} << 20) * limit_mib) + 1;
    const std::string part = tail.substr(from);
    const std::string cut = "[Kvinta!] Файл обрезан: его размер " + std::to_string(kSize) +
                            " байт, скопированы последние " + std::to_string(part.size()) +
                            " байт.";
    const std::string head =
        "huge.log Журналы: [C:\\Prog\\Logs\\huge.log]\r\n" + kRule + "\r\n  \r\n";
    // The 2 stands for the CR LF after the notice about the cut.
    EXPECT_EQ(copy.size(), head.size() + cut.size() + 2 + part.size()) << limit_mib;
    // Compared as a plain truth value so that a failure prints the first 300 bytes and not
    // megabytes of text.
    EXPECT_TRUE(copy == head + cut + "\r\n" + part) << limit_mib << ": " << copy.substr(0, 300);
    // The log is not cleared between the two limits. The line sought names the size of the copied
    // part, which differs between them, so a line left from the first pass cannot satisfy the
    // second.
    bool logged = false;
    for (const std::string& line : LogTexts()) {
      logged = logged || line == cut + " [C:\\Prog\\Logs\\huge.log]";
    }
    EXPECT_TRUE(logged) << limit_mib;
    // The copy buffer, which debug mode shows, holds the text only when it
    // is small.
    EXPECT_EQ(copy_buffer_.size() > 10, limit_mib == 1) << copy_buffer_.size();
  }

  CopyIntoWorkspace(*ctx_, "C:\\Prog\\Logs", "Журналы", "(Velmar)", "small.log", "");
  // The text follows directly after the header's line of two blanks, which shows that no notice
  // was put in between. The limit of 6 MiB from the loop still applies here.
  EXPECT_TRUE(WorkspaceText("(Velmar)small.log").ends_with("  \r\nfirst\r\nsecond\r\n"));
}

}  // namespace
}  // namespace kv
