// Fuzzes the PE version-resource reader: any bytes give a version or
// NotFound, never a crash or a read out of bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/simulated/pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::FileVersion version;
  const kv::Status s =
      kv::ReadPeFileVersion(std::string_view(reinterpret_cast<const char*>(data), size), &version);
  if (!s.ok() && !s.IsNotFound()) __builtin_trap();
  return 0;
}
