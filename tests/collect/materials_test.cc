// The materials collector: the report "(Materials)Set.txt" line by line for
// the states of the components' registrations, the server's connection
// test and its launch settings; the service's branch through reg; the
// reference found without CurrentVersion; the setting off.

#include "collect/products/materials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/forwarding.h"
#include "tests/support/product_machine.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The server's id serves as both its CLSID and its AppID in these tests. Its first block also
// names the export "(REG)7C2E91A4.txt" expected further down.
constexpr char kServer[] = "{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}";
constexpr char kConnections[] = "{5D84C0E2-61B7-4F39-9A0E-C37B18D52F06}";
constexpr char kBoSimple[] = "{9E1A7B63-D4C2-4058-B6F1-2A8C905E7D3B}";

// Builds a .reg section whose default value is the component's file. The file is inserted as
// given, so callers double each backslash for the .reg format: C:\\MiS in the text is read as
// C:\MiS.
std::string ClassKey(const std::string& cls, const std::string& server, const std::string& file) {
  return "[HKEY_CLASSES_ROOT\\WOW6432Node\\CLSID\\" + cls + "\\" + server + "]\r\n@=\"" + file +
         "\"\r\n\r\n";
}

// The values are .reg lines that each end in a line break. An empty string still creates the key,
// which gives a server with no launch settings stored.
std::string AppId(const std::string& values) {
  return std::string("[HKEY_CLASSES_ROOT\\WOW6432Node\\AppID\\") + kServer + "]\r\n" + values +
         "\r\n";
}

// The launch setting of the server's authentication level.
std::string AuthenticationLevel(int level) {
  // Room for eight hex digits and the terminating null; level 9 becomes dword:00000009.
  char dword[9];
  std::snprintf(dword, sizeof(dword), "%08x", static_cast<unsigned>(level));
  return std::string("\"AuthenticationLevel\"=dword:") + dword + "\r\n";
}

// The report's line for a component whose class is not registered.
std::string NotRegisteredLine(const std::string& cls, const std::string& server,
                              const std::string& file) {
  // The report names the key without WOW6432Node, although ClassKey registers the classes beneath
  // it.
  return "Не найден путь в реестре [HKEY_CLASSES_ROOT\\CLSID\\" + cls + "\\" + server +
         "] до файла " + file;
}

// The report's lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // Only the pair "\r\n" splits, so a lone "\n" stays inside a line; the failing-call row below
  // relies on that. A closing "\r\n" adds no empty last line: "a\r\nb\r\n" gives a and b, because
  // the position then equals the size and the loop stops.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    // Without a further line break, end is npos and the count is huge; substr cuts it at the end
    // of the text.
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// The file line of a two-byte file without a version resource, up to its
// date.
std::string FileLineStart(const std::string& label, const std::string& path) {
  // The closing tab is also the mark that makes the report test compare this entry as a prefix,
  // since the date after it isn't fixed.
  return label + path + "\t - 2 байт  -  \t";
}

struct ReportCase {
  const char* name;
  std::string reg;
  std::vector<std::pair<const char*, const char*>> server;  // [MaterialsServer]
  std::vector<std::string> expected;  // the report; an entry ending in '\t' is a prefix
};

