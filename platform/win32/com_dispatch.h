// Late-bound automation calls (IDispatch by name) and the owning pointers
// and variants they need, for the ports that talk to COM servers.

#ifndef KVINTA_PLATFORM_WIN32_COM_DISPATCH_H_
#define KVINTA_PLATFORM_WIN32_COM_DISPATCH_H_

#include "platform/win32/win32_common.h"

#include <oaidl.h>
#include <objbase.h>

#include <string>
#include <string_view>
#include <vector>

namespace kv::win32 {

// An owned interface pointer.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* p) : p_(p) {}
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  ComPtr& operator=(const ComPtr& other) {
    if (this != &other) {
      Reset();
      p_ = other.p_;
      if (p_ != nullptr) p_->AddRef();
    }
    return *this;
  }
  void Reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** Receive() {
    Reset();
    return &p_;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A VARIANT cleared when it goes out of scope.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  ~Variant() { VariantClear(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  // A BSTR of the text; a 32-bit integer.
  explicit Variant(const std::string& utf8);
  explicit Variant(int32_t value);
  VARIANT* get() { return &v_; }
  const VARIANT& value() const { return v_; }

 private:
  VARIANT v_;
};

// Keeps COM initialised on the calling thread for the object's life.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

// IDispatch::Invoke of member name with args (in the order of the call),
// flags DISPATCH_METHOD or DISPATCH_PROPERTYGET. *result may be null.
HRESULT Invoke(IDispatch* object, const wchar_t* name, WORD flags, std::vector<Variant*> args,
               Variant* result);

// The variant's value as UTF-8 text (VariantChangeType to BSTR); empty
// when it has none.
std::string VariantText(const VARIANT& v);

// A Status for a failed COM call, its system_error() the HRESULT: "what: "
// and the system's text of the HRESULT, or without what the text alone
// without its final full stop, as a report line quotes it. Access denied,
// a class that is not registered and an unknown name keep their own codes.
Status StatusFromHresult(HRESULT hr, std::string_view what);

}  // namespace kv::win32

#endif  // KVINTA_PLATFORM_WIN32_COM_DISPATCH_H_
