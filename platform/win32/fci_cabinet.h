// The cabinet maker for Windows images without makecab (Wine, stripped
// installations): the directive file of "makecab /F file /V2" carried out
// through cabinet.dll's own cabinet API (FCICreate, FCIAddFile with MSZIP,
// FCIFlushCabinet), with a verbose listing that grows while it works, so a
// caller polling the listing sees the same signs as with makecab.

#ifndef KVINTA_PLATFORM_WIN32_FCI_CABINET_H_
#define KVINTA_PLATFORM_WIN32_FCI_CABINET_H_

#include <string>
#include <vector>

namespace kv {

// Runs "makecab" with args (as written after the program name) in the
// folder current_dir (a Windows path), appending its console output to the
// file listing (a Windows path; empty: nowhere). Returns the exit code:
// 0 when the cabinet was written.
int RunFciMakecab(const std::vector<std::string>& args, const std::string& current_dir,
                  const std::string& listing);

}  // namespace kv

#endif  // KVINTA_PLATFORM_WIN32_FCI_CABINET_H_
