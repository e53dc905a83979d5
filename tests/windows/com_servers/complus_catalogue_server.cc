// A COM+ catalogue for test prefixes: registered under the catalogue's own
// ProgID and class id, it answers a client through IDispatch as the
// system's catalogue does (GetCollection, Populate, Count, Item, Name, Key,
// Value), with the applications, roles, users and components of the
// complus.ini beside this DLL (a machine profile's file, in the form the
// profile's README describes).
//
// [Catalog] Administrator = 1 makes Populate refuse a caller that is not in
// the Administrators group, as the catalogue refuses one without the rights.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "tests/windows/com_servers/com_server.h"

namespace kvcom {
namespace {

// COMAdmin.COMAdminCatalog.
constexpr CLSID kCatalogueClass = {
    0xf618c514, 0xdfb8, 0x11d1, {0xa2, 0xcf, 0x00, 0x80, 0x5f, 0xc7, 0x92, 0x35}};

// A property value: a boolean, a number or text, as the file's text reads.
struct Value {
  VARTYPE type = VT_BSTR;
  std::wstring text;
  LONGLONG number = 0;

  HRESULT Return(VARIANT* result) const {
    switch (type) {
      case VT_BOOL:
        result->vt = VT_BOOL;
        result->boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      case VT_I4:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(number);
        return S_OK;
      case VT_I8:
        result->vt = VT_I8;
        result->llVal = number;
        return S_OK;
      default:
        return ReturnText(text, result);
    }
  }
};

// "true" and "false" in any case are booleans; an optional minus and up to
// 18 digits a number (a 32-bit one when it fits); anything else text.
Value ParseValue(const std::wstring& text) {
  Value v;
  v.text = text;
  if (SameName(text, L"true") || SameName(text, L"false")) {
    v.type = VT_BOOL;
    v.number = SameName(text, L"true") ? 1 : 0;
    return v;
  }
  const size_t sign = !text.empty() && text[0] == L'-' ? 1 : 0;
  if (text.size() > sign && text.size() - sign <= 18 &&
      text.find_first_not_of(L"0123456789", sign) == std::wstring::npos) {
    v.number = _wtoi64(text.c_str());
    v.type = v.number >= INT32_MIN && v.number <= INT32_MAX ? VT_I4 : VT_I8;
  }
  return v;
}

struct Node;
using Nodes = std::vector<std::shared_ptr<Node>>;

// A catalogue object with its properties and the collections below it.
struct Node {
  std::wstring name;
  std::wstring key;
  std::vector<std::pair<std::wstring, Value>> properties;
  std::vector<std::pair<std::wstring, Nodes>> collections;

  explicit Node(std::wstring n) : name(n), key(std::move(n)) {}

  Nodes* Collection(std::wstring_view collection, bool create) {
    for (auto& [n, nodes] : collections) {
      if (SameName(n, collection)) return &nodes;
    }
    if (!create) return nullptr;
    collections.emplace_back(std::wstring(collection), Nodes());
    return &collections.back().second;
  }
};

struct Catalogue {
  bool needs_administrator = false;
  Nodes applications;
};

std::shared_ptr<Node> FindByName(const Nodes& nodes, std::wstring_view name) {
  for (const auto& node : nodes) {
    if (SameName(node->name, name)) return node;
  }
  return nullptr;
}

std::wstring Trimmed(std::wstring_view s) {
  const size_t first = s.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) return L"";
  return std::wstring(s.substr(first, s.find_last_not_of(L" \t") - first + 1));
}

// "a; b ;c" -> a, b, c; empty items are dropped.
std::vector<std::wstring> SplitList(std::wstring_view text) {
  std::vector<std::wstring> items;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(L';', start), text.size());
    std::wstring item = Trimmed(text.substr(start, end - start));
    if (!item.empty()) items.push_back(std::move(item));
    start = end + 1;
  }
  return items;
}

bool StartsWith(std::wstring_view s, std::wstring_view prefix) {
  return s.size() >= prefix.size() && SameName(s.substr(0, prefix.size()), prefix);
}

