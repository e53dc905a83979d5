// COM+ administration port, modelled on the COMAdmin catalogue
// ("COMAdmin.COMAdminCatalog"): a catalogue hands out collections, a
// collection is populated and then yields catalogue objects by index, and
// every object has a Name, a Key and named property values. Collections
// below an object (an application's "Roles" or "Components", a role's
// "UsersInRole") are reached with the object's Key.
//
// Objects are not thread-safe; the core uses them from one thread.

#ifndef KVINTA_PLATFORM_COMPLUS_H_
#define KVINTA_PLATFORM_COMPLUS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/status.h"

namespace kv {

// A property value as the catalogue returns it (a VARIANT of one of these
// types).
struct ComPlusValue {
  enum class Type { kEmpty, kString, kInteger, kBoolean };
  Type type = Type::kEmpty;
  std::string text;      // kString
  int64_t integer = 0;   // kInteger
  bool boolean = false;  // kBoolean

  static ComPlusValue String(std::string s) {
    ComPlusValue v;
    v.type = Type::kString;
    v.text = std::move(s);
    return v;
  }
  static ComPlusValue Integer(int64_t n) {
    ComPlusValue v;
    v.type = Type::kInteger;
    v.integer = n;
    return v;
  }
  static ComPlusValue Boolean(bool b) {
    ComPlusValue v;
    v.type = Type::kBoolean;
    v.boolean = b;
    return v;
  }
};

// One object of a collection (ICatalogObject).
class ComPlusObject {
 public:
  virtual ~ComPlusObject() = default;
  // The object's Name property.
  virtual std::string Name() = 0;
  // The object's Key (an application's or component's identifier, a role's
  // name), used to reach the collections below it.
  virtual std::string Key() = 0;
  // Value(property). NotFound when the object has no such property.
  virtual Status Value(const std::string& property, ComPlusValue* value) = 0;
};

// A collection (ICatalogCollection). Count and Item see what the last
// Populate read; before it the collection is empty.
class ComPlusCollection {
 public:
  virtual ~ComPlusCollection() = default;
  // Reads the collection's objects from the catalogue. AccessDenied when
  // the caller lacks the rights to read it.
  virtual Status Populate() = 0;
  virtual size_t Count() = 0;
  // Item(index). *object is null when the item is not a catalogue object.
  // InvalidArgument when index >= Count().
  virtual Status Item(size_t index, std::unique_ptr<ComPlusObject>* object) = 0;
  // GetCollection(name, key): the collection name below the object of this
  // collection whose Key is key ("Roles" of an application, "UsersInRole"
  // of a role). NotFound for a collection the catalogue does not know.
  virtual Status GetCollection(const std::string& name, const std::string& key,
                               std::unique_ptr<ComPlusCollection>* collection) = 0;
};

// The catalogue (ICOMAdminCatalog) of the local computer.
class ComPlusCatalog {
 public:
  virtual ~ComPlusCatalog() = default;
  // GetCollection(name) of the catalogue's top level ("Applications").
  // NotFound for a collection the catalogue does not know.
  virtual Status GetCollection(const std::string& name,
                               std::unique_ptr<ComPlusCollection>* collection) = 0;
};

class ComPlus {
 public:
  virtual ~ComPlus() = default;
  // CreateOleObject("COMAdmin.COMAdminCatalog"): a new catalogue object.
  // NotSupported when COM+ is not available on the machine.
  virtual Status CreateCatalog(std::unique_ptr<ComPlusCatalog>* catalog) = 0;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_COMPLUS_H_
