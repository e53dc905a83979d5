// A stored text file seen as UTF-8, with the way back: each byte of the
// view knows where its character starts in the stored bytes, so what the
// finder finds in the view is replaced in the file in the file's own
// encoding (ANSI and OEM code pages, UTF-8, UTF-16LE, RTF with its \'xx and
// \uN escapes).

#ifndef KVINTA_PRIVACY_TEXT_VIEW_H_
#define KVINTA_PRIVACY_TEXT_VIEW_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace kv::privacy {

enum class Encoding { kAnsi, kOem, kUtf8, kUtf16Le, kRtf, kBinary };

// How a workspace file named name is stored: UTF-16LE by its byte-order
// mark, RTF by its head, the console outputs "(cmd)..." in the OEM code
// page, UTF-8 by its mark or when it is valid UTF-8 with non-ASCII bytes;
// any other text in the ANSI code page. A file with NUL bytes otherwise is
// binary.
Encoding DetectEncoding(std::string_view name, std::string_view bytes);

// The two single-byte code pages a result's files are in, as tables.
class SingleByteTables {
 public:
  SingleByteTables(CodePages& codepages, unsigned ansi, unsigned oem);
  const std::array<std::string, 256>& decode(bool oem) const { return oem ? oem_ : ansi_; }
  CodePages& codepages() const { return codepages_; }
  unsigned ansi() const { return ansi_page_; }
  unsigned oem() const { return oem_page_; }

 private:
  CodePages& codepages_;
  unsigned ansi_page_, oem_page_;
  std::array<std::string, 256> ansi_, oem_;
};

class TextView {
 public:
  // Decodes bytes stored as encoding (not kBinary). Without with_source
  // only text() is kept (for reading, not replacing).
  TextView(std::string_view bytes, Encoding encoding, const SingleByteTables& tables,
           bool with_source = true);
  // An empty view, to Decode into again and again: its buffers stay, so a
  // run over many files does not allocate them anew for each.
  explicit TextView(const SingleByteTables& tables, bool with_source = true);

  // Replaces the view with the one of bytes stored as encoding.
  void Decode(std::string_view bytes, Encoding encoding);

  const std::string& text() const { return text_; }

  // The stored bytes [begin, end) of view bytes [view_begin, view_end),
  // which lie on character boundaries.
  size_t SourceBegin(size_t view_begin) const { return source_[view_begin]; }
  size_t SourceEnd(size_t view_end) const { return source_[view_end]; }

  // text (UTF-8) in the view's stored encoding.
  std::string Encode(std::string_view text) const;

 private:
  void DecodeSingleByte(std::string_view bytes, const std::array<std::string, 256>& table);
  void DecodeRtf(std::string_view bytes);
  void Push(std::string_view utf8, size_t source);

  Encoding encoding_ = Encoding::kAnsi;
  const SingleByteTables& tables_;
  bool with_source_;
  std::string text_;
  // source_[i]: where the character holding view byte i starts; one more
  // entry for the end.
  std::vector<uint32_t> source_;
};

}  // namespace kv::privacy

#endif  // KVINTA_PRIVACY_TEXT_VIEW_H_
