// The code-page port through ICU converters: the machine's ANSI and OEM
// single-byte pages, UTF-16LE/BE and UTF-8, as MultiByteToWideChar and
// WideCharToMultiByte convert them on Windows.

#ifndef KVINTA_PLATFORM_POSIX_ICU_CODEPAGES_H_
#define KVINTA_PLATFORM_POSIX_ICU_CODEPAGES_H_

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/codepage.h"

struct UConverter;

namespace kv {

// ICU's converter name for a Windows code page number ("windows-1251",
// "ibm-866", "UTF-16LE", ...); empty when ICU has none.
std::string IcuConverterName(unsigned code_page);

class IcuCodePages : public CodePages {
 public:
  IcuCodePages(unsigned ansi, unsigned oem) : ansi_(ansi), oem_(oem) {}
  ~IcuCodePages() override;
  IcuCodePages(const IcuCodePages&) = delete;
  IcuCodePages& operator=(const IcuCodePages&) = delete;

  unsigned AnsiCodePage() override { return ansi_; }
  unsigned OemCodePage() override { return oem_; }
  // Thread-safe. An unknown code page converts as the ANSI page.
  std::string FromUtf8(std::string_view utf8, unsigned code_page) override;
  std::string ToUtf8(std::string_view bytes, unsigned code_page) override;

 private:
  // The cached converter of a page; caller holds mutex_.
  UConverter* Converter(unsigned code_page);
  // For a single-byte page, the UTF-8 of each byte, taken from its
  // converter once; null for other pages. Caller holds mutex_.
  const std::array<std::string, 256>* ByteTable(unsigned code_page);

  unsigned ansi_;
  unsigned oem_;
  std::mutex mutex_;
  std::map<unsigned, UConverter*> converters_;
  std::map<unsigned, std::unique_ptr<std::array<std::string, 256>>> byte_tables_;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_POSIX_ICU_CODEPAGES_H_
