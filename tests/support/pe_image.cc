/*
 * Builds a PE file in a zero-filled string: headers first, then one .rsrc section at file offset
 * 0x200, mapped at RVA 0x1000. BuildPeImage works out the offsets, and Put16 and Put32 store the
 * numbers low byte first. Fields that are not written stay zero.
 */
#include "tests/support/pe_image.h"

namespace kvtest {
namespace {

void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

}  // namespace

std::string BuildPeImage(const PeImageOptions& o) {
  constexpr size_t kPe = 0x40;
  constexpr size_t kRaw = 0x200;     // file offset of .rsrc
  constexpr uint32_t kRva = 0x1000;  // its RVA
  // Padding is rounded up to 4 bytes and the section to 0x100: padding 77 becomes 80, the content
  // 0x58 + 92 + 80 = 260 bytes, the section 0x200.
  const uint32_t padding = (o.padding + 3) / 4 * 4;
  const uint32_t section_size = (0x58 + 92 + padding + 0xFF) / 0x100 * 0x100;
  std::string b(kRaw + section_size, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, kPe);
  b.replace(kPe, 4, std::string("PE\0\0", 4));
  const size_t coff = kPe + 4;
  const uint16_t optional_size = o.pe32_plus ? 240 : 224;
  Put16(b, coff, o.pe32_plus ? 0x8664 : 0x014C);
  Put16(b, coff + 2, 1);  // one section
  Put16(b, coff + 16, optional_size);
  Put16(b, coff + 18, 0x0102);
  const size_t opt = coff + 20;
  Put16(b, opt, o.pe32_plus ? 0x20B : 0x10B);
  const size_t count_at = opt + (o.pe32_plus ? 108 : 92);
  const size_t dirs_at = opt + (o.pe32_plus ? 112 : 96);
  Put32(b, count_at, 16);
  Put32(b, dirs_at + 2 * 8, kRva);
  Put32(b, dirs_at + 2 * 8 + 4, section_size);
  const size_t section = opt + optional_size;
  b.replace(section, 5, ".rsrc");
  Put32(b, section + 8, section_size);
  Put32(b, section + 12, kRva);
  Put32(b, section + 16, section_size);
  Put32(b, section + 20, kRaw);

  // Type directory -> name directory -> language directory -> data entry.
  const uint32_t type = o.with_version ? 16 : 3;
  Put16(b, kRaw + 14, 1);
  Put32(b, kRaw + 16, type);
  // The high bit marks an offset to a subdirectory, counted from the section start; 0x18 is the
  // 16-byte directory plus its one 8-byte entry.
  Put32(b, kRaw + 20, 0x80000000u | 0x18);
  Put16(b, kRaw + 0x18 + 14, 1);
  Put32(b, kRaw + 0x18 + 16, 1);
  Put32(b, kRaw + 0x18 + 20, 0x80000000u | 0x30);
  Put16(b, kRaw + 0x30 + 14, 1);
  Put32(b, kRaw + 0x30 + 16, 0x419);
  Put32(b, kRaw + 0x30 + 20, 0x48);
  constexpr size_t kData = 0x58;
  // 40 is 6 bytes of lengths and type, 30 of key, 2 of terminator and 2 of alignment; 52 is the
  // fixed part.
  const uint32_t info_length = 40 + 52 + padding;
  Put32(b, kRaw + 0x48, kRva + kData);
  Put32(b, kRaw + 0x48 + 4, info_length);

  const size_t info = kRaw + kData;
  Put16(b, info, info_length);
  Put16(b, info + 2, 52);
  Put16(b, info + 4, 0);
  const std::u16string key = u"VS_VERSION_INFO";
  for (size_t i = 0; i < key.size(); ++i) Put16(b, info + 6 + 2 * i, key[i]);
  const size_t fixed = info + 40;
  Put32(b, fixed, 0xFEEF04BD);
  Put32(b, fixed + 4, 0x00010000);
  Put32(b, fixed + 8, (static_cast<uint32_t>(o.major) << 16) | o.minor);
  Put32(b, fixed + 12, (static_cast<uint32_t>(o.release) << 16) | o.build);
  Put32(b, fixed + 16, (static_cast<uint32_t>(o.major) << 16) | o.minor);
  Put32(b, fixed + 20, (static_cast<uint32_t>(o.release) << 16) | o.build);
  return b;
}

}  // namespace kvtest
