#include "engine/primitives.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "formats/registry_read.h"
#include "log/text_copy.h"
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

// The three lines above a workspace copy.
std::vector<std::string> CopyHeader(const std::string& title) {
  return {title, kCopyHeaderRule, kCopyHeaderBlank};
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

namespace {

// A file opened for a copy: the open file placed where its copied part
// starts and, for a file over the copy limit, the program's line that says
// it was cut (UTF-8; empty for a whole file).
struct CopySource {
  std::unique_ptr<ReadableFile> file;
  uint64_t size = 0;   // bytes from the start of the copied part to the end
  std::string notice;  // "[Kvinta!] Файл обрезан: ..." or empty
};

// Finds the first byte after the first LF at or after the file's position
// that is not its last byte, reading a piece at a time. Leaves the file at
// that byte, or where it was when there is none. Raises kv::Error.
void SkipToWholeLine(ReadableFile& file, uint64_t size) {
  const uint64_t from = file.Position();
  std::vector<char> chunk(kReadChunk);
  uint64_t at = from;
  for (;;) {
    size_t got = 0;
    const Status read = file.Read(chunk.size(), chunk.data(), &got);
    if (!read.ok()) throw Error(error_kind::kInOut, read);
    if (got == 0) break;
    const void* lf = std::memchr(chunk.data(), '\n', got);
    if (lf != nullptr) {
      const uint64_t next =
          at + static_cast<uint64_t>(static_cast<const char*>(lf) - chunk.data()) + 1;
      if (next < size) {
        const Status sought = file.Seek(next);
        if (!sought.ok()) throw Error(error_kind::kInOut, sought);
        return;
      }
      break;
    }
    at += got;
  }
  const Status back = file.Seek(from);
  if (!back.ok()) throw Error(error_kind::kInOut, back);
}

// Opens path with share mode 0 for a copy; a file over the copy limit is
// placed at its last part, from its first whole line, and the cut is
// logged. False, with nothing logged, when the file is missing or empty.
// Raises kv::Error when opening or reading fails.
bool OpenCopySource(CollectContext& ctx, const std::string& path, CopySource* source) {
  Files& files = ctx.platform.files;
  if (!files.FileExists(path)) return false;
  const Status opened = files.OpenForRead(path, ShareMode::kExclusive, &source->file);
  if (!opened.ok()) throw Error(error_kind::kFileOpen, opened);
  uint64_t size = 0;
  const Status sized = source->file->Size(&size);
  if (!sized.ok()) throw Error(error_kind::kInOut, sized);
  if (size == 0) return false;
  source->size = size;
  const uint64_t limit = CopyLimit(ctx);
  if (size <= limit) return true;
  // A runaway log: its last part, from the first line that starts in it,
  // under a line that says what happened, so the result stays bounded
  // whatever the file's size.
  const Status sought = source->file->Seek(size - limit);
  if (!sought.ok()) throw Error(error_kind::kInOut, sought);
  SkipToWholeLine(*source->file, size);
  source->size = size - source->file->Position();
  source->notice = "[Kvinta!] Файл обрезан: его размер " + std::to_string(size) +
                   " байт, скопированы последние " + std::to_string(source->size) + " байт.";
  ctx.log.LogLine(source->notice + " [" + path + "]");
  return true;
}

void LogOpenFailure(CollectContext& ctx, const std::string& path, const std::string& kind,
                    const std::string& message) {
  ctx.log.LogLine("[!!] [ 1) Открыть файл не удалось] [" + Quoted(path) + "] - " +
                  ErrorText(kind, message));
}

// A copied part up to this size also goes into the copy buffer, which
// debug mode shows; a bigger one is written in pieces and never held.
constexpr uint64_t kHeldCopy = uint64_t{4} << 20;

}  // namespace

bool ReadWholeFile(CollectContext& ctx, const std::string& path, std::string* content) {
  try {
    CopySource source;
    if (!OpenCopySource(ctx, path, &source)) return false;
    content->clear();
    if (!source.notice.empty()) {
      CodePages& codepages = ctx.platform.codepages;
      *content = codepages.FromUtf8(source.notice, codepages.AnsiCodePage()) + "\r\n";
    }
    content->append(ReadToEnd(*source.file, source.size));
    return true;
  } catch (const Error& e) {
    LogOpenFailure(ctx, path, e.kind(), e.what());
  } catch (const std::exception& e) {
    LogOpenFailure(ctx, path, error_kind::kGeneral, e.what());
  }
  return false;
}

bool CopyTextFile(CollectContext& ctx, const std::string& path,
                  const std::vector<std::string>& head, const std::string& target, Status* saved) {
  CopySource source;
  try {
    if (!OpenCopySource(ctx, path, &source)) return false;
    if (source.size <= kHeldCopy) {
      std::string content;
      if (!source.notice.empty()) content = source.notice + "\r\n";
      content += AnsiToUtf8(ctx.platform, ReadToEnd(*source.file, source.size));
      ctx.copy_buffer.Clear();
      for (const std::string& line : head) ctx.copy_buffer.Add(line);
      ctx.copy_buffer.AddText(content);
      *saved = ctx.copy_buffer.SaveToFile(ctx.platform.files, ctx.platform.codepages, target);
      return true;
    }
  } catch (const Error& e) {
    LogOpenFailure(ctx, path, e.kind(), e.what());
    return false;
  } catch (const std::exception& e) {
    LogOpenFailure(ctx, path, error_kind::kGeneral, e.what());
    return false;
  }
  // The buffer keeps the header; the text goes from file to file.
  ctx.copy_buffer.Clear();
  for (const std::string& line : head) ctx.copy_buffer.Add(line);
  if (!source.notice.empty()) ctx.copy_buffer.Add(source.notice);
  std::unique_ptr<WritableFile> out;
  *saved = ctx.platform.files.OpenForWrite(target, &out);
  if (!saved->ok()) return true;
  CodePages& codepages = ctx.platform.codepages;
  *saved = out->Append(codepages.FromUtf8(ctx.copy_buffer.Text(), codepages.AnsiCodePage()));
  TextCopyOutcome copied;
  if (saved->ok()) copied = AppendTextCopy(ctx.platform.codepages, *source.file, *out);
  const Status closed = out->Close();
  if (saved->ok()) *saved = !copied.write.ok() ? copied.write : closed;
  if (!copied.read.ok()) {
    LogOpenFailure(ctx, path, error_kind::kInOut, copied.read.message());
    (void)ctx.platform.files.DeleteFile(target);
    return false;
  }
  return true;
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
  const std::string target_name = tag + file_name;
  const std::string target = WorkspacePrefix(ctx) + target_name;
  std::vector<std::string> head;
  if (raw.empty()) head = CopyHeader(file_name + " " + caption + ": [" + source + "]");
  Status saved;
  if (!CopyTextFile(ctx, source, head, target, &saved)) {
    log.LogLine("[-] [" + source + "] x " + tag + file_name);
    return;
  }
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
  Status saved;
  if (folder.empty() || !CopyTextFile(ctx, path, CopyHeader(file_name + ": [" + path + "]"),
                                      WorkspacePrefix(ctx) + target_name, &saved)) {
    log.LogLine(target_name + " - не найден.");
    return;
  }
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
