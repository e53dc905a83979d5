#include "platform/win32/win32_materials_server.h"

#include "platform/win32/com_dispatch.h"
#include "platform/win32/win32_common.h"

namespace kv {
namespace {

using win32::ComPtr;

// The status method: one out parameter, the outcome in its HRESULT.
using StatusMethod = HRESULT(STDMETHODCALLTYPE*)(IUnknown* self, int32_t* status);

// The HRESULT's system text alone, as the connection test's report line
// quotes it.
Status Failure(HRESULT hr) { return win32::StatusFromHresult(hr, {}); }

}  // namespace

Status Win32MaterialsServer::CallStatusMethod(const ComStatusMethod& method, int32_t* status) {
  win32::ComApartment apartment;
  CLSID clsid;
  IID iid;
  HRESULT hr = CLSIDFromString(win32::Wide(method.class_id).c_str(), &clsid);
  if (FAILED(hr)) return Failure(hr);
  hr = IIDFromString(win32::Wide(method.interface_id).c_str(), &iid);
  if (FAILED(hr)) return Failure(hr);
  if (method.method_index < 0) return Failure(E_INVALIDARG);

  // What CreateComObject does: starts the server's executable when needed.
  ComPtr<IUnknown> object;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                        reinterpret_cast<void**>(object.Receive()));
  if (FAILED(hr)) return Failure(hr);
  ComPtr<IUnknown> automation;
  hr = object->QueryInterface(iid, reinterpret_cast<void**>(automation.Receive()));
  if (FAILED(hr)) return Failure(hr);

  void** table = *reinterpret_cast<void***>(automation.get());
  const auto call = reinterpret_cast<StatusMethod>(table[method.method_index]);
  int32_t value = 0;
  hr = call(automation.get(), &value);
  if (FAILED(hr)) return Failure(hr);
  *status = value;
  return Status::OK();
}

}  // namespace kv
