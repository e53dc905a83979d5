// The materials server for test prefixes: its class (Materials.Server) as an
// in-process server, with the automation interface whose method at position
// 19 of the method table (after the 3 of IUnknown, the 4 of IDispatch and
// 12 others of its own) reports the connection status through one out
// parameter. The answer is the [MaterialsServer] section of the machine.ini
// beside this DLL (a machine profile's file):
//
//   Interface = {...}  the interface that holds the method (default: the
//                      vendor's); any other is refused with E_NOINTERFACE
//   Status = 2         the status the method reports
//   Error = text       without a Status: the method fails with E_FAIL
//
// Without Status and Error the server does not start: creating the object
// fails with CO_E_SERVER_EXEC_FAILURE.

#include <cstdint>

#include "tests/windows/com_servers/com_server.h"

namespace kvcom {
namespace {

// Materials.Server.
constexpr CLSID kServerClass = {
    0x7c2e91a4, 0x3f60, 0x4b1d, {0xa5, 0xc8, 0x0e, 0x6d, 0x2b, 0x93, 0xf4, 0x17}};
constexpr wchar_t kDefaultInterface[] = L"{E3B09C48-7A1D-4E65-93F2-5C86D04B1A79}";

struct Answer {
  IID interface_id = IID_NULL;
  bool has_status = false;
  int32_t status = 0;
};

// The answer of machine.ini; false when the server is not to start.
bool ReadAnswer(Answer* answer) {
  const Profile ini(FileBesideModule(L"machine.ini"));
  std::wstring interface_id = ini.Get(L"MaterialsServer", L"Interface");
  if (interface_id.empty()) interface_id = kDefaultInterface;
  if (FAILED(IIDFromString(interface_id.c_str(), &answer->interface_id))) return false;
  const std::wstring status = ini.Get(L"MaterialsServer", L"Status");
  if (!status.empty()) {
    answer->has_status = true;
    answer->status = static_cast<int32_t>(_wtoi64(status.c_str()));
    return true;
  }
  return !ini.Get(L"MaterialsServer", L"Error").empty();
}

// The server object: IDispatch (late binding, which the status test does not
// use) and the methods of its own, the status one at position 19.
class Server final : public Unknown<Server, IDispatch> {
 public:
  explicit Server(const Answer& answer) : answer_(answer) {}

  // IUnknown, IDispatch and the vendor's interface: the object itself.
  static bool Answers(REFIID iid) { return IsEqualIID(iid, IID_IDispatch); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out != nullptr && IsEqualIID(iid, answer_.interface_id)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return Unknown::QueryInterface(iid, out);
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  // Positions 7 to 18: methods of the vendor's interface the stand-in does
  // not have. None is ever called with arguments.
  virtual HRESULT STDMETHODCALLTYPE Method7() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Method8() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Method9() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Method10() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Method11() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Method12() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Method13() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Method14() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Method15() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Method16() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Method17() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Method18() { return E_NOTIMPL; }
  // Position 19: the connection status.
  virtual HRESULT STDMETHODCALLTYPE ConnectionStatus(int32_t* status) {
    if (status == nullptr) return E_POINTER;
    if (!answer_.has_status) return E_FAIL;
    *status = answer_.status;
    return S_OK;
  }

 private:
  Answer answer_;
};

HRESULT CreateServer(REFIID iid, void** out) {
  Answer answer;
  if (!ReadAnswer(&answer)) return CO_E_SERVER_EXEC_FAILURE;
  auto* server = new (std::nothrow) Server(answer);
  if (server == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = server->QueryInterface(iid, out);
  server->Release();
  return hr;
}

}  // namespace
}  // namespace kvcom

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return kvcom::GetClassObject<kvcom::CreateServer>(clsid, kvcom::kServerClass, iid, out);
}

STDAPI DllCanUnloadNow() { return kvcom::g_module_references == 0 ? S_OK : S_FALSE; }
