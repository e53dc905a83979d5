// Writing one Microsoft cabinet through libgcab: every file at the top level
// under the name given, compressed with MSZIP or stored.

#ifndef KVINTA_CONSOLE_TOOLS_CABINET_WRITER_H_
#define KVINTA_CONSOLE_TOOLS_CABINET_WRITER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace kv {

struct CabinetInput {
  std::string name;       // the member name to store (UTF-8)
  std::string host_path;  // the file to read
};

// Called as each file is taken into the cabinet, in order.
using CabinetProgress = std::function<void(const CabinetInput& input, uint64_t size)>;

// Writes the cabinet host_target (replacing it) holding inputs in order.
// Fails with the file's name when an input cannot be read or the target
// cannot be written; a partly written target is removed.
Status WriteCabinet(const std::string& host_target, const std::vector<CabinetInput>& inputs,
                    bool compress, const CabinetProgress& progress);

}  // namespace kv

#endif  // KVINTA_CONSOLE_TOOLS_CABINET_WRITER_H_
