// Edge cases of the PLM product's collectors, one table per collector: the
// PLM product itself (its shared-data and install folders, the integrator's
// log path, the shell's copy of open logs, the technologist's database), its
// knowledge base, the ПГС/ОРД modules, COD and Zelvant Shared. The steps'
// order is checked on the demo workstation, which has all of it installed.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "collect/products/brakwell.h"
#include "collect/products/brakwell_modules.h"
#include "collect/products/shared_folders.h"
#include "platform/simulated/simulated_machine.h"
#include "settings/settings.h"
#include "tests/support/product_machine.h"
#include "tests/support/recording_processes.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using kvtest::MachineBuilder;
using kvtest::Software32;

using Collector = void (*)(CollectContext&);

// One row of a collector's table. Rows are filled by position, so the order of the fields is part
// of their format: a field added in the middle would shift the braces of the rows below. An empty
// list checks nothing, and a null setup or settings function skips that step in RunEdgeCases.
struct EdgeCase {
  // Goes into the scoped trace, so a failed expectation names its row and not just the shared loop
  // it came from.
  const char* name;
  // May be null as well; the collector then meets the machine as the builder starts it, with no
  // product registered by the row.
  std::function<void(MachineBuilder&)> setup;
  // Runs after the collector's own setting has been switched on, which is what lets a row switch
  // it off again.
  std::function<void(Settings&)> settings;  // may be empty
  // Log paragraphs that must appear, in this order (others may come between).
  std::vector<std::string> log_in_order;
  // Compared with whole lines, as log_in_order is. A fragment of a longer line never matches, so
  // an entry here must be the complete text of the line that is to stay out.
  std::vector<std::string> log_absent;
  // Workspace files and a text each must hold, or must not hold.
  std::vector<std::pair<std::string, std::string>> file_has;
  // A file that can't be read counts as empty text, so a row passes this check without the file.
  // The rows that use it therefore also name the same file in file_has, which requires it to
  // exist.
  std::vector<std::pair<std::string, std::string>> file_lacks;
  std::vector<std::string> files_absent;
};

// The first index at or after from where lines holds line, or npos.
size_t FindFrom(const std::vector<std::string>& lines, const std::string& line, size_t from) {
  // A start at or past the end skips the loop and gives npos, so a caller may pass the index after
  // the last line.
  for (size_t i = from; i < lines.size(); ++i) {
    if (lines[i] == line) return i;
  }
  return std::string::npos;
}

// Matches greedily: each wanted line takes its first occurrence after the previous match. With the
// log A, B, A and the wanted lines A, A, the matches are 0 and 2; with the wanted lines B, B the
// second is reported, because the search resumes at index 2.
void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  size_t at = 0;
  for (const std::string& line : wanted) {
    const size_t found = FindFrom(lines, line, at);
    if (found == std::string::npos) {
      ADD_FAILURE() << "missing, or out of order, in the log: " << line;
      // The position stays where it was, so one missing line is reported once and the lines after
      // it are still looked for from the last good match.
      continue;
    }
    // Stepping past the match means one log line can't satisfy two wanted ones. The ПГС row
    // depends on this: it lists the same access-list line twice and so needs two such lines in the
    // log.
    at = found + 1;
  }
}

// A workspace file's text, found as Windows finds it (without regard to
// letter case) and decoded from the ANSI code page.
std::string WorkspaceText(kvtest::ProductMachine& m, const std::string& name) {
  Platform& p = m.ctx().platform;
  std::string bytes;
  // A failed read becomes empty text and not a test failure. Callers that need the file to be
  // there check for it first with InWorkspace.
  if (!p.files.ReadFileBytes(m.ctx().WorkspaceFile(name), &bytes).ok()) return "";
  // The expected texts are compared as UTF-8, while the file is stored in the machine's ANSI code
  // page. Without the conversion any Cyrillic text would differ byte for byte.
  return p.codepages.ToUtf8(bytes, p.codepages.AnsiCodePage());
}

// Runs each case on a fresh 64-bit machine with setting on, console
// commands recorded but not run.
void RunEdgeCases(const std::vector<EdgeCase>& cases, Collector collector, Option setting) {
  // The setting passed in is the one that switches the given collector on. Each row goes through
  // the same sequence: build the machine, open it, apply settings, collect once, then compare the
  // log and the workspace with the row.
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built inside the loop, so files, registry values, settings and log lines of one row can't
    // reach the next.
    kvtest::ProductMachine m;
    // The builder has to be filled before Open, since the machine is opened from what the builder
    // holds.
    if (c.setup) c.setup(m.builder);
    m.Open(false);
    // A fatal assertion inside a helper returns from that helper alone, so the caller has to ask.
    // Going on would run the collector on a machine that didn't open. This leaves the whole table,
    // not just the row.
    if (::testing::Test::HasFatalFailure()) return;
    // Set before the row's own settings. In the other order the rows named "setting off" would
    // have their choice overwritten and would test the collector switched on.
    m.settings().Set(setting, true);
    if (c.settings) c.settings(m.settings());
    m.ctx().run.SetRunning(true);  // as in a run: the file walks go to their end
    collector(m.ctx());

    const std::vector<std::string> lines = m.LogLines();
    // The log is read once, after the collector has returned, so all the log checks of a row look
    // at the same lines.
    ExpectInOrder(lines, c.log_in_order);
    for (const std::string& line : c.log_absent) {
      EXPECT_EQ(FindFrom(lines, line, 0), std::string::npos) << "unexpected in the log: " << line;
    }
    for (const auto& [name, text] : c.file_has) {
      // Fatal on purpose of the next line's meaning: without the file the search would run on
      // empty text and blame its contents. It returns from the function, so the remaining rows of
      // the table don't run after it.
      ASSERT_TRUE(m.InWorkspace(name)) << name;
      EXPECT_NE(WorkspaceText(m, name).find(text), std::string::npos) << name << " lacks " << text;
    }
    for (const auto& [name, text] : c.file_lacks) {
      EXPECT_EQ(WorkspaceText(m, name).find(text), std::string::npos) << name << " holds " << text;
    }
    // The names are checked without the folder they came from. A row lists both the prefixed and
    // the plain name where a collector could leave either behind.
    for (const std::string& name : c.files_absent) EXPECT_FALSE(m.InWorkspace(name)) << name;
  }
}

