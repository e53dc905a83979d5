#include "resultfile/result_file.h"

#include <memory>
#include <string_view>

#include "engine/primitives.h"
#include "engine/slots.h"
#include "formats/file_facts.h"
#include "platform/command_line.h"
#include "platform/date_time.h"
#include "resultfile/cabinet_directory.h"

namespace kv {
namespace {

// The directive file's fixed head.
const char* const kDirectiveHead[] = {
    "; Установка различных переменных MakeCab",
    ".Set Cabinet=On",
    ".Set CabinetName1=Kvinta.CAB",
    ".Set Compress=on",
    ".Set DiskDirectory1=.",
    ".Set DiskLabel=\"KV_Archive\"",
    // One cabinet whatever the size: a result split over several cabinets
    // would be copied without its tail.
    ".Set MaxDiskSize=0",
    ".Set RptFileName=Archive.TXT",
    "; список архивируемых файлов",
};

// The cabinet maker's outputs cleared before each packing.
const char* const kPackingLeftovers[] = {"Kvinta_CAB.txt", "Archive.TXT", "setup.inf"};

constexpr int kMaxPolls = 749;

std::string TimeOfDay(Platform& platform) {
  return FormatTime(platform.system.Now(), platform.system.LongTimeFormat());
}

// The part of a path after its last "\" or ":".
std::string BareFileName(const std::string& path) {
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Without(std::string text, char c) {
  std::erase(text, c);
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Runs a console command as the wait mode says.
void RunCommand(Platform& platform, const std::string& command, CommandWait wait) {
  if (wait == CommandWait::kProcessExit) {
    int exit_code = 0;
    (void)platform.processes.RunAndWait(command, &exit_code);
  } else {
    (void)platform.processes.StartHidden(command);
  }
}

// Polls the cabinet maker's listing until its size stands still for a
// second, repainting the activity dots.
void WaitForCabinetMaker(CollectContext& ctx, const std::string& listing) {
  Platform& platform = ctx.platform;
  for (int pass = 1; pass <= kMaxPolls; ++pass) {
    ShowActivity(ctx.run, ".", 5);
    platform.processes.Sleep(ctx.waits.cabinet_poll);
    if (pass == kMaxPolls - 1) {
      ctx.summary.AddSummaryLine("Не удалось создать файл [" + TimeOfDay(platform) + "]");
      ctx.run.SetLabel("");
    }
    if (!platform.files.FileExists(listing)) continue;
    ShowActivity(ctx.run, ".", 5);
    const int64_t size = FileSizeOf(platform, listing);
    if (size <= 0) continue;
    platform.processes.Sleep(ctx.waits.cabinet_still);
    if (FileSizeOf(platform, listing) == size) {
      ctx.run.SetLabel("");
      return;
    }
  }
}

}  // namespace

// Kvinta_ex.txt is the expander's listing of the opening that filled the
// slot: it describes that opening, not the result, and the next opening of
// the packed file writes its own listing under that name.
const std::vector<std::string> kNotPackedNames = {
    "Kvinta.DDF", "Kvinta.CAB",        "Kvinta_CAB.txt", "Archive.TXT",
    "setup.inf",  "(REG)Mendrel_.txt", "Kvinta_ex.txt",
};

bool ListWorkspaceFiles(CollectContext& ctx, const std::string& folder,
                        std::vector<std::string>* lines) {
  std::string dir = folder;
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  std::vector<DirEntry> entries;
  const Status listed = ctx.platform.files.ListDirectory(dir, &entries);
  if (!listed.ok()) {
    if (listed.IsNotFound()) return true;  // nothing to list
    ctx.ui.ShowError(listed.message(), "Ошибка");
    return false;
  }
  for (const DirEntry& entry : entries) {
    ctx.ui.ProcessMessages();
    if (entry.is_directory()) continue;
    bool excluded = false;
    for (const std::string& name : kNotPackedNames) excluded = excluded || entry.name == name;
    if (!excluded) lines->push_back(Quoted(entry.name));
  }
  return true;
}

std::string DefaultResultFileName(Platform& platform) {
  const LocalDateTime now = platform.system.Now();
  std::string name = platform.system.ComputerName() + "_" +
                     Without(FormatDate(now, platform.system.ShortDateFormat()), '.') + "_" +
                     Without(FormatTime(now, platform.system.LongTimeFormat()), ':');
  // Other date formats bring other separators ("M/d/yyyy"); a character a
  // file name cannot hold would make the name a path or an invalid name.
  std::erase_if(name, [](char c) {
    return std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
  });
  return name;
}

std::string ExpandCommand(const std::string& file, const std::string& folder) {
  if (file.find('"') != std::string::npos) return "";
  // expand splits its arguments by the C runtime's rules: a folder ending in
  // a backslash keeps it only doubled before the closing quote.
  return "cmd /c Expand " + QuotedArgument(file) + " -f:* " + QuotedArgument(folder) + " > " +
         Quoted(folder + "\\Kvinta_ex.txt");
}

bool SaveResultFile(CollectContext& ctx,
                    const std::function<std::string(const std::string&)>& choose_path,
                    CommandWait wait, ResultFileView* view_or_null) {
  ResultFileView no_view;
  ResultFileView& view = view_or_null != nullptr ? *view_or_null : no_view;
  Platform& platform = ctx.platform;
  Files& files = platform.files;
  const std::string workspace = ctx.Workspace();

  TextList directives;
  for (const char* line : kDirectiveHead) directives.Add(line);
  for (const char* name : kPackingLeftovers) {
    const std::string path = workspace + "\\" + name;
    if (files.FileExists(path)) (void)files.DeleteFile(path);
  }
  std::vector<std::string> names;
  ListWorkspaceFiles(ctx, workspace, &names);
  for (std::string& name : names) directives.Add(std::move(name));
  (void)directives.SaveToFile(files, platform.codepages, workspace + "\\Kvinta.DDF");

  (void)files.SetCurrentDirectory(workspace);
  ctx.log.LogLine(" ");
  ctx.log.LogLine("текущий каталог - " + files.GetCurrentDirectory());
  RunCommand(platform, "cmd /c MakeCab /F Kvinta.DDF /V2 > Kvinta_CAB.txt", wait);

  const std::string target = choose_path(DefaultResultFileName(platform));
  if (target.empty()) return false;

  ctx.log.LogLine("\rПодготовка файла. Пожалуйста подождите...");
  if (ctx.log.debug_mode()) {
    ctx.log.SetDebugMode(false);
    view.LeaveDebugMode();
  }
  const std::string preparing =
      "Подготовка файла. Пожалуйста подождите - [" + TimeOfDay(platform) + "]";
  ctx.summary.AddSummaryLine(preparing);
  ctx.run.SetStatusText(preparing);

  if (wait == CommandWait::kFixedWaits) {
    platform.processes.Sleep(ctx.waits.slot_pause);
    ctx.run.SetLabel("Подготовка файлов");
    WaitForCabinetMaker(ctx, workspace + "\\Kvinta_CAB.txt");
  }

  const std::string cabinet = workspace + "\\Kvinta.CAB";
  if (!files.FileExists(cabinet)) {
    ctx.log.LogLine("\rФайл " + Quoted("Kvinta.CAB") + " не найден.");
    return false;
  }
  if (!files.CopyFile(cabinet, target, /*fail_if_exists=*/true).ok()) {
    const std::string failed =
        "Копирование не удалось. Пожалуйста, попробуйте повторить сохранение.";
    ctx.log.LogLine("\r" + failed);
    ctx.run.SetLabel("");
    ctx.summary.AddSummaryLine(failed);
    return false;
  }
  const std::string copied =
      "Файл скопирован: " + Quoted(target) + " - [" + TimeOfDay(platform) + "]";
  ctx.log.LogLine("\r" + copied);
  ctx.summary.AddSummaryLine(copied);
  ctx.summary.AddSummaryLine(" ");
  ctx.run.SetStatusText(copied);
  (void)files.DeleteFile(cabinet);
  const std::string store = workspace + "\\CabinetStore";
  if (files.DirectoryExists(store)) (void)files.RemoveDirectory(store);
  (void)files.DeleteFile(workspace + "\\Kvinta.DDF");
  return true;
}

std::string CheckResultUnpacking(Platform& platform, const Settings& settings,
                                 const std::string& path, const std::string& folder) {
  std::unique_ptr<ReadableFile> file;
  // A file that cannot be opened is the expander's to report.
  if (!platform.files.OpenForRead(path, ShareMode::kRead, &file).ok()) return "";
  // A file with no readable directory gives the expander nothing to
  // unpack either; its listing says what is wrong.
  CabinetDirectory directory;
  if (!ReadCabinetDirectory(ReadAtFile(*file), platform.codepages,
                            platform.codepages.AnsiCodePage(), &directory)
           .empty()) {
    return "";
  }
  return CheckDeclaredSizes(
      directory,
      {.max_member = settings.MaxMemberBytes(), .free_space = FreeSpaceOf(platform.files, folder)},
      BareFileName(path));
}

bool OpenResultFile(CollectContext& ctx, const std::string& slot_name, const std::string& path,
                    const std::function<std::string()>& choose_path, CommandWait wait,
                    ResultFileView* view_or_null) {
  ResultFileView no_view;
  ResultFileView& view = view_or_null != nullptr ? *view_or_null : no_view;
  Platform& platform = ctx.platform;
  const int slot = slot_name == kSecondSlot ? 2 : 1;
  const std::string slot_dir = SlotPath(platform.files, slot_name);
  // Refuses, before anything is written, a result that would not fit.
  auto refuse = [&](const std::string& file) {
    const std::string message = CheckResultUnpacking(platform, ctx.settings, file, slot_dir);
    if (message.empty()) return false;
    ctx.log.LogLine("[-] " + message);
    ctx.ui.ShowError(message, "Ошибка");
    return true;
  };
  // The file is chosen, and checked, before the slot is emptied: a refused
  // one leaves the slot as it was, whichever way it was named.
  const std::string file = path.empty() ? choose_path() : path;
  if (!file.empty() && refuse(file)) return false;

  DeleteDirectoryTree(platform.files, slot_dir);
  if (wait == CommandWait::kFixedWaits) platform.processes.Sleep(ctx.waits.slot_pause);
  ctx.log.LogLine("\rПеред открытием файла очищен временный каталог KV_Temp");
  PrepareSlotDirectory(platform, ctx.log, slot_name);

  view.ShowCaptionStrip();
  view.SetCaption(slot, slot == 1 ? "(1) Информация" : "(2) Информация для сравнения");
  if (file.empty()) return false;
  const std::string name = BareFileName(file);
  view.SetCaption(slot, "(" + std::to_string(slot) + ") " + name);

  ctx.log.LogLine(" ");
  ctx.log.LogLine("открываем файл - " + name);
  // A double quote cannot be part of a Windows file name; a path holding one
  // would break out of its quotes on the command line, so it is not run.
  if (const std::string command = ExpandCommand(file, slot_dir); !command.empty()) {
    RunCommand(platform, command, wait);
  } else {
    ctx.log.LogLine("[-] недопустимое имя файла: " + file);
  }
  view.EnableResultCommands();
  if (wait == CommandWait::kFixedWaits) {
    for (int i = 0; i < 3; ++i) platform.processes.Sleep(ctx.waits.slot_pause);
  }
  view.ReselectCurrentNode();

  const std::string loaded =
      "Загружена информация из файла " + Quoted(name) + " - [" + TimeOfDay(platform) + "]";
  ctx.log.LogLine("\r" + loaded);
  ctx.summary.AddSummaryLine(loaded);
  ctx.summary.AddSummaryLine(" ");
  ctx.run.SetStatusText(loaded);
  return true;
}

}  // namespace kv
