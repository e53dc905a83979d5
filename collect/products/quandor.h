// The master-data product Quandor ("КВАНДОР:MDM"): its registry branch, its
// client log and configuration files, and the inventory of its install
// folder with the full-base templates appended.

#ifndef KVINTA_COLLECT_PRODUCTS_QUANDOR_H_
#define KVINTA_COLLECT_PRODUCTS_QUANDOR_H_

#include <string>

#include "engine/collect_context.h"

namespace kv {

void CollectQuandor(CollectContext& ctx);

// The folder of the full-base templates beside an install path: the path
// trimmed of blanks with every "\Bin" (any letter case) replaced by
// "\Templates\FullBase".
std::string QuandorTemplatesFolder(const std::string& install_path);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_QUANDOR_H_
