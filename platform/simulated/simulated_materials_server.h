// The materials server of the simulated machine. Whether its class is
// registered is what the machine's registry says: the class key under
// HKEY_CLASSES_ROOT\CLSID with a LocalServer32 or InprocServer32 subkey, in
// either view. What the started server answers comes from [MaterialsServer]
// of machine.ini: a status number, or a failure with its message text.

#ifndef KVINTA_PLATFORM_SIMULATED_SIMULATED_MATERIALS_SERVER_H_
#define KVINTA_PLATFORM_SIMULATED_SIMULATED_MATERIALS_SERVER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/materials_server.h"
#include "platform/registry.h"
#include "platform/simulated/ini_document.h"

namespace kv {

// What the server answers once created.
struct MaterialsServerAnswer {
  // The status the method reports; none: see error.
  std::optional<int32_t> status;
  // The message of a failing call (used when status is none); empty with no
  // status: the server does not start ("Сбой выполнения сервера").
  std::string error;
  // The one automation interface the object offers; empty: any.
  std::string interface_id;
};

// [MaterialsServer] Status, Error and Interface of machine.ini. Fails naming
// the key for a Status that is not a 32-bit decimal number.
Status MaterialsServerAnswerFromIni(const IniDocument& ini, const std::string& ini_path,
                                    MaterialsServerAnswer* answer);

class SimulatedMaterialsServer : public MaterialsServer {
 public:
  // registry: the machine's registry; must outlive the port.
  SimulatedMaterialsServer(Registry& registry, MaterialsServerAnswer answer)
      : registry_(registry), answer_(std::move(answer)) {}

  Status CallStatusMethod(const ComStatusMethod& method, int32_t* status) override;

  // The number of calls so far (tests).
  int calls() const { return calls_; }

 private:
  bool ClassRegistered(const std::string& class_id);

  Registry& registry_;
  MaterialsServerAnswer answer_;
  int calls_ = 0;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_SIMULATED_MATERIALS_SERVER_H_
