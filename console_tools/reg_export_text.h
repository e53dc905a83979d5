// What the console command "reg export KEY FILE" writes: a regedit file of
// one key and its whole subtree, for the kvinta-shell stand-in of reg.

#ifndef KVINTA_CONSOLE_TOOLS_REG_EXPORT_TEXT_H_
#define KVINTA_CONSOLE_TOOLS_REG_EXPORT_TEXT_H_

#include <string>

#include "platform/registry.h"
#include "platform/status.h"

namespace kv {

// Writes into *utf16le_bytes the export of root\path as seen through view:
// UTF-16LE with a byte-order mark, CR LF line ends, the header
// "Windows Registry Editor Version 5.00", then every key depth first
// (subkeys in enumeration order), each as its "[HKEY_...\path]" line, its
// values in enumeration order and a blank line. Values are written the way
// regedit does ("text", dword:, hex:, hex(N): with lines wrapped at about 80
// columns), so that ParseRegFile reads back exactly the same tree.
// path may be empty (the root) and may begin or end with a backslash.
// NotFound when the key does not exist; the status of any other failed
// open or read (AccessDenied). On failure *utf16le_bytes is empty.
Status ExportRegText(Registry& registry, RegRoot root, const std::string& path, RegView view,
                     std::string* utf16le_bytes);

}  // namespace kv

#endif  // KVINTA_CONSOLE_TOOLS_REG_EXPORT_TEXT_H_
