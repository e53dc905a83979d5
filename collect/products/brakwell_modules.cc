#include "collect/products/brakwell_modules.h"

#include "collect/products/product_pattern.h"
#include "engine/primitives.h"
#include "formats/file_inventory.h"
#include "formats/registry_read.h"

namespace kv {
namespace {

constexpr char kSetupKeyPath[] = "SOFTWARE\\Zelvant\\Setup";

// The knowledge base's installer packages (subkeys of the Setup key, each
// with the value "path" of its folder) and their inventory tags.
struct PackageRow {
  const char* subkey;
  const char* tag;
};

constexpr PackageRow kPackages[] = {
    {"BrakwellKB.msi", "BrakwellKB"},
    {"DeploymentService.msi", "DeploymentService"},
    {"BPMAppServer.msi", "BPMAppServer"},
    {"BridgeClientSetup.msi", "BridgeClient"},
    {"BridgeServiceSetup.msi", "BridgeService"},
};

// Written whether or not any package is registered; the lines have no
// leading blanks.
constexpr ExportRow kKbExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Karmel", "(REG)BrakwellKB_Karmel.txt", false, ""},
    {RegRoot::kLocalMachine, kSetupKeyPath, "(REG)BrakwellKB_Setup.txt", false, ""},
    {RegRoot::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\bridged", "(REG)ZBS.txt", false,
     ""},
};

// A module of the user's application data folder A: its folder, its
// settings file (copied untagged) and the tag of its access list and
// inventory.
struct ModuleRow {
  const char* folder;  // under A
  const char* settings_file;
  const char* tag;
};

constexpr ModuleRow kModules[] = {
    {"\\Zelvant\\BrakwellPGS", "BrakwellPGS.ini", "BrakwellPGS"},
    {"\\Zelvant\\BrakwellORD", "BrakwellORD.ini", "BrakwellORD"},
};

const ProductDecl kPgsOrd{};

}  // namespace

void CollectBrakwellKb(CollectContext& ctx) {
  if (!ctx.settings.Get(Option::kBrakwellKb)) {
    ctx.log.LogLine(" \r[X] БРАКВЕЛ:КБ");
    return;
  }
  for (const PackageRow& row : kPackages) {
    const std::string folder = ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine,
                                                  kSetupKeyPath, row.subkey, "path");
    if (!folder.empty()) ListFolderToCsv(ctx, folder, row.tag);
  }
  for (const ExportRow& row : kKbExports) ExportStep(ctx, row);
}

void CollectBrakwellPgsOrd(CollectContext& ctx) {
  ProductRun run(ctx, kPgsOrd);
  for (const ModuleRow& row : kModules) {
    const std::string folder = run.Folder("A") + row.folder;
    CopyIntoWorkspace(ctx, folder, "", "", row.settings_file, "");
    DumpAccessList(ctx, folder, row.tag);
    // The inventory dumps the same access list into the same file once more.
    ListFolderToCsv(ctx, folder, row.tag);
  }
}

}  // namespace kv
