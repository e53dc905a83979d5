// The registry of the simulated Windows machine: an in-memory tree filled
// from regedit files, seen the way a 32-bit program on Windows sees it.

#ifndef KVINTA_PLATFORM_SIMULATED_MEMORY_REGISTRY_H_
#define KVINTA_PLATFORM_SIMULATED_MEMORY_REGISTRY_H_

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/status.h"

namespace kv {

struct RegFileOp;

class MemoryRegistry : public Registry {
 public:
  struct Options {
    // A 64-bit machine redirects the default view of HKLM\SOFTWARE and of
    // HKCR\CLSID, HKCR\AppID to their WOW6432Node; a 32-bit one has one view.
    bool is_64bit = true;
    // Whether the program runs with administrator rights.
    bool administrator = true;
  };

  explicit MemoryRegistry(Options options);
  ~MemoryRegistry() override;
  MemoryRegistry(const MemoryRegistry&) = delete;
  MemoryRegistry& operator=(const MemoryRegistry&) = delete;

  // Applies a .reg file's operations in order, to the real (64-bit) tree as
  // the file names its keys; file_name is for messages; ansi_code_page is
  // the code page of REGEDIT4 files. A malformed file changes nothing and
  // returns the parser's Corruption ("name.reg:12: ...").
  Status Load(std::string_view file_bytes, const std::string& file_name, unsigned ansi_code_page);

  // The key root\path (real tree, no redirection) and its subtree deny every
  // open to a non-administrator. The key need not exist yet.
  void RequireAdministrator(RegRoot root, const std::string& path);
  void SetAdministrator(bool on);

  // As Registry::OpenKey. Names match without regard to case (Cyrillic
  // included). The key returned refers to the live tree: it sees later
  // changes, and a key that a later Load deletes stays readable as it was,
  // detached from the tree. Not thread-safe.
  Status OpenKey(RegRoot root, const std::string& path, RegView view, RegAccess access,
                 std::unique_ptr<RegistryKey>* key) override;

  // A key of the tree; defined in the .cc.
  struct Node;

 private:
  // The path components the key is reached by in the real tree.
  std::vector<std::string> ResolvePath(RegRoot root, const std::string& path, RegView view) const;
  bool NeedsAdministrator(RegRoot root, const std::vector<std::string>& components) const;
  // Applies one operation; returns the key it names (null for a deletion).
  Node* Apply(const RegFileOp& op);
  static void ApplyToKey(const RegFileOp& op, Node* node);

  Options options_;
  std::array<std::shared_ptr<Node>, 7> roots_;
  struct AdminRule {
    RegRoot root;
    std::vector<std::u16string> keys;  // match keys of the path components
  };
  std::vector<AdminRule> admin_rules_;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_MEMORY_REGISTRY_H_
