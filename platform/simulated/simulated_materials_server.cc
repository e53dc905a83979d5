#include "platform/simulated/simulated_materials_server.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/simulated/machine_ini.h"
#include "platform/simulated/path_map.h"

namespace kv {
namespace {

// The system message texts of the HRESULTs below, as a Russian Windows
// gives them, without the trailing full stop.
constexpr char kClassNotRegisteredText[] = "Класс не зарегистрирован";
constexpr char kNoInterfaceText[] = "Интерфейс не поддерживается";
constexpr char kServerExecFailureText[] = "Сбой выполнения сервера";

// The methods of IUnknown and IDispatch come first in every automation
// interface's method table.
constexpr int kFirstOwnMethod = 7;

}  // namespace

Status MaterialsServerAnswerFromIni(const IniDocument& ini, const std::string& ini_path,
                                    MaterialsServerAnswer* answer) {
  *answer = MaterialsServerAnswer();
  if (std::string text; ini.Get("MaterialsServer", "Status", &text) && !text.empty()) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
      return Status::InvalidArgument(IniPlace(ini, ini_path, "MaterialsServer", "Status") +
                                     ": [MaterialsServer] Status = " + text +
                                     " is not a 32-bit number");
    }
    answer->status = static_cast<int32_t>(value);
  }
  answer->error = ini.GetOr("MaterialsServer", "Error", "");
  answer->interface_id = ini.GetOr("MaterialsServer", "Interface", "");
  return Status::OK();
}

bool SimulatedMaterialsServer::ClassRegistered(const std::string& class_id) {
  for (const char* server : {"LocalServer32", "InprocServer32"}) {
    for (RegView view : {RegView::kDefault, RegView::k64}) {
      std::unique_ptr<RegistryKey> key;
      if (registry_
              .OpenKey(RegRoot::kClassesRoot, "CLSID\\" + class_id + "\\" + server, view,
                       RegAccess::kRead, &key)
              .ok()) {
        return true;
      }
    }
  }
  return false;
}

Status SimulatedMaterialsServer::CallStatusMethod(const ComStatusMethod& method, int32_t* status) {
  ++calls_;
  if (!ClassRegistered(method.class_id)) {
    return Status::NotSupported(kClassNotRegisteredText, hresult::kClassNotRegistered);
  }
  if (!answer_.status && answer_.error.empty()) {
    return Status::IOError(kServerExecFailureText, hresult::kServerExecFailure);
  }
  if (!answer_.interface_id.empty() && !SameNameNoCase(answer_.interface_id, method.interface_id)) {
    return Status::IOError(kNoInterfaceText, hresult::kNoInterface);
  }
  // A position inside IUnknown or IDispatch is no status method: the real
  // call would misread the stack, the stand-in refuses it.
  if (method.method_index < kFirstOwnMethod) {
    return Status::InvalidArgument("Неверный номер метода " + std::to_string(method.method_index));
  }
  if (!answer_.status) return Status::IOError(answer_.error, hresult::kFail);
  *status = *answer_.status;
  return Status::OK();
}

}  // namespace kv
