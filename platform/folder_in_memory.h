// A folder whose files are held in memory (the members of a cabinet read by
// Files::ReadCabinet), seen through the files port as if the expander had
// written them there: a reader that only looks at a result spares the disk
// the writing and itself the host's lookups. Paths below the folder are
// served from memory (a missing one is NotFound, never looked for on disk);
// every other call goes to the wrapped port.

#ifndef KVINTA_PLATFORM_FOLDER_IN_MEMORY_H_
#define KVINTA_PLATFORM_FOLDER_IN_MEMORY_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/forwarding.h"
#include "platform/text.h"

namespace kv {

class FolderInMemory : public FilesWrapper {
 public:
  // folder: a Windows path that exists nowhere else. Members are placed as
  // the expander places them (SafeMemberPath); a member without a usable
  // name is left out, and of two members with one name the later stays.
  // target and text must outlive this object.
  FolderInMemory(Files& target, Text& text, std::string folder,
                 std::vector<CabinetMemberData> members);

  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  Status ListDirectory(const std::string& folder, std::vector<DirEntry>* entries) override;
  Status FindFile(const std::string& path, DirEntry* entry) override;
  Status OpenForRead(const std::string& path, ShareMode share,
                     std::unique_ptr<ReadableFile>* file) override;
  Status ReadFileBytes(const std::string& path, std::string* bytes) override;

  const std::string& folder() const { return folder_; }

 private:
  struct Entry {
    std::string name;                          // the last component as stored
    std::shared_ptr<const std::string> bytes;  // null for a folder
    std::string parent;                        // key of the folder holding it
  };
  // The key of path relative to the folder (lower case, '\' between
  // components, "" for the folder itself); false when path lies outside.
  bool KeyOf(const std::string& path, std::string* key);
  const Entry* Find(const std::string& key);

  Text& text_;
  std::string folder_;
  std::string folder_key_;  // lower case, no trailing '\'
  std::map<std::string, Entry> entries_;
  std::vector<std::string> order_;  // keys in the order first placed
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_FOLDER_IN_MEMORY_H_