// Puts the registry file header before the given keys. The body is registry file text, in which a
// backslash inside a value is doubled, and the C++ literal doubles it again: four in the source
// are two in the text and one in the value, so C:\\\\COD is read as C:\COD.
std::string Reg(const std::string& body) { return kvtest::kRegFileHeader + body; }

// ---- БРАКВЕЛ:PLM ------------------------------------------------------------

constexpr char kTemp[] = "C:\\Users\\user\\AppData\\Local\\Temp\\";
// Holds two backslashes after Temp, as the collector's log does: the temp folder ends in one and
// another is added when the path is joined. Log lines are compared in full, so the pair must stay.
// The rows create the files themselves under kTemp with a single separator.
constexpr char kNotification[] =
    "C:\\Users\\user\\AppData\\Local\\Temp\\\\Zelvant\\Brakwell\\Notification";
// Lies under the Path value that Plm registers; the two have to be changed together.
constexpr char kIntegratorIni[] = "C:\\PLM\\Client\\Integrator\\BrakwellIntegrator.ini";

// The PLM product at C:\PLM\ with its shared-data folder C:\COD and the
// common files folder C:\Common Files.
void Plm(MachineBuilder& b) {
  // Path ends in a backslash and CommonPath doesn't, and the expected lines reflect it: a
  // subfolder of the first shows as C:\PLM\\Client, one of the second as C:\COD\Settings. The
  // blank line ends one key before the next begins. No files are created, so a row that uses this
  // alone sees the product registered but its files missing.
  b.Registry(Reg(Software32(true, "Zelvant\\Brakwell") +
                 "\"Path\"=\"C:\\\\PLM\\\\\"\r\n\"CommonPath\"=\"C:\\\\COD\"\r\n\r\n" +
                 Software32(true, "Microsoft\\Windows\\CurrentVersion") +
                 "\"CommonFilesDir\"=\"C:\\\\Common Files\"\r\n"));
}

// The integrator's settings with the given LogFileName entry.
std::function<void(MachineBuilder&)> Integrator(const std::string& log_file_name) {
  // The name is captured by value because the returned function outlives this call, and the
  // argument is usually a temporary made from a literal.
  return [log_file_name](MachineBuilder& b) {
    // Registers the product first, so a row that uses Integrator must not call Plm as well.
    Plm(b);
    b.File(kIntegratorIni, "[CommonOptions]\r\nLogFileName=" + log_file_name + "\r\n");
  };
}

// The file name starts with a small letter here and with a capital one in the line that reports
// the loaded entry. The comparison is case-sensitive, so both spellings have to be kept as they
// are.
std::string LogPathLine(const std::string& how, const std::string& path) {
  return how + " - \"LogFileName\" из \"brakwellIntegrator.ini\" после преобразования = " + path;
}

// How the collector reports an entry that is already absolute: the path in the line equals the
// entry.
const char kWithColon[] = "Параметр без \"%\", но с \":\"";
// Reported for a bare file name, which is placed in the integrator's folder, and also for an empty
// entry, which leaves just that folder.
const char kBare[] = "Параметр без \"%\" и без \":\"";
const char kWithPercent[] = "Параметр c \"%\"";

