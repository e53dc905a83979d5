/*
 * Reads the COM+ administration catalogue through late-bound IDispatch calls. Control starts in
 * Win32ComPlus::CreateCatalog, goes through GetCollection to a collection, and from there through
 * Item to single objects whose properties are read by name. A collection must be populated before
 * it shows any items; until then its count is zero. The catalogue, its collections and their items
 * share one apartment, so a caller may drop the catalogue and go on using what came from it.
 */
#include "platform/win32/win32_complus.h"

#include "platform/win32/com_dispatch.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kv {
namespace {

using win32::ComPtr;
using win32::Invoke;
using win32::StatusFromHresult;
using win32::Variant;

// Every object keeps COM alive on its thread for as long as it lives.
using Apartment = std::shared_ptr<win32::ComApartment>;

// Gives the object held in a VARIANT as a reference of its own, so it can outlive v. Any other
// type, or a null pointer, gives an empty ComPtr, which callers must test for.
ComPtr<IDispatch> DispatchOf(Variant& v) {
  ComPtr<IDispatch> out;
  VARIANT& value = *v.get();
  if (value.vt == VT_DISPATCH && value.pdispVal != nullptr) {
    // The pointer is borrowed from the VARIANT, and the ComPtr will release it later; without this
    // AddRef the object would be released once too often.
    value.pdispVal->AddRef();
    *out.Receive() = value.pdispVal;
  } else if (value.vt == VT_UNKNOWN && value.punkVal != nullptr) {
    // QueryInterface adds the reference itself and leaves null on failure, so its result needs no
    // separate check.
    value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out.Receive()));
  }
  return out;
}

class Win32ComPlusObject : public ComPlusObject {
 public:
  Win32ComPlusObject(Apartment apartment, ComPtr<IDispatch> object)
      : apartment_(std::move(apartment)), object_(std::move(object)) {}

  std::string Name() override { return Property(L"Name"); }
  std::string Key() override { return Property(L"Key"); }

  // Leaves *value alone when the call fails. An empty or null VARIANT is a success with a default
  // ComPlusValue, not an error.
  Status Value(const std::string& property, ComPlusValue* value) override {
    Variant name(property);
    Variant result;
    const HRESULT hr = Invoke(object_.get(), L"Value", DISPATCH_PROPERTYGET, {&name}, &result);
    if (FAILED(hr)) {
      // The catalogue answers an unknown property with an error of its own.
      return Status::NotFound("Value(" + property +
                              "): " + win32::SystemMessage(static_cast<DWORD>(hr)));
    }
    const VARIANT& v = result.value();
    switch (v.vt) {
      case VT_EMPTY:
      case VT_NULL:
        *value = ComPlusValue();
        break;
      // Automation's true is -1, so the test is against VARIANT_FALSE and not for 1.
      case VT_BOOL:
        *value = ComPlusValue::Boolean(v.boolVal != VARIANT_FALSE);
        break;
      case VT_BSTR:
        *value = ComPlusValue::String(win32::VariantText(v));
        break;
      case VT_I1:
        *value = ComPlusValue::Integer(v.cVal);
        break;
      case VT_UI1:
        *value = ComPlusValue::Integer(v.bVal);
        break;
      case VT_I2:
        *value = ComPlusValue::Integer(v.iVal);
        break;
      case VT_UI2:
        *value = ComPlusValue::Integer(v.uiVal);
        break;
      case VT_I4:
        *value = ComPlusValue::Integer(v.lVal);
        break;
      case VT_UI4:
        *value = ComPlusValue::Integer(v.ulVal);
        break;
      case VT_INT:
        *value = ComPlusValue::Integer(v.intVal);
        break;
      case VT_UINT:
        *value = ComPlusValue::Integer(v.uintVal);
        break;
      case VT_I8:
        *value = ComPlusValue::Integer(v.llVal);
        break;
      // The target is signed: a value above the int64_t maximum comes out negative, so
      // 18446744073709551615 becomes -1.
      case VT_UI8:
        *value = ComPlusValue::Integer(static_cast<int64_t>(v.ullVal));
        break;
      // Types without a case, arrays among them since their vt carries an extra flag, are passed
      // on as text.
      default:
        *value = ComPlusValue::String(win32::VariantText(v));
        break;
    }
    return Status::OK();
  }

 private:
  // A failed call and an empty property both give "", so callers cannot tell the two apart.
  std::string Property(const wchar_t* name) {
    Variant result;
    if (FAILED(Invoke(object_.get(), name, DISPATCH_PROPERTYGET, {}, &result))) return "";
    return win32::VariantText(result.value());
  }

  // Members are destroyed in reverse order: declared first, the apartment is let go only after
  // object_ has released its interface.
  Apartment apartment_;
  ComPtr<IDispatch> object_;
};

// GetCollection(name) of the catalogue, or GetCollection(name, *key) of a
// collection where key is given: the collection it gives, kept in the same
// apartment.
Status GetSubCollection(const Apartment& apartment, IDispatch* parent, const std::string& name,
                        Variant* key, std::unique_ptr<ComPlusCollection>* collection);

