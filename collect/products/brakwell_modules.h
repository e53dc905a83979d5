// The collectors of the PLM product's add-on modules БРАКВЕЛ:ПГС and
// БРАКВЕЛ:ОРД and of its knowledge base БРАКВЕЛ:КБ with its services.

#ifndef KVINTA_COLLECT_PRODUCTS_BRAKWELL_MODULES_H_
#define KVINTA_COLLECT_PRODUCTS_BRAKWELL_MODULES_H_

#include "engine/collect_context.h"

namespace kv {

// Stage 56: the folders of the knowledge base's installer packages that are
// registered under HKLM\SOFTWARE\Zelvant\Setup, then the branches Karmel,
// Setup and the bridge service's service entry. With its setting off only
// " \r[X] БРАКВЕЛ:КБ" is logged.
void CollectBrakwellKb(CollectContext& ctx);

// Stage 64 (the run checks the module setting): for ПГС, then ОРД, the
// module's settings file from the user's application data folder, the
// access list and the inventory of the module's folder there.
void CollectBrakwellPgsOrd(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_BRAKWELL_MODULES_H_