TEST(MaterialsReportTest, EveryLineOfTheReport) {
  // All three classes are registered, but no BOSimple.dll is put on the machine, so its "not
  // found" line is covered too. The first path is registered in lower case to differ from the
  // stored folder name.
  const std::string all_classes =
      ClassKey(kConnections, "InprocServer32", "c:\\\\mis\\\\serversconnections.dll") +
      ClassKey(kBoSimple, "InprocServer32", "C:\\\\MiS\\\\BOSimple.dll") +
      ClassKey(kServer, "LocalServer32", "C:\\\\MiS\\\\Materials.exe");
  // The eight lines that open the report whenever all three classes are registered as above. The
  // cases differ only in what follows them.
  const std::vector<std::string> libraries = {
      FileLineStart("ServersConnections.dll: ", "c:\\mis\\serversconnections.dll"),
      // The long form: the short-name-shaped folder in its stored case, the
      // long file name as registered.
      "c:\\MiS\\serversconnections.dll", " ",
      "Файл BOSimple.dll не найден в: C:\\MiS\\BOSimple.dll", " ",
      "Materials.exe: ", FileLineStart("Materials.exe: ", "C:\\MiS\\Materials.exe"),
      "C:\\MiS\\Materials.exe"};
  // Expected when the AppID key has no RemoteServerName: the report then writes (LOCAL) in place
  // of a computer name.
  const std::string local =
      "Размещение. Запускать приложение на указанном компьютере. "
      "(Удаленный компьютер): (LOCAL)";
  // Works on a copy, so the shared opening lines stay unchanged from case to case.
  auto with = [&libraries](std::vector<std::string> tail) {
    std::vector<std::string> all = libraries;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  const std::string auth = "Уровень проверки подлинности: ";
  // The connection test's answer and the stored authentication level: the
  // report's status line (none where empty) and the level's name.
  struct StatusRow {
    const char* name;
    std::pair<const char*, const char*> answer;  // [MaterialsServer]
    int level;
    const char* status_line;
    const char* level_name;
  };
  // clang-format off
  const StatusRow statuses[] = {
      {"status 0", {"Status", "0"}, 0,
       "Подключение успешно (Ошибок не обнаружено)", "Default (По умолчанию) [0]"},
      {"status 1", {"Status", "1"}, 1,
       "Ошибка подключения к базе данных материалов", "None (Отсутствует) [1]"},
      {"status 2", {"Status", "2"}, 2,
       "Ошибка подключения к базе данных единиц измерения", "Connect (Подключиться) [2]"},
      {"status 3 gives no line", {"Status", "3"}, 3,
       "", "Call (Связь) [3]"},
      {"status 4", {"Status", "4"}, 4,
       "Ошибка подключения к диспетчеру доступа", "Packet (Пакет) [4]"},
      {"status 17", {"Status", "17"}, 5,
       "Ошибка подключения. Код= 17", "Packet Integrity (Целостности пакетов) [5]"},
      {"negative status gives no line", {"Status", "-5"}, 6,
       "", "Packet Privacy (Секретности пакетов) [6]"},
      {"a failing call, level 9 the bare label", {"Error", "Сервер RPC недоступен"}, 9,
       "Сервер RPC недоступен\nНе могу инициализировать Материалы и Сортаменты", ""},
  };
  // clang-format on
  std::vector<ReportCase> cases;
  // Each row checks a connection answer and a stored level in one run. Status 17 with level 5, for
  // example, expects the eight opening lines, then "Код= 17", the (LOCAL) line and the Packet
  // Integrity line, eleven in all.
  for (const StatusRow& s : statuses) {
    std::vector<std::string> tail;
    // An empty status_line means the report has no such line, not a blank one, so nothing is added
    // and the report is one line shorter.
    if (*s.status_line != '\0') tail.push_back(s.status_line);
    tail.push_back(local);
    tail.push_back(auth + s.level_name);
    cases.push_back(
        {s.name, all_classes + AppId(AuthenticationLevel(s.level)), {s.answer}, with(tail)});
  }
  // Each setting given here produces its own line. In the status rows the missing ones are left
  // out, apart from the remote computer, which falls back to (LOCAL). A missing level is reported
  // as not found, unlike the unknown level 9, which leaves the label bare.
  cases.push_back(
      {"launch settings all given, level absent",
       all_classes + AppId("\"RunAs\"=\"Interactive User\"\r\n\"ActivateAtStorage\"=\"Y\"\r\n"
                           "\"RemoteServerName\"=\"APP01\"\r\n\"LocalService\"=\"RDService\"\r\n"),
       {{"Status", "0"}},
       with({"Подключение успешно (Ошибок не обнаружено)",
             "Запускающий пользователь: Interactive User",
             "Размещение. Запустить приложение на компьютере, где находятся данные: Y",
             "Размещение. Запускать приложение на указанном компьютере. (Удаленный компьютер): "
             "APP01",
             "Размещение. Запустить приложение на данном компьютере: RDService",
             auth + "[не найден]"})});
  const std::string no_connections =
      NotRegisteredLine(kConnections, "InprocServer32", "ServersConnections.dll");
  const std::string no_bo_simple = NotRegisteredLine(kBoSimple, "InprocServer32", "BOSimple.dll");
  // The server would answer status 0, yet no success line is expected: with the executable missing
  // the connection test is skipped, while the launch settings are still reported.
  cases.push_back({"server registered, file missing: no test",
                   ClassKey(kServer, "LocalServer32", "C:\\\\Gone\\\\Materials.exe") + AppId(""),
                   {{"Status", "0"}},
                   {no_connections, " ", no_bo_simple, " ",
                    "Materials.exe: ", "Файл Materials.exe не найден в: C:\\Gone\\Materials.exe",
                    local, auth + "[не найден]"}});
  // RunAs is stored, but its line must not appear, because the report stops at the unregistered
  // server.
  cases.push_back({"server not registered ends the report",
                   AppId("\"RunAs\"=\"Interactive User\"\r\n"),
                   {{"Status", "0"}},
                   {no_connections, " ", no_bo_simple, " ",
                    NotRegisteredLine(kServer, "LocalServer32", "Materials.exe")}});
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh machine for each case, so no registry key, file or server answer carries over to the
    // next.
    kvtest::ProductMachine m;
    // Each file holds two bytes, which gives the "2 байт" in the expected lines. The spelling here
    // is the stored case that the long path takes for the folder.
    m.builder.Registry(kvtest::kRegFileHeader + c.reg)
        .File("C:\\MiS\\Materials.exe", "MZ")
        .File("C:\\MiS\\ServersConnections.dll", "MZ");
    for (const auto& [key, value] : c.server) m.builder.Set("MaterialsServer", key, value);
    m.Open();
    // The report is written even with the setting off, so the cases run without the rest of the
    // collection.
    m.settings().Set(Option::kMiS, false);
    CollectMaterials(m.ctx());
    const std::vector<std::string> report = Lines(m.WorkspaceText(kMaterialsReport));
    // Fatal on purpose: the loop below indexes both lists with one counter and needs equal sizes.
    ASSERT_EQ(report.size(), c.expected.size()) << m.WorkspaceText(kMaterialsReport);
    for (size_t i = 0; i < report.size(); ++i) {
      const std::string& want = c.expected[i];
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // that the line begins with the expected text.
      if (!want.empty() && want.back() == '\t') {
        EXPECT_EQ(report[i].rfind(want, 0), 0u) << report[i];
      } else {
        EXPECT_EQ(report[i], want);
      }
    }
    // The context is shared by collectors, so nothing may stay in its buffer, not even when the
    // report ends early.
    EXPECT_TRUE(m.ctx().scratch_buffer.empty());
  }
}

