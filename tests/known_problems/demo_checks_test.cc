// The built-in rules on real results: the demo workstation collected once,
// then results made from its workspace that each change one thing of it
// (a value, a line, a file left out), all added to one archive on SQLite
// and on the test PostgreSQL server. Each made-to-fail result must add
// exactly the intended findings to the demo's, and the demo must show no
// error. kvinta-cli check is run on the demo and on one made-to-fail result.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/archive_store.h"
#include "archive/result_adder.h"
#include "console_tools/cabinet_writer.h"
#include "known_problems/result_check.h"
#include "known_problems/rule_runner.h"
#include "platform/utf.h"
#include "tests/archive/archive_place.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using kvtest::ArchiveEngine;
using ::testing::HasSubstr;
using ::testing::Not;

// How a workspace file is stored: the program's ANSI text, a console
// output in OEM, the event log's RTF.
enum class Encoding { kAnsi, kOem, kRtf };

// One replacement in one workspace file. Both texts are written here in UTF-8 and converted by
// Encode before the search, so the encoding must be the one the file is really stored in, or the
// text is not found.
struct Edit {
  const char* file;
  Encoding encoding;
  const char* from;  // nullptr: the file is left out
  const char* to;
};

// The rule id and the full evidence text. Both are compared for equality, so any change in how a
// rule words its evidence has to be repeated here.
struct Expected {
  const char* rule;
  const char* evidence;
};

// One problem made in the demo's workspace. Problems whose rules do not
// read each other's files share a made-to-fail result (group), so that few
// results are made and archived.
struct Variant {
  // Counted from 0 and below kGroups; it is also the index of the made result in the test's lists
  // of ids and files.
  int group;
  const char* name;
  std::vector<Edit> edits;
  std::vector<Expected> added;
  std::vector<Expected> removed;  // the demo's findings it no longer has
};

