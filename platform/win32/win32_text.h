// The code-page and text ports on the Windows API: MultiByteToWideChar and
// WideCharToMultiByte for the code pages, CharLowerBuff/CharUpperBuff,
// CompareStringOrdinal and CompareString of the user's locale for case and
// collation, LCMapString's sort keys of that locale for sorting many texts.

#ifndef KVINTA_PLATFORM_WIN32_WIN32_TEXT_H_
#define KVINTA_PLATFORM_WIN32_WIN32_TEXT_H_

#include "platform/codepage.h"
#include "platform/text.h"

namespace kv {

class Win32CodePages : public CodePages {
 public:
  unsigned AnsiCodePage() override;
  unsigned OemCodePage() override;
  std::string FromUtf8(std::string_view utf8, unsigned code_page) override;
  std::string ToUtf8(std::string_view bytes, unsigned code_page) override;
};

class Win32Text : public Text {
 public:
  std::string ToLower(std::string_view text) override;
  std::string ToUpper(std::string_view text) override;
  bool EqualNoCase(std::string_view a, std::string_view b) override;
  int Collate(std::string_view a, std::string_view b, bool ignore_case) override;
  bool AppendCollationKey(std::string_view text, bool ignore_case, std::string* key) override;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_WIN32_WIN32_TEXT_H_
