/*
 * Keeps one tree of keys per registry root in memory, fills it from .reg files and opens keys in
 * it under 32-bit redirection and administrator rules. Load turns a file into operations and
 * applies them at the paths the file names; OpenKey first maps the caller's path with ResolvePath,
 * then walks the same tree. Key and value names are looked up through MatchKey, so spellings that
 * differ in case meet in one entry. An opened key shares its node with the tree and reads its
 * present contents.
 */
#include "platform/simulated/memory_registry.h"

// ICU
#include <unicode/uchar.h>

// C++
#include <map>
#include <utility>

#include "platform/posix/icu_utf.h"
#include "platform/simulated/reg_file.h"

namespace kv {

namespace {

// The key two names are matched and ordered by: the name in UTF-16,
// upper-cased code unit by code unit. Windows compares registry names this
// way (an ordinal comparison of upper-cased names), so ordering by this key
// gives RegEnumKeyEx's order, Cyrillic included.
std::u16string MatchKey(std::string_view name) {
  // u_toupper maps one code point to one, so 'ß' stays 'ß' rather than becoming SS, and the length
  // never changes. Surrogate halves have no upper case and pass through.
  std::u16string units = IcuUtf8ToUtf16(name);
  for (char16_t& unit : units) unit = static_cast<char16_t>(u_toupper(unit));
  return units;
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

// upper_name must already be in upper case, since only the component goes through MatchKey.
bool IsName(const std::string& component, const char16_t* upper_name) {
  return MatchKey(component) == upper_name;
}

constexpr char kWowNode[] = "WOW6432Node";

}  // namespace

// values and value_keys run in parallel: entry i of one belongs to entry i of the other, so both
// must change together. Subkeys are held by shared_ptr so that an open MemoryKey can outlive the
// removal of its node from the tree.
struct MemoryRegistry::Node {
  std::string name;                                         // as first written
  std::vector<RegValue> values;                             // in the order they were first set
  std::vector<std::u16string> value_keys;                   // MatchKey of each value's name
  std::map<std::u16string, std::shared_ptr<Node>> subkeys;  // in enumeration order

  Node* Child(const std::string& child_name) const {
    auto it = subkeys.find(MatchKey(child_name));
    return it == subkeys.end() ? nullptr : it->second.get();
  }

  // A name already present in another case finds the old node, which keeps its first spelling:
  // after Software, asking for SOFTWARE adds nothing.
  Node* ChildOrNew(const std::string& child_name) {
    std::shared_ptr<Node>& slot = subkeys[MatchKey(child_name)];
    if (!slot) {
      slot = std::make_shared<Node>();
      slot->name = child_name;
    }
    return slot.get();
  }

  // The pointer leads into the vector, so use it before the next SetValue or DeleteValue on this
  // node.
  const RegValue* FindValue(const std::string& value_name) const {
    std::u16string key = MatchKey(value_name);
    for (size_t i = 0; i < values.size(); ++i) {
      if (value_keys[i] == key) return &values[i];
    }
    return nullptr;
  }

  // Re-setting a value keeps its place and the case of its first name.
  void SetValue(const RegValue& value) {
    std::u16string key = MatchKey(value.name);
    for (size_t i = 0; i < values.size(); ++i) {
      if (value_keys[i] == key) {
        values[i].type = value.type;
        values[i].data = value.data;
        return;
      }
    }
    values.push_back(value);
    value_keys.push_back(std::move(key));
  }

