#include "collect/products/pelgrin.h"

#include "collect/products/product_pattern.h"

namespace kv {
namespace {

// IniFileName is the full path of the settings file, so the copy has no
// file name of its own: the workspace file is "(Pelgrin)".
constexpr CopyRow kCopies[] = {
    {"IniFileName", "", "", "Pelgrin", CopyHow::kRegistryFolder},
};
constexpr ExportRow kExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Pelgrin", "(REG)Pelgrin.txt"},
};
// The inventory dumps the install folder's access list into
// "(cmd)(Pelgrin)cacls.txt" once more; both dumps write the same text.
constexpr InventoryItem kInventories[] = {
    {"P", "", "Pelgrin"},
};

const ProductDecl kPelgrin = {
    .key = "Pelgrin",
    .version_values = {"IniFileName"},
    .setting = Option::kPelgrin,
    .absent_name = "Pelgrin",
    .heading = "Pelgrin V{version}",
    .access_tag = "Pelgrin",
    .copies = kCopies,
    .exports = kExports,
    .inventories = kInventories,
};

}  // namespace

void CollectPelgrin(CollectContext& ctx) { RunProductPattern(ctx, kPelgrin); }

}  // namespace kv
