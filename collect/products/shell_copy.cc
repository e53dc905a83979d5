#include "collect/products/shell_copy.h"

#include "engine/primitives.h"
#include "platform/error.h"

namespace kv {

void CopyThroughShellCopy(CollectContext& ctx, const std::string& folder, const std::string& tag,
                          const std::string& file_name) {
  Files& files = ctx.platform.files;
  EventLog& log = ctx.log;
  const std::string source = folder + "\\" + file_name;
  const std::string current = files.TempPath() + "KV_Temp\\";
  // Later console commands run in the workspace too, as they always have.
  (void)files.SetCurrentDirectory(current);
  if (!files.FileExists(source)) {
    log.LogLine("[-][" + source + "] x " + tag + file_name);
    return;
  }

  // The shell reads the file with the sharing its writer allows, where an
  // exclusive read of the source would fail.
  if (!ShellCopy(ctx.platform, source, current)) {
    log.LogLine("Копирование файла \"" + file_name + "\" не удалось");
  }
  Status saved;
  if (!CopyTextFile(ctx, current + file_name,
                    {file_name + ": [" + folder + "]", kCopyHeaderRule, " "},
                    ctx.WorkspaceFile(tag + file_name), &saved)) {
    return;
  }
  if (!saved.ok()) throw Error(error_kind::kFileCreate, saved);
  log.LogLine("[" + source + "] ---> " + tag + file_name);

  const std::string plain = ctx.WorkspaceFile(file_name);
  const Status deleted = files.DeleteFile(plain);
  if (deleted.ok()) {
    log.LogLine(plain + " - временный файл удалён");
  } else {
    log.LogLine(plain +
                " - временный файл не удалён, ошибка = " + std::to_string(deleted.system_error()));
  }
}

}  // namespace kv
