// The standard-parts library Mendrel ("Стандартные Изделия"): its registry
// branches in both views, the inventories of its client and server folders,
// its logs, the shared settings file "MendrelCMC.ini", the file store of its
// server (the vault) and the vault's "MendrelBase.ini". Which release is
// installed is told by the release recognition of every inventory.

#ifndef KVINTA_COLLECT_PRODUCTS_MENDREL_H_
#define KVINTA_COLLECT_PRODUCTS_MENDREL_H_

#include "engine/collect_context.h"

namespace kv {

// The collector of the hidden tool button "Mendrel".
void CollectMendrel(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_MENDREL_H_