// Most rows start from Plm and add just the files their step needs, so the rest of the collector's
// steps run too and report their files missing. Those extra lines don't disturb a row, because the
// expected lines may have others between them.
TEST(BrakwellCollectorTest, EdgeCases) {
  const std::vector<EdgeCase> cases = {
      {"CommonPath empty: logged empty, every copy from it missing",
       [](MachineBuilder& b) {
         // Without CommonPath the paths are joined to an empty string and begin with a backslash.
         // The first expected line has two of them before Template.Chang and the one for the
         // database has one, because the log shows them that way.
         b.Registry(Reg(Software32(true, "Zelvant\\Brakwell") + "\"Path\"=\"C:\\\\PLM\\\\\"\r\n"));
       },
       nullptr,
       {"CommonPath = ", "Path = C:\\PLM\\ (установлен БРАКВЕЛ)",
        "[-] [\\\\Template.Chang\\changes.ini]", "[-] [\\Settings\\BT\\BT.mdb] x \"BT.mdb\"",
        "[-] Не могу получить список файлов Brakwell_BT_Settings, каталог [\\Settings\\BT] не "
        "найден."},
       {},
       {},
       {},
       {"(Brakwell)changes.ini", "BT.ini", "BT.mdb", "(Brakwell_BT_Settings)Files.csv"}},
      {"no Path: the absence line instead of plug-ins, branches and install inventory; the "
       "shared-data files still copied",
       [](MachineBuilder& b) {
         // Leaves out Path but keeps CommonPath, which shows that the two values are handled
         // separately: the steps that need the install folder give way to one line.
         b.Registry(
             Reg(Software32(true, "Zelvant\\Brakwell") + "\"CommonPath\"=\"C:\\\\COD\"\r\n"));
         // Copied although the product has no install folder, so this step must not be put behind
         // the check for Path.
         b.File("C:\\COD\\Settings\\BT\\BT.ini", "[BT]\r\n");
       },
       nullptr,
       {"CommonPath = C:\\COD", "Не могу получить список файлов Brakwell, нет параметра реестра"},
       {"Path = C:\\PLM\\ (установлен БРАКВЕЛ)"},
       {{"BT.ini", "[BT]"}},
       {},
       {"(REG)Brakwell.txt", "(REG)Spelrin.txt", "(Brakwell)Files.csv",
        "(BrakwellPluginStore)Files.csv"}},
      {"both change-notice templates: the common files folder's copy wins",
       [](MachineBuilder& b) {
         Plm(b);
         // The workspace names of the two copies differ only in the case of the last letters, ini
         // and Ini, and the workspace ignores case. Both land in one file, and the later copy,
         // from the common files folder, replaces this one.
         b.File("C:\\COD\\Template.Chang\\changes.ini", "from COD\r\n");
         b.File("C:\\Common Files\\Zelvant Shared\\Template.Chang\\changes.Ini",
                "from Zelvant Shared\r\n");
       },
       nullptr,
       {"[C:\\COD\\Template.Chang\\changes.ini] ---> \"(Brakwell)changes.ini\"",
        "[C:\\Common Files\\Zelvant Shared\\Template.Chang\\changes.Ini] ---> "
        "\"(Brakwell)changes.Ini\""},
       {},
       {{"(Brakwell)changes.Ini", "from Zelvant Shared"}},
       {{"(Brakwell)changes.Ini", "from COD"}},
       {}},
      {"only the shared-data template: its copy stays",
       [](MachineBuilder& b) {
         Plm(b);
         // The second source is missing and only leaves its [-] line; a failed copy must not
         // remove the earlier file. The row asks for changes.Ini and finds the file written as
         // changes.ini, since case is ignored.
         b.File("C:\\COD\\Template.Chang\\changes.ini", "from COD\r\n");
       },
       nullptr,
       {"[-] [C:\\Common Files\\Zelvant Shared\\Template.Chang\\changes.Ini]"},
       {},
       {{"(Brakwell)changes.Ini", "from COD"}},
       {},
       {}},
      {"a proxy table in both folders comes from the shared-data folder only",
       [](MachineBuilder& b) {
         Plm(b);
         // Both copies would have the same workspace name, so the contents tell which folder was
         // used: "shared table" must be there and "install table" must not.
         b.File("C:\\COD\\Settings\\Proxy_VELMAR3D\\V3DPropTab.ini", "shared table\r\n");
         b.File("C:\\PLM\\Client\\Integrator\\Proxy_VELMAR3D\\V3DPropTab.ini", "install table\r\n");
         // Has no counterpart in the shared-data folder, so it is taken from the install folder.
         // The preference is decided for each table and not once for all of them.
         b.File("C:\\PLM\\Client\\Integrator\\Proxy_OSTRAND\\OstrandPropTab.ini",
                "install only\r\n");
       },
       nullptr,
       {"[C:\\PLM\\Client\\Integrator\\Proxy_OSTRAND\\OstrandPropTab.ini] ---> "
        "\"(Brakwell)OstrandPropTab.ini\"",
        "[C:\\COD\\Settings\\Proxy_VELMAR3D\\V3DPropTab.ini] ---> \"(Brakwell)V3DPropTab.ini\""},
       {},
       {{"(Brakwell)V3DPropTab.ini", "shared table"},
        {"(Brakwell)OstrandPropTab.ini", "install only"}},
       {{"(Brakwell)V3DPropTab.ini", "install table"}},
       {}},
      {"LogFileName, an absolute path: used unchanged",
       [](MachineBuilder& b) {
         // Contains a colon and no percent sign, so the path after conversion is the same text as
         // the entry. The copy gets a fixed workspace name whatever the log is called.
         Integrator("C:\\Logs\\integrator.log")(b);
         b.File("C:\\Logs\\integrator.log", "absolute log\r\n");
       },
       nullptr,
       {"Загружен параметр: \"LogFileName\" из \"BrakwellIntegrator.ini\" = "
        "C:\\Logs\\integrator.log",
        LogPathLine(kWithColon, "C:\\Logs\\integrator.log"),
        "[C:\\Logs\\integrator.log] ---> \"BrakwellIntegrator.log\""},
       {},
       {{"BrakwellIntegrator.log", "absolute log"}},
       {},
       {}},
      {"LogFileName, a bare name: in the integrator's folder",
       [](MachineBuilder& b) {
         // Neither sign is in the entry, so integrator.log becomes
         // C:\PLM\Client\Integrator\integrator.log, which is where the next line puts the file.
         Integrator("integrator.log")(b);
         b.File("C:\\PLM\\Client\\Integrator\\integrator.log", "bare log\r\n");
       },
       nullptr,
       {LogPathLine(kBare, "C:\\PLM\\Client\\Integrator\\integrator.log")},
       {},
       {{"BrakwellIntegrator.log", "bare log"}},
       {},
       {}},
      {"LogFileName with an environment variable: expanded",
       [](MachineBuilder& b) {
         // The variable's value has no backslash at its end, so the one in the entry is the only
         // separator and the result is kTemp followed by integrator.log.
         Integrator("%TEMP%\\integrator.log")(b);
         b.File(std::string(kTemp) + "integrator.log", "temp log\r\n");
       },
       nullptr,
       {LogPathLine(kWithPercent, std::string(kTemp) + "integrator.log")},
       {},
       {{"BrakwellIntegrator.log", "temp log"}},
       {},
       {}},
      {"LogFileName with a percent sign and a colon: expanded too",
       [](MachineBuilder& b) {
         Integrator("C:\\Logs\\%USERNAME%\\integrator.log")(b);
         b.File("C:\\Logs\\user\\integrator.log", "user log\r\n");
       },
       nullptr,
       {LogPathLine(kWithPercent, "C:\\Logs\\user\\integrator.log")},
       {},
       {{"BrakwellIntegrator.log", "user log"}},
       {},
       {}},
      {"no LogFileName entry: the integrator's folder itself, reported missing",
       [](MachineBuilder& b) {
         Plm(b);
         // The file exists but lacks the entry, which therefore reads as empty. An empty entry has
         // neither sign, so it is treated as a bare name: the folder plus nothing. That is a
         // folder and not a file, so the copy step reports it with [-].
         b.File(kIntegratorIni, "[CommonOptions]\r\nLogLevel=3\r\n");
       },
       nullptr,
       {"Загружен параметр: \"LogFileName\" из \"BrakwellIntegrator.ini\" = ",
        LogPathLine(kBare, "C:\\PLM\\Client\\Integrator\\"), "[-] [C:\\PLM\\Client\\Integrator\\]"},
       {},
       {},
       {},
       {"BrakwellIntegrator.log"}},
      {"no integrator settings: nothing to read the path from",
       Plm,
       nullptr,
       {"[-] [C:\\PLM\\Client\\Integrator\\BrakwellIntegrator.ini]",
        "Не могу загрузить параметр: \"LogFileName\" из \"BrakwellIntegrator.ini\", файл во "
        "временном каталоге не найден",
        "[-] []"},
       {},
       {},
       {},
       {"BrakwellIntegrator.ini", "BrakwellIntegrator.log"}},
      {"short inventory: the files in the install folder and the named subfolders whole",
       [](MachineBuilder& b) {
         Plm(b);
         // Lies directly in the install folder, so the first part of the short inventory lists it
         // without any named subfolder.
         b.File("C:\\PLM\\readme.txt", "r");
         // Two levels below the install folder, which shows that a named subfolder is listed with
         // everything beneath it.
         b.File("C:\\PLM\\Client\\Modules\\deep.ini", "d");
         b.File("C:\\PLM\\WorkFlow\\flow.config", "f");
         // Help isn't among the named subfolders. This file must stay out of the short inventory,
         // and the next row expects the same file in the full one.
         b.File("C:\\PLM\\Help\\help.chm", "h");
       },
       [](Settings& s) { s.Set(Option::kZelvantSharedCod, true); },
       {"Список файлов Brakwell в папке [C:\\PLM\\] ---> в файл \"(Brakwell)Files.csv\"",
        "[-] Не могу получить список файлов Brakwell, каталог [C:\\PLM\\\\Administrators] не "
        "найден.",
        "[++] Список файлов Brakwell в папке [C:\\PLM\\\\Client] ---> дополнить файл "
        "\"(Brakwell)Files.csv\"",
        "[++] Список файлов Brakwell в папке [C:\\PLM\\\\WorkFlow] ---> дополнить файл "
        "\"(Brakwell)Files.csv\""},
       {},
       {{"(Brakwell)Files.csv", "readme.txt"},
        {"(Brakwell)Files.csv", "deep.ini"},
        {"(Brakwell)Files.csv", "flow.config"}},
       {{"(Brakwell)Files.csv", "help.chm"}},
       {}},
      {"full inventory without the short-inventory setting",
       [](MachineBuilder& b) {
         Plm(b);
         // The counterpart of the row above: the same file is now listed, and the log line goes
         // straight to the file name without the words the short form has before it.
         b.File("C:\\PLM\\Help\\help.chm", "h");
       },
       [](Settings& s) { s.Set(Option::kZelvantSharedCod, false); },
       {"Список файлов Brakwell в папке [C:\\PLM\\] ---> \"(Brakwell)Files.csv\""},
       {},
       {{"(Brakwell)Files.csv", "help.chm"}},
       {},
       {}},
      {"logs setting off: the listener's log is left, the mail service's copied",
       [](MachineBuilder& b) {
         Plm(b);
         // Copied whatever the logs setting says, while the listener's log created next is taken
         // only with it. Both files exist, so the missing copy can't be put down to a missing
         // source.
         b.File(std::string(kTemp) + "Zelvant\\Brakwell\\Notification\\CMCBrakwellMailService.log",
                "mail\r\n");
         b.File(std::string(kTemp) + "Zelvant\\Brakwell\\Notification\\AutoNotificationListner.log",
                "listener\r\n");
       },
       [](Settings& s) { s.Set(Option::kNotificationLog, false); },
       {std::string("[") + kNotification +
        "\\CMCBrakwellMailService.log] ---> (Brakwell)CMCBrakwellMailService.log"},
       {std::string("[") + kNotification +
        "\\AutoNotificationListner.log] ---> (Brakwell)AutoNotificationListner.log"},
       {{"(Brakwell)CMCBrakwellMailService.log", "mail"}},
       {},
       {"(Brakwell)AutoNotificationListner.log", "AutoNotificationListner.log"}},
      {"a log its service holds open: copied by the shell, the plain copy deleted",
       [](MachineBuilder& b) {
         Plm(b);
         const std::string log =
             std::string(kTemp) + "Zelvant\\Brakwell\\Notification\\CMCBrakwellMailService.log";
         // The copy isn't byte for byte. The expected text starts with a heading of the log's name
         // and folder, then a rule of 68 underscores and a line holding one space, and only then
         // comes this content.
         b.File(log, "sent 3 notices\r\n");
         // Marks the file as held open on the simulated machine. The path has to be the same as
         // the one given to File above, so both use the one variable.
         b.Set("Locks", log, "1");
       },
       nullptr,
       {std::string("[") + kNotification +
            "\\CMCBrakwellMailService.log] ---> (Brakwell)CMCBrakwellMailService.log",
        std::string(kTemp) + "\\KV_Temp\\CMCBrakwellMailService.log - временный файл удалён"},
       {},
       {{"(Brakwell)CMCBrakwellMailService.log",
         std::string("CMCBrakwellMailService.log: [") + kNotification + "]\r\n" +
             std::string(68, '_') + "\r\n \r\nsent 3 notices\r\n"}},
       {},
       {"CMCBrakwellMailService.log"}},
      {"a missing notification log",
       Plm,
       nullptr,
       {std::string("[-][") + kNotification +
        "\\CMCBrakwellMailService.log] x (Brakwell)CMCBrakwellMailService.log"},
       {},
       {},
       {},
       {"(Brakwell)CMCBrakwellMailService.log"}},
      {"a database already in the workspace is not overwritten",
       [](MachineBuilder& b) {
         Plm(b);
         b.File("C:\\COD\\Settings\\BT\\BT.mdb", "new database");
         // KV_Temp under the temp folder is the workspace, so this file is in place before the
         // collector starts. The copy then fails with error 80, the Windows code for a file that
         // already exists, and the earlier contents stay.
         b.File(std::string(kTemp) + "KV_Temp\\BT.mdb", "earlier copy");
       },
       nullptr,
       {"BT.mdb:", "[C:\\COD\\Settings\\BT\\BT.mdb] - не удалось скопировать файл, ошибка = 80"},
       {},
       {{"BT.mdb", "earlier copy"}},
       {},
       {}},
      {"the workplace of the planning edition when its settings are there",
       [](MachineBuilder& b) {
         Plm(b);
         // Both workplaces write to the same workspace name, so only the contents show which was
         // chosen. This one comes first when both exist.
         b.File("C:\\PLM\\Client\\АРМ Технолога ПП\\TechARM.ini", "planning\r\n");
         b.File("C:\\PLM\\Client\\АРМ технолога\\TechARM.ini", "plain\r\n");
       },
       nullptr,
       {},
       {},
       {{"(Brakwell)TechARM.ini", "planning"}},
       {},
       {}},
      {"else the plain workplace",
       [](MachineBuilder& b) {
         Plm(b);
         // With the planning edition's file missing, the collector falls back to this one.
         b.File("C:\\PLM\\Client\\АРМ технолога\\TechARM.ini", "plain\r\n");
       },
       nullptr,
       {"[C:\\PLM\\Client\\АРМ технолога\\TechARM.ini] ---> \"(Brakwell)TechARM.ini\""},
       {},
       {{"(Brakwell)TechARM.ini", "plain"}},
       {},
       {}},
      {"no service pack, no workflow designer: neither line",
       Plm,
       nullptr,
       {"CommonPath = C:\\COD", " "},
       {"SP = ", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Brakwell]"},
       {},
       {},
       {}},
  };
  RunEdgeCases(cases, CollectBrakwell, Option::kBrakwell);
}

