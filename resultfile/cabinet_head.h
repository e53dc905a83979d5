// A first look at a file offered as a result: whether it starts like a
// Microsoft cabinet and holds as many bytes as its header says, so that a
// front end can say what is wrong with it before the expander runs.

#ifndef KVINTA_RESULTFILE_CABINET_HEAD_H_
#define KVINTA_RESULTFILE_CABINET_HEAD_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// Bytes of the cabinet header that CheckCabinetHead looks at.
inline constexpr size_t kCabinetHeadSize = 36;

// head: the first bytes of the file (up to kCabinetHeadSize); file_size: the
// file's whole size. Empty when the file looks like a complete cabinet;
// otherwise why it is not, as a phrase that follows the file's name
// ("is truncated: ..."), naming how many bytes are missing.
std::string CheckCabinetHead(std::string_view head, uint64_t file_size);

}  // namespace kv

#endif  // KVINTA_RESULTFILE_CABINET_HEAD_H_
