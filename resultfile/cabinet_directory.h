// The directory of a result file's cabinet, read before anything is
// unpacked: the members it declares and their sizes, so that a result that
// would fill the disk or declares a member bigger than the program accepts
// is refused before the expander writes a byte.

#ifndef KVINTA_RESULTFILE_CABINET_DIRECTORY_H_
#define KVINTA_RESULTFILE_CABINET_DIRECTORY_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"

namespace kv {

struct DeclaredMember {
  std::string name;  // UTF-8, as stored (folders separated by '\')
  uint64_t size = 0;
};

// What the directories of a file's cabinets declare.
struct CabinetDirectory {
  std::vector<DeclaredMember> members;
  // A directory says its cabinet is one part of a set spread over several
  // files: it names a previous or a next cabinet, or a member continues
  // into one. The expanders would go looking for those files beside the
  // result, and what they hold was never checked.
  bool part_of_set = false;
  // The other part's file name as the first such directory gives it (a
  // next one before a previous one); empty when it names none.
  std::string other_part;
};

// Reads up to n bytes at offset of the file into *out (fewer at its end).
// False on a read error.
using ReadAt = std::function<bool(uint64_t offset, size_t n, std::string* out)>;

// The members the directories of the cabinets in the file declare: the one
// at its start and any found after it (as an expander that searches the
// file would find them), read through read_at, which is asked only for
// headers, file entries and, after the first cabinet, the bytes searched.
// Names are decoded as UTF-8 when marked so, otherwise from ansi_code_page.
// Empty when a directory was read; otherwise why the first cannot be, as a
// phrase that follows "Файл ... не открыт: ".
std::string ReadCabinetDirectory(const ReadAt& read_at, CodePages& codepages,
                                 unsigned ansi_code_page, CabinetDirectory* directory);

// Room kept free on the target drive beyond what the members declare.
inline constexpr uint64_t kFreeSpaceMargin = uint64_t{64} << 20;

// What unpacking may take.
struct UnpackLimits {
  uint64_t max_member = uint64_t{1} << 30;
  // Free bytes on the target folder's drive; nullopt when unknown.
  std::optional<uint64_t> free_space;
};

// Empty when the directory may be unpacked; otherwise the message that
// refuses to open file_name. A result is always one cabinet in one file, so
// a part of a set is refused, naming the other part. Otherwise the message
// names a member and its size: a member larger than limits.max_member, or,
// when all of them together need more than the free space less
// kFreeSpaceMargin, the largest member and the total.
std::string CheckDeclaredSizes(const CabinetDirectory& directory, const UnpackLimits& limits,
                               const std::string& file_name);

// ReadAt over a file opened through the files port.
ReadAt ReadAtFile(ReadableFile& file);

// The free bytes of the drive holding folder (a full Windows path);
// nullopt when the port cannot tell.
std::optional<uint64_t> FreeSpaceOf(Files& files, const std::string& folder);

}  // namespace kv

#endif  // KVINTA_RESULTFILE_CABINET_DIRECTORY_H_
