// Parser of registry files as regedit imports them: bytes in, the list of
// operations the file asks for out. Nothing here touches a registry.
//
// Accepted files:
//   - "Windows Registry Editor Version 5.00" in UTF-16LE with a byte-order
//     mark (what regedit and reg export write) or in UTF-8 with or without
//     one; hex(1)/hex(2)/hex(7) data are UTF-16LE bytes;
//   - "REGEDIT4" in the machine's ANSI code page; hex(1)/hex(2)/hex(7) data
//     are ANSI bytes.

#ifndef KVINTA_PLATFORM_SIMULATED_REG_FILE_H_
#define KVINTA_PLATFORM_SIMULATED_REG_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/status.h"

namespace kv {

// One step of a registry file, applied in file order.
struct RegFileOp {
  enum class Kind {
    kCreateKey,    // [ROOT\path]: the key and every key above it exist
    kDeleteKey,    // [-ROOT\path]: the key and its whole subtree go
    kSetValue,     // "name"=data under the key: value.name/type/data
    kDeleteValue,  // "name"=- under the key: value.name goes
  };
  Kind kind = Kind::kCreateKey;
  RegRoot root = RegRoot::kLocalMachine;
  // Below the root, names as written (original case), separated by single
  // backslashes, no leading or trailing backslash; empty for the root.
  std::string path;
  // kSetValue: the value in the RegValue contract (string-typed data as
  // UTF-8 with its NUL terminators). kDeleteValue: only the name.
  RegValue value;
  // 1-based line of the file the operation comes from, for messages.
  int line = 0;
};

// Parses a registry file. file_name is used only in messages; ansi_code_page
// is the code page of REGEDIT4 files (1251 on the machines served).
// On success *ops holds the operations in file order. On a malformed file
// returns Corruption whose message is "<file_name>:<line>: <what is wrong>"
// and *ops is left empty. Never crashes, hangs or reads out of bounds on
// any input. Unknown ANSI code page: InvalidArgument.
Status ParseRegFile(std::string_view bytes, const std::string& file_name, unsigned ansi_code_page,
                    std::vector<RegFileOp>* ops);

// The root named by text: a full name ("HKEY_LOCAL_MACHINE") or a short
// form (HKLM, HKCU, HKCR, HKU, HKCC), any letter case. False when text names
// no root.
bool ParseRegRootName(std::string_view text, RegRoot* root);

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_REG_FILE_H_
