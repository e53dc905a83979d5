// The pattern every product collector follows, built once.
//
// A product collector finds its product under HKLM\SOFTWARE\Zelvant and
// copies into the workspace what support needs of that installation. The
// steps, in order:
//   1. locate: CurrentVersion of the product key, then InstallPath (and any
//      further values) of the subkey named by it;
//   2. the product setting: when off, the off line (or nothing) and return;
//   3. an empty install path: the absence line
//      "Не могу получить список файлов " + name + ", нет параметра реестра",
//      then straight to step 9;
//   4. the section heading "***...*** <heading> ***...***";
//   5. the access-list dump of the install folder;
//   6. copies of settings files and logs;
//   7. registry exports, each with its "    [root\key] ---> \"(REG)...\"" line;
//   8. folder inventories ("(" tag ")Files.csv");
//   9. a closing line holding one blank.
//
// Usage. Declare the product as data and call RunProductPattern; put only
// what is particular into hooks (each runs after the declarative part of its
// step) and keep its folder variables in the collector's own locals:
//
//   constexpr CopyRow kCopies[] = {
//       {"IniFileName", "", "", "Pelgrin", CopyHow::kRegistryFolder},
//   };
//   constexpr ExportRow kExports[] = {
//       {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Pelgrin", "(REG)Pelgrin.txt"}};
//   constexpr InventoryItem kInventories[] = {{"P", "", "Pelgrin"}};
//   const ProductDecl kPelgrin = {
//       .key = "Pelgrin", .version_values = {"IniFileName"}, .setting = Option::kPelgrin,
//       .absent_name = "Pelgrin", .heading = "Pelgrin V{version}", .access_tag = "Pelgrin",
//       .copies = kCopies, .exports = kExports, .inventories = kInventories};
//   void CollectPelgrin(CollectContext& ctx) { RunProductPattern(ctx, kPelgrin); }
//
// Folders are named as the products' descriptions name them: "P" the
// install path, "A" the user's roaming application data folder
// (CSIDL_APPDATA), "D" the all-users one (CSIDL_COMMON_APPDATA), "T" the
// temporary folder with its final backslash, "F" the value CommonFilesDir
// of HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion, "W" the environment
// variable windir, and every value named in version_values under its own
// name. A hook may add more (run.folders["C"] = ...). A row's folder text is
// appended to its root as written: paths are built by plain concatenation,
// no separator added or removed.
//
// Collectors that leave steps out, reorder them or repeat them for several
// folders call the step functions below directly (ProductRun gives them the
// same folders), or run the pattern once per folder with its own spec.

#ifndef KVINTA_COLLECT_PRODUCTS_PRODUCT_PATTERN_H_
#define KVINTA_COLLECT_PRODUCTS_PRODUCT_PATTERN_H_

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/collect_context.h"
#include "platform/registry.h"
#include "settings/settings.h"

