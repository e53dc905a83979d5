// The component sections of software.txt: Internet Explorer, the
// data-access components, the ODBC drivers and SQL Server.

#include <string>
#include <vector>

#include "collect/system/software_sections.h"
#include "formats/registry_export.h"
#include "formats/registry_read.h"
#include "platform/error.h"

namespace kv {
namespace {

constexpr char kOdbcDriversKey[] = "SOFTWARE\\ODBC\\ODBCINST.INI";
constexpr char kSqlCurrentVersionKey[] =
    "SOFTWARE\\Microsoft\\MSSQLServer\\MSSQLServer\\CurrentVersion";
constexpr char kSqlSetupKey[] = "SOFTWARE\\Microsoft\\MSSQLServer\\Setup";
constexpr char kSqlInstanceNamesKey[] =
    "SOFTWARE\\Microsoft\\Microsoft SQL Server\\Instance Names\\SQL";
constexpr char kSqlServerKey[] = "SOFTWARE\\Microsoft\\Microsoft SQL Server";
constexpr char kSqlClientKey[] = "SOFTWARE\\Microsoft\\MSSQLServer\\Client";

// One row of the ODBC section: the DriverODBCVer of a driver, or the file
// line of a file under %windir%.
struct OdbcRow {
  enum Kind { kDriverVersion, kFile } kind;
  const char* label;   // the line starts with it
  const char* source;  // the driver's key under ODBCINST.INI, or the file under %windir%
  FileLineVersion version = FileLineVersion::kOrZeros;
};

constexpr OdbcRow kOdbcRows[] = {
    {OdbcRow::kDriverVersion,
     "Microsoft Access Driver (*.mdb): ", "Microsoft Access Driver (*.mdb)"},
    {OdbcRow::kFile, "Microsoft Access Driver (*.mdb): ", "\\system32\\odbcjt32.dll"},
    {OdbcRow::kDriverVersion, "Microsoft ODBC for Oracle: ", "Microsoft ODBC for Oracle"},
    {OdbcRow::kFile, "Microsoft ODBC for Oracle: ", "\\system32\\msorcl32.dll"},
    {OdbcRow::kFile, "\rmidas.dll (System32): ", "\\system32\\midas.dll", FileLineVersion::kText},
    {OdbcRow::kFile, "\rmidas.dll (SysWOW64): ", "\\SysWOW64\\midas.dll", FileLineVersion::kText},
    {OdbcRow::kDriverVersion, "\rSQL Server: ", "SQL Server"},
    {OdbcRow::kFile, "SQL Server: ", "\\system32\\sqlsrv32.dll"},
};

std::string ReadString(CollectContext& ctx, const std::string& key, const std::string& value) {
  return ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine, key, "", value);
}

// Adds the heading and the items of a multi-string value, one per line, and
// an empty line. A value that cannot be read (missing in an existing key,
// of another type) is logged and gives no items, so one odd value does not
// cost the rest of the report.
void AddMultiStringList(CollectContext& ctx, const std::string& heading, const std::string& key,
                        const std::string& value_name) {
  TextList& out = ctx.scratch_buffer;
  AddEntry(out, " ");
  AddEntry(out, heading);
  std::vector<std::string> items;
  try {
    ReadRegistryMultiString(ctx.platform, RegRoot::kLocalMachine, key, value_name, &items);
  } catch (const Error& e) {
    items.clear();
    ctx.log.LogLine("\r[SQL] [Получить информацию из реестра не удалось] [\"" + key + "\\" +
                    value_name + "\"] - " + e.kind() + " ошибка, с сообщением: " + e.what());
  }
  for (const std::string& item : items) {
    if (!item.empty()) AddEntry(out, item);
  }
  AddEntry(out, "");
}

}  // namespace

void WriteInternetExplorerSection(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  AddEntry(out, "Internet Explorer:");
  const std::string version = ReadString(ctx, "SOFTWARE\\Microsoft\\Internet Explorer", "Version");
  if (!version.empty()) AddEntry(out, "Версия: " + version);
  const std::string program =
      ReadString(ctx, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", "");
  if (!program.empty()) {
    AddEntry(out, FileLine(ctx.platform, "Файл: ", program, FileLineVersion::kOrZeros));
  }
  AddEntry(out, " ");
}

void WriteDataAccessSection(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  AddEntry(out, "Версия ADO / MDAC:");
  for (const char* name : {"Version", "FullInstallVer"}) {
    const std::string value = ReadString(ctx, "SOFTWARE\\Microsoft\\DataAccess", name);
    if (!value.empty()) AddEntry(out, std::string(name) + ": " + value);
  }
  AddEntry(out, " ");
}

void WriteOdbcSection(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  AddEntry(out, "Версия драйвера ODBC:");
  const std::string windir = ctx.platform.files.GetEnvironmentVariable("windir");
  for (const OdbcRow& row : kOdbcRows) {
    if (row.kind == OdbcRow::kDriverVersion) {
      const std::string version = ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine,
                                                     kOdbcDriversKey, row.source, "DriverODBCVer");
      if (!version.empty()) AddEntry(out, row.label + version);
      continue;
    }
    const std::string path = windir + row.source;
    if (ctx.platform.files.FileExists(path)) {
      AddEntry(out, FileLine(ctx.platform, row.label, path, row.version));
    }
  }
}

void WriteSqlServerSection(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  const std::string current_version = ReadString(ctx, kSqlCurrentVersionKey, "CurrentVersion");
  if (current_version.empty()) return;
  AddEntry(out, " ");
  AddEntry(out, "MS SQL");
  AddEntry(out, "Версия SQL: " + current_version);
  const std::string sql_path = ReadString(ctx, kSqlSetupKey, "SQLPath");
  if (!sql_path.empty()) AddEntry(out, "SQLPath: " + sql_path);

  const std::string instance = ReadString(ctx, kSqlInstanceNamesKey, "MSSQLSERVER");
  if (instance.empty()) return;  // no default instance: nothing more to read
  const std::string setup_key = std::string(kSqlServerKey) + "\\" + instance + "\\Setup";
  const std::string collation = ReadString(ctx, setup_key, "Collation");
  if (collation.empty()) return;
  const std::string edition = ReadString(ctx, setup_key, "EditionType");
  const std::string patch_level = ReadString(ctx, setup_key, "PatchLevel");
  AddEntry(out, "Collation: " + collation);
  AddEntry(out, "EditionType: " + edition);
  AddEntry(out, "PatchLevel: " + patch_level);

  // The client network key of the major version: 10.50.1600.1 gives SNI10.0.
  const size_t dot = patch_level.find('.');
  const std::string major = dot == std::string::npos ? "" : patch_level.substr(0, dot + 1);
  const std::string sni_key = std::string(kSqlClientKey) + "\\SNI" + major + "0";
  AddMultiStringList(ctx, "Protocol SQL: ", sni_key, "ProtocolOrder");
  AddMultiStringList(ctx, "Instances SQL: ", kSqlServerKey, "InstalledInstances");

  AddEntry(out, " ");
  AddEntry(out, "Aliases SQL: ");
  ExportRegistryBranch(ctx.platform, RegRoot::kLocalMachine,
                       std::string(kSqlClientKey) + "\\ConnectTo", "", &out);
}

}  // namespace kv
