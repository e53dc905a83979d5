// The collectors of the two folders several products share: the common
// files folder "Zelvant Shared" and the shared catalogue COD (the PLM
// product's shared-data folder). Both run in the system-information stage.

#ifndef KVINTA_COLLECT_PRODUCTS_SHARED_FOLDERS_H_
#define KVINTA_COLLECT_PRODUCTS_SHARED_FOLDERS_H_

#include "engine/collect_context.h"

namespace kv {

// The inventory of the COD folder (short or full, by the short-inventory
// setting) and its encryption, common and master-cache settings. Returns
// silently with its setting off.
void CollectCod(CollectContext& ctx);

// The inventory of the "Zelvant Shared" folder of the common files folder
// (short or full). Returns silently with its setting off.
void CollectZelvantShared(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_SHARED_FOLDERS_H_
