// The INI profile port on GetPrivateProfileString and
// WritePrivateProfileString.

#ifndef KVINTA_PLATFORM_WIN32_WIN32_PROFILE_H_
#define KVINTA_PLATFORM_WIN32_WIN32_PROFILE_H_

#include "platform/profile.h"

namespace kv {

// Holds no state: each call names its file, section and key. Windows looks for a file given
// without a path in the Windows folder, so callers should pass a full path.
class Win32Profile : public Profile {
 public:
  std::string ReadString(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& def) override;
  Status WriteString(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) override;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_WIN32_WIN32_PROFILE_H_
