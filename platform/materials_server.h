// Port for the connection test of the materials server, a COM local server
// of the vendor: the object is created by its class, its automation
// interface is queried by identifier, and one method of that interface
// reports the server's connection status through an out parameter.
//
// The call blocks until the server has started and answered.

#ifndef KVINTA_PLATFORM_MATERIALS_SERVER_H_
#define KVINTA_PLATFORM_MATERIALS_SERVER_H_

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace kv {

// HRESULT values the port reports (as Status::system_error()).
namespace hresult {
inline constexpr int32_t kFail = static_cast<int32_t>(0x80004005);         // E_FAIL
inline constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002);  // E_NOINTERFACE
inline constexpr int32_t kClassNotRegistered =
    static_cast<int32_t>(0x80040154);  // REGDB_E_CLASSNOTREG
inline constexpr int32_t kServerExecFailure =
    static_cast<int32_t>(0x80080005);  // CO_E_SERVER_EXEC_FAILURE
}  // namespace hresult

// The status method to call: the object's class, the interface that holds
// the method and the method's position in the interface's method table,
// counted from 0 with the three IUnknown and four IDispatch methods
// included.
struct ComStatusMethod {
  std::string class_id;      // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (CLSIDFromString)
  std::string interface_id;  // the same form (IIDFromString)
  int method_index = 0;
};

class MaterialsServer {
 public:
  virtual ~MaterialsServer() = default;

  // What CreateComObject(class_id) does: CoCreateInstance with
  // CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER for IUnknown, which starts
  // the server's executable when it is not running; then QueryInterface for
  // interface_id; then the method at method_index of that interface's
  // vtable, called as HRESULT STDMETHODCALLTYPE (void* self, int32_t* status).
  // Every interface obtained is released before returning, whatever the
  // outcome. COM is initialised on the calling thread when it is not yet.
  //
  // OK with *status set when every step succeeds. A failing step gives a
  // Status whose system_error() is the HRESULT and whose message is that
  // HRESULT's system message text (FormatMessage) without its trailing full
  // stop and line break, as "Класс не зарегистрирован" for
  // REGDB_E_CLASSNOTREG.
  virtual Status CallStatusMethod(const ComStatusMethod& method, int32_t* status) = 0;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_MATERIALS_SERVER_H_
