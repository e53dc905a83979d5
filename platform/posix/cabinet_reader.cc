/*
 * Lists and extracts the members of a cabinet file, with libmspack as the base and CabinetFolders
 * as a faster way where it applies. Open searches the file, joins a set if need be, and fills
 * files_ and members_ side by side, so one index serves both; folder_of_ follows the same order
 * when the fast way is in use. Extract tries the fast way first and falls back to libmspack, while
 * ReadMember has no fallback. The mscabd_file pointers in files_ belong to libmspack and last
 * until the destructor closes the cabinets.
 */
#include "platform/posix/cabinet_reader.h"

#include <mspack.h>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/posix/cabinet_folders.h"

namespace kv {
namespace {

std::string MspackError(int code) {
  switch (code) {
    case MSPACK_ERR_OK:
      return "no error";
    case MSPACK_ERR_ARGS:
      return "bad arguments";
    case MSPACK_ERR_OPEN:
      return "the file cannot be opened";
    case MSPACK_ERR_READ:
      return "the file cannot be read (it may be truncated)";
    case MSPACK_ERR_WRITE:
      return "the target cannot be written";
    case MSPACK_ERR_SEEK:
      return "seek failed";
    case MSPACK_ERR_NOMEMORY:
      return "out of memory";
    case MSPACK_ERR_SIGNATURE:
      return "not a cabinet (bad signature)";
    case MSPACK_ERR_DATAFORMAT:
      return "bad cabinet data format";
    case MSPACK_ERR_CHECKSUM:
      return "checksum error";
    case MSPACK_ERR_CRUNCH:
      return "compression error";
    case MSPACK_ERR_DECRUNCH:
      return "decompression error (damaged data)";
    default:
      return "cabinet error " + std::to_string(code);
  }
}

// The file of a neighbouring cabinet of a set: a plain name looked up in
// the same folder without regard to case. Names with folders are not
// followed: the name comes from the cabinet, which comes from outside.
std::string FindNeighbour(const std::string& cabinet_path, const char* name) {
  // An empty result means not found, and JoinSet then stops looking in that direction.
  if (name == nullptr || *name == '\0') return "";
  const std::string wanted(name);
  // readdir lists "." and ".." too, so without this check they would match as neighbours.
  if (wanted.find_first_of("/\\:") != std::string::npos || wanted == "." || wanted == "..") {
    return "";
  }
  const size_t slash = cabinet_path.find_last_of('/');
  // "/a/b.cab" gives "/a", and a bare "b.cab" gives the current folder.
  const std::string dir = slash == std::string::npos ? "." : cabinet_path.substr(0, slash);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return "";
  std::string found;
  while (dirent* e = readdir(d)) {
    // When several names differ only in case, the first one readdir returns wins.
    if (strcasecmp(e->d_name, wanted.c_str()) == 0) {
      found = dir + "/" + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// Joins the cabinets before and after cab in its set, as far as their files
// are found beside it, so that files spanning cabinets can be extracted.
// Returns the first cabinet of the joined set.
mscabd_cabinet* JoinSet(mscab_decompressor* cabd, mscabd_cabinet* cab, const std::string& path,
                        std::list<std::string>* paths) {
  mscabd_cabinet* first = cab;
  // The limit of 64 ends the walk even if the cabinets name each other in a ring.
  for (int guard = 0; guard < 64 && (first->flags & MSCAB_HDR_PREVCAB) != 0; ++guard) {
    const std::string prev_path = FindNeighbour(path, first->prevname);
    if (prev_path.empty()) break;
    // The path goes into a list because its strings stay in place as more are added, and libmspack
    // holds on to the pointer.
    mscabd_cabinet* prev = cabd->open(cabd, paths->emplace_back(prev_path).c_str());
    if (prev == nullptr) break;
    if (cabd->prepend(cabd, first, prev) != MSPACK_ERR_OK) {
      // A cabinet that could not be joined is not reached from the set, so it must be closed here.
      cabd->close(cabd, prev);
      break;
    }
    first = prev;
  }
  // The second walk starts from cab again, which is still the last of what has been joined so far.
  mscabd_cabinet* last = cab;
  for (int guard = 0; guard < 64 && (last->flags & MSCAB_HDR_NEXTCAB) != 0; ++guard) {
    const std::string next_path = FindNeighbour(path, last->nextname);
    if (next_path.empty()) break;
    mscabd_cabinet* next = cabd->open(cabd, paths->emplace_back(next_path).c_str());
    if (next == nullptr) break;
    if (cabd->append(cabd, last, next) != MSPACK_ERR_OK) {
      cabd->close(cabd, next);
      break;
    }
    last = next;
  }
  return first;
}

}  // namespace

CabinetReader::~CabinetReader() {
  // The decompressor is null when Open returned before creating it.
  if (decompressor_ == nullptr) return;
  // Closing the first cabinet of a search() chain releases the whole chain.
  if (cabinets_ != nullptr) decompressor_->close(decompressor_, cabinets_);
  // This comes after close, which needs the decompressor. paths_ is destroyed only after this
  // body, so the names libmspack points to are still there.
  mspack_destroy_cab_decompressor(decompressor_);
}

Status CabinetReader::Open(const std::string& host_path, CodePages& codepages,
                           std::unique_ptr<CabinetReader>* out) {
  struct stat st;
  // Checked ahead of the search so that a missing file is told apart from one without a cabinet.
  if (stat(host_path.c_str(), &st) != 0) return Status::NotFound("file not found: " + host_path);
  if (!S_ISREG(st.st_mode)) return Status::InvalidArgument("not a file: " + host_path);

  // Until the end the reader is owned here: an early return destroys it along with what libmspack
  // opened, and *out stays as it was.
  std::unique_ptr<CabinetReader> reader(new CabinetReader());
  int self_test = 0;
  // The macro checks that this program and the library agree on the size of off_t.
  MSPACK_SYS_SELFTEST(self_test);
  if (self_test != MSPACK_ERR_OK) return Status::NotSupported("libmspack self-test failed");
  reader->decompressor_ = mspack_create_cab_decompressor(nullptr);
  if (reader->decompressor_ == nullptr) return Status::IOError("cannot create a cabinet reader");

  reader->cabinets_ = reader->decompressor_->search(reader->decompressor_,
                                                    reader->paths_.emplace_back(host_path).c_str());
  if (reader->cabinets_ == nullptr) {
    // A search that finds nothing can end without an error, which then gets a message of its own.
    const int err = reader->decompressor_->last_error(reader->decompressor_);
    return Status::Corruption(err == MSPACK_ERR_OK ? "no cabinet found in " + host_path
                                                   : MspackError(err) + ": " + host_path);
  }
  // A single cabinet of a set is joined with its neighbours; several
  // cabinets found inside one file are read one after the other.
  mscabd_cabinet* list = reader->cabinets_;
  if (list->next == nullptr && (list->flags & (MSCAB_HDR_PREVCAB | MSCAB_HDR_NEXTCAB)) != 0) {
    // cabinets_ moves to the first cabinet too, since the destructor closes from there.
    list = reader->cabinets_ = JoinSet(reader->decompressor_, list, host_path, &reader->paths_);
  }
  for (mscabd_cabinet* cab = list; cab != nullptr; cab = cab->next) {
    for (mscabd_file* f = cab->files; f != nullptr; f = f->next) {
      CabinetMember m;
      const std::string raw = f->filename != nullptr ? f->filename : "";
      m.name = (f->attribs & MSCAB_ATTRIB_UTF_NAME) != 0
                   ? codepages.ToUtf8(raw, code_page::kUtf8)
                   : codepages.ToUtf8(raw, codepages.AnsiCodePage());
      m.size = f->length;
      m.attributes = static_cast<uint32_t>(f->attribs);
      m.time = LocalDateTime{f->date_y, f->date_m, f->date_d, f->time_h, f->time_m, f->time_s, 0};
      reader->files_.push_back(f);
      reader->members_.push_back(std::move(m));
    }
  }
  // A single cabinet whose folders the fast way reads: the members' folders
  // by index, the folder list checked against libmspack's.
  if (list->next == nullptr && (list->flags & (MSCAB_HDR_PREVCAB | MSCAB_HDR_NEXTCAB)) == 0) {
    // The base offset is not 0 when the cabinet follows other data in the file.
    reader->folders_ = CabinetFolders::Open(host_path, static_cast<uint64_t>(list->base_offset));
    std::vector<mscabd_folder*> folders;
    for (mscabd_folder* folder = list->folders; folder != nullptr; folder = folder->next) {
      folders.push_back(folder);
    }
    // A folder's index must mean the same in both lists. If the counts differ, the fast way is
    // dropped for the whole cabinet.
    if (reader->folders_ != nullptr && reader->folders_->folder_count() == folders.size()) {
      for (mscabd_file* f : reader->files_) {
        // SIZE_MAX stays for a member whose folder is not in the list; Extract leaves such a
        // member to libmspack.
        size_t index = SIZE_MAX;
        for (size_t k = 0; k < folders.size(); ++k) {
          if (folders[k] == f->folder) index = k;
        }
        reader->folder_of_.push_back(index);
      }
    } else {
      // folder_of_ stays empty in this case, so it may be indexed only after checking that
      // folders_ is not null.
      reader->folders_.reset();
    }
  }
  *out = std::move(reader);
  return Status::OK();
}

Status CabinetReader::Extract(size_t index, const std::string& host_target) {
  if (index >= files_.size()) return Status::InvalidArgument("no such member");
  if (folders_ != nullptr && folder_of_[index] != SIZE_MAX) {
    Status status;
    switch (folders_->Extract(folder_of_[index], files_[index]->offset, files_[index]->length,
                              host_target, &status)) {
      case CabinetFolders::Outcome::kDone:
        return Status::OK();
      case CabinetFolders::Outcome::kFailed:
        // The target itself is the trouble here, so libmspack is not tried on it.
        return status;
      case CabinetFolders::Outcome::kFallBack:
        // libmspack now decodes the member from the cabinet itself and supplies the error if the
        // data are damaged.
        break;
    }
  }
  const int err = decompressor_->extract(decompressor_, files_[index], host_target.c_str());
  if (err != MSPACK_ERR_OK) {
    std::remove(host_target.c_str());
    // Open and write errors are reported against the target's path; the other codes count as a
    // damaged cabinet.
    return err == MSPACK_ERR_OPEN || err == MSPACK_ERR_WRITE
               ? Status::IOError(MspackError(err) + ": " + host_target)
               : Status::Corruption(MspackError(err));
  }
  return Status::OK();
}

Status CabinetReader::ReadMember(size_t index, std::string* bytes) {
  if (index >= files_.size()) return Status::InvalidArgument("no such member");
  // The order of the tests matters: folder_of_ has entries only when folders_ is set. Without the
  // fast way *bytes is left as it was, while a failed Read clears it.
  if (folders_ == nullptr || folder_of_[index] == SIZE_MAX ||
      folders_->Read(folder_of_[index], files_[index]->offset, files_[index]->length, bytes) !=
          CabinetFolders::Outcome::kDone)
    return Status::NotSupported("the member is not read into memory");
  return Status::OK();
}

}  // namespace kv
