// The profile port over the files port: INI files on the simulated machine,
// read and written as the Windows profile functions do (ANSI text, or
// UTF-16LE when the file starts with its byte-order mark; a UTF-8 mark is
// honoured too).

#ifndef KVINTA_PLATFORM_SIMULATED_SIMULATED_PROFILE_H_
#define KVINTA_PLATFORM_SIMULATED_SIMULATED_PROFILE_H_

#include <mutex>
#include <string>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace kv {

class SimulatedProfile : public Profile {
 public:
  SimulatedProfile(Files& files, CodePages& codepages) : files_(files), codepages_(codepages) {}

  std::string ReadString(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& def) override;
  Status WriteString(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) override;

 private:
  Files& files_;
  CodePages& codepages_;
  std::mutex mutex_;  // one read-modify-write of a file at a time
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_SIMULATED_PROFILE_H_