// The connection test through a server that records the call.
class RecordingServer : public MaterialsServerWrapper {
 public:
  using MaterialsServerWrapper::MaterialsServerWrapper;
  // Notes the call and then passes it on to the wrapped server, so the answer still comes from the
  // simulated machine.
  Status CallStatusMethod(const ComStatusMethod& method, int32_t* status) override {
    calls.push_back(method);
    return MaterialsServerWrapper::CallStatusMethod(method, status);
  }
  std::vector<ComStatusMethod> calls;
};

TEST(MaterialsReportTest, ConnectionTestCallsTheStatusMethodOnce) {
  kvtest::ProductMachine m;
  m.builder.Registry(kvtest::kRegFileHeader +
                     ClassKey(kServer, "LocalServer32", "C:\\\\MiS\\\\Materials.exe"));
  m.builder.Set("MaterialsServer", "Status", "4");
  m.Open();
  Platform& p = m.machine().platform();
  RecordingServer server(p.materials_server);
  // The machine's own services in their member order, with only the last one, the materials
  // server, replaced by the recorder. The order matters because the initializer is positional.
  Platform platform{p.files, p.registry, p.processes, p.system,  p.codepages,
                    p.text,  p.profile,  p.network,   p.complus, server};
  EXPECT_EQ(MaterialsConnectionLine(platform), "Ошибка подключения к диспетчеру доступа");
  // Must hold before calls[0] is read. The checks after it pin the class, the interface and the
  // method index that together select the COM method.
  ASSERT_EQ(server.calls.size(), 1u);
  EXPECT_EQ(server.calls[0].class_id, kServer);
  EXPECT_EQ(server.calls[0].interface_id, "{E3B09C48-7A1D-4E65-93F2-5C86D04B1A79}");
  EXPECT_EQ(server.calls[0].method_index, 19);
}

TEST(MaterialsReportTest, LongPathIsEmptyWhenItDoesNotFitTheBuffer) {
  kvtest::ProductMachine m;
  // The folder alone is 3 + 120 + 1 + 120 = 244 characters, so the short file name brings it to
  // 250 and the 30-letter one to 275. Both files exist, so the second result is empty because of
  // its length and not because the file is missing.
  const std::string folder = "C:\\" + std::string(120, 'a') + "\\" + std::string(120, 'b');
  m.builder.File(folder + "\\x.dll", "MZ").File(folder + "\\" + std::string(30, 'c'), "MZ");
  m.Open();
  Platform& p = m.machine().platform();
  // Asked for as X.DLL but stored as x.dll: the result carries the stored case.
  EXPECT_EQ(LongPathOrEmpty(p, folder + "\\X.DLL"), folder + "\\x.dll");    // 250 characters
  EXPECT_EQ(LongPathOrEmpty(p, folder + "\\" + std::string(30, 'c')), "");  // 275
  // A missing file gives the same empty result as a path that is too long, so a caller can't tell
  // the two apart.
  EXPECT_EQ(LongPathOrEmpty(p, "C:\\missing.dll"), "");
}