  void DeleteValue(const std::string& value_name) {
    std::u16string key = MatchKey(value_name);
    for (size_t i = 0; i < values.size(); ++i) {
      if (value_keys[i] == key) {
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
        value_keys.erase(value_keys.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }
};

namespace {

// An open key: shares the node with the tree, so a later Load never leaves
// it dangling.
class MemoryKey : public RegistryKey {
 public:
  explicit MemoryKey(std::shared_ptr<MemoryRegistry::Node> node) : node_(std::move(node)) {}

  std::vector<std::string> SubkeyNames() override {
    std::vector<std::string> names;
    names.reserve(node_->subkeys.size());
    for (const auto& [key, child] : node_->subkeys) names.push_back(child->name);
    return names;
  }

  std::vector<std::string> ValueNames() override {
    std::vector<std::string> names;
    names.reserve(node_->values.size());
    for (const RegValue& value : node_->values) names.push_back(value.name);
    return names;
  }

  Status QueryValue(const std::string& name, RegValue* value) override {
    const RegValue* found = node_->FindValue(name);
    if (found == nullptr) return Status::NotFound("registry value \"" + name + "\" not found");
    *value = *found;
    return Status::OK();
  }

 private:
  std::shared_ptr<MemoryRegistry::Node> node_;
};

}  // namespace

MemoryRegistry::MemoryRegistry(Options options) : options_(options) {
  for (auto& root : roots_) root = std::make_shared<Node>();
}

MemoryRegistry::~MemoryRegistry() = default;

// The path is not redirected: to guard what the default view of a 64-bit machine opens under
// HKLM\SOFTWARE, it has to name WOW6432Node itself. An empty path makes a rule without keys, which
// covers the whole root.
void MemoryRegistry::RequireAdministrator(RegRoot root, const std::string& path) {
  AdminRule rule{root, {}};
  for (const std::string& component : SplitPath(path)) rule.keys.push_back(MatchKey(component));
  admin_rules_.push_back(std::move(rule));
}

void MemoryRegistry::SetAdministrator(bool on) { options_.administrator = on; }

// On a 64-bit machine the default view turns HKLM\Software\Kvinta into
// Software\WOW6432Node\Kvinta, but HKCR\CLSID\X into WOW6432Node\CLSID\X, with the extra component
// in front. A 32-bit machine, another view, or a path such as HKLM\SYSTEM leaves the components
// unchanged.
std::vector<std::string> MemoryRegistry::ResolvePath(RegRoot root, const std::string& path,
                                                     RegView view) const {
  std::vector<std::string> components = SplitPath(path);
  if (!options_.is_64bit || view != RegView::kDefault || components.empty()) return components;
  if (root == RegRoot::kLocalMachine && IsName(components[0], u"SOFTWARE")) {
    // A path that already names WOW6432Node reaches the same key.
    if (components.size() < 2 || !IsName(components[1], u"WOW6432NODE")) {
      components.insert(components.begin() + 1, kWowNode);
    }
  } else if (root == RegRoot::kClassesRoot &&
             (IsName(components[0], u"CLSID") || IsName(components[0], u"APPID"))) {
    components.insert(components.begin(), kWowNode);
  }
  return components;
}

bool MemoryRegistry::NeedsAdministrator(RegRoot root,
                                        const std::vector<std::string>& components) const {
  for (const AdminRule& rule : admin_rules_) {
    // A rule longer than the path cannot cover it, and skipping it keeps components[i] in range
    // below. Whole components are compared: a rule for SOFTWARE\Kvinta covers SOFTWARE\Kvinta\Keys
    // but not SOFTWARE\Kvinta2.
    if (rule.root != root || rule.keys.size() > components.size()) continue;
    bool under = true;
    for (size_t i = 0; i < rule.keys.size() && under; ++i) {
      under = MatchKey(components[i]) == rule.keys[i];
    }
    if (under) return true;
  }
  return false;
}

Status MemoryRegistry::OpenKey(RegRoot root, const std::string& path, RegView view,
                               RegAccess access, std::unique_ptr<RegistryKey>* key) {
  std::vector<std::string> components = ResolvePath(root, path, view);
  std::shared_ptr<Node> node = roots_[static_cast<size_t>(root)];
  for (const std::string& component : components) {
    auto it = node->subkeys.find(MatchKey(component));
    if (it == node->subkeys.end()) {
      return Status::NotFound(std::string(RegRootName(root)) + "\\" + path + ": key not found");
    }
    node = it->second;
  }
  // Checked after the walk, so a missing key gives NotFound even where access would be denied.
  // Without administrator rights, kAllAccess fails anywhere under HKLM; other opens fail only
  // under a rule, which is tested on the redirected path.
  if (!options_.administrator) {
    if ((access == RegAccess::kAllAccess && root == RegRoot::kLocalMachine) ||
        NeedsAdministrator(root, components)) {
      return Status::AccessDenied(std::string(RegRootName(root)) + "\\" + path + ": access denied");
    }
  }
  *key = std::make_unique<MemoryKey>(std::move(node));
  return Status::OK();
}

MemoryRegistry::Node* MemoryRegistry::Apply(const RegFileOp& op) {
  Node* node = roots_[static_cast<size_t>(op.root)].get();
  std::vector<std::string> components = SplitPath(op.path);
  if (op.kind == RegFileOp::Kind::kDeleteKey) {
    if (components.empty()) return nullptr;  // a root key cannot be deleted
    // Walks to the parent of the key to delete. A missing component on the way leaves node null,
    // and the deletion then does nothing.
    for (size_t i = 0; i + 1 < components.size() && node != nullptr; ++i) {
      node = node->Child(components[i]);
    }
    if (node != nullptr) node->subkeys.erase(MatchKey(components.back()));
    return nullptr;
  }
  // Missing keys on the path are created for operations other than a key deletion, a value
  // deletion included.
  for (const std::string& component : components) node = node->ChildOrNew(component);
  ApplyToKey(op, node);
  return node;
}

void MemoryRegistry::ApplyToKey(const RegFileOp& op, Node* node) {
  if (op.kind == RegFileOp::Kind::kSetValue) {
    node->SetValue(op.value);
  } else if (op.kind == RegFileOp::Kind::kDeleteValue) {
    node->DeleteValue(op.value.name);
  }
}

Status MemoryRegistry::Load(std::string_view file_bytes, const std::string& file_name,
                            unsigned ansi_code_page) {
  std::vector<RegFileOp> ops;
  Status status = ParseRegFile(file_bytes, file_name, ansi_code_page, &ops);
  if (!status.ok()) return status;
  // Values follow their key line, so the key of the previous operation is
  // kept instead of walking the path again for every value. A deletion may
  // take that key out of the tree, so it forgets it.
  const RegFileOp* last = nullptr;
  // Points into the tree without owning the node. It stays good because nodes leave the tree only
  // through a key deletion, and Apply returns null for that, which resets it.
  Node* last_node = nullptr;
  for (const RegFileOp& op : ops) {
    bool value_op =
        op.kind == RegFileOp::Kind::kSetValue || op.kind == RegFileOp::Kind::kDeleteValue;
    // The null test also covers the first operation, when last is still null. A path spelled in
    // another case just takes the full walk to the same node.
    if (value_op && last_node != nullptr && op.root == last->root && op.path == last->path) {
      ApplyToKey(op, last_node);
      continue;
    }
    last_node = Apply(op);
    last = &op;
  }
  return Status::OK();
}

}  // namespace kv
