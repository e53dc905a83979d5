/*
 * Looks up a file's size, date and version and turns the last two into text. A failed lookup comes
 * back as a marker value: -1, kDateTimeEpoch or an empty version text. File dates become local
 * time at DOS resolution before DateTimeText formats them.
 */
#include "formats/file_facts.h"

#include <memory>

namespace kv {

int64_t FileSizeOf(Platform& platform, const std::string& path) {
  std::unique_ptr<ReadableFile> file;
  // The exclusive open fails while another process holds the file, so such a file gives -1; an
  // empty one gives 0.
  if (!platform.files.OpenForRead(path, ShareMode::kExclusive, &file).ok()) return -1;
  uint64_t size = 0;
  if (!file->Size(&size).ok()) return -1;
  return static_cast<int64_t>(size);
}

LocalDateTime FileDateOf(Platform& platform, const std::string& path) {
  DirEntry entry;
  // The date comes from the directory entry, without opening the file.
  if (!platform.files.FindFile(path, &entry).ok()) return kDateTimeEpoch;
  return DosLocalTime(platform.system, entry.last_write);
}

LocalDateTime DosLocalTime(System& system, FileTime utc) {
  return ToDosResolution(system.ToLocalTime(utc));
}

std::string DateTimeText(System& system, const LocalDateTime& t) {
  std::string text = FormatDate(t, system.ShortDateFormat());
  // At exactly 00:00:00.000 the text is the date alone.
  const bool midnight = t.hour == 0 && t.minute == 0 && t.second == 0 && t.millisecond == 0;
  if (!midnight) {
    text += ' ';
    text += FormatTime(t, system.LongTimeFormat());
  }
  return text;
}

std::string FileDateText(Platform& platform, const std::string& path) {
  return DateTimeText(platform.system, FileDateOf(platform, path));
}

std::string FileVersionText(Platform& platform, const std::string& path) {
  FileVersion v;
  if (!platform.files.GetFileVersion(path, &v).ok()) return "";
  return VersionText(v);
}

std::string VersionText(const FileVersion& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.release) +
         "." + std::to_string(v.build);
}

}  // namespace kv
