// The collector of the product Pelgrin ("ПЕЛГРИН").

#ifndef KVINTA_COLLECT_PRODUCTS_PELGRIN_H_
#define KVINTA_COLLECT_PRODUCTS_PELGRIN_H_

#include "engine/collect_context.h"

namespace kv {

// Stage 24: the heading, the access list of the install folder, the settings
// file named by IniFileName as "(Pelgrin)" (no extension), the branch
// HKLM\SOFTWARE\Zelvant\Pelgrin as "(REG)Pelgrin.txt" and the inventory of
// the install folder under the tag Pelgrin.
void CollectPelgrin(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_PELGRIN_H_
