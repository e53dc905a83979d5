// The COM+ administration port on the COMAdmin catalogue's automation
// interface: "COMAdmin.COMAdminCatalog" created by its programmatic
// identifier, every call made through IDispatch by name.

#ifndef KVINTA_PLATFORM_WIN32_WIN32_COMPLUS_H_
#define KVINTA_PLATFORM_WIN32_WIN32_COMPLUS_H_

#include "platform/complus.h"

namespace kv {

class Win32ComPlus : public ComPlus {
 public:
  // NotSupported when the system has no COM+ catalogue.
  Status CreateCatalog(std::unique_ptr<ComPlusCatalog>* catalog) override;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_WIN32_WIN32_COMPLUS_H_
