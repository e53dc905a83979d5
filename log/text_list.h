// A list of text lines that is saved as a text file: the run summary, the
// copy buffer and the scratch buffer in which collectors assemble a result
// file. Lines are UTF-8 inside; files are written in the ANSI code page with
// CR LF after every line (so the file ends with CR LF).

#ifndef KVINTA_LOG_TEXT_LIST_H_
#define KVINTA_LOG_TEXT_LIST_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/status.h"

namespace kv {

// The encoding a file's first bytes announce.
enum class TextEncoding { kAnsi, kUtf16Le, kUtf16Be, kUtf8 };

// FF FE -> UTF-16LE, FE FF -> UTF-16BE, EF BB BF -> UTF-8, else ANSI.
// *bom_size receives the length of the mark (0 for ANSI).
TextEncoding DetectEncoding(std::string_view bytes, size_t* bom_size);

// Splits text into lines at CR LF, LF or a lone CR; a final line break does
// not start another line.
std::vector<std::string> SplitLines(std::string_view text);

class TextList {
 public:
  void Clear() { lines_.clear(); }
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  // Adds text split into lines (SplitLines).
  void AddText(std::string_view text);
  bool empty() const { return lines_.empty(); }
  size_t size() const { return lines_.size(); }
  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string>& lines() { return lines_; }

  // Every line followed by CR LF.
  std::string Text() const;

  // Writes the lines in the ANSI code page, each ended by CR LF; characters
  // the code page cannot hold become its replacement character.
  Status SaveToFile(Files& files, CodePages& codepages, const std::string& path) const;
  // Replaces the lines with those of the file. With detect_encoding a
  // byte-order mark chooses UTF-16LE/BE or UTF-8 (and is skipped); without
  // one, or without detect_encoding, the file is ANSI text.
  Status LoadFromFile(Files& files, CodePages& codepages, const std::string& path,
                      bool detect_encoding = false);

 private:
  std::vector<std::string> lines_;
};

}  // namespace kv

#endif  // KVINTA_LOG_TEXT_LIST_H_
