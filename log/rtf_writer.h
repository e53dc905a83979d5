// Writes rich text (paragraphs with a colour and a bold attribute) as an RTF
// document in code page 1251, as the event log and the reports are saved.
// Non-ASCII characters of code page 1251 are written as \uN followed by
// their byte \'xx as the fallback for readers without Unicode; characters
// outside the code page as \uN with "?" (\'3f) as the fallback; backslash and
// braces are escaped. The document is plain 7-bit text.

#ifndef KVINTA_LOG_RTF_WRITER_H_
#define KVINTA_LOG_RTF_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/codepage.h"

namespace kv {

struct RtfColor {
  uint8_t red = 0, green = 0, blue = 0;
};

// The colours of the event log, in the order of LogColor: black, blue, green.
const std::vector<RtfColor>& LogColorTable();

class RtfWriter {
 public:
  // colors is the document's colour table; paragraphs name a colour by its
  // index in it. codepages converts characters to code page 1251 bytes.
  RtfWriter(CodePages& codepages, std::vector<RtfColor> colors);

  // Appends one paragraph. text is UTF-8 (invalid sequences are written as
  // U+FFFD); a CR or LF inside it is written as a line break within the
  // paragraph. color must be an index into the colour table (a larger one
  // is written as the first colour).
  void AddParagraph(std::string_view text, size_t color, bool bold);

  // The complete document: header, font and colour tables, the paragraphs
  // added so far and the closing brace.
  std::string Finish() const;

 private:
  // Appends the RTF form of text (escaped, 1251 bytes or \uN?) to body_.
  void AppendText(std::string_view text);
  void AppendCodePoint(char32_t cp);
  // The code page 1251 byte of cp, or -1 when the code page cannot hold it.
  int AnsiByte(char32_t cp);

  CodePages& codepages_;
  std::vector<RtfColor> colors_;
  std::string body_;
  std::unordered_map<char32_t, int> byte_cache_;
};

}  // namespace kv

#endif  // KVINTA_LOG_RTF_WRITER_H_