// The keys of a section: Key renames the object's key; Roles, Components and
// Users list the objects of the collection below; the rest are properties.
void ApplySection(const Profile& ini, const std::wstring& section, Node* node) {
  for (const std::wstring& key : ini.Keys(section)) {
    const std::wstring value = ini.Get(section, key);
    if (SameName(key, L"Key")) {
      node->key = value;
    } else if (SameName(key, L"Roles") || SameName(key, L"Components")) {
      Nodes* list = node->Collection(SameName(key, L"Roles") ? L"Roles" : L"Components", true);
      for (const std::wstring& item : SplitList(value)) {
        if (FindByName(*list, item) == nullptr) list->push_back(std::make_shared<Node>(item));
      }
    } else if (SameName(key, L"Users")) {
      Nodes* list = node->Collection(L"UsersInRole", true);
      for (const std::wstring& user : SplitList(value)) {
        auto u = std::make_shared<Node>(user);
        u->properties.emplace_back(L"User", Value{VT_BSTR, user, 0});
        list->push_back(std::move(u));
      }
    } else {
      node->properties.emplace_back(key, ParseValue(value));
    }
  }
}

// The catalogue of the file: applications in file order, then the roles and
// components of [Role: app / name] and [Component: app / name], whichever
// order the sections come in. A missing file is an empty catalogue.
std::shared_ptr<const Catalogue> ReadCatalogue(const Profile& ini) {
  auto catalogue = std::make_shared<Catalogue>();
  if (!ini.Exists()) return catalogue;
  catalogue->needs_administrator = ini.Get(L"Catalog", L"Administrator", L"0") == L"1";
  const std::vector<std::wstring> sections = ini.Sections();
  constexpr std::wstring_view kApplication = L"Application:";
  constexpr std::wstring_view kRole = L"Role:";
  constexpr std::wstring_view kComponent = L"Component:";
  for (const std::wstring& section : sections) {
    if (!StartsWith(section, kApplication)) continue;
    auto app = std::make_shared<Node>(Trimmed(section.substr(kApplication.size())));
    ApplySection(ini, section, app.get());
    catalogue->applications.push_back(std::move(app));
  }
  for (const std::wstring& section : sections) {
    const bool role = StartsWith(section, kRole);
    if (!role && !StartsWith(section, kComponent)) continue;
    const std::wstring rest = section.substr((role ? kRole : kComponent).size());
    const size_t slash = rest.find(L'/');
    if (slash == std::wstring::npos) continue;
    std::shared_ptr<Node> app = FindByName(catalogue->applications, Trimmed(rest.substr(0, slash)));
    if (app == nullptr) continue;
    Nodes* list = app->Collection(role ? L"Roles" : L"Components", true);
    const std::wstring name = Trimmed(rest.substr(slash + 1));
    std::shared_ptr<Node> node = FindByName(*list, name);
    if (node == nullptr) {
      node = std::make_shared<Node>(name);
      list->push_back(node);
    }
    ApplySection(ini, section, node.get());
  }
  return catalogue;
}

bool CallerIsAdministrator() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                0, 0, 0, 0, &administrators)) {
    return false;
  }
  BOOL member = FALSE;
  if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
  FreeSid(administrators);
  return member != FALSE;
}

// An object of a collection (ICatalogObject).
class CatalogueObject final : public Dispatch<CatalogueObject> {
 public:
  static constexpr Member kMembers[] = {
      {L"Name", DISPATCH_PROPERTYGET, 0},
      {L"Key", DISPATCH_PROPERTYGET, 0},
      {L"Value", DISPATCH_PROPERTYGET, 1},
  };

  CatalogueObject(std::shared_ptr<const Catalogue> catalogue, const Node* node)
      : catalogue_(std::move(catalogue)), node_(node) {}

  HRESULT Call(DISPID id, const std::vector<VARIANT*>& args, VARIANT* result) {
    switch (id) {
      case 1:
        return ReturnText(node_->name, result);
      case 2:
        return ReturnText(node_->key, result);
      default: {
        std::wstring property;
        if (HRESULT hr = TextArgument(args[0], &property); FAILED(hr)) return hr;
        for (const auto& [name, value] : node_->properties) {
          if (SameName(name, property)) return value.Return(result);
        }
        if (SameName(property, L"Name")) return ReturnText(node_->name, result);
        return E_INVALIDARG;  // no such property
      }
    }
  }