// The steps in their order, on the demo workstation where every file of the
// tables is installed.
TEST(BrakwellCollectorTest, StepsRunInTheirOrderOnTheDemoWorkstation) {
  // Declared before the machine, so it is destroyed after it; the machine works in this folder
  // until then.
  kvtest::TempDir temp;
  MachineOptions options;
  // The profile is read from the source tree, so a change to that demo machine can change the
  // lines expected below.
  options.profile_dir = std::string(KV_SOURCE_DIR) + "/examples/machines/demo-workstation";
  options.temp_dir = temp.path();
  options.shell_path = kvtest::ShellPath();
  std::unique_ptr<SimulatedMachine> machine;
  ASSERT_TRUE(SimulatedMachine::Open(options, &machine).ok());
  Platform& p = machine->platform();
  // Wraps the machine's own process service and records the commands, such as the access-list
  // dumps, that the collector starts.
  kvtest::RecordingProcesses processes(p.processes);
  // The same machine with one service exchanged. The members are given by position, so the order
  // must follow the declaration of Platform. They refer to the services of the machine, which has
  // to outlive this object.
  Platform platform{p.files, p.registry, processes, p.system,  p.codepages,
                    p.text,  p.profile,  p.network, p.complus, p.materials_server};
  kvtest::TestContext context(platform);
  CollectContext& ctx = context.ctx();
  // This test doesn't use ProductMachine, so it has to create the workspace itself before the
  // collector copies anything into it.
  ASSERT_TRUE(p.files.CreateDirectory(ctx.Workspace()).ok());
  context.settings.Set(Option::kBrakwell, true);
  // The same condition as in RunEdgeCases: without it the file walks would not go to their end and
  // the inventories could be cut short.
  context.run.SetRunning(true);

  CollectBrakwell(ctx);

  // Ends in a backslash, as the registered path does. Lines that add another one, such as the one
  // for WorkFlow, therefore expect two in a row, while those that go on with Client expect one.
  const std::string pf = "C:\\Program Files (x86)\\Zelvant\\Brakwell\\";
  const std::string temp_folder = "C:\\Users\\kolesov\\AppData\\Local\\Temp\\";
  // New lines between these don't break the test, but moving a step does. A step that is moved on
  // purpose has to be moved here as well.
  ExpectInOrder(
      context.LogLines(),
      {
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Brakwell]",
          "SP = 2",
          "CommonPath = C:\\Zelvant\\COD",
          "Path = " + pf + " (установлен БРАКВЕЛ)",
          "changes.ini (K2009) (Brakwell): [C:\\Zelvant\\COD\\Template.Chang]",
          "[C:\\Zelvant\\COD\\Template.Chang\\changes.ini] ---> \"(Brakwell)changes.ini\"",
          "[C:\\Zelvant\\COD\\Template.Chang\\Template.Lyt\\BlankStyles.ini] ---> "
          "\"BlankStyles.ini\"",
          "Настройки БРАКВЕЛ-Технолога:",
          "[C:\\Zelvant\\COD\\Settings\\BT\\BT.ini] ---> \"BT.ini\"",
          "BT.mdb:",
          "[C:\\Zelvant\\COD\\Settings\\BT\\BT.mdb] ---> \"BT.mdb\"",
          "Список безопасности: \"C:\\Zelvant\\COD\\Settings\\BT\\BT.mdb\" > "
          "(cmd)(BT.mdb)cacls.txt",
          "Список безопасности: \"C:\\Zelvant\\COD\\Settings\\BT\" > (cmd)(BT)cacls.txt",
          "Список файлов Brakwell_BT_Settings в папке [C:\\Zelvant\\COD\\Settings\\BT] ---> "
          "\"(Brakwell_BT_Settings)Files.csv\"",
          "Настройки АРМ Технолога:",
          "[C:\\Zelvant\\COD\\Settings\\BrakwellOSNPlugin\\ExportTPService.ini] ---> "
          "\"(Brakwell)ExportTPService.ini\"",
          "[C:\\Zelvant\\COD\\Settings\\BrakwellOSNPlugin\\Settings.xml] ---> "
          "\"(Brakwell)Settings.xml\"",
          "Archive.ini (K2011) (COD): [C:\\Zelvant\\COD\\Settings\\АРХИВ]",
          "Archive.ini (K2011) (AU): [C:\\ProgramData\\Zelvant\\Brakwell]",
          "[C:\\Zelvant\\COD\\Template.Chang\\Changes.xml] ---> \"Changes.xml\"",
          "Список файлов BrakwellPluginStore в папке [C:\\ProgramData\\Zelvant\\BRAKWELL\\"
          "PluginStore\\] ---> \"(BrakwellPluginStore)Files.csv\"",
          "    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Brakwell] ---> \"(REG)Brakwell.txt\"",
          "    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Spelrin] ---> \"(REG)Spelrin.txt\"",
          "Список файлов Brakwell в папке [" + pf + "] ---> в файл \"(Brakwell)Files.csv\"",
          "[++] Список файлов Brakwell в папке [" + pf +
              "\\WorkFlow] ---> дополнить файл \"(Brakwell)Files.csv\"",
          "[" + pf + "Client\\Integrator\\BrakwellIntegrator.ini] ---> \"BrakwellIntegrator.ini\"",
          "Загружен параметр: \"LogFileName\" из \"BrakwellIntegrator.ini\" = "
          "%TEMP%\\Zelvant\\BrakwellIntegrator.log",
          LogPathLine(kWithPercent, temp_folder + "Zelvant\\BrakwellIntegrator.log"),
          "[" + temp_folder + "Zelvant\\BrakwellIntegrator.log] ---> \"BrakwellIntegrator.log\"",
          "[" + pf +
              "Client\\Integrator\\Proxy_TL\\TL_PropTab.ini] ---> \"(Brakwell)TL_PropTab.ini\"",
          "[C:\\Zelvant\\COD\\Settings\\Proxy_OSTRAND\\OstrandPropTab.ini] ---> "
          "\"(Brakwell)OstrandPropTab.ini\"",
          "[" + pf +
              "Client\\Integrator\\Proxy_AD\\eCADPropTab.ini] ---> \"(Brakwell)eCADPropTab.ini\"",
          "[C:\\Zelvant\\COD\\Settings\\Effectivity\\Effectivity.ini] ---> "
          "\"(Brakwell)Effectivity.ini\"",
          "[" + pf + "Client\\ClassifierESKD.ini] ---> \"ClassifierESKD.ini\"",
          "[" + temp_folder + "PrintIT.log] ---> \"(Brakwell)PrintIT.log\"",
          "[" + temp_folder +
              "\\Zelvant\\Brakwell\\Notification\\CMCBrakwellMailService.log] ---> "
              "(Brakwell)CMCBrakwellMailService.log",
          "[" + temp_folder +
              "\\Zelvant\\Brakwell\\Notification\\AutoNotificationListner.log] ---> "
              "(Brakwell)AutoNotificationListner.log",
          "[C:\\ProgramData\\Zelvant\\Brakwell\\BWFAuditService\\Audit.log] ---> "
          "\"(Brakwell)Audit.log\"",
          "[C:\\ProgramData\\Zelvant\\Brakwell\\WFScriptLog.txt] ---> "
          "\"(Brakwell)WFScriptLog.txt\"",
          "Archive.ini (K2009) (Brakwell): [" + pf + "Client\\Модуль АРХИВ]",
          "[" + pf + "Client\\АРМ Технолога ПП\\TechARM.ini] ---> \"(Brakwell)TechARM.ini\"",
          "[" + pf +
              "AppServer\\BrakwellAppServerMain.log] ---> "
              "\"(Brakwell)BrakwellAppServerMain.log\"",
          "[C:\\Program Files (x86)\\Common Files\\Zelvant Shared\\Template.Chang\\changes.Ini] "
          "---> \"(Brakwell)changes.Ini\"",
          "[C:\\Users\\kolesov\\AppData\\Roaming\\Zelvant\\BRAKWELL\\Brakwell.ini] ---> "
          "\"(Brakwell)Brakwell.ini\"",
          "[C:\\Users\\kolesov\\AppData\\Roaming\\Zelvant\\Spelrin\\config.xml] ---> "
          "\"(Spelrin)config.xml\"",
          "WorkFlow: [12.0.2.118]",
          " ",
      });
  // The database is held open by the technologist module: its row has
  // size -1, its copy was made all the same.
  std::string bytes;
  ASSERT_TRUE(
      p.files.ReadFileBytes(ctx.WorkspaceFile("(Brakwell_BT_Settings)Files.csv"), &bytes).ok());
  // The tabs on both sides tie the size to this very row, so a value such as -12 would not match.
  // The name and number are plain ASCII, so the bytes are searched without decoding.
  EXPECT_NE(bytes.find("BT.mdb\t-1\t"), std::string::npos);
  EXPECT_TRUE(p.files.FileExists(ctx.WorkspaceFile("BT.mdb")));
}

