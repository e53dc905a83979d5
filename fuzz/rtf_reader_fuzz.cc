// Feeds arbitrary bytes to the RTF reader: it must neither crash, read out
// of bounds, nor take more than linear time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "viewer/rtf_reader.h"

namespace {

// Single-byte pages as Latin-1 and the rest byte for byte, so the fuzzer
// spends its time in the reader, not in a converter.
class ByteCodePages : public kv::CodePages {
 public:
  unsigned AnsiCodePage() override { return 1251; }
  unsigned OemCodePage() override { return 866; }
  std::string FromUtf8(std::string_view utf8, unsigned) override { return std::string(utf8); }
  std::string ToUtf8(std::string_view bytes, unsigned) override {
    std::string out;
    for (char c : bytes) {
      auto b = static_cast<unsigned char>(c);
      if (b < 0x80) {
        out.push_back(c);
      } else {
        out.push_back(static_cast<char>(0xC0 | (b >> 6)));
        out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
      }
    }
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ByteCodePages codepages;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto paragraphs = kv::ReadRtf(input, codepages);
  // Every paragraph's text is reachable.
  size_t total = 0;
  for (const auto& paragraph : paragraphs) total += paragraph.Text().size();
  (void)total;
  return 0;
}
