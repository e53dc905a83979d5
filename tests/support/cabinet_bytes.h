// Cabinets changed byte by byte, as a damaged or hostile result would be:
// declared sizes that lie, a header that says the cabinet is one part of a
// set. Header-only, so that the Windows tests use it too.

#ifndef KVINTA_TESTS_SUPPORT_CABINET_BYTES_H_
#define KVINTA_TESTS_SUPPORT_CABINET_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

inline uint32_t CabGet32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

inline void CabPut(std::string& bytes, size_t at, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The file entries of cab declare the sizes given, in order, whatever their
// data hold.
inline void DeclareSizes(std::string& cab, const std::vector<uint32_t>& declared) {
  size_t at = CabGet32(cab, 16);  // coffFiles: the first file entry
  for (uint32_t size : declared) {
    CabPut(cab, at, size, 4);
    at = cab.find('\0', at + 16) + 1;
  }
}

// cab made one part of a set: the header's flags and, after the header, the
// reserved area (when reserve is not empty) and the names the flags say
// follow (previous cabinet and disk, next cabinet and disk, each ending in a
// zero); the offsets behind them moved on.
inline std::string SetPart(std::string cab, uint16_t flags, const std::string& reserve,
                           const std::string& names) {
  std::string inserted;
  if (!reserve.empty()) {
    inserted = std::string(4, '\0') + reserve;
    CabPut(inserted, 0, static_cast<uint32_t>(reserve.size()), 2);
    flags |= 0x4;
  }
  inserted += names;
  const auto shift = static_cast<uint32_t>(inserted.size());
  CabPut(cab, 8, CabGet32(cab, 8) + shift, 4);    // cbCabinet
  CabPut(cab, 16, CabGet32(cab, 16) + shift, 4);  // coffFiles
  CabPut(cab, 30, flags, 2);
  const size_t folders = static_cast<unsigned char>(cab[26]);
  for (size_t f = 0; f < folders; ++f)
    CabPut(cab, 36 + 8 * f, CabGet32(cab, 36 + 8 * f) + shift, 4);
  return cab.insert(36, inserted);
}

}  // namespace kvtest

#endif  // KVINTA_TESTS_SUPPORT_CABINET_BYTES_H_
