/*
 * Turns a product declaration into registry reads, file copies, branch exports and folder lists,
 * written to the workspace and the log of the CollectContext. The steps share one ProductRun:
 * LocateStep stores the version and the named folders, and the copy and inventory steps look their
 * roots up there by name. Standard folders are added to that map when first asked for. Collectors
 * may call the steps singly, but LocateStep, or a hook that sets the folders, must come before any
 * row rooted at "P" or at a version value.
 */
#include "collect/products/product_pattern.h"

#include <stdexcept>

#include "collect/products/shell_copy.h"
#include "engine/primitives.h"
#include "formats/file_inventory.h"
#include "formats/registry_export.h"
#include "formats/registry_read.h"
#include "platform/files.h"

namespace kv {

const char kVendorKeyPath[] = "SOFTWARE\\Zelvant";

namespace {

constexpr char kStars[] = "*********************";
constexpr char kVersionField[] = "{version}";

std::string ProductKeyPath(const std::string& key) {
  return std::string(kVendorKeyPath) + "\\" + key;
}

std::string WithoutTrailingBackslash(std::string path) {
  // Drops one backslash, so a text ending in two keeps the other. The empty test comes first
  // because back() on an empty string is undefined.
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// The heading text with the version put in place of "{version}".
std::string HeadingText(const char* pattern, const std::string& version) {
  std::string text = pattern;
  const size_t at = text.find(kVersionField);
  // sizeof counts the terminating zero, hence the minus one: nine characters are replaced.
  // "Pelgrin V{version}" with version "7" becomes "Pelgrin V7". Only the first field is filled in,
  // and an empty version leaves "Pelgrin V".
  if (at != std::string::npos) text.replace(at, sizeof(kVersionField) - 1, version);
  return text;
}

// The standard folders, asked for only when a row needs them: the
// special-folder lookup may create the folder, as Windows does.
std::string StandardFolder(CollectContext& ctx, const std::string& name) {
  Platform& p = ctx.platform;
  if (name == "A") return SpecialFolderPath(p, csidl::kAppData);
  if (name == "D") return SpecialFolderPath(p, csidl::kCommonAppData);
  if (name == "T") return p.files.TempPath();
  if (name == "F") {
    return ReadRegistryString(p, ctx.log, RegRoot::kLocalMachine,
                              "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "", "CommonFilesDir");
  }
  if (name == "W") return p.files.GetEnvironmentVariable("windir");
  // Also reached for "P" or a version value asked for before it was set, so a wrong order of steps
  // or a misspelt root ends in an exception and not in a wrong path.
  throw std::logic_error("unknown product folder " + name);
}

// Only markup files are copied without the header; the copy primitive
// takes their kind.
std::string RawKind(const CopyRow& row) {
  if (row.header) return "";
  const std::string file = row.file;
  const size_t dot = file.rfind('.');
  // The kind is the text after the last dot, in the case it is written: "VevAzuv.html" gives
  // "html". A name without a dot counts as "xml".
  return dot == std::string::npos ? "xml" : file.substr(dot + 1);
}

}  // namespace

const std::string& ProductRun::Folder(const std::string& name) {
  auto it = folders.find(name);
  // Names already in the map win, so a hook can replace even a standard folder. Each standard
  // folder is looked up once per run, and nothing is stored if the lookup throws. The returned
  // reference stays valid when more folders are added, as std::map does not move its entries.
  if (it == folders.end()) it = folders.emplace(name, StandardFolder(ctx, name)).first;
  return it->second;
}

ProductLocation LocateProduct(CollectContext& ctx, const std::string& key,
                              const std::string& path_value) {
  ProductLocation location;
  location.version = ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine,
                                        ProductKeyPath(key), "", "CurrentVersion");
  // For the key "Pelgrin" with CurrentVersion "7" this reads InstallPath from
  // "SOFTWARE\Zelvant\Pelgrin\7".
  location.install_path = ReadVersionValue(ctx, key, location.version, path_value);
  return location;
}

std::string ReadVersionValue(CollectContext& ctx, const std::string& key,
                             const std::string& version, const std::string& value) {
  return ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine, ProductKeyPath(key),
                            version, value);
}

std::string AbsenceLine(const std::string& product) {
  return "Не могу получить список файлов " + product + ", нет параметра реестра";
}

std::string ExportLine(const ExportRow& row) {
  return std::string(row.log_prefix) + "[" + RegRootName(row.root) + "\\" +
         WithoutTrailingBackslash(row.key_path) + "] ---> \"" + row.output + "\"";
}

void LocateStep(ProductRun& run) {
  const ProductDecl& spec = run.spec;
  const ProductLocation location = LocateProduct(run.ctx, spec.key, spec.path_value);
  run.version = location.version;
  run.install_path() = location.install_path;
  for (const char* value : spec.version_values) {
    // Stored even when empty, like "P" above, so a later Folder() call returns an empty text
    // instead of throwing. A value named like a standard folder would take that folder's place for
    // the run.
    run.folders[value] = ReadVersionValue(run.ctx, spec.key, run.version, value);
  }
}

void LogProductHeading(CollectContext& ctx, const std::string& text) {
  ctx.log.LogSection(std::string(kStars) + " " + text + " " + kStars);
}

void CopyStep(ProductRun& run, const CopyRow& row) {
  CollectContext& ctx = run.ctx;
  // Tested before the folder is asked for, so a row that is switched off cannot cause a special
  // folder to be created.
  if (row.gate && !ctx.settings.Get(*row.gate)) return;
  const std::string root = run.Folder(row.root);
  switch (row.how) {
    case CopyHow::kWorkspace:
      CopyIntoWorkspace(ctx, root + row.folder, row.label, row.tag, row.file, RawKind(row));
      break;
    case CopyHow::kRegistryFolder: {
      // An empty root makes the primitive look for the folder in the
      // registry; no value is named, so it finds nothing and says so.
      std::string source;
      // The root and the row's folder are passed separately, unlike in the other cases, because
      // this primitive joins them itself. The source variable just receives its output; nothing
      // here reads it.
      CopyFromRegistryFolder(ctx, RegRoot::kLocalMachine, "", "", "", root, row.folder, row.file,
                             row.tag, &source);
      break;
    }
    case CopyHow::kUnicode:
      CopyUnicodeIntoWorkspace(ctx, root + row.folder, row.tag, row.file);
      break;
    case CopyHow::kShellCopy:
      CopyThroughShellCopy(ctx, root + row.folder, row.tag, row.file);
      break;
  }
}

void ExportStep(CollectContext& ctx, const ExportRow& row) {
  const std::string target = ctx.WorkspaceFile(row.output);
  if (row.view64) {
    ExportRegistryBranch64(ctx.platform, row.root, row.key_path, target);
  } else {
    ExportRegistryBranch(ctx.platform, row.root, row.key_path, target);
  }
  // No result of the export is looked at, so the line tells which branch was asked for, not that
  // the file exists.
  ctx.log.LogLine(ExportLine(row));
}

void InventoryStep(ProductRun& run, const InventoryItem& row) {
  CollectContext& ctx = run.ctx;
  if (row.gate && !ctx.settings.Get(*row.gate)) return;
  const std::string folder = run.Folder(row.root) + row.folder;
  // Rows that share a tag depend on their order: kFull and kNewFlat start a new list, so a kAppend
  // row has to follow them or its entries are lost.
  switch (row.mode) {
    case InventoryMode::kFull:
      ListFolderToCsv(ctx, folder, row.tag);
      break;
    case InventoryMode::kNewFlat:
      ListFolderToCsvEx(ctx, folder, row.tag, "+");
      break;
    case InventoryMode::kAppend:
      ListFolderToCsvEx(ctx, folder, row.tag, "");
      break;
  }
}

void RunProductPattern(CollectContext& ctx, const ProductDecl& spec, const ProductHooks& hooks) {
  ProductRun run(ctx, spec);
  auto call = [&run](const ProductHook& hook) {
    // A hook left out is an empty std::function, and calling one throws std::bad_function_call.
    if (hook) hook(run);
  };
  auto close = [&ctx] { ctx.log.LogLine(" "); };

  // Without a key nothing is read, and the located hook has to supply the install path or version,
  // or the product counts as absent.
  if (spec.key != nullptr) LocateStep(run);
  // Runs before the setting is tested, so this hook is called even for a product that is switched
  // off.
  call(hooks.located);

  if (spec.setting && !ctx.settings.Get(*spec.setting)) {
    if (spec.off_line != nullptr) ctx.log.LogLine(spec.off_line);
    // Both flags must be set: close_when_off can take the blank away from the off case, but cannot
    // add one that close_with_blank denies.
    if (spec.close_with_blank && spec.close_when_off) close();
    return;
  }

  // A Stop pressed during an inventory ends that file walk early; the
  // steps after it still run, as the run expects of every collector, and
  // what was written stays.
  if (spec.present_by_version ? run.version.empty() : run.install_path().empty()) {
    if (spec.absent_name != nullptr) ctx.log.LogLine(AbsenceLine(spec.absent_name));
  } else {
    if (spec.heading != nullptr) LogProductHeading(ctx, HeadingText(spec.heading, run.version));
    if (spec.access_tag != nullptr) DumpAccessList(ctx, run.install_path(), spec.access_tag);
    // Hooks in this branch run even when the table of their step is empty, but not for an absent
    // product.
    call(hooks.access_list);
    for (const CopyRow& row : spec.copies) CopyStep(run, row);
    call(hooks.copies);
    for (const ExportRow& row : spec.exports) ExportStep(ctx, row);
    call(hooks.exports);
    for (const InventoryItem& row : spec.inventories) InventoryStep(run, row);
    call(hooks.inventories);
  }
  // Reached by present and absent products alike; the off case has already returned with its own
  // blank.
  if (spec.close_with_blank) close();
}

}  // namespace kv