// Edits of one group are applied in table order to the same copy of the files, so a later edit
// sees what earlier ones left. Variants that need the same text must therefore be in different
// groups: both materials variants replace the same connection error line, and in one group the
// second would no longer find it. Likewise (Pelgrin)Files.csv is edited in group 0 and left out in
// group 1. The materials variants also list a removed finding, because the line they replace is
// the evidence of one of the demo's own findings.
const Variant kVariants[] = {
    {0,
     "smb2-cache",
     {{"(REG)SMB2.txt", Encoding::kAnsi, "\"DirectoryCacheLifetime\"=dword:00000000",
       "\"DirectoryCacheLifetime\"=dword:00000010"}},
     {{"smb2-cache", "\"DirectoryCacheLifetime\"=dword:00000010"}},
     {}},
    {0,
     "system-drive-space",
     {{"hardware.txt", Encoding::kAnsi, "DiskFree: 174 Gb", "DiskFree: 1 Gb"}},
     {{"system-drive-space", "C:\\ Fixed\t - DiskSize: 476 Gb\t - DiskFree: 1 Gb [NTFS]"}},
     {}},
    {1,
     "low-memory-cad",
     {{"hardware.txt", Encoding::kAnsi, "32644 Мб -- Всего", "3072 Мб -- Всего"}},
     {{"low-memory-cad", "3072 Мб, установлен ВЕЛМАР-3D"}},
     {}},
    {2,
     "x64-product-on-32-bit-windows",
     {{"software.txt", Encoding::kAnsi, "64-разрядная операционная система.",
       "32-разрядная операционная система."}},
     {{"x64-product-on-32-bit-windows", "ВЕЛМАР-3D 21.0.3.1187 в Windows 10 Pro"}},
     {}},
    {0,
     "dcom-disabled",
     {{"software.txt", Encoding::kAnsi, "[+] Использование DCOM на этом компьютере разрешено",
       "[-] DCOM не используется на этом компьютере"}},
     {{"dcom-disabled", "[-] DCOM не используется на этом компьютере"}},
     {}},
    {0,
     "vendor-service-stopped",
     {{"(cmd)sc_query.txt", Encoding::kOem, "ИМЯ_СЛУЖБЫ: Appinfo",
       "ИМЯ_СЛУЖБЫ: srvResourceDispatcher\r\nВЫВОДИМОЕ_ИМЯ: Zelvant Resource Dispatcher\r\n"
       "        ТИП                : 10  WIN32_OWN_PROCESS\r\n"
       "        СОСТОЯНИЕ          : 1  STOPPED\r\n\r\nИМЯ_СЛУЖБЫ: Appinfo"}},
     {{"vendor-service-stopped", "Zelvant Resource Dispatcher"}},
     {}},
    {0,
     "run-stopped",
     {{"Kvinta!.txt", Encoding::kAnsi, "Tarnel-Quill - 0:00:00",
       "Tarnel-Quill - 0:00:00\r\n********************* СТОП 18.12.2026 - 8:56:52 "
       "*********************"}},
     {{"run-stopped", "СТОП 18.12.2026 - 8:56:52"}},
     {}},
    {1,
     "no-administrator-rights",
     {{"software.txt", Encoding::kAnsi, "Права пользователя: Администратор",
       "Права пользователя: Нет прав Администратора"}},
     {{"no-administrator-rights", "Права пользователя: Нет прав Администратора"}},
     {}},
    {0,
     "unreadable-files",
     {{"(Pelgrin)Files.csv", Encoding::kAnsi, "Pelgrin.exe\t1536", "Pelgrin.exe\t-1"}},
     {{"unreadable-files", "C:\\Program Files (x86)\\Zelvant\\Pelgrin\\Pelgrin.exe"}},
     {}},
    {1,
     "complus-application-unreadable",
     {{"Kvinta!.rtf", Encoding::kRtf, "\"MendrelInv\" ---> \"MendrelInv.rtf\"",
       "\"MendrelInv получить не удалось. COM+ ошибка с сообщением : Приложение MendrelInv не "
       "найдено в каталоге COM+"}},
     {{"complus-application-unreadable",
       "Данные по \"MendrelInv получить не удалось. COM+ ошибка с сообщением : Приложение "
       "MendrelInv не найдено в каталоге COM+"}},
     {}},
    {1,
     "product-folder-not-listed",
     {{"(Pelgrin)Files.csv", Encoding::kAnsi, nullptr, nullptr}},
     {{"product-folder-not-listed", "ПЕЛГРИН: C:\\Program Files (x86)\\Zelvant\\Pelgrin\\"}},
     {}},
    {0,
     "product-file-versions",
     {{"(VELMAR_Bin)Files.csv", Encoding::kAnsi, "21.0.3.1180", "20.0.1.960"}},
     {{"product-file-versions",
       "C:\\Program Files (x86)\\Zelvant\\VELMAR-3D\\Bin\\v3dKernel.dll 20.0.1.960 (ВЕЛМАР-3D "
       "21.0.3.1187)"}},
     {}},
    {1,
     "registry-one-view",
     {{"(REG)(64)HKLM_Zelvant.txt", Encoding::kAnsi,
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Mendrel]",
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\MendrelOld]"}},
     {{"registry-one-view", "Mendrel есть только в 32-разрядном разделе"}},
     {}},
    {0,
     "mendrel-release-unknown",
     {{"(Mendrel_HotFix)Files.csv", Encoding::kAnsi, "mrExport.exe\tMendrel Enterprise 4.0 SP2",
       "mrExport.exe\t "}},
     {{"mendrel-release-unknown", "C:\\Program Files\\Zelvant\\Mendrel\\Clients\\mrExport.exe"}},
     {}},
    {1,
     "mendrel-hotfix-older",
     {{"(Mendrel_HotFix)Files.csv", Encoding::kAnsi, "mrImport.exe\tMendrel Enterprise 4.0 SP2",
       "mrImport.exe\tMendrel Enterprise 4.0 SP1"}},
     {{"mendrel-hotfix-older",
       "C:\\Program Files\\Zelvant\\Mendrel\\Clients\\mrImport.exe: Mendrel Enterprise 4.0 SP1, "
       "установлен Mendrel Enterprise 4.0 SP2"}},
     {}},
    {0,
     "materials-server-start",
     {{"(Materials)Set.txt", Encoding::kAnsi, "Ошибка подключения к базе данных единиц измерения",
       "Класс не зарегистрирован\r\nНе могу инициализировать Материалы и Сортаменты"}},
     {{"materials-server-start", "Класс не зарегистрирован"}},
     {{"materials-connection", "Ошибка подключения к базе данных единиц измерения"}}},
    {1,
     "materials-connection",
     {{"(Materials)Set.txt", Encoding::kAnsi, "Ошибка подключения к базе данных единиц измерения",
       "Ошибка подключения. Код= 9"}},
     {{"materials-connection", "Ошибка подключения. Код= 9"}},
     {{"materials-connection", "Ошибка подключения к базе данных единиц измерения"}}},
};

