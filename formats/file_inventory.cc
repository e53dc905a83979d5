#include "formats/file_inventory.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "formats/file_facts.h"
#include "formats/inventory_lookahead.h"
#include "platform/command_line.h"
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
// {folder} is the quoted argument, {target} the redirection target.
const char kAccessListCommand[] = "cmd /c cacls {folder} > {target}";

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
// quoted when it holds a blank or one of cmd's operators, where cmd would
// otherwise cut the file name or run something else. A folder holding a double quote
// cannot exist on Windows and would end the quoted argument early, so no
// command is started for it.
void StartAccessListDumpInto(ListingContext& ctx, const std::string& folder,
                             const std::string& output_name) {
  if (folder.find('"') != std::string::npos) return;
  // cacls reads its arguments by the C runtime's rules: a folder ending in a
  // backslash ("D:\Zelvant\VELMAR-3D\") reaches it whole only with that
  // backslash doubled inside the quotes.
  (void)ctx.platform.processes.StartHidden(
      Fill(kAccessListCommand,
           Fields{"", QuotedArgument(folder), RedirectionTarget(ctx.WorkspaceFile(output_name))}));
}

void StartAccessListDump(ListingContext& ctx, const std::string& folder, const std::string& name) {
  StartAccessListDumpInto(ctx, folder, "(cmd)(" + name + ")cacls.txt");
}

int WorkerCount(const ListingContext& ctx) {
  if (ctx.listing_workers != ListingContext::kAllCores) return std::max(ctx.listing_workers, 0);
  return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
}

// The walk shared by the recursive and the flat listing: the look-ahead
// reads the folders and files, this goes through them in order and does
// what the user sees.
bool ListFolder(ListingContext& ctx, InventoryLookahead& walk, bool recursive) {
  ctx.ShowActivity();
  const std::shared_ptr<const InventoryLookahead::Folder> folder = walk.TakeFolder();
  if (!folder->listed) return true;
  try {
    for (const DirEntry& entry : folder->entries) {
      ctx.ProcessMessages();
      if (entry.is_directory()) {
        if (recursive && entry.name != "." && entry.name != "..") {
          // A failed subfolder has shown its error; this folder goes on.
          (void)ListFolder(ctx, walk, true);
        }
      } else {
        ctx.copy_buffer.Add(walk.TakeRow());
        if (ctx.file_listed) ctx.file_listed(ctx, entry.name, folder->path);
      }
      if (recursive && ctx.Stopped()) break;
    }
  } catch (const std::exception& e) {
    walk.Abandon(*folder);
    ctx.ShowError(e.what(), kErrorCaption);
    return false;
  }
  return true;
}

bool ListTree(ListingContext& ctx, std::string folder, bool recursive) {
  EnsureTrailingBackslash(folder);
  InventoryLookahead walk(ctx, std::move(folder), recursive, WorkerCount(ctx));
  return ListFolder(ctx, walk, recursive);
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
  return FileRow(p, name, folder, date != nullptr ? *date : FileDateText(p, folder + name),
                 ctx.settings.Get(Option::kMd5));
}

bool AppendFolderListing(ListingContext& ctx, std::string folder) {
  return ListTree(ctx, std::move(folder), true);
}

bool ListFolderFilesFlat(ListingContext& ctx, std::string folder) {
  return ListTree(ctx, std::move(folder), false);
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
