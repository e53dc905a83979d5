/*
 * Serves a set of cabinet members as a folder tree held in memory. The constructor files each
 * member, and each folder on its way, under a lower-case key relative to the folder. A call on a
 * path first goes through KeyOf, which either yields such a key or sends the call on to the
 * wrapped port. An entry without bytes is a folder. The map finds entries by key, while order_
 * keeps the sequence in which listings show them.
 */
#include "platform/folder_in_memory.h"

#include <algorithm>
#include <cstring>

#include "platform/cabinet_names.h"

namespace kv {
namespace {

class BytesFile : public ReadableFile {
 public:
  // Shares ownership of the bytes, so an open file stays readable after the FolderInMemory is
  // gone.
  explicit BytesFile(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
  // The position may lie past the end after a Seek. It is compared with the size before
  // subtracting, because the unsigned difference would wrap; such a read gives 0 bytes.
  Status Read(size_t n, char* scratch, size_t* got) override {
    *got = position_ < bytes_->size() ? std::min(n, bytes_->size() - position_) : 0;
    if (*got > 0) std::memcpy(scratch, bytes_->data() + position_, *got);
    position_ += *got;
    return Status::OK();
  }
  Status Seek(uint64_t offset) override {
    position_ = static_cast<size_t>(offset);
    return Status::OK();
  }
  uint64_t Position() const override { return position_; }
  Status Size(uint64_t* size) override {
    *size = bytes_->size();
    return Status::OK();
  }

 private:
  std::shared_ptr<const std::string> bytes_;
  size_t position_ = 0;
};

// path with '/' as '\', runs of separators as one and no trailing one.
std::string Tidy(std::string_view path) {
  std::string tidy;
  for (char c : path) {
    if (c == '/') c = '\\';
    if (c == '\\' && !tidy.empty() && tidy.back() == '\\') continue;
    tidy += c;
  }
  while (tidy.size() > 1 && tidy.back() == '\\') tidy.pop_back();
  return tidy;
}

Status NotFound(const std::string& path, bool folder) {
  return Status::NotFound(path + ": not found",
                          folder ? win_error::kPathNotFound : win_error::kFileNotFound);
}

Status IsFolder(const std::string& path) { return Status::AccessDenied(path + " is a folder"); }

}  // namespace

FolderInMemory::FolderInMemory(Files& target, Text& text, std::string folder,
                               std::vector<CabinetMemberData> members)
    : FilesWrapper(target), text_(text), folder_(Tidy(folder)), folder_key_(text.ToLower(folder_)) {
  for (CabinetMemberData& member : members) {
    std::string safe, note;
    if (!SafeMemberPath(member.name, &safe, &note)) continue;
    std::string parent;
    for (size_t start = 0;;) {
      const size_t slash = safe.find('\\', start);
      const std::string name =
          safe.substr(start, slash == std::string::npos ? slash : slash - start);
      const std::string key = (parent.empty() ? "" : parent + "\\") + text.ToLower(name);
      const bool last = slash == std::string::npos;
      // For "a\b\c.txt" the loop visits the keys "a", "a\b" and "a\b\c.txt". A key met again
      // reuses its entry and keeps its first place in order_.
      auto [at, added] = entries_.try_emplace(key);
      if (added) order_.push_back(key);
      // A folder keeps the spelling it was first met with, while a repeated file takes the name of
      // the later member along with its bytes.
      if (last || added) {
        at->second.name = name;
        at->second.parent = parent;
      }
      if (last) {
        at->second.bytes = std::make_shared<const std::string>(std::move(member.bytes));
        break;
      }
      // A folder named as a file before it stays a folder.
      at->second.bytes.reset();
      parent = key;
      start = slash + 1;
    }
  }
}

bool FolderInMemory::KeyOf(const std::string& path, std::string* key) {
  const std::string lower = text_.ToLower(Tidy(path));
  if (!lower.starts_with(folder_key_)) return false;
  if (lower.size() == folder_key_.size()) {
    key->clear();
    return true;
  }
  // The prefix must end at a component boundary; otherwise "C:\tmp\ab" would count as lying inside
  // the folder "C:\tmp\a".
  if (lower[folder_key_.size()] != '\\') return false;
  *key = lower.substr(folder_key_.size() + 1);
  return true;
}

// Only the constructor changes entries_, so the returned pointer stays valid as long as this
// object lives.
const FolderInMemory::Entry* FolderInMemory::Find(const std::string& key) {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

bool FolderInMemory::FileExists(const std::string& path) {
  std::string key;
  if (!KeyOf(path, &key)) return FilesWrapper::FileExists(path);
  const Entry* entry = Find(key);
  // An empty file has a pointer to an empty string, not a null one, so it still counts as a file.
  return entry != nullptr && entry->bytes != nullptr;
}

bool FolderInMemory::DirectoryExists(const std::string& path) {
  std::string key;
  if (!KeyOf(path, &key)) return FilesWrapper::DirectoryExists(path);
  // The empty key is the folder itself, which has no entry and exists even without members.
  const Entry* entry = key.empty() ? nullptr : Find(key);
  return key.empty() || (entry != nullptr && entry->bytes == nullptr);
}

Status FolderInMemory::ListDirectory(const std::string& folder, std::vector<DirEntry>* entries) {
  std::string key;
  if (!KeyOf(folder, &key)) return FilesWrapper::ListDirectory(folder, entries);
  if (!DirectoryExists(folder)) return NotFound(folder, true);
  entries->clear();
  for (const char* dots : {".", ".."}) {
    DirEntry dir;
    dir.name = dots;
    dir.attributes = file_attribute::kDirectory;
    entries->push_back(dir);
  }
  // Goes through all entries and picks the direct children by their parent key, "" for the top
  // level. Their last_write stays at zero ticks, as no time is stored.
  for (const std::string& child : order_) {
    const Entry& entry = entries_.at(child);
    if (entry.parent != key) continue;
    DirEntry listed;
    listed.name = entry.name;
    listed.attributes = entry.bytes ? file_attribute::kArchive : file_attribute::kDirectory;
    listed.size = entry.bytes ? entry.bytes->size() : 0;
    entries->push_back(listed);
  }
  return Status::OK();
}

Status FolderInMemory::FindFile(const std::string& path, DirEntry* entry) {
  std::string key;
  if (!KeyOf(path, &key)) return FilesWrapper::FindFile(path, entry);
  *entry = DirEntry();
  if (key.empty()) {
    // Takes the last component, "set" for "C:\tmp\set". Without a backslash, npos + 1 wraps to 0
    // and the whole name is used.
    entry->name = folder_.substr(folder_.find_last_of('\\') + 1);
    entry->attributes = file_attribute::kDirectory;
    return Status::OK();
  }
  const Entry* found = Find(key);
  if (found == nullptr) return NotFound(path, false);
  entry->name = found->name;
  entry->attributes = found->bytes ? file_attribute::kArchive : file_attribute::kDirectory;
  entry->size = found->bytes ? found->bytes->size() : 0;
  return Status::OK();
}

// The share mode matters only for paths passed to the wrapped port. In memory each open gets its
// own position over the same constant bytes, so readers don't disturb each other.
Status FolderInMemory::OpenForRead(const std::string& path, ShareMode share,
                                   std::unique_ptr<ReadableFile>* file) {
  std::string key;
  if (!KeyOf(path, &key)) return FilesWrapper::OpenForRead(path, share, file);
  const Entry* found = key.empty() ? nullptr : Find(key);
  if (found == nullptr) return NotFound(path, false);
  if (found->bytes == nullptr) return IsFolder(path);
  *file = std::make_unique<BytesFile>(found->bytes);
  return Status::OK();
}

// Copies the stored bytes in one step, without opening a BytesFile and reading it in pieces.
Status FolderInMemory::ReadFileBytes(const std::string& path, std::string* bytes) {
  std::string key;
  if (!KeyOf(path, &key)) return FilesWrapper::ReadFileBytes(path, bytes);
  const Entry* found = key.empty() ? nullptr : Find(key);
  if (found == nullptr) return NotFound(path, false);
  if (found->bytes == nullptr) return IsFolder(path);
  *bytes = *found->bytes;
  return Status::OK();
}

}  // namespace kv