// Must be one more than the highest group in kVariants. A variant with a larger group would not be
// made, and its rule would not be counted as fired.
constexpr int kGroups = 3;

using Rows = std::vector<std::pair<std::string, std::string>>;  // rule, evidence

// The demo workstation's result, collected once per test, and results made
// from its workspace.
class DemoResult {
 protected:
  // Runs the real collect command on the demo machine and then reads the files it left in KV_Temp
  // into workspace_. The machine opened first is a separate one: it supplies code pages here and
  // the platform for archiving and checking in the tests.
  void Collect() {
    kv::MachineOptions options;
    options.temp_dir = dir_.path() + "/machine-temp";
    options.shell_path = std::string(KV_BINARY_DIR) + "/kvinta-shell";
    ASSERT_TRUE(kv::OpenMachine(options, &machine_).ok());
    demo_ = dir_.path() + "/demo.kv";
    const kvtest::CliResult collected = kvtest::RunCli(
        {"collect", "--machine", std::string(KV_SOURCE_DIR) + "/examples/machines/demo-workstation",
         "--temp", dir_.path() + "/temp", "--variant", "main", "--out", demo_});
    ASSERT_EQ(collected.exit_code, 0) << collected.err;
    // Files are kept as raw bytes under their plain names, because the edits search in the stored
    // encoding. Subfolders are not entered.
    for (const auto& entry : fs::directory_iterator(dir_.path() + "/temp/KV_Temp")) {
      if (entry.is_regular_file())
        workspace_[entry.path().filename().string()] = kvtest::ReadHostFile(entry.path().string());
    }
  }

  // Converts an edit's text to the bytes it would have inside the workspace file, so that Make can
  // search and replace without decoding the file.
  std::string Encode(Encoding encoding, const std::string& utf8) {
    kv::CodePages& pages = machine_->platform().codepages;
    switch (encoding) {
      case Encoding::kAnsi:
        return pages.FromUtf8(utf8, 1251);
      case Encoding::kOem:
        return pages.FromUtf8(utf8, 866);
      case Encoding::kRtf: {
        std::string rtf;
        for (char16_t unit : kv::Utf8ToUtf16(utf8)) {
          if (unit < 0x80) {
            rtf += static_cast<char>(unit);
            continue;
          }
          // Converted one unit at a time so that the escape gets the byte of exactly this
          // character.
          const std::string ansi = pages.FromUtf8(kv::Utf16ToUtf8(std::u16string(1, unit)), 1251);
          char escape[16];
          // Without the cast to unsigned char, a byte above 0x7F could be sign-extended and
          // printed with more than two hex digits.
          std::snprintf(escape, sizeof escape, "\\'%02x", static_cast<unsigned char>(ansi[0]));
          rtf += "\\u" + std::to_string(static_cast<int>(unit)) + escape;
        }
        return rtf;
      }
    }
    // Not reached for the three encodings above; it gives the function a return value on every
    // path.
    return utf8;
  }

