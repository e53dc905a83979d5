/*
 * Reads and writes single INI values by handling the whole file each time: load the bytes, decode
 * them to UTF-8, parse, and for a write set the key, serialize and encode again. Nothing is cached
 * between calls, so each call sees the file as it is then.
 */
#include "platform/simulated/simulated_profile.h"

#include "platform/simulated/ini_document.h"

namespace kv {
namespace {

// The file's encoding, remembered so a write keeps it.
enum class IniEncoding { kAnsi, kUtf16Le, kUtf8 };

// Picks the encoding from the leading mark and strips the mark, so it doesn't become part of the
// first line. Encode puts it back.
std::string Decode(CodePages& cp, const std::string& bytes, IniEncoding* encoding) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    *encoding = IniEncoding::kUtf16Le;
    return cp.ToUtf8(std::string_view(bytes).substr(2), code_page::kUtf16Le);
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    *encoding = IniEncoding::kUtf8;
    return cp.ToUtf8(std::string_view(bytes).substr(3), code_page::kUtf8);
  }
  *encoding = IniEncoding::kAnsi;
  return cp.ToUtf8(bytes, cp.AnsiCodePage());
}

std::string Encode(CodePages& cp, const std::string& text, IniEncoding encoding) {
  switch (encoding) {
    case IniEncoding::kUtf16Le:
      return "\xFF\xFE" + cp.FromUtf8(text, code_page::kUtf16Le);
    case IniEncoding::kUtf8:
      return "\xEF\xBB\xBF" + cp.FromUtf8(text, code_page::kUtf8);
    case IniEncoding::kAnsi:
      break;
  }
  return cp.FromUtf8(text, cp.AnsiCodePage());
}

}  // namespace

std::string SimulatedProfile::ReadString(const std::string& file, const std::string& section,
                                         const std::string& key, const std::string& def) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string bytes;
  // A read failure of whatever kind yields the default; the caller can't tell it from a missing
  // key.
  if (!files_.ReadFileBytes(file, &bytes).ok()) return def;
  IniEncoding encoding;
  return IniDocument::Parse(Decode(codepages_, bytes, &encoding)).GetOr(section, key, def);
}

Status SimulatedProfile::WriteString(const std::string& file, const std::string& section,
                                     const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string bytes;
  // Stays ANSI when the file doesn't exist yet, so a new file gets no mark.
  IniEncoding encoding = IniEncoding::kAnsi;
  IniDocument doc;
  const Status read = files_.ReadFileBytes(file, &bytes);
  if (read.ok()) {
    doc = IniDocument::Parse(Decode(codepages_, bytes, &encoding));
  } else if (!read.IsNotFound()) {
    // Just a missing file may start from an empty document; after another failure, writing would
    // replace contents that were never read.
    return read;
  }
  doc.Set(section, key, value);
  return files_.WriteFileBytes(file, Encode(codepages_, doc.Serialize(), encoding));
}

}  // namespace kv
