// What the test COM servers share. Each is an in-process server (a DLL
// registered under InprocServer32) that stands in for a server the program
// talks to on a customer's machine, answering from a machine profile's INI
// files laid beside the DLL (as UTF-16 with a byte-order mark, so that the
// profile functions read their Cyrillic text on any code page).
//
// The objects' IUnknown, the class factory, late binding by name for
// automation objects, and the profile functions over those INI files.

#ifndef KVINTA_TESTS_WINDOWS_COM_SERVERS_COM_SERVER_H_
#define KVINTA_TESTS_WINDOWS_COM_SERVERS_COM_SERVER_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
//
#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace kvcom {

// Objects alive and class factory locks: the DLL may be unloaded at zero.
inline LONG g_module_references = 0;

// IUnknown for Derived, which implements Interface: Derived::Answers(iid)
// says which interfaces besides IUnknown the object hands out. Adds no
// virtual function, so the method table is Interface's followed by
// Derived's own in the order Derived declares them.
template <typename Derived, typename Interface>
class Unknown : public Interface {
 public:
  Unknown() { InterlockedIncrement(&g_module_references); }
  ~Unknown() { InterlockedDecrement(&g_module_references); }
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || Derived::Answers(iid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete static_cast<Derived*>(this);
    return static_cast<ULONG>(left);
  }

 private:
  LONG references_ = 1;
};

// The class factory of one class: Create(iid, out) makes the object and
// queries it for iid.
template <HRESULT (*Create)(REFIID, void**)>
class ClassFactory final : public Unknown<ClassFactory<Create>, IClassFactory> {
 public:
  static bool Answers(REFIID iid) { return IsEqualIID(iid, IID_IClassFactory); }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return Create(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      InterlockedIncrement(&g_module_references);
    } else {
      InterlockedDecrement(&g_module_references);
    }
    return S_OK;
  }
};

// DllGetClassObject's work for a server of the one class clsid.
template <HRESULT (*Create)(REFIID, void**)>
HRESULT GetClassObject(REFCLSID requested, REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(requested, clsid)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) ClassFactory<Create>();
  if (factory == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

// One member of an automation object: its name, how it is invoked
// (DISPATCH_METHOD or DISPATCH_PROPERTYGET) and how many arguments it takes.
// Its DISPID is its position in the table plus one.
struct Member {
  const wchar_t* name;
  WORD kind;
  UINT arguments;
};

// IDispatch by the member table Derived::kMembers. Derived::Call(id, args,
// result) does the work, with args in the order of the call and result an
// empty VARIANT to fill.
template <typename Derived>
class Dispatch : public Unknown<Derived, IDispatch> {
 public:
  static bool Answers(REFIID iid) { return IsEqualIID(iid, IID_IDispatch); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
    // Only the member's name: arguments are never named.
    for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    ids[0] = DISPID_UNKNOWN;
    for (size_t m = 0; m < std::size(Derived::kMembers); ++m) {
      if (lstrcmpiW(names[0], Derived::kMembers[m].name) == 0) {
        ids[0] = static_cast<DISPID>(m + 1);
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id < 1 || static_cast<size_t>(id) > std::size(Derived::kMembers)) {
      return DISP_E_MEMBERNOTFOUND;
    }
    const Member& member = Derived::kMembers[id - 1];
    if ((flags & member.kind) == 0) return DISP_E_MEMBERNOTFOUND;
    const UINT given = params != nullptr ? params->cArgs : 0;
    if (params != nullptr && params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (given != member.arguments) return DISP_E_BADPARAMCOUNT;
    // rgvarg holds the arguments last to first.
    std::vector<VARIANT*> args;
    for (UINT i = 0; i < given; ++i) args.push_back(&params->rgvarg[given - 1 - i]);
    VARIANT ignored;
    VariantInit(&ignored);
    VARIANT* out = result != nullptr ? result : &ignored;
    VariantInit(out);
    const HRESULT hr = static_cast<Derived*>(this)->Call(id, args, out);
    VariantClear(&ignored);
    return hr;
  }
};

// An argument as text or as a 32-bit number, converted as automation does.
inline HRESULT TextArgument(VARIANT* arg, std::wstring* text) {
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT hr = VariantChangeType(&converted, arg, 0, VT_BSTR);
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  text->assign(converted.bstrVal != nullptr ? converted.bstrVal : L"",
               SysStringLen(converted.bstrVal));
  VariantClear(&converted);
  return S_OK;
}

inline HRESULT IntegerArgument(VARIANT* arg, LONG* value) {
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, arg, 0, VT_I4))) return DISP_E_TYPEMISMATCH;
  *value = converted.lVal;
  return S_OK;
}

inline HRESULT ReturnText(std::wstring_view text, VARIANT* result) {
  result->vt = VT_BSTR;
  result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return result->bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Hands the new object (its reference) to the caller as a VT_DISPATCH.
inline HRESULT ReturnObject(IDispatch* object, VARIANT* result) {
  if (object == nullptr) return E_OUTOFMEMORY;
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
  return S_OK;
}

// Names compared as the profile functions compare them, ignoring case.
inline bool SameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The full path of a file beside this DLL.
inline std::wstring FileBesideModule(const wchar_t* name) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&g_module_references), &module)) {
    return L"";
  }
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return L"";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + name;
}

// A list of NUL-separated strings ended by an empty one, as the profile
// functions give them; read grows the buffer until the list fits.
template <typename Read>
std::vector<std::wstring> ProfileList(Read read) {
  std::vector<wchar_t> buffer(4096);
  for (;;) {
    const DWORD n = read(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n + 2 < buffer.size()) break;
    buffer.assign(buffer.size() * 2, L'\0');
  }
  std::vector<std::wstring> items;
  for (const wchar_t* p = buffer.data(); *p != L'\0'; p += wcslen(p) + 1) items.emplace_back(p);
  return items;
}

// An INI file read with the profile functions.
class Profile {
 public:
  explicit Profile(std::wstring path) : path_(std::move(path)) {}

  bool Exists() const { return GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }

  std::vector<std::wstring> Sections() const {
    return ProfileList([&](wchar_t* out, DWORD size) {
      return GetPrivateProfileSectionNamesW(out, size, path_.c_str());
    });
  }

  // The section's keys in file order, each once.
  std::vector<std::wstring> Keys(const std::wstring& section) const {
    std::vector<std::wstring> keys;
    for (std::wstring& key : ProfileList([&](wchar_t*out, DWORD size) {
           return GetPrivateProfileStringW(section.c_str(), nullptr, L"", out, size, path_.c_str());
         })) {
      bool seen = false;
      for (const std::wstring& k : keys) seen = seen || SameName(k, key);
      if (!seen) keys.push_back(std::move(key));
    }
    return keys;
  }

  // The key's value; def when the key is missing.
  std::wstring Get(const std::wstring& section, const std::wstring& key,
                   const wchar_t* def = L"") const {
    std::vector<wchar_t> buffer(1024);
    for (;;) {
      const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), def, buffer.data(),
                                               static_cast<DWORD>(buffer.size()), path_.c_str());
      if (n + 1 < buffer.size()) return std::wstring(buffer.data(), n);
      buffer.resize(buffer.size() * 2);
    }
  }

 private:
  std::wstring path_;
};

}  // namespace kvcom

#endif  // KVINTA_TESTS_WINDOWS_COM_SERVERS_COM_SERVER_H_
