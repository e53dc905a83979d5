#include "engine/primitives.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "formats/registry_read.h"
#include "platform/command_line.h"
#include "platform/error.h"

namespace kv {

const char kCopyHeaderRule[] =
    "____________________________________________________________________";
const char kCopyHeaderBlank[] = "  ";

namespace {

constexpr char kErrorJoin[] = " ошибка, с сообщением: ";
// GetUserName's buffer: names of up to 49 characters fit.
constexpr int kUserNameBuffer = 50;
// Reads are done in pieces of this size.
constexpr size_t kReadChunk = 1 << 16;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ReplaceDoubledBackslashes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') ++i;
  }
  return out;
}

// The kind and message of whatever a failing step raised, for "[!!]" lines.
std::string ErrorText(const std::string& kind, const std::string& message) {
  return kind + kErrorJoin + message;
}

void AddHeader(TextList& buffer, const std::string& title) {
  buffer.Add(title);
  buffer.Add(kCopyHeaderRule);
  buffer.Add(kCopyHeaderBlank);
}

// File bytes in the ANSI code page as the UTF-8 text the buffers hold.
std::string AnsiToUtf8(Platform& platform, const std::string& bytes) {
  return platform.codepages.ToUtf8(bytes, platform.codepages.AnsiCodePage());
}

// The workspace as the copies name their targets: TempPath "\KV_Temp\".
std::string WorkspacePrefix(CollectContext& ctx) { return ctx.Workspace() + "\\"; }

// Reads an open file to its end. Raises kv::Error on a read failure.
std::string ReadToEnd(ReadableFile& file, uint64_t size_hint) {
  std::string content;
  content.reserve(static_cast<size_t>(std::min<uint64_t>(size_hint, kReadChunk * 1024)));
  std::vector<char> chunk(kReadChunk);
  for (;;) {
    size_t got = 0;
    const Status read = file.Read(chunk.size(), chunk.data(), &got);
    if (!read.ok()) throw Error(error_kind::kInOut, read);
    if (got == 0) break;
    content.append(chunk.data(), got);
  }
  return content;
}

// Removes up to count UTF-8 characters from the end of text.
void DropBack(std::string& text, int count) {
  for (int i = 0; i < count && !text.empty(); ++i) {
    size_t pos = text.size() - 1;
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
    text.erase(pos);
  }
}

// Removes up to count UTF-8 characters from the start of text.
void DropFront(std::string& text, int count) {
  size_t pos = 0;
  for (int i = 0; i < count && pos < text.size(); ++i) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  text.erase(0, pos);
}

// The copy limit of the settings in bytes.
uint64_t CopyLimit(CollectContext& ctx) {
  return static_cast<uint64_t>(std::max(ctx.settings.copy_limit_mib, 1)) << 20;
}

}  // namespace

bool ReadWholeFile(CollectContext& ctx, const std::string& path, std::string* content) {
  Files& files = ctx.platform.files;
  if (!files.FileExists(path)) return false;
  try {
    std::unique_ptr<ReadableFile> file;
    const Status opened = files.OpenForRead(path, ShareMode::kExclusive, &file);
    if (!opened.ok()) throw Error(error_kind::kFileOpen, opened);
    uint64_t size = 0;
    const Status sized = file->Size(&size);
    if (!sized.ok()) throw Error(error_kind::kInOut, sized);
    if (size == 0) return false;
    const uint64_t limit = CopyLimit(ctx);
    if (size <= limit) {
      *content = ReadToEnd(*file, size);
      return true;
    }
    // A runaway log: its last part, from the first line that starts in it,
    // under a line that says what happened, so memory and the result stay
    // bounded whatever the file's size.
    const Status sought = file->Seek(size - limit);
    if (!sought.ok()) throw Error(error_kind::kInOut, sought);
    std::string tail = ReadToEnd(*file, limit);
    if (const size_t line = tail.find('\n'); line != std::string::npos && line + 1 < tail.size()) {
      tail.erase(0, line + 1);
    }
    const std::string cut = "[Kvinta!] Файл обрезан: его размер " + std::to_string(size) +
                            " байт, скопированы последние " + std::to_string(tail.size()) +
                            " байт.";
    ctx.log.LogLine(cut + " [" + path + "]");
    CodePages& codepages = ctx.platform.codepages;
    *content = codepages.FromUtf8(cut, codepages.AnsiCodePage()) + "\r\n";
    content->append(tail);
    return true;
  } catch (const Error& e) {
    ctx.log.LogLine("[!!] [ 1) Открыть файл не удалось] [" + Quoted(path) + "] - " +
                    ErrorText(e.kind(), e.what()));
  } catch (const std::exception& e) {
    ctx.log.LogLine("[!!] [ 1) Открыть файл не удалось] [" + Quoted(path) + "] - " +
                    ErrorText(error_kind::kGeneral, e.what()));
  }
  return false;
}