// ---- БРАКВЕЛ:КБ -------------------------------------------------------------

TEST(BrakwellKbCollectorTest, EdgeCases) {
  // Shared by the rows: the first requires all three lines to be absent, the second to be present
  // in this order, and the third uses the first of them to mark where the exports begin. Unlike
  // the export lines of the PLM product, these have no leading spaces.
  const std::vector<std::string> kExportLines = {
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Karmel] ---> \"(REG)BrakwellKB_Karmel.txt\"",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Setup] ---> \"(REG)BrakwellKB_Setup.txt\"",
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\bridged] ---> \"(REG)ZBS.txt\""};
  const std::vector<EdgeCase> cases = {
      {"setting off: the [X] line and nothing else",
       nullptr,
       [](Settings& s) { s.Set(Option::kBrakwellKb, false); },
       {" ", "[X] БРАКВЕЛ:КБ"},
       kExportLines,
       {},
       {},
       {"(REG)BrakwellKB_Karmel.txt", "(REG)BrakwellKB_Setup.txt", "(REG)ZBS.txt"}},
      {"no package registered: the three branches all the same",
       nullptr,
       nullptr,
       kExportLines,
       {},
       {{"(REG)ZBS.txt", "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\bridged]"}},
       {},
       {"(BrakwellKB)Files.csv", "(BridgeService)Files.csv"}},
      {"a package with its folder, another whose folder is gone, one without a path",
       [](MachineBuilder& b) {
         // Three packages, one for each outcome: a folder to list, a folder that doesn't exist and
         // no path at all. The log is expected to name BrakwellKB before BridgeService although
         // the latter comes first in this text, so the order isn't taken from here.
         b.Registry(Reg(Software32(true, "Zelvant\\Setup\\BridgeServiceSetup.msi") +
                        "\"path\"=\"C:\\\\Bridge\\\\\"\r\n\r\n" +
                        Software32(true, "Zelvant\\Setup\\BrakwellKB.msi") +
                        "\"path\"=\"C:\\\\Gone\\\\\"\r\n\r\n" +
                        Software32(true, "Zelvant\\Setup\\BPMAppServer.msi") +
                        "\"Version\"=\"3.1\"\r\n"));
         // Puts the folder on the machine; without a file in it the listing would have nothing to
         // show.
         b.File("C:\\Bridge\\bridged.exe", "MZ");
       },
       nullptr,
       {"[-] Не могу получить список файлов BrakwellKB, каталог [C:\\Gone\\] не найден.",
        "Список файлов BridgeService в папке [C:\\Bridge\\] ---> \"(BridgeService)Files.csv\"",
        kExportLines[0]},
       {},
       {{"(BridgeService)Files.csv", "bridged.exe"},
        {"(REG)BrakwellKB_Setup.txt", "\"path\"=\"C:\\\\Bridge\\\\\""}},
       {},
       {"(BrakwellKB)Files.csv", "(BPMAppServer)Files.csv"}},
  };
  RunEdgeCases(cases, CollectBrakwellKb, Option::kBrakwellKb);
}

