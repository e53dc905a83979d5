// The expander for Windows images whose expand cannot read cabinets (Wine's
// expand fails on every cabinet): "expand CABINET -f:* FOLDER" carried out
// through cabinet.dll's own extraction API (FDICreate, FDICopy), with a
// listing of the extracted files in the manner of expand's own.

#ifndef KVINTA_PLATFORM_WIN32_FDI_EXPAND_H_
#define KVINTA_PLATFORM_WIN32_FDI_EXPAND_H_

#include <string>
#include <vector>

namespace kv {

// True on a Windows image whose expand cannot extract cabinets (Wine).
bool SystemExpandIsUnusable();

// Runs "expand" with args (as written after the program name: the cabinet,
// "-f:*" or "-F:*", the target folder; Windows paths), writing its listing
// to the file listing (empty: nowhere). Returns the exit code: 0 when every
// file was extracted.
int RunFdiExpand(const std::vector<std::string>& args, const std::string& listing);

}  // namespace kv

#endif  // KVINTA_PLATFORM_WIN32_FDI_EXPAND_H_
