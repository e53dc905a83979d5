/*
 * Turns the text of complus.ini into a tree of ComPlusNode objects and serves that tree through
 * the COM+ catalogue interfaces. ParseComPlusCatalogue builds the tree in two passes;
 * SimulatedComPlus then hands out a SimCatalog, whose GetCollection leads to a SimCollection, and
 * from there to a SimObject or to a collection one level down. These views copy no nodes: they
 * hold raw pointers into the tree and a shared pointer to the const model, which keeps it alive. A
 * collection counts no objects until Populate has succeeded.
 */
#include "platform/simulated/simulated_complus.h"

#include <algorithm>
#include <cctype>

#include "platform/ascii.h"
#include "platform/posix/system_messages.h"
#include "platform/simulated/ini_document.h"
#include "platform/simulated/path_map.h"

namespace kv {
namespace {

using NodeList = std::vector<std::shared_ptr<ComPlusNode>>;

// Section kinds of complus.ini: "Application: name", "Role: app / role",
// "Component: app / component".
constexpr std::string_view kApplication = "Application:";
constexpr std::string_view kRole = "Role:";
constexpr std::string_view kComponent = "Component:";

// The prefixes carry their colon, so a section "Roles: x" does not pass for "Role:".
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameNameNoCase(s.substr(0, prefix.size()), prefix);
}

// "a; b ;c" -> {"a", "b", "c"}; empty items are dropped.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    // A missing ';' is cut to the text's length, so the last item ends there and start moves past
    // the size, which ends the loop. For "a;b" the items end at 1 and 3, and start runs 0, 2, 4.
    const size_t end = std::min(text.find(';', start), text.size());
    std::string item = std::string(TrimSpace(std::string_view(text).substr(start, end - start)));
    if (!item.empty()) items.push_back(std::move(item));
    start = end + 1;
  }
  return items;
}

// Compares names, not keys, so a node is found under the name its section gave it even after a Key
// entry changed its key. The first match in the list wins.
std::shared_ptr<ComPlusNode> FindByName(const NodeList& list, std::string_view name) {
  for (const auto& node : list) {
    if (SameNameNoCase(node->name, name)) return node;
  }
  return nullptr;
}

std::shared_ptr<ComPlusNode> NewNode(const std::string& name) {
  auto node = std::make_shared<ComPlusNode>();
  node->name = name;
  // Without a Key entry the name serves as the key, so SimCollection::GetCollection can still
  // address the node.
  node->key = name;
  return node;
}

// Applies the keys of a section to node: Key and the structural list key
// (Roles, Components, Users) are taken apart, the rest are properties.
void ApplyEntries(const std::vector<std::pair<std::string, std::string>>& entries,
                  ComPlusNode* node) {
  for (const auto& [key, value] : entries) {
    if (SameNameNoCase(key, "Key")) {
      node->key = value;
    } else if (SameNameNoCase(key, "Roles") || SameNameNoCase(key, "Components")) {
      // The pointer leads into node->collections; it holds here because the loop adds to the list,
      // not to the node's collections.
      NodeList* list =
          node->Collection(SameNameNoCase(key, "Roles") ? "Roles" : "Components", true);
      for (const std::string& item : SplitList(value)) {
        if (FindByName(*list, item) == nullptr) list->push_back(NewNode(item));
      }
    } else if (SameNameNoCase(key, "Users")) {
      // Stored as "UsersInRole", the name SimCollection::GetCollection accepts, not under the name
      // of the ini key. A user listed twice gives two nodes, unlike roles and components.
      NodeList* list = node->Collection("UsersInRole", true);
      for (const std::string& user : SplitList(value)) {
        auto u = NewNode(user);
        u->properties.emplace_back("User", ComPlusValue::String(user));
        list->push_back(std::move(u));
      }
    } else {
      node->properties.emplace_back(key, ParseComPlusValue(value));
    }
  }
}

// A view of one node list. A null list stands for an empty collection, which arises for an unknown
// key or an object without that collection.
class SimCollection : public ComPlusCollection {
 public:
  SimCollection(std::shared_ptr<const ComPlusModel> model, const NodeList* nodes,
                bool administrator)
      : model_(std::move(model)), nodes_(nodes), administrator_(administrator) {}