// ---- БРАКВЕЛ:ПГС и БРАКВЕЛ:ОРД ----------------------------------------------

TEST(BrakwellPgsOrdCollectorTest, EdgeCases) {
  // Ends in a backslash, so the product's folder name is appended directly. The setup functions
  // capture it by value and don't depend on this variable.
  const std::string a = "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\";
  const std::vector<EdgeCase> cases = {
      {"ПГС installed, ОРД not: ПГС copied and listed, ОРД reported, both access lists dumped",
       [a](MachineBuilder& b) {
         b.File(a + "BrakwellPGS\\BrakwellPGS.ini", "[PGS]\r\n");
         // In a subfolder, so finding it in the list shows that the inventory goes below the first
         // level.
         b.File(a + "BrakwellPGS\\Templates\\plan.xml", "<plan/>");
       },
       nullptr,
       {"[" + a + "BrakwellPGS\\BrakwellPGS.ini] ---> \"BrakwellPGS.ini\"",
        "Список безопасности: \"" + a + "BrakwellPGS\" > (cmd)(BrakwellPGS)cacls.txt",
        "Список файлов BrakwellPGS в папке [" + a + "BrakwellPGS] ---> \"(BrakwellPGS)Files.csv\"",
        "Список безопасности: \"" + a + "BrakwellPGS\" > (cmd)(BrakwellPGS)cacls.txt",
        "[-] [" + a + "BrakwellORD\\BrakwellORD.ini]",
        "Список безопасности: \"" + a + "BrakwellORD\" > (cmd)(BrakwellORD)cacls.txt",
        "[-] Не могу получить список файлов BrakwellORD, каталог [" + a +
            "BrakwellORD] не найден."},
       {},
       {{"BrakwellPGS.ini", "[PGS]"}, {"(BrakwellPGS)Files.csv", "plan.xml"}},
       {},
       {"BrakwellORD.ini", "(BrakwellORD)Files.csv"}},
      // The run checks the module setting; the collector itself does not.
      {"called with the module setting off, it collects all the same",
       [a](MachineBuilder& b) { b.File(a + "BrakwellORD\\BrakwellORD.ini", "[ORD]\r\n"); },
       [](Settings& s) { s.Set(Option::kPgsOrd, false); },
       {"[" + a + "BrakwellORD\\BrakwellORD.ini] ---> \"BrakwellORD.ini\""},
       {},
       {{"BrakwellORD.ini", "[ORD]"}},
       {},
       {}},
  };
  RunEdgeCases(cases, CollectBrakwellPgsOrd, Option::kPgsOrd);
}

