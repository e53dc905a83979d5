/*
 * Calls COM automation objects by member name and turns the results into the program's own types.
 * A ComApartment has to be alive on the thread around such work; Invoke then passes Variants in
 * and out, VariantText reads a result as UTF-8, and StatusFromHresult makes a Status of a failure.
 */
#include "platform/win32/com_dispatch.h"

#include <oleauto.h>

#include <algorithm>

namespace kv::win32 {

Variant::Variant(const std::string& utf8) {
  VariantInit(&v_);
  v_.vt = VT_BSTR;
  // Automation strings must come from the BSTR allocator. The copy ends at the first NUL.
  v_.bstrVal = SysAllocString(Wide(utf8).c_str());
}

Variant::Variant(int32_t value) {
  VariantInit(&v_);
  v_.vt = VT_I4;
  v_.lVal = value;
}

ComApartment::ComApartment() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // A failure, such as a thread already in another COM mode, must not be balanced by
  // CoUninitialize.
  initialised_ = SUCCEEDED(hr);  // S_FALSE too: each success needs its CoUninitialize
}

ComApartment::~ComApartment() {
  if (initialised_) CoUninitialize();
}

HRESULT Invoke(IDispatch* object, const wchar_t* name, WORD flags, std::vector<Variant*> args,
               Variant* result) {
  if (object == nullptr) return E_POINTER;
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // Invoke takes the arguments last to first.
  std::vector<VARIANT> reversed;
  reversed.reserve(args.size());
  // These are shallow copies: strings and objects still belong to the caller's Variants, so the
  // vector is not cleared with VariantClear. Arguments (a, b) are passed as b, a.
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(*(*it)->get());
  DISPPARAMS params = {};
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  EXCEPINFO exception = {};
  UINT bad_argument = 0;
  Variant ignored;
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                      result != nullptr ? result->get() : ignored.get(), &exception, &bad_argument);
  // The caller of Invoke owns these strings; unset ones are null from the zero fill, which
  // SysFreeString accepts.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

std::string VariantText(const VARIANT& v) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return "";
  VARIANT text;
  VariantInit(&text);
  // Converts into a separate VARIANT, leaving v unchanged; booleans become words instead of -1 and
  // 0.
  if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(&v), VARIANT_ALPHABOOL, VT_BSTR))) {
    return "";
  }
  std::string out = text.bstrVal != nullptr
                        ? Narrow(std::wstring_view(text.bstrVal, SysStringLen(text.bstrVal)))
                        : "";
  VariantClear(&text);
  return out;
}

Status StatusFromHresult(HRESULT hr, std::string_view what) {
  std::string text = SystemMessage(static_cast<DWORD>(hr));
  if (what.empty()) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  } else {
    text = std::string(what) + ": " + text;
  }
  // The whole HRESULT is kept, so system_error() is negative for a failure here, not a small code
  // such as 5.
  const int sys = static_cast<int>(hr);
  if (hr == E_ACCESSDENIED) return Status::AccessDenied(text, sys);
  if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_CLASSSTRING) return Status::NotSupported(text, sys);
  if (hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND) return Status::NotFound(text, sys);
  return Status::IOError(text, sys);
}

}  // namespace kv::win32