  // The demo's workspace with the edits of the variants of group, packed
  // as a .kv.
  std::string Make(int group) {
    // A copy, so that each group starts from the unchanged demo and the edits of one group do not
    // leak into the next.
    std::map<std::string, std::string> files = workspace_;
    for (const Variant& variant : kVariants) {
      if (variant.group != group) continue;
      for (const Edit& edit : variant.edits) {
        if (edit.from == nullptr) {
          // Expecting exactly one erased entry catches a misspelt file name, which would otherwise
          // leave the result unchanged. The checks in this function are not fatal ones because
          // ASSERT macros need a function that returns void.
          EXPECT_EQ(files.erase(edit.file), 1u) << edit.file;
          continue;
        }
        // An unknown name creates an empty entry here; the search below then fails and names the
        // file.
        std::string& bytes = files[edit.file];
        const std::string from = Encode(edit.encoding, edit.from);
        // Finds the first occurrence only, so the text must be long enough to point at the
        // intended place.
        const size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos)
            << variant.name << ": " << edit.file << " has no " << edit.from;
        // Guarded because replace throws when the position is past the end; a text that was not
        // found is already recorded as a failure.
        if (at != std::string::npos) bytes.replace(at, from.size(), Encode(edit.encoding, edit.to));
      }
    }
    const std::string name = "made-to-fail-" + std::to_string(group);
    const std::string folder = dir_.path() + "/" + name;
    // Creates the result's folder as well, which is where the .kv is written, next to "files" and
    // not among the packed files.
    fs::create_directories(folder + "/files");
    std::vector<kv::CabinetInput> inputs;
    // Inside the loop, name is the workspace file's name and hides the result's name declared
    // above.
    for (const auto& [name, bytes] : files) {
      kvtest::WriteHostFile(folder + "/files/" + name, bytes);
      inputs.push_back({name, folder + "/files/" + name});
    }
    const std::string kv_file = folder + "/" + name + ".kv";
    EXPECT_TRUE(kv::WriteCabinet(kv_file, inputs, false, nullptr).ok());
    return kv_file;
  }

  // Declared first so that it is destroyed last: the machine's temporary folder, the demo result
  // and the made results all lie inside it.
  kvtest::TempDir dir_;
  std::unique_ptr<kv::Machine> machine_;
  std::string demo_;
  // File name to raw bytes, filled by Collect and only copied by Make.
  std::map<std::string, std::string> workspace_;
};

// Runs once per archive engine and collects the demo anew each time.
class DemoChecksTest : public ::testing::TestWithParam<ArchiveEngine>, protected DemoResult {
 protected:
  void SetUp() override {
    // An empty location with a reason in skip_ means the engine is not available and the test is
    // skipped; an empty location without a reason is a failure. Both macros leave SetUp at once,
    // so the slow collection is not run for nothing.
    place_ = std::make_unique<kvtest::ArchivePlace>(GetParam(), &skip_);
    if (place_->location().empty()) {
      if (skip_.empty()) FAIL() << "no archive location";
      GTEST_SKIP() << skip_;
    }
    Collect();
  }

  // Declared before place_, which is given a pointer to it, so that it outlives place_.
  std::string skip_;
  std::unique_ptr<kvtest::ArchivePlace> place_;
};

// Needs no archive: the check command works on the .kv file directly.
class CheckCommandTest : public ::testing::Test, protected DemoResult {
 protected:
  void SetUp() override { Collect(); }
};

