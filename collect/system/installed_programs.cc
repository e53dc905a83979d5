#include "collect/system/installed_programs.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "formats/registry_read.h"
#include "platform/error.h"
#include "platform/registry.h"

namespace kv {
namespace {

constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kHeader[] = "Имя\tИздатель\tУстановлено\tВерсия\tИсточник\tРасположение";
constexpr char kEntryError[] = "Ошибка при извлечении данных о программе";

// The registry values of an entry, in the order of the list's columns; the
// first is the name, to which ParentDisplayName is joined.
constexpr std::array kColumnValues = {"DisplayName",    "Publisher",     "InstallDate",
                                      "DisplayVersion", "InstallSource", "InstallLocation"};
constexpr char kParentValue[] = "ParentDisplayName";

// How one list opens the registry.
struct ListKind {
  RegView view;
  RegAccess access;
  const char* file_name;
};
constexpr ListKind kList32{RegView::kDefault, RegAccess::kRead, "programs.csv"};
constexpr ListKind kList64{RegView::k64, RegAccess::kRead, "programs64.csv"};

// A string value of the entry ("" when it is missing), as stored (an
// expandable string is not expanded), up to its first NUL. Raises kv::Error
// for a value of any other type or one that cannot be read.
std::string ReadEntryString(RegistryKey& key, const char* name) {
  RegValue value;
  const Status queried = key.QueryValue(name, &value);
  if (queried.IsNotFound()) return "";
  if (!queried.ok()) throw Error(error_kind::kRegistry, queried);
  if (value.type != reg_type::kSz && value.type != reg_type::kExpandSz) {
    throw Error(error_kind::kRegistry, std::string("Invalid data type for '") + name + "'");
  }
  return value.data.substr(0, value.data.find('\0'));
}

// A tab or a line break inside a value would split the row into extra
// columns or lines of the table; they become spaces.
std::string AsField(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// The line of one entry; empty when the entry has no name.
std::string EntryLine(RegistryKey& key) {
  std::vector<std::string> fields;
  for (const char* name : kColumnValues) fields.push_back(ReadEntryString(key, name));
  const std::string parent = ReadEntryString(key, kParentValue);
  if (!parent.empty()) fields[0] = parent + "_" + fields[0];
  if (fields[0].empty()) return "";
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    line += AsField(fields[i]);
  }
  return line;
}

void ListInstalledPrograms(CollectContext& ctx, const ListKind& kind) {
  Registry& registry = ctx.platform.registry;
  TextList& buffer = ctx.copy_buffer;
  // The buffer is started afresh even when the uninstall key does not open,
  // so the file never repeats what an earlier copy left in it.
  buffer.Clear();
  buffer.Add(kHeader);

  std::unique_ptr<RegistryKey> uninstall;
  std::vector<std::string> entries;
  if (registry.OpenKey(RegRoot::kLocalMachine, kUninstallKey, kind.view, kind.access, &uninstall)
          .ok()) {
    entries = uninstall->SubkeyNames();
    uninstall.reset();
  }
  for (const std::string& entry : entries) {
    std::unique_ptr<RegistryKey> key;
    if (!registry
             .OpenKey(RegRoot::kLocalMachine, std::string(kUninstallKey) + "\\" + entry, kind.view,
                      kind.access, &key)
             .ok()) {
      continue;
    }
    try {
      std::string line = EntryLine(*key);
      if (!line.empty()) buffer.Add(std::move(line));
    } catch (const Error&) {
      ctx.log.LogLine(kEntryError);
    }
  }

  const Status saved = buffer.SaveToFile(ctx.platform.files, ctx.platform.codepages,
                                         ctx.WorkspaceFile(kind.file_name));
  if (!saved.ok()) throw Error(error_kind::kFileCreate, saved);
}

}  // namespace

void ListInstalledPrograms32(CollectContext& ctx) { ListInstalledPrograms(ctx, kList32); }

void ListInstalledPrograms64(CollectContext& ctx) {
  if (!IsWow64(ctx.platform)) return;
  ListInstalledPrograms(ctx, kList64);
}

}  // namespace kv
