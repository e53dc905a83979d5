/*
 * Keeps the registry export and console command sets as constant tables and turns a console row
 * into the line that cmd runs. Callers walk a table through its span; the first two tables are
 * joined by the raw file name, so a reg export that is to be captured needs the same name in both.
 * A console command passes through ExpandUser first, which fills in the logon name, and then
 * through ConsoleCommandLine, which adds the cmd prefix and the redirection into the workspace.
 */
#include "collect/system/command_tables.h"

#include <array>

#include "platform/command_line.h"

namespace kv {
namespace {

// clang-format off
constexpr std::array kRegExportCommands = {
    RegExportCommand{"HKEY_CURRENT_USER\\Software\\Microsoft\\Office", "Office.txt"},
    RegExportCommand{"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\lanmanworkstation\\parameters", "SMB2.txt"},
    RegExportCommand{"HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE", "ORACLE.txt"},
    RegExportCommand{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MSSQLServer", "MSSQLServer.txt"},
    RegExportCommand{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft SQL Server", "MS_SQL_Server.txt"},
};

// SMB2 comes first: it is the one support asks about most.
constexpr std::array kRegExportCaptures = {
    RegExportCapture{"SMB2.txt", false},
    RegExportCapture{"Office.txt", true},
    RegExportCapture{"ORACLE.txt", false},
    RegExportCapture{"MSSQLServer.txt", false},
    RegExportCapture{"MS_SQL_Server.txt", false},
};

constexpr RegRoot kHklm = RegRoot::kLocalMachine;
constexpr RegRoot kHkcu = RegRoot::kCurrentUser;

// A key read in both views takes two rows, and the "(64)" in the second result name keeps the two
// files apart. The NDP row needs only one, because k64WhenWow64 picks a single view for the
// running Windows. The lanmanworkstation key is also in the reg export table, whose capture is
// named "(REG)SMB2.txt"; the different name "(REG)SMB22.txt" keeps both results.
constexpr std::array kBranchExports = {
    BranchExport{kHklm, "SOFTWARE\\Microsoft\\.NETFramework\\policy\\Upgrades", ExportView::k32, "(REG)NETFramework.txt", ""},
    BranchExport{kHklm, "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP", ExportView::k64WhenWow64, "(REG)NETFrameworkNDP.txt", ""},
    BranchExport{kHklm, "SOFTWARE\\Zelvant", ExportView::k32, "(REG)HKLM_Zelvant.txt", ""},
    BranchExport{kHkcu, "SOFTWARE\\Zelvant", ExportView::k32, "(REG)HKCU_Zelvant.txt", ""},
    BranchExport{kHklm, "SOFTWARE\\Zelvant", ExportView::k64, "(REG)(64)HKLM_Zelvant.txt", ""},
    BranchExport{kHkcu, "SOFTWARE\\Zelvant", ExportView::k64, "(REG)(64)HKCU_Zelvant.txt", ""},
    BranchExport{kHklm, "SOFTWARE\\Policies\\Microsoft\\Windows\\Installer", ExportView::k32, "(REG)Policies_Installer.txt", ""},
    BranchExport{kHklm, "SOFTWARE\\Policies\\Microsoft\\Windows\\Installer", ExportView::k64, "(REG)(64)Policies_Installer.txt", ""},
    BranchExport{kHkcu, "Network", ExportView::k32, "(REG)Network.txt", "Сетевые диски: "},
    BranchExport{kHkcu, "Control Panel\\International", ExportView::k32, "(REG)International.txt", "Язык и региональные стандарты: "},
    BranchExport{kHklm, "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments", ExportView::k32, "(REG)Print_E.txt", "Свойства принтеров: "},
    BranchExport{kHkcu, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices", ExportView::k32, "(REG)Devices.txt", "Устройства и принтеры: "},
    BranchExport{kHklm, "HARDWARE\\DESCRIPTION\\System\\BIOS", ExportView::k32, "(REG)BIOS.txt", "BIOS: "},
    BranchExport{kHklm, "SYSTEM\\CurrentControlSet\\Services\\lanmanworkstation\\parameters", ExportView::k32, "(REG)SMB22.txt", "Проверка настройки SMB 2.0: "},
};

// Fills the gated column, so false here means that the row runs without asking any option.
constexpr bool kAlways = false;
// Fills the gate column of ungated rows. It is the enumeration's count and not a real option, so
// gated has to be tested before gate is looked up.
constexpr Option kNone = Option::kCount;

// Order matters for the two SC QUERY rows: the first writes the log line of the row after it, so
// they must stay adjacent and in this order. In the row with the pipe, cmd applies the appended
// redirection to findstr, so the file holds the filtered lines. Output names have to stay distinct
// even when letter case is ignored, since ">" overwrites an existing file. The administrators
// group is asked for by its Russian and its English name because the name depends on the Windows
// language.
constexpr std::array kConsoleCommands = {
    ConsoleCommand{"systeminfo", "(cmd)systeminfo.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"ipconfig /all", "(cmd)ipconfig_all.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"TaskList /V /FO table", "(cmd)tasklist.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"set", "(cmd)set.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"netstat -a -b -n -o", "(cmd)netstat.txt", Echo::kEcho, true, Option::kNetstat},
    ConsoleCommand{"SC QUERY", "(cmd)sc_query.txt", Echo::kEchoWithNext, kAlways, kNone},
    ConsoleCommand{"SC QUERY state= all |findstr \"DISPLAY_NAME STATE\"", "(cmd)sc_query_all.txt", Echo::kEchoedEarlier, kAlways, kNone},
    ConsoleCommand{"net share", "(cmd)net_share.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"MakeCab /?", "(cmd)MakeCab.txt", Echo::kSilent, kAlways, kNone},
    ConsoleCommand{"net view", "(cmd)net_view.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"net start", "(cmd)net_start.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"net use", "(cmd)net_use.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"net localgroup", "(cmd)net_localgroup.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"net localgroup /domain", "(cmd)net_localgroup_d.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"Net LocalGroup Администраторы", "(cmd)net_localgroup_a.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"Net LocalGroup Administrators", "(cmd)net_localgroup_as.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"NET USER", "(cmd)Net_User.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"NET USER \"{user}\" /DOMAIN", "(cmd)Net_User_d.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"NET USER \"{user}\"", "(cmd)Net_User_.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"Net Accounts", "(cmd)Net_Accounts.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"Net Statistics Workstation", "(cmd)Net_Statistics_Workstation.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"Net Statistics Server", "(cmd)Net_Statistics_Server.txt", Echo::kEcho, kAlways, kNone},
    ConsoleCommand{"sqlcmd /L", "(cmd)sqlcmd.txt", Echo::kEcho, kAlways, kNone},
};

// The size is written out, so it must change with the list: a fourth name would not compile, and
// removing one while leaving 3 would put a null pointer at the end.
constexpr std::array<const char*, 3> kSmbAdviceValues = {
    "DirectoryCacheLifetime", "FileNotFoundCacheLifetime", "FileInfoCacheLifetime"};
// clang-format on

constexpr char kUserPlaceholder[] = "{user}";

}  // namespace

// A const at namespace scope has internal linkage by default; the extern declarations in the
// included header are what make these three visible to other files.
const char kBranchExportHeading[] = "\rПолучаем данные из реестра: ";
const char kConsoleHeading[] = "\rКоманды консоли - cmd:";
const char kSmbAdviceTitle[] = "Для отключения SMB 2.0 параметры должны соответствовать:";

// The spans point into constexpr arrays of static storage, so callers may keep them for the whole
// run.
std::span<const RegExportCommand> RegExportCommands() { return kRegExportCommands; }
std::span<const RegExportCapture> RegExportCaptures() { return kRegExportCaptures; }
std::span<const BranchExport> BranchExports() { return kBranchExports; }
std::span<const ConsoleCommand> ConsoleCommands() { return kConsoleCommands; }
std::span<const char* const> SmbAdviceValues() { return kSmbAdviceValues; }

std::string ExpandUser(const std::string& command, const std::string& user) {
  // The name goes between double quotes on a cmd command line; a quote or a
  // line break in it would end the argument and let the rest run as a
  // command of its own.
  std::string safe;
  // A NUL is dropped as well, because std::string can hold one and it would cut the line short
  // once read as a C string. For example, an"na becomes anna.
  for (char c : user) {
    if (c != '"' && c != '\r' && c != '\n' && c != '\0') safe += c;
  }
  std::string out = command;
  const std::string placeholder = kUserPlaceholder;
  // The search resumes behind the inserted name, so a name that itself contains "{user}" is not
  // expanded again and the loop ends. With the placeholder at 10 and the name anna, the next
  // search starts at 14.
  for (size_t at = out.find(placeholder); at != std::string::npos;
       at = out.find(placeholder, at + safe.size())) {
    out.replace(at, placeholder.size(), safe);
  }
  return out;
}

// The command goes in as given, so a row with "{user}" must be expanded beforehand. Only standard
// output is redirected; error messages of the command do not reach the file.
std::string ConsoleCommandLine(CollectContext& ctx, const std::string& command,
                               const std::string& output_name) {
  return "cmd /c " + command + " > " + RedirectionTarget(ctx.WorkspaceFile(output_name));
}

}  // namespace kv