  // The rights are checked before the list is looked at, so even an empty collection refuses a
  // caller without them.
  Status Populate() override {
    if (model_->needs_administrator && !administrator_) {
      return StatusFromSystemError(win_error::kAccessDenied);
    }
    // Count dereferences nodes_ whenever this flag is set, so it must stay false for a null list.
    populated_ = nodes_ != nullptr;
    return Status::OK();
  }
  size_t Count() override { return populated_ ? nodes_->size() : 0; }
  Status Item(size_t index, std::unique_ptr<ComPlusObject>* object) override;
  // Finds the object of this collection whose key is given and opens the named collection below
  // it. This works before Populate too; the new collection needs its own Populate call.
  Status GetCollection(const std::string& name, const std::string& key,
                       std::unique_ptr<ComPlusCollection>* collection) override {
    static constexpr std::string_view kKnown[] = {"Roles", "Components", "UsersInRole"};
    bool known = false;
    for (std::string_view k : kKnown) known = known || SameNameNoCase(k, name);
    if (!known) return Status::NotFound("Коллекция " + name + " не найдена.");
    // An unknown key gives an empty collection, as the catalogue does.
    const NodeList* below = nullptr;
    if (nodes_ != nullptr) {
      for (const auto& node : *nodes_) {
        // The first node with the key decides, even when it has no such collection; below then
        // stays null.
        if (SameNameNoCase(node->key, key)) {
          below = node->FindCollection(name);
          break;
        }
      }
    }
    *collection = std::make_unique<SimCollection>(model_, below, administrator_);
    return Status::OK();
  }

 private:
  std::shared_ptr<const ComPlusModel> model_;
  const NodeList* nodes_;  // owned by model_; null: an empty collection
  bool administrator_;
  bool populated_ = false;
};

class SimObject : public ComPlusObject {
 public:
  SimObject(std::shared_ptr<const ComPlusModel> model, const ComPlusNode* node)
      : model_(std::move(model)), node_(node) {}

  std::string Name() override { return node_->name; }
  std::string Key() override { return node_->key; }
  Status Value(const std::string& property, ComPlusValue* value) override {
    // The section's own entries go first, so an entry called "Name" overrides the node's name,
    // which is only the fallback below.
    for (const auto& [name, v] : node_->properties) {
      if (SameNameNoCase(name, property)) {
        *value = v;
        return Status::OK();
      }
    }
    if (SameNameNoCase(property, "Name")) {
      *value = ComPlusValue::String(node_->name);
      return Status::OK();
    }
    return Status::NotFound("Неизвестное свойство " + property + ".");
  }

 private:
  std::shared_ptr<const ComPlusModel> model_;  // keeps node_ alive
  const ComPlusNode* node_;
};

Status SimCollection::Item(size_t index, std::unique_ptr<ComPlusObject>* object) {
  // Count is 0 before a successful Populate and for a null list, so this one test also keeps
  // nodes_ from being dereferenced when null.
  if (index >= Count()) return Status::InvalidArgument("Индекс вне диапазона.");
  *object = std::make_unique<SimObject>(model_, (*nodes_)[index].get());
  return Status::OK();
}

class SimCatalog : public ComPlusCatalog {
 public:
  SimCatalog(std::shared_ptr<const ComPlusModel> model, bool administrator)
      : model_(std::move(model)), administrator_(administrator) {}

  Status GetCollection(const std::string& name,
                       std::unique_ptr<ComPlusCollection>* collection) override {
    if (!SameNameNoCase(name, "Applications")) {
      return Status::NotFound("Коллекция " + name + " не найдена.");
    }
    // Null for a model that was never parsed; the caller then gets an empty collection, not an
    // error.
    const NodeList* apps = model_->root.FindCollection("Applications");
    *collection = std::make_unique<SimCollection>(model_, apps, administrator_);
    return Status::OK();
  }

 private:
  std::shared_ptr<const ComPlusModel> model_;
  bool administrator_;
};

}  // namespace

// The result points into the collections vector. Creating another collection on the same node may
// move the lists, so a pointer obtained earlier must not be used after that.
std::vector<std::shared_ptr<ComPlusNode>>* ComPlusNode::Collection(std::string_view name,
                                                                   bool create) {
  for (auto& [n, list] : collections) {
    if (SameNameNoCase(n, name)) return &list;
  }
  if (!create) return nullptr;
  collections.emplace_back(std::string(name), NodeList());
  return &collections.back().second;
}

