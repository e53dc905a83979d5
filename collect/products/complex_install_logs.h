// The installation logs of the vendor's solution complex ("КОМПЛЕКС"),
// copied from the folder its uninstall entry names and listed in
// "Install_log.csv".

#ifndef KVINTA_COLLECT_PRODUCTS_COMPLEX_INSTALL_LOGS_H_
#define KVINTA_COLLECT_PRODUCTS_COMPLEX_INSTALL_LOGS_H_

#include "engine/collect_context.h"

namespace kv {

// With the setting "Логи установки КОМПЛЕКСа" on: copies the installation
// log of the 2013 complex, or of the 2011 one when the 2013 entry names no
// folder, and writes the list (only its header when nothing was copied).
void CollectComplexInstallLogs(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_COMPLEX_INSTALL_LOGS_H_
