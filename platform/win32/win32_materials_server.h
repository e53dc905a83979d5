// The materials server's connection test on COM: the object created by its
// class, the automation interface queried by its identifier, the status
// method called through the interface's method table.

#ifndef KVINTA_PLATFORM_WIN32_WIN32_MATERIALS_SERVER_H_
#define KVINTA_PLATFORM_WIN32_WIN32_MATERIALS_SERVER_H_

#include "platform/materials_server.h"

namespace kv {

class Win32MaterialsServer : public MaterialsServer {
 public:
  Status CallStatusMethod(const ComStatusMethod& method, int32_t* status) override;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_WIN32_WIN32_MATERIALS_SERVER_H_