// Archives the demo and one result per group, runs the rules once over the whole archive, and
// compares each result's findings with the demo's plus and minus what kVariants lists. Because the
// comparison is exact, an edit that sets off an unrelated rule fails as well.
TEST_P(DemoChecksTest, EachMadeToFailResultAddsExactlyItsFindingAndTheDemoHasNoError) {
  std::unique_ptr<kv::ArchiveStore> store;
  ASSERT_TRUE(kv::OpenArchive(place_->location(), machine_->platform().text, &store).ok());
  kv::AddedFile demo;
  const kv::Status demo_stored =
      kv::AddResultFile(machine_->platform(), *store, demo_, true, &demo);
  ASSERT_TRUE(demo_stored.ok()) << demo_stored.ToString();
  std::vector<int64_t> ids;
  std::vector<std::string> made;
  for (int group = 0; group < kGroups; ++group) {
    made.push_back(Make(group));
    kv::AddedFile added;
    const kv::Status stored =
        kv::AddResultFile(machine_->platform(), *store, made.back(), true, &added);
    ASSERT_TRUE(stored.ok()) << group << ": " << stored.ToString();
    // Pushed in step with made, so that ids[group] and made[group] belong to the same result.
    ids.push_back(added.id);
  }

  const kv::RuleSet set = kv::BuiltInRules();
  kv::CheckReport report;
  kv::RunRules(*store, set, "", &report);
  // A refused rule yields no findings, so its reason is reported here; otherwise only a missing
  // finding would show further down.
  for (const kv::RuleRefusal& refusal : report.refusals)
    ADD_FAILURE() << refusal.file << ": " << refusal.id << ": " << refusal.reason;
  // A finding's rule is an index into set.rules; it is turned into the id so that rows can be
  // compared with the table.
  std::map<int64_t, Rows> by_result;
  for (const kv::Finding& f : report.findings)
    by_result[f.result_id].emplace_back(set.rules[f.rule].id, f.evidence);

  Rows baseline = by_result[demo.id];
  for (const kv::Finding& f : report.findings) {
    if (f.result_id != demo.id) continue;
    EXPECT_NE(set.rules[f.rule].severity, kv::Severity::kError)
        << set.rules[f.rule].id << ": " << f.evidence;
  }
  std::sort(baseline.begin(), baseline.end());
  std::vector<std::string> fired;
  for (int group = 0; group < kGroups; ++group) {
    SCOPED_TRACE("made-to-fail result " + std::to_string(group));
    // Group 0, for example, adds nine findings and removes one, so its result must have eight more
    // rows than the demo.
    Rows expected = baseline;
    for (const Variant& variant : kVariants) {
      if (variant.group != group) continue;
      for (const Expected& gone : variant.removed) {
        // Takes out a single row. If the demo does not have it, the table no longer fits the demo,
        // and the test stops before erasing at the end position.
        const auto at = std::find(expected.begin(), expected.end(),
                                  std::pair<std::string, std::string>(gone.rule, gone.evidence));
        ASSERT_NE(at, expected.end()) << "the demo has no " << gone.rule << ": " << gone.evidence;
        expected.erase(at);
      }
      for (const Expected& added : variant.added) {
        expected.emplace_back(added.rule, added.evidence);
        fired.push_back(added.rule);
      }
    }
    // Both sides are sorted because the order of findings does not matter here. Duplicates do
    // matter: a finding reported twice makes the lists differ.
    std::sort(expected.begin(), expected.end());
    Rows found = by_result[ids[group]];
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    // A check of the file alone (tables in memory, not an archive) finds
    // the same, at the same nodes.
    if (GetParam() != ArchiveEngine::kSqlite) continue;
    kv::CheckReport alone;
    const kv::Status checked = kv::CheckResultFile(machine_->platform(), made[group], set, &alone);
    ASSERT_TRUE(checked.ok()) << checked.ToString();
    EXPECT_TRUE(alone.refusals.empty());
    // The node is added to rule and evidence here, which the comparison with kVariants does not
    // cover.
    std::vector<std::tuple<std::string, std::string, std::string>> archived, checked_alone;
    for (const kv::Finding& f : report.findings) {
      if (f.result_id == ids[group])
        archived.emplace_back(set.rules[f.rule].id, f.evidence, f.node);
    }
    for (const kv::Finding& f : alone.findings)
      checked_alone.emplace_back(set.rules[f.rule].id, f.evidence, f.node);
    std::sort(archived.begin(), archived.end());
    std::sort(checked_alone.begin(), checked_alone.end());
    EXPECT_EQ(checked_alone, archived);
  }
  // Every rule is shown firing by some made-to-fail result.
  for (const kv::Rule& rule : set.rules) {
    EXPECT_NE(std::find(fired.begin(), fired.end(), rule.id), fired.end())
        << rule.id << " has no made-to-fail result";
  }

  // The fleet view of one rule over the same archive, and a date past every run.
  const std::string temp = dir_.path() + "/cli-temp";
  const kvtest::CliResult fleet =
      kvtest::RunCli({"archive", "check", "--db", place_->location(), "--temp", temp, "--rule",
                      "system-drive-space", "--json"});
  ASSERT_EQ(fleet.exit_code, 0) << fleet.err;
  // Parsing without exceptions: bad output gives a discarded value, which is not an array, so the
  // next check fails and prints the text.
  const nlohmann::json rules = nlohmann::json::parse(fleet.out, nullptr, false);
  ASSERT_TRUE(rules.is_array() && rules.size() == 1) << fleet.out;
  // Four results are in the archive, but the disk space edit belongs to group 0 alone, so exactly
  // one result is listed and its id is ids[0].
  EXPECT_EQ(rules[0]["results"], 1);
  EXPECT_EQ(rules[0]["computers"], 1);
  EXPECT_EQ(rules[0]["findings"][0]["id"], ids[0]);
  EXPECT_EQ(rules[0]["findings"][0]["computer"], "WS-KOLESOV");
  const kvtest::CliResult later =
      kvtest::RunCli({"archive", "check", "--db", place_->location(), "--temp", temp, "--rule",
                      "system-drive-space", "--since", "2999-01-01"});
  // Finding nothing in the chosen period is still a success, and the rule is listed with zero
  // counts.
  EXPECT_EQ(later.exit_code, 0) << later.err;
  EXPECT_THAT(later.out, HasSubstr("(system-drive-space): результатов 0, компьютеров 0\n"));
}

