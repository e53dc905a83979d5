#include "formats/file_inventory.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "formats/file_facts.h"
#include "formats/md5.h"
#include "platform/error.h"

namespace kv {

const char kInventoryHeader[] = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:";
const char kHotFixHeader[] = "Путь:\tИмя файла:\tSP/HotFix\tВерсия:\tБайт:\tДата:";
const char kHotFixListName[] = "(Mendrel_HotFix)Files.csv";

namespace {

// Event-log lines and the access-list command line; {name}, {folder} and
// {workspace} are filled in by Fill.
const char kFolderMissing[] =
    "[-] Не могу получить список файлов {name}, каталог [{folder}] не найден.";
const char kListWritten[] = "Список файлов {name} в папке [{folder}] ---> \"({name})Files.csv\"";
const char kAccessListStarted[] = "Список безопасности: \"{folder}\" > (cmd)({name})cacls.txt";
const char kNewListWritten[] =
    "Список файлов {name} в папке [{folder}] ---> в файл \"({name})Files.csv\"";
const char kListAppended[] =
    "[++] Список файлов {name} в папке [{folder}] ---> дополнить файл \"({name})Files.csv\"";
const char kAppendRefused[] =
    "[-] Списком файлов {name} в папке [{folder}] ---> не удалось дополнить файл "
    "\"({name})Files.csv\", т.к. файл не найден";
// Two spaces after ">": the selective listing has always logged it so.
const char kNewAccessListStarted[] = "Список безопасности: \"{folder}\" >  (cmd)({name})cacls.txt";
const char kAccessListCommand[] = "cmd /c cacls \"{folder}\" > {target}";

const char kErrorCaption[] = "Ошибка";

// The values of the placeholders {name}, {folder} and {target}.
struct Fields {
  std::string_view name;
  std::string_view folder;
  std::string_view target = {};
};

// Fills the placeholders of pattern in one pass, so a folder that happens
// to contain "{name}" is copied as it stands.
std::string Fill(std::string_view pattern, const Fields& f) {
  const std::pair<std::string_view, std::string_view> keys[] = {
      {"{name}", f.name}, {"{folder}", f.folder}, {"{target}", f.target}};
  std::string out;
  size_t i = 0;
  while (i < pattern.size()) {
    bool replaced = false;
    for (const auto& [key, value] : keys) {
      if (pattern.substr(i, key.size()) == key) {
        out += value;
        i += key.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += pattern[i++];
  }
  return out;
}

void Log(ListingContext& ctx, std::string_view pattern, const std::string& folder,
         const std::string& name) {
  ctx.log.LogLine(Fill(pattern, Fields{name, folder}));
}

// Replaces every "\\" by "\", scanning left to right without overlap.
std::string CollapseDoubledBackslashes(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    out += path[i];
    if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '\\') ++i;
  }
  return out;
}

void EnsureTrailingBackslash(std::string& folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
}

void SaveList(ListingContext& ctx, const TextList& list, const std::string& path) {
  const Status status = list.SaveToFile(ctx.platform.files, ctx.platform.codepages, path);
  if (!status.ok()) throw Error(error_kind::kFileCreate, status);
}

void LoadList(ListingContext& ctx, TextList& list, const std::string& path) {
  const Status status = list.LoadFromFile(ctx.platform.files, ctx.platform.codepages, path);
  if (!status.ok()) throw Error(error_kind::kFileOpen, status);
}

// Starts "cmd /c cacls" for folder into the workspace file output_name
// without waiting; its outcome is not checked. The redirection target is
// quoted only when it holds a space, where cmd would otherwise cut the file
// name at the space and lose the dump. A folder holding a double quote
// cannot exist on Windows and would end the quoted argument early, so no
// command is started for it.
void StartAccessListDumpInto(ListingContext& ctx, const std::string& folder,
                             const std::string& output_name) {
  if (folder.find('"') != std::string::npos) return;
  std::string target = ctx.WorkspaceFile(output_name);
  if (target.find(' ') != std::string::npos) target = "\"" + target + "\"";
  (void)ctx.platform.processes.StartHidden(Fill(kAccessListCommand, Fields{"", folder, target}));
}

void StartAccessListDump(ListingContext& ctx, const std::string& folder, const std::string& name) {
  StartAccessListDumpInto(ctx, folder, "(cmd)(" + name + ")cacls.txt");
}

void ListFile(ListingContext& ctx, const DirEntry& entry, const std::string& folder) {
  // The date comes from the listing entry, the same find data FileDateOf
  // would fetch again.
  const std::string date =
      DateTimeText(ctx.platform.system, DosLocalTime(ctx.platform.system, entry.last_write));
  ctx.copy_buffer.Add(InventoryRow(ctx, entry.name, folder, &date));
  if (ctx.file_listed) ctx.file_listed(ctx, entry.name, folder);
}

// The walk shared by the recursive and the flat listing.
bool ListFolder(ListingContext& ctx, std::string folder, bool recursive) {
  ctx.ShowActivity();
  EnsureTrailingBackslash(folder);
  std::vector<DirEntry> entries;
  if (!ctx.platform.files.ListDirectory(folder, &entries).ok()) return true;
  try {
    for (const DirEntry& entry : entries) {
      ctx.ProcessMessages();
      if (entry.is_directory()) {
        if (recursive && entry.name != "." && entry.name != "..") {
          // A failed subfolder has shown its error; this folder goes on.
          (void)ListFolder(ctx, folder + entry.name + "\\", true);
        }
      } else {
        ListFile(ctx, entry, folder);
      }
      if (recursive && ctx.Stopped()) break;
    }
  } catch (const std::exception& e) {
    ctx.ShowError(e.what(), kErrorCaption);
    return false;
  }
  return true;
}

}  // namespace

void DumpAccessList(ListingContext& ctx, const std::string& folder, const std::string& name) {
  Log(ctx, kAccessListStarted, folder, name);
  StartAccessListDump(ctx, folder, name);
}

void DumpAccessListInto(ListingContext& ctx, const std::string& folder,
                        const std::string& output_name) {
  ctx.log.LogLine("Список безопасности: \"" + folder + "\" > " + output_name);
  StartAccessListDumpInto(ctx, folder, output_name);
}

std::string InventoryFileName(const std::string& name) { return "(" + name + ")Files.csv"; }

std::string InventoryRow(ListingContext& ctx, const std::string& name, const std::string& folder,
                         const std::string* date) {
  Platform& p = ctx.platform;
  const std::string path = folder + name;
  // Size and digest come from one exclusive open, as FileSizeOf and
  // Md5OfFile would each open it: a file that cannot be opened so has size
  // -1 and digest "-1".
  int64_t size = -1;
  std::string md5 = "00";
  {
    std::unique_ptr<ReadableFile> file;
    uint64_t bytes = 0;
    if (p.files.OpenForRead(path, ShareMode::kExclusive, &file).ok() && file->Size(&bytes).ok()) {
      size = static_cast<int64_t>(bytes);
    }
    if (ctx.settings.Get(Option::kMd5)) md5 = size == -1 ? "-1" : Md5ToText(Md5OfStream(*file));
  }  // closed before the version is read from the file
  return name + "\t" + std::to_string(size) + "\t" +
         (date != nullptr ? *date : FileDateText(p, path)) + "\t" + FileVersionText(p, path) +
         "\t" + md5 + "\t" + folder;
}

bool AppendFolderListing(ListingContext& ctx, std::string folder) {
  return ListFolder(ctx, std::move(folder), true);
}

bool ListFolderFilesFlat(ListingContext& ctx, std::string folder) {
  return ListFolder(ctx, std::move(folder), false);
}

void ListFolderToCsv(ListingContext& ctx, const std::string& folder, const std::string& name) {
  if (!ctx.platform.files.DirectoryExists(folder)) {
    Log(ctx, kFolderMissing, folder, name);
    return;
  }
  Log(ctx, kListWritten, folder, name);
  ctx.copy_buffer.Clear();
  ctx.copy_buffer.Add(kInventoryHeader);
  (void)AppendFolderListing(ctx, folder);  // its errors are shown; the rows so far are kept
  SaveList(ctx, ctx.copy_buffer, ctx.WorkspaceFile(InventoryFileName(name)));
  ctx.copy_buffer.Clear();
  DumpAccessList(ctx, folder, name);
}

void ListFolderToCsvEx(ListingContext& ctx, const std::string& folder, const std::string& name,
                       std::string_view mode) {
  ctx.copy_buffer.Clear();
  const bool new_list = mode == "+";
  if (!ctx.platform.files.DirectoryExists(folder)) {
    Log(ctx, kFolderMissing, folder, name);
  } else if (new_list) {
    ctx.copy_buffer.Add(kInventoryHeader);
    (void)ListFolderFilesFlat(ctx, folder);
    SaveList(ctx, ctx.copy_buffer, ctx.WorkspaceFile(InventoryFileName(name)));
    Log(ctx, kNewListWritten, folder, name);
    Log(ctx, kNewAccessListStarted, folder, name);
    StartAccessListDump(ctx, folder, name);
  } else {
    const std::string path = ctx.WorkspaceFile(InventoryFileName(name));
    if (ctx.platform.files.FileExists(path)) {
      Log(ctx, kListAppended, folder, name);
      LoadList(ctx, ctx.copy_buffer, path);
      (void)AppendFolderListing(ctx, folder);
      SaveList(ctx, ctx.copy_buffer, path);
    } else {
      Log(ctx, kAppendRefused, folder, name);
    }
  }
  ctx.copy_buffer.Clear();
}

void AddHotFixRow(ListingContext& ctx, const std::string& file_name, std::string folder,
                  const std::string& label) {
  if (folder.rfind("\\\\", 0) != 0) folder = CollapseDoubledBackslashes(folder);
  TextList list;
  const std::string path = ctx.WorkspaceFile(kHotFixListName);
  if (ctx.platform.files.FileExists(path)) {
    LoadList(ctx, list, path);
  } else {
    list.Add(kHotFixHeader);
  }
  Platform& p = ctx.platform;
  const std::string file = folder + file_name;
  list.Add(folder + "\t" + file_name + "\t" + label + "\t" + FileVersionText(p, file) + "\t" +
           std::to_string(FileSizeOf(p, file)) + "\t" + FileDateText(p, file));
  SaveList(ctx, list, path);
}

}  // namespace kv