// ---- COD ------------------------------------------------------------------------

void Cod(MachineBuilder& b) {
  // CommonPath and CODPath are values of two different keys. CODPath points to a folder inside
  // CommonPath, so the master cache's file can be copied on its own and is also within reach of
  // the inventory.
  b.Registry(Reg(Software32(true, "Zelvant\\Brakwell") + "\"CommonPath\"=\"C:\\\\COD\"\r\n\r\n" +
                 Software32(true, "Zelvant\\Complex") + "\"CODPath\"=\"C:\\\\COD\\\\Cache\"\r\n"));
  b.File("C:\\COD\\BrakwellCommon.ini", "[Common]\r\n");
  b.File("C:\\COD\\Crypt\\QCrypt.ini", "[QCrypt]\r\n");
  b.File("C:\\COD\\Cache\\MasterCache.ini", "[MasterCache]\r\n");
  // Etalons is one of the folders the short inventory lists whole, and so is Settings with the
  // file below. No PluginStore is created, which gives that row its missing-folder line.
  b.File("C:\\COD\\Etalons\\Operations.xml", "<ops/>");
  b.File("C:\\COD\\Settings\\BT\\BT.ini", "[BT]\r\n");
  // In a folder the short inventory doesn't name: the full one must list it and the short one must
  // not.
  b.File("C:\\COD\\Backup\\old.ini", "old");
}

