// The collectors of the CAD product family "ВЕЛМАР-3D": the full product
// with its registry branches, the COM registration and the electrical
// add-on "ВЕЛМАР-Электрик", and its Home and Viewer editions.

#ifndef KVINTA_COLLECT_PRODUCTS_VELMAR_H_
#define KVINTA_COLLECT_PRODUCTS_VELMAR_H_

#include <string>

#include "engine/collect_context.h"

namespace kv {

// Stage 12, the full product: the ten branches of the family in both
// registry views; the product found through its key or, failing that,
// through the App Paths of its executables; its heading, access list,
// settings files, folders; eDrawings; the COM local-server registration;
// "ВЕЛМАР-Электрик".
void CollectVelmar(CollectContext& ctx);
// Stage 16, the Home edition.
void CollectVelmarHome(CollectContext& ctx);
// Stage 20, the Viewer edition.
void CollectVelmarViewer(CollectContext& ctx);

// Reads the entry (Libs or Sys) of the section Directories of the settings
// file copied into the workspace at copy_path and logs it. A value holding
// "..\" becomes *folder with every "..\" replaced by install_path, and is
// logged again; any other value (empty, an absolute folder) leaves *folder
// as it is. The log names the file "velmar.ini" whichever copy was read.
void ResolveIniDirectory(CollectContext& ctx, const std::string& copy_path,
                         const std::string& entry, const std::string& install_path,
                         std::string* folder);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_VELMAR_H_
