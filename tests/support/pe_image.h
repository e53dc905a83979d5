// Small PE images built byte by byte, for tests of version resources.

#ifndef KVINTA_TESTS_SUPPORT_PE_IMAGE_H_
#define KVINTA_TESTS_SUPPORT_PE_IMAGE_H_

#include <cstdint>
#include <string>

namespace kvtest {

struct PeImageOptions {
  bool pe32_plus = false;    // PE32+ (64-bit) optional header instead of PE32
  bool with_version = true;  // RT_VERSION resource; otherwise an RT_ICON one only
  uint16_t major = 1, minor = 2, release = 3, build = 4;
  uint32_t padding = 0;  // zero bytes after the fixed part, making the resource longer
};

// A minimal image: DOS header, PE headers, one .rsrc section holding one
// resource (type -> name -> language -> data), the version resource being a
// VS_VERSIONINFO with its VS_FIXEDFILEINFO.
std::string BuildPeImage(const PeImageOptions& options = {});

}  // namespace kvtest

#endif  // KVINTA_TESTS_SUPPORT_PE_IMAGE_H_
