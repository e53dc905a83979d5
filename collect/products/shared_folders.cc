/*
 * Two collectors of one shape: find the base folder, leave if the setting is off, log a missing
 * folder and stop, else run table rows through the inventory step. The rows refer to folders by
 * letter, so the COD collector fills "C" and "X" in its run before any step, while "F" is asked of
 * the run itself. One further setting picks the short or the full table for both.
 */
#include "collect/products/shared_folders.h"

#include <span>

#include "collect/products/brakwell.h"
#include "collect/products/product_pattern.h"
#include "formats/registry_read.h"

namespace kv {
namespace {

// COD: the folder C is the PLM product's CommonPath; X is the shared
// catalogue folder of the solution complex.
constexpr InventoryItem kCodShortInventory[] = {
    {"C", "", "COD", InventoryMode::kNewFlat},
    {"C", "\\Etalons", "COD", InventoryMode::kAppend},
    {"C", "\\Settings", "COD", InventoryMode::kAppend},
    {"C", "\\PluginStore", "COD", InventoryMode::kAppend},
};
constexpr InventoryItem kCodFullInventory[] = {
    {"C", "", "COD"},
};
constexpr CopyRow kCodCopies[] = {
    {"C", "\\Crypt", "QCrypt.ini", ""},
    {"C", "", "BrakwellCommon.ini", ""},
    {"X", "", "MasterCache.ini", ""},
};
constexpr char kCodMissing[] =
    "[-] Не могу получить список файлов COD. Не найден параметр реестра \"CommonPath\" в "
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Brakwell].";

// All four rows share one list name: the first starts the list and the others append to it, so the
// kNewFlat row has to stay first.
constexpr InventoryItem kSharedShortInventory[] = {
    {"F", "\\Zelvant Shared", "Zelvant_Shared", InventoryMode::kNewFlat},
    {"F", "\\Zelvant Shared\\CMC", "Zelvant_Shared", InventoryMode::kAppend},
    {"F", "\\Zelvant Shared\\Brakwell", "Zelvant_Shared", InventoryMode::kAppend},
    {"F", "\\Zelvant Shared\\Socket Proxy Server", "Zelvant_Shared", InventoryMode::kAppend},
};
constexpr InventoryItem kSharedFullInventory[] = {
    {"F", "\\Zelvant Shared", "Zelvant_Shared"},
};

// Left empty because the run takes a declaration, while the collectors here set or look up their
// folders themselves.
const ProductDecl kSharedFolders{};

std::span<const InventoryItem> Choose(CollectContext& ctx,
                                      std::span<const InventoryItem> short_rows,
                                      std::span<const InventoryItem> full_rows) {
  return ctx.settings.Get(Option::kZelvantSharedCod) ? short_rows : full_rows;
}

}  // namespace

void CollectCod(CollectContext& ctx) {
  ProductRun run(ctx, kSharedFolders);
  const std::string common = ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine,
                                                kBrakwellKeyPath, "", "CommonPath");
  run.folders["C"] = common;
  run.folders["X"] = ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine,
                                        "SOFTWARE\\Zelvant\\Complex", "", "CODPath");
  // Tested after the registry reads, so those run even with the setting off, but before the
  // emptiness test, so a disabled collector logs no missing-parameter line.
  if (!ctx.settings.Get(Option::kCod)) return;
  // Only CommonPath decides whether the folder counts as missing; CODPath serves a single copy row
  // and is not tested here.
  if (common.empty()) {
    ctx.log.LogLine(kCodMissing);
    return;
  }
  ctx.log.SetColor(LogColor::kBlue);
  ctx.log.LogLine("\rCOD:");
  for (const InventoryItem& row : Choose(ctx, kCodShortInventory, kCodFullInventory)) {
    InventoryStep(run, row);
  }
  for (const CopyRow& row : kCodCopies) CopyStep(run, row);
}

void CollectZelvantShared(CollectContext& ctx) {
  ProductRun run(ctx, kSharedFolders);
  const std::string common_files = run.Folder("F");
  if (!ctx.settings.Get(Option::kZelvantShared)) return;
  if (common_files.empty()) {
    ctx.log.LogLine(AbsenceLine("Zelvant Shared"));
    return;
  }
  for (const InventoryItem& row : Choose(ctx, kSharedShortInventory, kSharedFullInventory)) {
    InventoryStep(run, row);
  }
}

}  // namespace kv