// kvinta-cli check on the demo (no error: exit 0; warnings fail with
// --fail-on warning) and on a result with an error (exit 1, the finding
// with its evidence, node and advice; JSON and HTML).
TEST_F(CheckCommandTest, ExitsByTheMostSeriousFindingAndWritesJsonAndAPage) {
  const std::string temp = dir_.path() + "/cli-temp";
  // The same demo is checked twice: its warnings leave the exit code at 0 by default and turn it
  // into 1 with --fail-on warning.
  const kvtest::CliResult clean = kvtest::RunCli({"check", "--temp", temp, demo_});
  EXPECT_EQ(clean.exit_code, 0) << clean.err;
  // The colon matters: it belongs to the line of a single finding, while the summary line uses
  // another form of the word.
  EXPECT_THAT(clean.out, Not(HasSubstr("ошибка:")));
  EXPECT_THAT(clean.out, HasSubstr("предупреждение: Кэш SMB 2.0 включён"));
  EXPECT_THAT(clean.out, HasSubstr("Найдено: ошибок 0,"));
  EXPECT_EQ(kvtest::RunCli({"check", "--temp", temp, "--fail-on", "warning", demo_}).exit_code, 1);

  // The system drive almost full, and warnings besides.
  const std::string failing = Make(0);
  const std::string page = dir_.path() + "/report.html";
  const kvtest::CliResult found =
      kvtest::RunCli({"check", "--temp", temp, "--html", page, failing});
  EXPECT_EQ(found.exit_code, 1) << found.err;
  // One string across several lines, so it also fixes the order of evidence, node and advice under
  // the title. Of the advice only the beginning is compared.
  EXPECT_THAT(found.out, HasSubstr("ошибка: На системном диске мало свободного места\n"
                                   "    Свидетельство: C:\\ Fixed\t - DiskSize: 476 Gb\t - "
                                   "DiskFree: 1 Gb [NTFS]\n    Узел: Параметры аппаратного "
                                   "обеспечения\n    Совет: C:\\ Fixed"));
  const std::string html = kvtest::ReadHostFile(page);
  EXPECT_THAT(html, HasSubstr("kv-finding kv-error"));
  // With no src= and no href= the page loads and links to nothing outside itself, so it can be
  // passed on as a single file.
  EXPECT_THAT(html, Not(HasSubstr("src=")));
  EXPECT_THAT(html, Not(HasSubstr("href=")));
  // The page in a real browser (headless Chromium): its own script counts
  // the findings it shows, which must be those the command printed.
  kvtest::TempDir profile;
  const std::string dom_file = dir_.path() + "/dom";
  // --dump-dom prints the document after its scripts have run, which is what makes the counts
  // appear in the output. The timeout keeps a hanging browser from blocking the test. The paths
  // are in single quotes, so they must not contain one.
  const std::string command =
      "timeout 120 /usr/bin/chromium --headless --no-sandbox --disable-gpu --disable-quic"
      " --no-first-run --disable-background-networking --disable-component-update"
      " --disable-sync --user-data-dir='" +
      profile.path() + "' --dump-dom 'file://" + page + "' >'" + dom_file + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::smatch counted;
  const std::string dom = kvtest::ReadHostFile(dom_file);
  // The raw string needs its own delimiter because the pattern itself contains a closing
  // parenthesis followed by a quote.
  ASSERT_TRUE(std::regex_search(
      dom, counted,
      std::regex(
          R"re(id="kv-counts" data-error="(\d+)" data-warning="(\d+)" data-info="(\d+)")re")))
      << dom.substr(0, 2000);
  // A match refers to the searched string instead of copying it. That is why found is captured by
  // reference and the page is kept in dom: both must live until the comparisons below.
  const std::smatch printed = [&found] {
    std::smatch m;
    std::regex_search(
        found.out, m,
        std::regex(R"re(Найдено: ошибок (\d+), предупреждений (\d+), сведений (\d+))re"));
    return m;
  }();
  // The whole match and three numbers; a failed search gives size 0 and would make the comparisons
  // below meaningless.
  ASSERT_EQ(printed.size(), 4u) << found.out;
  EXPECT_EQ(counted[1].str(), printed[1].str());
  EXPECT_EQ(counted[2].str(), printed[2].str());
  EXPECT_EQ(counted[3].str(), printed[3].str());

  const kvtest::CliResult json = kvtest::RunCli({"check", "--temp", temp, "--json", failing});
  const nlohmann::json parsed = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << json.out;
  // Without this flag the test would also pass if the loop met no finding of this rule at all.
  bool listed = false;
  for (const nlohmann::json& finding : parsed["findings"]) {
    if (finding["rule"] != "system-drive-space") continue;
    listed = true;
    EXPECT_EQ(finding["severity"], "ошибка");
    EXPECT_EQ(finding["node"], "Параметры аппаратного обеспечения");
  }
  EXPECT_TRUE(listed) << json.out;
  // This result has warnings too, so an error in first place shows that the list does not simply
  // begin with a less serious finding.
  EXPECT_EQ(parsed["findings"][0]["severity"], "ошибка");

  // A result or rules folder that does not exist gives 2, so a caller can tell a check that could
  // not be done from one that found problems, which gives 1.
  EXPECT_EQ(kvtest::RunCli({"check", "--temp", temp, dir_.path() + "/none.kv"}).exit_code, 2);
  EXPECT_EQ(kvtest::RunCli({"check", "--temp", temp, "--rules", dir_.path() + "/no-rules", demo_})
                .exit_code,
            2);
}

// The engine's name becomes part of the test name, so a failure or a skip shows which archive it
// concerns.
INSTANTIATE_TEST_SUITE_P(Engines, DemoChecksTest,
                         ::testing::Values(ArchiveEngine::kSqlite, ArchiveEngine::kPostgres),
                         [](const auto& info) { return kvtest::EngineName(info.param); });

}  // namespace
