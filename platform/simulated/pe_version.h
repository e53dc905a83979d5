// Reads the fixed file version (VS_FIXEDFILEINFO) from the version resource
// of a PE file (.exe, .dll; PE32 and PE32+), as GetFileVersionInfo and
// VerQueryValue("\") give it. Every read is bounds-checked, so a damaged or
// hostile file gives NotFound, never a crash.

#ifndef KVINTA_PLATFORM_SIMULATED_PE_VERSION_H_
#define KVINTA_PLATFORM_SIMULATED_PE_VERSION_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "platform/status.h"

namespace kv {

// Random access to the bytes of a file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly n bytes at offset into out. False when the range passes
  // the end or the read fails.
  virtual bool ReadAt(uint64_t offset, size_t n, void* out) = 0;
};

// The bytes of a string.
class StringByteSource : public ByteSource {
 public:
  explicit StringByteSource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, size_t n, void* out) override;

 private:
  std::string_view bytes_;
};

// The file version of the first language of the RT_VERSION resource.
// NotFound (1813) when the file is not a PE file, has no version resource,
// its resource lacks the fixed part or any structure on the way is damaged.
Status ReadPeFileVersion(ByteSource& source, FileVersion* version);
Status ReadPeFileVersion(std::string_view bytes, FileVersion* version);

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_PE_VERSION_H_
