#include "log/text_copy.h"

#include <string>
#include <vector>

namespace kv {

TextCopyOutcome AppendTextCopy(CodePages& codepages, ReadableFile& source, WritableFile& target,
                               size_t piece) {
  const unsigned ansi = codepages.AnsiCodePage();
  TextCopyOutcome outcome;
  // Text with its breaks made CR LF, waiting to be converted.
  std::string text;
  // The same conversion as the text list's load and save, so the copy is
  // byte for byte what they would write.
  auto flush = [&](size_t count) {
    outcome.write = target.Append(
        codepages.FromUtf8(codepages.ToUtf8(std::string_view(text).substr(0, count), ansi), ansi));
    text.erase(0, count);
    return outcome.write.ok();
  };

  std::vector<char> chunk(piece);
  bool pending_cr = false;  // a CR whose next byte decides CR LF or a lone CR
  bool ended = true;        // nothing yet, or the text so far ends with a break
  for (;;) {
    size_t got = 0;
    outcome.read = source.Read(chunk.size(), chunk.data(), &got);
    if (!outcome.read.ok()) return outcome;
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i) {
      const char c = chunk[i];
      if (pending_cr) {
        pending_cr = false;
        text += "\r\n";
        if (c == '\n') continue;
      }
      if (c == '\r') {
        pending_cr = true;
        ended = true;
      } else if (c == '\n') {
        text += "\r\n";
        ended = true;
      } else {
        text += c;
        ended = false;
      }
    }
    // Whole lines are converted, so a character of a double-byte code page
    // is never cut in two; a line of several pieces is converted in parts.
    size_t cut = text.rfind('\n');
    if (cut == std::string::npos) {
      if (text.size() < 4 * piece) continue;
      cut = text.size() - 1;
    }
    if (!flush(cut + 1)) return outcome;
  }
  if (pending_cr || !ended) text += "\r\n";
  if (!text.empty()) flush(text.size());
  return outcome;
}

}  // namespace kv