TEST(CodCollectorTest, EdgeCases) {
  // Required when CommonPath is empty and forbidden when the setting is off: a collector that is
  // switched off doesn't look for the value and so doesn't complain about it.
  const char kMissing[] =
      "[-] Не могу получить список файлов COD. Не найден параметр реестра \"CommonPath\" в "
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Brakwell].";
  const std::vector<EdgeCase> cases = {
      {"setting off: no line, no file",
       Cod,
       [](Settings& s) { s.Set(Option::kCod, false); },
       {},
       {"COD:", kMissing},
       {},
       {},
       {"(COD)Files.csv", "QCrypt.ini", "BrakwellCommon.ini", "MasterCache.ini"}},
      {"CommonPath empty: the [-] line, nothing collected",
       [](MachineBuilder& b) {
         // CODPath alone isn't enough. The collector stops at the missing CommonPath, before its
         // heading and before the master cache step.
         b.Registry(Reg(Software32(true, "Zelvant\\Complex") + "\"CODPath\"=\"C:\\\\X\"\r\n"));
       },
       nullptr,
       {kMissing},
       {"COD:"},
       {},
       {},
       {"(COD)Files.csv", "MasterCache.ini"}},
      {"full inventory, then the three settings files",
       Cod,
       [](Settings& s) { s.Set(Option::kZelvantSharedCod, false); },
       {"", "COD:", "Список файлов COD в папке [C:\\COD] ---> \"(COD)Files.csv\"",
        "[C:\\COD\\Crypt\\QCrypt.ini] ---> \"QCrypt.ini\"",
        "[C:\\COD\\BrakwellCommon.ini] ---> \"BrakwellCommon.ini\"",
        "[C:\\COD\\Cache\\MasterCache.ini] ---> \"MasterCache.ini\""},
       {},
       {{"(COD)Files.csv", "old.ini"}, {"MasterCache.ini", "[MasterCache]"}},
       {},
       {}},
      {"short inventory: the folder's own files and Etalons, Settings, PluginStore whole",
       Cod,
       [](Settings& s) { s.Set(Option::kZelvantSharedCod, true); },
       {"Список файлов COD в папке [C:\\COD] ---> в файл \"(COD)Files.csv\"",
        "[++] Список файлов COD в папке [C:\\COD\\Etalons] ---> дополнить файл \"(COD)Files.csv\"",
        "[++] Список файлов COD в папке [C:\\COD\\Settings] ---> дополнить файл "
        "\"(COD)Files.csv\"",
        "[-] Не могу получить список файлов COD, каталог [C:\\COD\\PluginStore] не найден."},
       {},
       {{"(COD)Files.csv", "BrakwellCommon.ini"},
        {"(COD)Files.csv", "Operations.xml"},
        {"(COD)Files.csv", "BT.ini"}},
       {{"(COD)Files.csv", "old.ini"}, {"(COD)Files.csv", "MasterCache.ini"}},
       {}},
      {"no CODPath: the master cache's settings reported missing",
       [](MachineBuilder& b) {
         // The path is built from an empty CODPath, so the log shows the bare \MasterCache.ini.
         // The collector still reaches this step, since it depends on CommonPath.
         b.Registry(
             Reg(Software32(true, "Zelvant\\Brakwell") + "\"CommonPath\"=\"C:\\\\COD\"\r\n"));
       },
       nullptr,
       {"[-] [\\MasterCache.ini]"},
       {},
       {},
       {},
       {"MasterCache.ini"}},
  };
  RunEdgeCases(cases, CollectCod, Option::kCod);
}

// ---- Zelvant Shared ---------------------------------------------------------------

void CommonFiles(MachineBuilder& b) {
  // Registers nothing but the common files folder. The collector finds its files from this value
  // and needs no product key.
  b.Registry(Reg(Software32(true, "Microsoft\\Windows\\CurrentVersion") +
                 "\"CommonFilesDir\"=\"C:\\\\Common Files\"\r\n"));
  b.File("C:\\Common Files\\Zelvant Shared\\shared.ini", "s");
  // Two levels down in a folder the short inventory names, so both forms must list it.
  b.File("C:\\Common Files\\Zelvant Shared\\CMC\\Client\\cmc.dll", "c");
  // Licensing isn't a named folder, so this file tells the two forms apart: it is listed in the
  // full inventory and left out of the short one.
  b.File("C:\\Common Files\\Zelvant Shared\\Licensing\\license.cfg", "l");
}

TEST(ZelvantSharedCollectorTest, EdgeCases) {
  const std::string folder = "C:\\Common Files\\Zelvant Shared";
  // Two settings are at work here. kZelvantShared switches the collector on or off, while
  // kZelvantSharedCod chooses between the short and the full inventory, as it does for the PLM
  // product and COD. The absence line writes the name with a space and the inventory lines with an
  // underscore.
  const std::vector<EdgeCase> cases = {
      {"setting off: no line, no file",
       CommonFiles,
       [](Settings& s) { s.Set(Option::kZelvantShared, false); },
       {},
       {"Не могу получить список файлов Zelvant Shared, нет параметра реестра"},
       {},
       {},
       {"(Zelvant_Shared)Files.csv"}},
      {"no common files folder in the registry: the absence line",
       nullptr,
       nullptr,
       {"Не могу получить список файлов Zelvant Shared, нет параметра реестра"},
       {},
       {},
       {},
       {"(Zelvant_Shared)Files.csv"}},
      {"full inventory: everything under the folder",
       CommonFiles,
       [](Settings& s) { s.Set(Option::kZelvantSharedCod, false); },
       {"Список файлов Zelvant_Shared в папке [" + folder + "] ---> \"(Zelvant_Shared)Files.csv\""},
       {},
       {{"(Zelvant_Shared)Files.csv", "license.cfg"}, {"(Zelvant_Shared)Files.csv", "cmc.dll"}},
       {},
       {}},
      {"short inventory: the folder's own files and CMC, Brakwell, Socket Proxy Server whole",
       CommonFiles,
       [](Settings& s) { s.Set(Option::kZelvantSharedCod, true); },
       {"Список файлов Zelvant_Shared в папке [" + folder +
            "] ---> в файл \"(Zelvant_Shared)Files.csv\"",
        "[++] Список файлов Zelvant_Shared в папке [" + folder +
            "\\CMC] ---> дополнить файл \"(Zelvant_Shared)Files.csv\"",
        "[-] Не могу получить список файлов Zelvant_Shared, каталог [" + folder +
            "\\Brakwell] не найден.",
        "[-] Не могу получить список файлов Zelvant_Shared, каталог [" + folder +
            "\\Socket Proxy Server] не найден."},
       {},
       {{"(Zelvant_Shared)Files.csv", "shared.ini"}, {"(Zelvant_Shared)Files.csv", "cmc.dll"}},
       {{"(Zelvant_Shared)Files.csv", "license.cfg"}},
       {}},
  };
  RunEdgeCases(cases, CollectZelvantShared, Option::kZelvantShared);
}

}  // namespace
}  // namespace kv