const std::vector<std::shared_ptr<ComPlusNode>>* ComPlusNode::FindCollection(
    std::string_view name) const {
  for (const auto& [n, list] : collections) {
    if (SameNameNoCase(n, name)) return &list;
  }
  return nullptr;
}

ComPlusValue ParseComPlusValue(const std::string& text) {
  if (SameNameNoCase(text, "true")) return ComPlusValue::Boolean(true);
  if (SameNameNoCase(text, "false")) return ComPlusValue::Boolean(false);
  // Index of the first digit: 1 after a leading minus, otherwise 0. A lone "-" has nothing behind
  // it and stays a string.
  const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  // At most 18 digits keeps std::stoll within 64 bits; a 19-digit number becomes a string. "-42"
  // gives digits = 1, two digits left, and the integer -42; "007" becomes 7 and loses its zeros.
  if (text.size() > digits && text.size() - digits <= 18 &&
      text.find_first_not_of("0123456789", digits) == std::string::npos) {
    return ComPlusValue::Integer(std::stoll(text));
  }
  return ComPlusValue::String(text);
}

// The model is reset first, so after a failure it holds only what was read up to the faulty
// section.
Status ParseComPlusCatalogue(std::string_view text, ComPlusModel* model) {
  *model = ComPlusModel();
  const IniDocument ini = IniDocument::Parse(text);
  // Only the exact value "0" switches COM+ off, and only "1" demands administrator rights; other
  // values leave the defaults.
  model->available = ini.GetOr("Catalog", "Available", "1") != "0";
  model->needs_administrator = ini.GetOr("Catalog", "Administrator", "0") == "1";
  // Created even when the file names no application. The pointer stays good through both passes
  // because nothing else is added to the root's collections.
  NodeList* apps = model->root.Collection("Applications", true);
  const std::vector<std::string> sections = ini.Sections();
  // Applications first, so roles and components may come in any order.
  for (const std::string& section : sections) {
    if (!StartsWithNoCase(section, kApplication)) continue;
    const std::string name =
        std::string(TrimSpace(std::string_view(section).substr(kApplication.size())));
    if (name.empty()) return Status::InvalidArgument("complus.ini: [" + section + "]: no name");
    auto app = NewNode(name);
    ApplyEntries(ini.Entries(section), app.get());
    apps->push_back(std::move(app));
  }
  for (const std::string& section : sections) {
    const bool role = StartsWithNoCase(section, kRole);
    if (!role && !StartsWithNoCase(section, kComponent)) continue;
    const std::string rest =
        std::string(std::string_view(section).substr((role ? kRole : kComponent).size()));
    // Only the first slash divides. "Role: shop / clerk" leaves " shop / clerk", slash = 6,
    // app_name "shop" and item "clerk". Without a slash item is empty and the section is refused.
    const size_t slash = rest.find('/');
    const std::string app_name = std::string(TrimSpace(std::string_view(rest).substr(0, slash)));
    const std::string item =
        slash == std::string::npos ? "" : std::string(TrimSpace(rest.substr(slash + 1)));
    if (item.empty()) {
      return Status::InvalidArgument("complus.ini: [" + section + "]: expected application / name");
    }
    std::shared_ptr<ComPlusNode> app = FindByName(*apps, app_name);
    if (app == nullptr) {
      return Status::InvalidArgument("complus.ini: [" + section + "]: no application " + app_name);
    }
    NodeList* list = app->Collection(role ? "Roles" : "Components", true);
    // The application's Roles or Components entry may have made the node already; the section then
    // fills that node instead of adding a second one.
    std::shared_ptr<ComPlusNode> node = FindByName(*list, item);
    if (node == nullptr) {
      node = NewNode(item);
      list->push_back(node);
    }
    ApplyEntries(ini.Entries(section), node.get());
  }
  return Status::OK();
}

Status SimulatedComPlus::CreateCatalog(std::unique_ptr<ComPlusCatalog>* catalog) {
  // Only availability is tested here; missing administrator rights show up later, in Populate.
  if (!model_->available) {
    return Status::NotSupported("Класс не зарегистрирован.");
  }
  *catalog = std::make_unique<SimCatalog>(model_, administrator_);
  return Status::OK();
}

}  // namespace kv