// The collector's part besides the report.
TEST(MaterialsTest, ServiceBranchReferenceAndSetting) {
  struct Case {
    const char* name;
    bool setting;
    bool service;                      // the service's key exists
    bool with_version;                 // the reference's key names its version
    std::vector<std::string> has;      // workspace files
    std::vector<std::string> has_not;  // and files it must not hold
    std::vector<std::string> log;      // lines the log holds
  };
  // The first case also wants RDService.txt gone: reg exports to that name, and the content ends
  // up in "(REG)RDService.txt". With the setting off, Administrator.ini and the report are still
  // collected, but not the registry exports.
  const std::vector<Case> cases = {
      {"service exported, reference by version",
       true,
       true,
       true,
       {"(REG)RDService.txt", "(REG)Materials.txt", "(Materials)Files.csv",
        "(Materials)RDService.ini", "(REG)7C2E91A4.txt", "(AU)Administrator.ini"},
       {"RDService.txt"},
       {"    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\AppID\\"
        "{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}] ---> \"(REG)7C2E91A4.txt\""}},
      {"no service: its line; reference found in the subkey holding InstallPath",
       true,
       false,
       false,
       {"(REG)Materials.txt", "(Materials)Files.csv", "(Materials)RDService.ini"},
       {"(REG)RDService.txt", "RDService.txt"},
       {"[-] (REG)RDService.txt",
        "    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Materials] ---> \"(REG)Materials.txt\""}},
      {"setting off",
       false,
       true,
       true,
       {"(AU)Administrator.ini", "(Materials)Set.txt"},
       {"(REG)RDService.txt", "(REG)7C2E91A4.txt", "(REG)Materials.txt",
        "(Materials)RDService.ini"},
       {"[X] Materials"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvtest::ProductMachine m;
    std::string reg = kvtest::kRegFileHeader;
    reg += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\Materials]\r\n";
    if (c.with_version) reg += "\"CurrentVersion\"=\"2.4\"\r\n";
    // Options has no InstallPath and 2.4 has one. Without CurrentVersion the collector must
    // therefore settle on 2.4 by its content and not take just any subkey.
    reg +=
        "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\Materials\\Options]\r\n"
        "\"Language\"=\"ru\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\Materials\\2.4]\r\n"
        "\"InstallPath\"=\"C:\\\\MiS\"\r\n\r\n";
    if (c.service) {
      reg +=
          "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\services\\srvResourceDispatcher]\r\n"
          "\"DisplayName\"=\"Диспетчер ресурсов\"\r\n";
    }
    // RDService.ini lies below the InstallPath from the registry, while Administrator.ini lies
    // under ProgramData, apart from it.
    m.builder.Registry(reg)
        .File("C:\\MiS\\Administrator\\RDService\\RDService.ini", "[Service]\r\n")
        .File("C:\\ProgramData\\Zelvant\\Administrator\\Administrator.ini", "[A]\r\n");
    m.Open();
    m.settings().Set(Option::kMiS, c.setting);
    CollectMaterials(m.ctx());
    for (const std::string& name : c.has) EXPECT_TRUE(m.InWorkspace(name)) << name;
    for (const std::string& name : c.has_not) EXPECT_FALSE(m.InWorkspace(name)) << name;
    // Contains compares whole lines, so the leading spaces in the expected text count.
    for (const std::string& line : c.log) EXPECT_THAT(m.LogLines(), Contains(line));
    // One wait whenever the setting is on, even in the case without the service key: the export is
    // started there as well, and its missing result gives the "[-]" line.
    EXPECT_EQ(m.processes().sleeps.size(), c.setting ? 1u : 0u);
    if (c.setting) {
      EXPECT_EQ(m.processes().sleeps[0], kServiceExportWaitMs);
      // The command is matched as a whole string, including the two backslashes before KV_Temp.
      EXPECT_THAT(m.processes().started,
                  Contains("reg export "
                           "\"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\services\\"
                           "srvResourceDispatcher\" \"C:\\Users\\user\\AppData\\Local\\Temp\\\\"
                           "KV_Temp\\RDService.txt\""));
    }
    // The display name comes from the service's key, so finding it shows that the exported
    // content, and not just a heading, reached the final file.
    if (c.service && c.setting) {
      EXPECT_THAT(m.WorkspaceText("(REG)RDService.txt"), HasSubstr("Диспетчер ресурсов"));
    }
  }
}

}  // namespace
}  // namespace kv