bool ShellCopy(Platform& platform, const std::string& source, const std::string& target) {
  return platform.files.ShellCopy(source, target);
}

void CopyIntoWorkspace(CollectContext& ctx, const std::string& folder, const std::string& caption,
                       const std::string& tag, const std::string& file_name,
                       const std::string& raw) {
  EventLog& log = ctx.log;
  log.SetColor(LogColor::kBlue);
  log.LogLine("\r" + file_name + " " + caption + " " + tag + ": [" + folder + "]");

  const std::string plain_folder = ReplaceDoubledBackslashes(folder);
  std::string source = plain_folder;
  if (!file_name.empty()) source = ReplaceDoubledBackslashes(source + "\\" + file_name);
  // A UNC folder lost one of its two leading backslashes above.
  if (!plain_folder.empty() && plain_folder.front() == '\\') source.insert(0, "\\");

  if (!ctx.platform.files.FileExists(source)) {
    log.LogLine("[-] [" + source + "]");
    return;
  }
  std::string content;
  if (!ReadWholeFile(ctx, source, &content)) {
    log.LogLine("[-] [" + source + "] x " + tag + file_name);
    return;
  }

  const std::string target_name = tag + file_name;
  const std::string target = WorkspacePrefix(ctx) + target_name;
  ctx.copy_buffer.Clear();
  if (raw.empty()) AddHeader(ctx.copy_buffer, file_name + " " + caption + ": [" + source + "]");
  ctx.copy_buffer.AddText(AnsiToUtf8(ctx.platform, content));
  const Status saved =
      ctx.copy_buffer.SaveToFile(ctx.platform.files, ctx.platform.codepages, target);
  if (saved.ok()) {
    log.LogLine("[" + source + "] ---> " + Quoted(target_name));
    return;
  }

  log.LogLine("[!!] [ 2) Создать файл не удалось] [" + Quoted(source) + "] - " +
              ErrorText(error_kind::kFileCreate, saved.message()));
  // The text could not be written: a plain copy at least keeps the file.
  try {
    if (ShellCopy(ctx.platform, source, target)) {
      log.LogLine("[ 3)" + source + "] ---> " + Quoted(target_name));
    } else {
      log.LogLine("[!!] [ 3) Скопировать файл не удалось][" + source + "] x " + target_name);
    }
  } catch (const Error& e) {
    log.LogLine("[!!] [ 4) Ошибка копирования файла] [" + Quoted(source) + "] - " +
                ErrorText(e.kind(), e.what()));
  } catch (const std::exception& e) {
    log.LogLine("[!!] [ 4) Ошибка копирования файла] [" + Quoted(source) + "] - " +
                ErrorText(error_kind::kGeneral, e.what()));
  }
}

