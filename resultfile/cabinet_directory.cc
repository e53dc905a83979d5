#include "resultfile/cabinet_directory.h"

#include <algorithm>
#include <cstdio>

#include "platform/size_text.h"

namespace kv {
namespace {

// The cabinet header's fields this reader uses.
constexpr size_t kHeaderSize = 36;
constexpr size_t kTotalSizeAt = 8;     // cbCabinet
constexpr size_t kFilesOffsetAt = 16;  // coffFiles
constexpr size_t kFileCountAt = 28;    // cFiles
constexpr size_t kFlagsAt = 30;        // flags
constexpr uint16_t kHasPrevious = 0x1;
constexpr uint16_t kHasNext = 0x2;
constexpr uint16_t kHasReserve = 0x4;
// After the header: with kHasReserve, cbCFHeader (2 bytes), cbCFFolder and
// cbCFData (1 each) and cbCFHeader reserved bytes; then, with kHasPrevious,
// the previous cabinet's and disk's names, with kHasNext the next ones'.
constexpr size_t kReserveSizes = 4;
constexpr size_t kMaxReserve = 65535;
// A file entry's folder index that says the member continues from a
// previous cabinet, into a next one, or both.
constexpr uint16_t kFirstContinuedFolder = 0xFFFD;
// A file entry: cbFile, uoffFolderStart, iFolder, date, time, attribs, then
// the name and its terminating zero.
constexpr size_t kEntryFixed = 16;
constexpr size_t kEntryFolderAt = 8;
constexpr size_t kMaxName = 256;
constexpr uint16_t kNameIsUtf8 = 0x80;

uint32_t Le32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

uint16_t Le16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// A name fit for a one-line message: control characters shown as '?'.
std::string Printable(std::string name) {
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return name;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The zero-terminated name at *at of bytes (a neighbour's name in a set's
// header), *at moved past it; empty when it does not end within kMaxName.
std::string NameAt(std::string_view bytes, size_t* at) {
  if (*at >= bytes.size()) return "";
  const size_t end = bytes.find('\0', *at);
  if (end == std::string_view::npos || end - *at >= kMaxName) {
    *at = bytes.size();
    return "";
  }
  std::string name(bytes.substr(*at, end - *at));
  *at = end + 1;
  return name;
}

// The names of the previous and next cabinets a set's header gives.
void ReadSetNames(const ReadAt& read_at, uint64_t base, uint16_t flags, std::string* previous,
                  std::string* next) {
  std::string bytes;
  if (!read_at(base + kHeaderSize, kReserveSizes + kMaxReserve + 4 * kMaxName, &bytes)) return;
  size_t at = 0;
  if ((flags & kHasReserve) != 0) {
    if (bytes.size() < kReserveSizes) return;
    at = kReserveSizes + Le16(bytes, 0);
  }
  if ((flags & kHasPrevious) != 0) {
    *previous = NameAt(bytes, &at);
    NameAt(bytes, &at);  // the previous disk's label
  }
  if ((flags & kHasNext) != 0) *next = NameAt(bytes, &at);
}

// Reads the directory of the cabinet at base into directory (members
// appended); *length is the cabinet's size as its header declares it.
std::string ReadOneDirectory(const ReadAt& read_at, uint64_t base, CodePages& codepages,
                             unsigned ansi_code_page, CabinetDirectory* directory,
                             uint64_t* length) {
  std::vector<DeclaredMember>* members = &directory->members;
  std::string head;
  if (!read_at(base, kHeaderSize, &head)) return "не читается";
  if (head.size() < kHeaderSize || head.compare(0, 4, "MSCF") != 0) {
    return "каталог кабинета повреждён: нет полного заголовка";
  }
  *length = Le32(head, kTotalSizeAt);
  const uint16_t flags = Le16(head, kFlagsAt);
  bool part_of_set = (flags & (kHasPrevious | kHasNext)) != 0;
  std::string previous, next;
  if (part_of_set) ReadSetNames(read_at, base, flags, &previous, &next);
  const uint64_t entries_at = base + Le32(head, kFilesOffsetAt);
  const size_t count = Le16(head, kFileCountAt);
  // At most this many bytes hold the entries; a name is at most 255 bytes.
  std::string entries;
  if (!read_at(entries_at, count * (kEntryFixed + kMaxName), &entries)) return "не читается";
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    if (entries.size() - at < kEntryFixed + 1) {
      return "каталог кабинета повреждён: список файлов кончается после " + std::to_string(i) +
             " из " + std::to_string(count);
    }
    const uint64_t size = Le32(entries, at);
    if (Le16(entries, at + kEntryFolderAt) >= kFirstContinuedFolder) part_of_set = true;
    const uint16_t attributes = Le16(entries, at + 14);
    const size_t name_at = at + kEntryFixed;
    const size_t end = entries.find('\0', name_at);
    if (end == std::string::npos || end - name_at >= kMaxName) {
      return "каталог кабинета повреждён: имя файла " + std::to_string(i + 1) + " не кончается";
    }
    const std::string_view raw(entries.data() + name_at, end - name_at);
    std::string name =
        (attributes & kNameIsUtf8) != 0 ? std::string(raw) : codepages.ToUtf8(raw, ansi_code_page);
    members->push_back({Printable(std::move(name)), size});
    at = end + 1;
  }
  if (part_of_set && !directory->part_of_set) {
    directory->part_of_set = true;
    const std::string& other = !next.empty() ? next : previous;
    directory->other_part = Printable(codepages.ToUtf8(other, ansi_code_page));
  }
  return "";
}

}  // namespace

std::string ReadCabinetDirectory(const ReadAt& read_at, CodePages& codepages,
                                 unsigned ansi_code_page, CabinetDirectory* directory) {
  *directory = CabinetDirectory{};
  // Reads the cabinet at offset; on failure what it added is taken back.
  auto read_one = [&](uint64_t offset, uint64_t* length) {
    const size_t had = directory->members.size();
    std::string why =
        ReadOneDirectory(read_at, offset, codepages, ansi_code_page, directory, length);
    if (!why.empty()) directory->members.resize(had);
    return why;
  };
  uint64_t length = 0;
  const std::string first = read_one(0, &length);
  bool any = first.empty();
  // An expander that searches its file finds further cabinets, even inside
  // the span a first one claims but does not use: what every readable
  // directory in the file declares counts too.
  constexpr size_t kChunk = size_t{1} << 20;
  uint64_t at = 1;
  std::string chunk;
  while (true) {
    if (!read_at(at, kChunk + 3, &chunk)) return "не читается";
    const size_t hit = chunk.find("MSCF");
    if (hit == std::string::npos) {
      if (chunk.size() <= 3) break;
      at += chunk.size() - 3;
      continue;
    }
    uint64_t more_length = 0;
    if (read_one(at + hit, &more_length).empty()) any = true;
    at += hit + 1;
  }
  return any ? "" : first;
}

std::string CheckDeclaredSizes(const CabinetDirectory& directory, const UnpackLimits& limits,
                               const std::string& file_name) {
  const std::string refused = "Файл " + Quoted(file_name) + " не открыт: ";
  if (directory.part_of_set) {
    return refused + "это часть кабинета из нескольких файлов" +
           (directory.other_part.empty()
                ? ""
                : " (другая часть — " + Quoted(directory.other_part) + ")") +
           ", а результат всегда один файл; другие части не читаются";
  }
  const std::vector<DeclaredMember>& members = directory.members;
  uint64_t total = 0;
  const DeclaredMember* largest = nullptr;
  for (const DeclaredMember& member : members) {
    if (member.size > limits.max_member) {
      return refused + "файл " + Quoted(member.name) + " в нём объявляет размер " +
             SizeText(member.size) + " (" + std::to_string(member.size) +
             " байт), больше допустимых " + SizeText(limits.max_member) +
             " ([Viewer] MaxMemberMB в Kvinta.ini)";
    }
    total += member.size;
    if (largest == nullptr || member.size > largest->size) largest = &member;
  }
  if (limits.free_space && largest != nullptr && total + kFreeSpaceMargin > *limits.free_space) {
    return refused + "его файлы займут " + SizeText(total) + " (" + std::to_string(total) +
           " байт; самый большой — " + Quoted(largest->name) + ", " + SizeText(largest->size) +
           "), а на диске свободно " + SizeText(*limits.free_space) + ", из них " +
           SizeText(kFreeSpaceMargin) + " остаются в запасе";
  }
  return "";
}

ReadAt ReadAtFile(ReadableFile& file) {
  return [&file](uint64_t offset, size_t n, std::string* out) {
    out->clear();
    uint64_t size = 0;
    if (!file.Size(&size).ok()) return false;
    if (offset >= size) return true;
    n = static_cast<size_t>(std::min<uint64_t>(n, size - offset));
    if (!file.Seek(offset).ok()) return false;
    out->resize(n);
    size_t done = 0;
    while (done < n) {
      size_t got = 0;
      if (!file.Read(n - done, out->data() + done, &got).ok()) return false;
      if (got == 0) break;
      done += got;
    }
    out->resize(done);
    return true;
  };
}

std::optional<uint64_t> FreeSpaceOf(Files& files, const std::string& folder) {
  if (folder.size() < 2 || folder[1] != ':') return std::nullopt;
  DiskSpace space;
  if (!files.DiskFreeSpace(folder.substr(0, 2) + "\\", &space).ok()) return std::nullopt;
  return space.free_to_caller;
}

}  // namespace kv