namespace kv {

// HKEY_LOCAL_MACHINE\SOFTWARE\Zelvant, the key every product has its key under.
extern const char kVendorKeyPath[];

// What step 1 reads.
struct ProductLocation {
  std::string version;       // CurrentVersion; empty when missing
  std::string install_path;  // empty means the product is absent
};

// Reads CurrentVersion of HKLM\SOFTWARE\Zelvant\<key> (32-bit view), then
// path_value of the subkey named by that version, or of the key itself when
// the version is empty.
ProductLocation LocateProduct(CollectContext& ctx, const std::string& key,
                              const std::string& path_value = "InstallPath");
// Another string value of the product's version subkey (of the key itself
// when version is empty); empty when missing.
std::string ReadVersionValue(CollectContext& ctx, const std::string& key,
                             const std::string& version, const std::string& value);

// How a copy row is copied.
enum class CopyHow {
  kWorkspace,       // CopyIntoWorkspace: tag with its parentheses, or empty
  kRegistryFolder,  // CopyFromRegistryFolder: tag without parentheses; root
                    // folder + row folder + file, always with the header
  kUnicode,         // CopyUnicodeIntoWorkspace: tag is the prefix; UTF-16 logs
  kShellCopy,       // CopyThroughShellCopy: tag with its parentheses; logs their
                    // writer keeps open (root folder + folder, then "\" file)
};

// One settings file or log to copy: root folder + folder, file name, tag.
struct CopyRow {
  const char* root;    // a folder name ("P", "A", ...), see above
  const char* folder;  // appended to the root as written
  const char* file;
  const char* tag;
  CopyHow how = CopyHow::kWorkspace;
  const char* label = "";                     // kWorkspace only: the caption of the copy's log line
  bool header = true;                         // kWorkspace only: false for markup files (XML, HTML)
  std::optional<Option> gate = std::nullopt;  // copied only with this setting on
};

// One registry branch to export, with its log line
// prefix + "[" + root + "\" + key path + "] ---> \"" + output + "\"".
struct ExportRow {
  RegRoot root;
  const char* key_path;  // one trailing backslash is dropped, in the file and the line
  const char* output;    // "(REG)....txt"
  bool view64 = false;   // ExportRegistryBranch64: writes nothing on 32-bit Windows,
                         // but its line is logged all the same
  const char* log_prefix = "    ";
};

// How a folder is inventoried.
enum class InventoryMode {
  kFull,     // ListFolderToCsv: the folder and all its subfolders, new list
  kNewFlat,  // ListFolderToCsvEx "+": the files directly in the folder, new list
  kAppend,   // ListFolderToCsvEx "": the folder and its subfolders, appended
};

// One folder to inventory under a tag: root folder + folder.
struct InventoryItem {
  const char* root;
  const char* folder;
  const char* tag;
  InventoryMode mode = InventoryMode::kFull;
  std::optional<Option> gate = std::nullopt;  // inventoried only with this setting on
};

struct ProductRun;
using ProductHook = std::function<void(ProductRun&)>;

// A product declared for RunProductPattern. Every part may be left out
// (nullptr, empty): that step is then skipped.
struct ProductDecl {
  // Step 1: the product key under HKLM\SOFTWARE\Zelvant, the value that holds
  // the install path, and further values of the version subkey, each
  // available as a folder of its own name.
  const char* key = nullptr;
  const char* path_value = "InstallPath";
  std::vector<const char*> version_values = {};
  // Step 2: the setting checked again; what is logged when it is off
  // (nullptr: nothing) and whether the closing blank is logged then too.
  std::optional<Option> setting = std::nullopt;
  const char* off_line = nullptr;
  bool close_when_off = true;
  // Step 3: the product name of the absence line; nullptr: an empty install
  // path skips to step 9 without a line.
  const char* absent_name = nullptr;
  // Step 3 asks whether the version is empty instead: products that are
  // present once their key names a version, whatever the install path.
  bool present_by_version = false;
  // Step 4: the heading between the asterisks; "{version}" stands for the
  // version text.
  const char* heading = nullptr;
  // Step 5: the access-list tag: "(cmd)(" tag ")cacls.txt" of the install
  // folder.
  const char* access_tag = nullptr;
  // Steps 6 to 8.
  std::span<const CopyRow> copies = {};
  std::span<const ExportRow> exports = {};
  std::span<const InventoryItem> inventories = {};
  // Step 9.
  bool close_with_blank = true;
};

// The particular parts of a collector, each run after the declarative part
// of its step (and only when that step is reached).
struct ProductHooks {
  ProductHook located = {};      // step 1: may change the location or add folders
  ProductHook access_list = {};  // after step 5
  ProductHook copies = {};       // after step 6
  ProductHook exports = {};      // after step 7
  ProductHook inventories = {};  // after step 8
};

// One run of a product's pattern: what the steps and hooks share.
struct ProductRun {
  CollectContext& ctx;
  const ProductDecl& spec;
  std::string version;
  // Named folders: "P" and the version values from step 1, the standard
  // ones ("A", "D", "T", "F", "W") as first asked for, and any a hook adds.
  std::map<std::string, std::string> folders;

  ProductRun(CollectContext& c, const ProductDecl& s) : ctx(c), spec(s) {}
  std::string& install_path() { return folders["P"]; }
  // The folder of that name. Throws std::logic_error for a name that is
  // neither standard nor set.
  const std::string& Folder(const std::string& name);
};

// The nine steps.
void RunProductPattern(CollectContext& ctx, const ProductDecl& spec,
                       const ProductHooks& hooks = {});

// The steps one by one, for collectors that arrange them differently.
// Step 1 into run (version, "P", the version values).
void LocateStep(ProductRun& run);
// "********************* " + text + " *********************" as a section.
void LogProductHeading(CollectContext& ctx, const std::string& text);
// Step 5 is DumpAccessList (formats/file_inventory.h).
void CopyStep(ProductRun& run, const CopyRow& row);
void ExportStep(CollectContext& ctx, const ExportRow& row);
void InventoryStep(ProductRun& run, const InventoryItem& row);
// The absence line of step 3.
std::string AbsenceLine(const std::string& product);
// The log line of step 7.
std::string ExportLine(const ExportRow& row);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_PRODUCT_PATTERN_H_