class Win32ComPlusCollection : public ComPlusCollection {
 public:
  Win32ComPlusCollection(Apartment apartment, ComPtr<IDispatch> collection)
      : apartment_(std::move(apartment)), collection_(std::move(collection)) {}

  // Loads the collection and stores its size for Count and Item. If the load fails, the state of
  // an earlier Populate stays; if only the count cannot be read, the collection counts as
  // populated but empty.
  Status Populate() override {
    const HRESULT hr = Invoke(collection_.get(), L"Populate", DISPATCH_METHOD, {}, nullptr);
    if (FAILED(hr)) return StatusFromHresult(hr, "Populate");
    Variant count;
    if (FAILED(Invoke(collection_.get(), L"Count", DISPATCH_PROPERTYGET, {}, &count))) {
      count_ = 0;
    } else {
      Variant as_int;
      // Clamping at 0 comes before the cast, because -1 as a size_t would be a huge count and let
      // every index through.
      count_ = SUCCEEDED(VariantChangeType(as_int.get(), count.get(), 0, VT_I4))
                   ? static_cast<size_t>(std::max<LONG>(as_int.get()->lVal, 0))
                   : 0;
    }
    populated_ = true;
    return Status::OK();
  }

  size_t Count() override { return populated_ ? count_ : 0; }

  // Indexes start at 0: with a count of 3, 0 to 2 are valid. Before Populate every index is
  // refused. OK with a null *object is possible, when the item has no IDispatch.
  Status Item(size_t index, std::unique_ptr<ComPlusObject>* object) override {
    object->reset();
    if (index >= Count()) return Status::InvalidArgument("Item index out of range");
    // The cast cannot overflow, since the index is below a count that came from a LONG.
    Variant at(static_cast<int32_t>(index));
    Variant result;
    const HRESULT hr = Invoke(collection_.get(), L"Item", DISPATCH_PROPERTYGET, {&at}, &result);
    if (FAILED(hr)) return StatusFromHresult(hr, "Item");
    ComPtr<IDispatch> item = DispatchOf(result);
    if (item) *object = std::make_unique<Win32ComPlusObject>(apartment_, item);
    return Status::OK();
  }

  Status GetCollection(const std::string& name, const std::string& key,
                       std::unique_ptr<ComPlusCollection>* collection) override {
    Variant wkey(key);
    return GetSubCollection(apartment_, collection_.get(), name, &wkey, collection);
  }

 private:
  // As in Win32ComPlusObject, the apartment must stay ahead of the interface it outlives.
  Apartment apartment_;
  ComPtr<IDispatch> collection_;
  bool populated_ = false;
  size_t count_ = 0;
};

Status GetSubCollection(const Apartment& apartment, IDispatch* parent, const std::string& name,
                        Variant* key, std::unique_ptr<ComPlusCollection>* collection) {
  Variant wname(name);
  Variant result;
  // The vector holds bare pointers, so wname and key must live until Invoke returns.
  std::vector<Variant*> args = {&wname};
  if (key != nullptr) args.push_back(key);
  const HRESULT hr = Invoke(parent, L"GetCollection", DISPATCH_METHOD, args, &result);
  if (FAILED(hr)) return StatusFromHresult(hr, "GetCollection(" + name + ")");
  ComPtr<IDispatch> sub = DispatchOf(result);
  // A call can succeed and still return no object; that becomes NotFound, so OK guarantees a
  // non-null *collection.
  if (!sub) return Status::NotFound("GetCollection(" + name + ") gave no collection");
  *collection = std::make_unique<Win32ComPlusCollection>(apartment, sub);
  return Status::OK();
}

class Win32ComPlusCatalog : public ComPlusCatalog {
 public:
  Win32ComPlusCatalog(Apartment apartment, ComPtr<IDispatch> catalog)
      : apartment_(std::move(apartment)), catalog_(std::move(catalog)) {}

  Status GetCollection(const std::string& name,
                       std::unique_ptr<ComPlusCollection>* collection) override {
    return GetSubCollection(apartment_, catalog_.get(), name, nullptr, collection);
  }

 private:
  Apartment apartment_;
  ComPtr<IDispatch> catalog_;
};

}  // namespace

// A missing identifier, an unregistered class or a server that won't start gives NotSupported;
// other failures keep their own status.
Status Win32ComPlus::CreateCatalog(std::unique_ptr<ComPlusCatalog>* catalog) {
  // Must come first: COM has to be running on this thread before CoCreateInstance.
  auto apartment = std::make_shared<win32::ComApartment>();
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(L"COMAdmin.COMAdminCatalog", &clsid);
  if (FAILED(hr)) {
    return Status::NotSupported("COMAdmin.COMAdminCatalog: " +
                                win32::SystemMessage(static_cast<DWORD>(hr)));
  }
  ComPtr<IDispatch> object;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                        reinterpret_cast<void**>(object.Receive()));
  if (FAILED(hr)) {
    Status s = win32::StatusFromHresult(hr, "COMAdmin.COMAdminCatalog");
    if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_SERVER_EXEC_FAILURE) {
      return Status::NotSupported(s.message());
    }
    return s;
  }
  *catalog = std::make_unique<Win32ComPlusCatalog>(std::move(apartment), std::move(object));
  return Status::OK();
}

}  // namespace kv