void CopyFromRegistryFolder(CollectContext& ctx, RegRoot root, const std::string& key_path,
                            const std::string& sub_key, const std::string& value_name,
                            std::string folder, const std::string& subfolder,
                            const std::string& file_name, const std::string& tag,
                            std::string* source_path) {
  EventLog& log = ctx.log;
  if (folder.empty()) {
    folder = ReadRegistryString(ctx.platform, log, root, key_path, sub_key, value_name);
  }
  const std::string target_name = "(" + tag + ")" + file_name;
  log.SetColor(LogColor::kBlue);
  log.LogLine("\r" + target_name + ": ");

  // Without a folder the path would be relative to whatever the current
  // folder is; the product's file is simply not there.
  const std::string path = folder + subfolder + file_name;
  std::string content;
  if (folder.empty() || !ReadWholeFile(ctx, path, &content)) {
    log.LogLine(target_name + " - не найден.");
    return;
  }

  ctx.copy_buffer.Clear();
  AddHeader(ctx.copy_buffer, file_name + ": [" + path + "]");
  ctx.copy_buffer.AddText(AnsiToUtf8(ctx.platform, content));
  const Status saved = ctx.copy_buffer.SaveToFile(ctx.platform.files, ctx.platform.codepages,
                                                  WorkspacePrefix(ctx) + target_name);
  if (!saved.ok()) throw Error(error_kind::kFileCreate, saved);
  log.LogLine("[" + path + "] ---> " + Quoted(target_name));
  *source_path = path;
}

void CopyUnicodeIntoWorkspace(CollectContext& ctx, const std::string& folder,
                              const std::string& prefix, const std::string& file_name) {
  EventLog& log = ctx.log;
  Platform& platform = ctx.platform;
  Files& files = platform.files;

  std::string source = folder + file_name;
  if (source.rfind("\\\\", 0) != 0) source = ReplaceDoubledBackslashes(source);
  log.SetColor(LogColor::kBlue);
  log.LogLine("\r" + file_name + " " + prefix + ":");

  if (!files.FileExists(source)) {
    log.LogLine("[-] [" + folder + file_name + "] x " + Quoted(prefix + file_name));
    return;
  }

  // The plain copy lies in the workspace under the file's own name.
  const std::string plain = files.TempPath() + "KV_Temp\\" + file_name;
  if (files.FileExists(plain)) {
    log.LogLine("Файл " + Quoted(file_name) + " уже существует в KV_Temp");
  } else if (!ShellCopy(platform, source, files.TempPath() + "KV_Temp\\")) {
    log.LogLine("Копирование файла " + Quoted(folder + file_name) + " не удалось");
  }
  if (!files.FileExists(plain)) return;

  TextList text;
  const Status loaded = text.LoadFromFile(files, platform.codepages, plain, true);
  if (!loaded.ok()) throw Error(error_kind::kFileOpen, loaded);

  const std::string target_name = prefix + file_name;
  ctx.copy_buffer.Clear();
  AddHeader(ctx.copy_buffer, file_name + ": [" + source + "] " + prefix);
  for (std::string& line : text.lines()) ctx.copy_buffer.Add(std::move(line));
  const Status saved =
      ctx.copy_buffer.SaveToFile(files, platform.codepages, WorkspacePrefix(ctx) + target_name);
  if (!saved.ok()) throw Error(error_kind::kFileCreate, saved);
  log.LogLine("[" + folder + file_name + "] ---> " + Quoted(target_name));

  const Status deleted = files.DeleteFile(plain);
  if (deleted.ok()) {
    log.LogLine(plain + " - временный файл удалён");
  } else {
    log.LogLine(plain + " - временный файл удалить не удалось, ошибка = " +
                std::to_string(deleted.system_error()));
  }
}

void ShowActivity(RunState& run, const std::string& marker, int count) {
  std::string full_run;
  for (int i = 0; i < count; ++i) full_run += marker;
  run.UpdateLabelAndStatus([&](std::string& label, std::string& status) {
    if (status.find(full_run) == std::string::npos) {
      label = " " + label + marker;
      status += marker;
    } else {
      DropBack(label, count);
      DropBack(status, count);
      DropFront(label, count);
    }
  });
}

std::string SpecialFolderPath(Platform& platform, int csidl) {
  return platform.files.SpecialFolderPath(csidl);
}

std::string CurrentUserName(Platform& platform) {
  return platform.system.UserName(kUserNameBuffer);
}

void StartConsoleCommand(CollectContext& ctx, const std::string& command,
                         const std::string& output_name) {
  ctx.log.LogLine(command + " > " + output_name);
  // Nothing waits for the command and its outcome is not examined: a tool
  // that is missing or fails shows as an empty or missing output file.
  (void)ctx.platform.processes.StartHidden("cmd /c " + command + " > " +
                                           RedirectionTarget(ctx.WorkspaceFile(output_name)));
}

}  // namespace kv
