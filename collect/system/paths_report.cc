/*
 * Lists the current user's shell folders into a text file of the workspace. The lines are first
 * gathered in a local list, not in the buffers of the context, and saved only once every value has
 * been read. Registry and save failures are both raised as Error and meet in one handler, which
 * logs them.
 */
#include "collect/system/paths_report.h"

#include <memory>
#include <string>

#include "collect/system/software_sections.h"
#include "log/text_list.h"
#include "platform/error.h"

namespace kv {
namespace {

constexpr char kShellFoldersKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The lines of Paths.txt; raises kv::Error when the key cannot be opened or
// a value is not a string.
TextList ShellFolderLines(Platform& platform) {
  std::unique_ptr<RegistryKey> key;
  const Status opened = platform.registry.OpenKey(RegRoot::kCurrentUser, kShellFoldersKey,
                                                  RegView::kDefault, RegAccess::kRead, &key);
  if (!opened.ok()) throw Error(error_kind::kRegistry, opened);
  TextList lines;
  for (const std::string& name : key->ValueNames()) {
    RegValue value;
    const Status read = key->QueryValue(name, &value);
    if (!read.ok()) throw Error(error_kind::kRegistry, read);
    if (value.type != reg_type::kSz && value.type != reg_type::kExpandSz) {
      throw Error(error_kind::kRegistry, "Invalid data type for '" + name + "'");
    }
    // The value is cut at its first NUL; without one, find returns npos and substr keeps the whole
    // text.
    AddEntry(lines, "    " + name + " = " + value.data.substr(0, value.data.find('\0')));
  }
  return lines;
}

}  // namespace

void WritePathsReport(CollectContext& ctx) {
  ctx.log.LogLine(" ");
  ctx.log.SetColor(LogColor::kBlue);
  ctx.log.LogLine("Каталоги: ");
  ctx.log.LogLine("Системные каталоги ---> \"Paths.txt\"");
  try {
    // One unreadable value raises here, before the save, so no partial list is written.
    const TextList lines = ShellFolderLines(ctx.platform);
    const Status saved = lines.SaveToFile(ctx.platform.files, ctx.platform.codepages,
                                          ctx.WorkspaceFile("Paths.txt"));
    if (!saved.ok()) throw Error(error_kind::kFileCreate, saved);
  } catch (const Error& e) {
    ctx.log.LogLine(std::string("[Каталоги][Получить информацию из реестра не удалось] - ") +
                    e.kind() + " ошибка, с сообщением: " + e.what());
  }
  // Outside the try block, so the closing trace lines also follow a logged failure.
  ctx.log.LogTrace("Каталоги");
  ctx.log.LogTrace("КОНЕЦ. Информация о системе");
}

}  // namespace kv
