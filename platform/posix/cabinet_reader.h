// Reading Microsoft cabinets through libmspack (every compression method:
// stored, MSZIP, Quantum, LZX; reserved header fields; a cabinet that
// follows other data in its file). Member names are decoded as Windows
// would: UTF-8 when the member is marked so, otherwise the ANSI code page.

#ifndef KVINTA_PLATFORM_POSIX_CABINET_READER_H_
#define KVINTA_PLATFORM_POSIX_CABINET_READER_H_

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/status.h"

struct mscab_decompressor;
struct mscabd_cabinet;
struct mscabd_file;

namespace kv {

class CabinetFolders;

struct CabinetMember {
  std::string name;  // decoded (UTF-8), as stored, folders separated by '\'
  uint64_t size = 0;
  uint32_t attributes = 0;  // MS-DOS attribute bits as stored
  LocalDateTime time;       // as stored (local time of the packing machine)
};

class CabinetReader {
 public:
  ~CabinetReader();
  CabinetReader(const CabinetReader&) = delete;
  CabinetReader& operator=(const CabinetReader&) = delete;

  // Opens host_path and finds every cabinet in it. NotFound for a missing
  // file; Corruption (with a clear message) when it holds no readable
  // cabinet.
  static Status Open(const std::string& host_path, CodePages& codepages,
                     std::unique_ptr<CabinetReader>* reader);

  const std::vector<CabinetMember>& members() const { return members_; }

  // Decompresses member index into the host file host_target (created or
  // overwritten; its folder must exist). Corruption with libmspack's reason
  // when the data are damaged; a partly written target is removed. Members
  // of a single cabinet with stored or MSZIP folders are decoded without
  // libmspack, fastest when taken in order.
  Status Extract(size_t index, const std::string& host_target);

  // Member index's bytes into *bytes, by the fast way only: NotSupported
  // when the cabinet is not one it reads or its data do not decode cleanly
  // (Extract then says what is wrong).
  Status ReadMember(size_t index, std::string* bytes);

 private:
  CabinetReader() = default;

  // libmspack keeps the file name pointers it is given: the strings live
  // as long as the reader.
  std::list<std::string> paths_;
  mscab_decompressor* decompressor_ = nullptr;
  mscabd_cabinet* cabinets_ = nullptr;
  std::vector<mscabd_file*> files_;
  std::vector<CabinetMember> members_;
  // The fast way for a single cabinet: each member's folder index there.
  std::unique_ptr<CabinetFolders> folders_;
  std::vector<size_t> folder_of_;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_POSIX_CABINET_READER_H_