 private:
  std::shared_ptr<const Catalogue> catalogue_;  // keeps node_ alive
  const Node* node_;
};

// A collection (ICatalogCollection): empty until populated.
class CatalogueCollection final : public Dispatch<CatalogueCollection> {
 public:
  static constexpr Member kMembers[] = {
      {L"Populate", DISPATCH_METHOD, 0},
      {L"Count", DISPATCH_PROPERTYGET, 0},
      {L"Item", DISPATCH_PROPERTYGET, 1},
      {L"GetCollection", DISPATCH_METHOD, 2},
  };

  // nodes null: a collection below an object the catalogue does not have.
  CatalogueCollection(std::shared_ptr<const Catalogue> catalogue, const Nodes* nodes)
      : catalogue_(std::move(catalogue)), nodes_(nodes) {}

  HRESULT Call(DISPID id, const std::vector<VARIANT*>& args, VARIANT* result) {
    switch (id) {
      case 1:
        if (catalogue_->needs_administrator && !CallerIsAdministrator()) return E_ACCESSDENIED;
        populated_ = true;
        return S_OK;
      case 2:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(Count());
        return S_OK;
      case 3: {
        LONG index = 0;
        if (HRESULT hr = IntegerArgument(args[0], &index); FAILED(hr)) return hr;
        if (index < 0 || static_cast<size_t>(index) >= Count()) return E_INVALIDARG;
        return ReturnObject(new (std::nothrow) CatalogueObject(catalogue_, (*nodes_)[index].get()),
                            result);
      }
      default:
        return Below(args[0], args[1], result);
    }
  }

 private:
  size_t Count() const { return populated_ && nodes_ != nullptr ? nodes_->size() : 0; }

  // GetCollection(name, key): the collection name below this collection's
  // object whose key is key; empty when there is no such object.
  HRESULT Below(VARIANT* name_arg, VARIANT* key_arg, VARIANT* result) {
    std::wstring name, key;
    if (HRESULT hr = TextArgument(name_arg, &name); FAILED(hr)) return hr;
    if (HRESULT hr = TextArgument(key_arg, &key); FAILED(hr)) return hr;
    if (!SameName(name, L"Roles") && !SameName(name, L"Components") &&
        !SameName(name, L"UsersInRole")) {
      return E_INVALIDARG;
    }
    const Nodes* below = nullptr;
    if (nodes_ != nullptr) {
      for (const auto& node : *nodes_) {
        if (SameName(node->key, key)) {
          below = node->Collection(name, false);
          break;
        }
      }
    }
    return ReturnObject(new (std::nothrow) CatalogueCollection(catalogue_, below), result);
  }

  std::shared_ptr<const Catalogue> catalogue_;
  const Nodes* nodes_;
  bool populated_ = false;
};

// The catalogue object (ICOMAdminCatalog): the file is read when it is
// created.
class CatalogueRoot final : public Dispatch<CatalogueRoot> {
 public:
  static constexpr Member kMembers[] = {
      {L"GetCollection", DISPATCH_METHOD, 1},
  };

  explicit CatalogueRoot(std::shared_ptr<const Catalogue> catalogue)
      : catalogue_(std::move(catalogue)) {}

  HRESULT Call(DISPID, const std::vector<VARIANT*>& args, VARIANT* result) {
    std::wstring name;
    if (HRESULT hr = TextArgument(args[0], &name); FAILED(hr)) return hr;
    if (!SameName(name, L"Applications")) return E_INVALIDARG;
    return ReturnObject(
        new (std::nothrow) CatalogueCollection(catalogue_, &catalogue_->applications), result);
  }

 private:
  std::shared_ptr<const Catalogue> catalogue_;
};

HRESULT CreateCatalogue(REFIID iid, void** out) {
  auto* root =
      new (std::nothrow) CatalogueRoot(ReadCatalogue(Profile(FileBesideModule(L"complus.ini"))));
  if (root == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = root->QueryInterface(iid, out);
  root->Release();
  return hr;
}

}  // namespace
}  // namespace kvcom

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return kvcom::GetClassObject<kvcom::CreateCatalogue>(clsid, kvcom::kCatalogueClass, iid, out);
}

STDAPI DllCanUnloadNow() { return kvcom::g_module_references == 0 ? S_OK : S_FALSE; }
