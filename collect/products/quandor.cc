/*
 * Collects one product's data when the registry gives its install path: exports a registry branch,
 * copies four files, then lists two folders. The shared catalogue path goes into the run's folder
 * table first, because one of the copy rows names it as "X". An empty install path logs the
 * absence line and ends the work before the export. The second listed folder is worked out from
 * the install path by text substitution alone.
 */
#include "collect/products/quandor.h"

#include "collect/products/product_pattern.h"
#include "engine/primitives.h"
#include "formats/file_inventory.h"
#include "formats/registry_read.h"

namespace kv {
namespace {

// Must stay in lower case: the scan lowers only the path's characters before comparing.
constexpr char kBin[] = "\\bin";
constexpr char kTemplates[] = "\\Templates\\FullBase";

constexpr ExportRow kExport = {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Quandor",
                               "(REG)Quandor.txt"};

// The copies, all with the header (the XML files too): "A" the user's
// roaming application data folder, "X" the complex's shared catalogue.
constexpr CopyRow kCopies[] = {
    {"A", "\\Zelvant\\Quandor\\", "QuandorClient.Log", "(Quandor)", CopyHow::kUnicode},
    {"A", "\\Zelvant\\Quandor", "ClientConfiguration.xml", "(Quandor)"},
    {"X", "\\Quandor\\", "Configuration.xml", "(Quandor)"},
    {"A", "\\Zelvant\\Quandor\\Libs", "QuandorMatVelmar.cfg", "(Quandor)"},
};

// Blanks and control characters, as trimming takes them.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string QuandorTemplatesFolder(const std::string& install_path) {
  size_t begin = 0, end = install_path.size();
  while (begin < end && IsBlank(install_path[begin])) ++begin;
  while (end > begin && IsBlank(install_path[end - 1])) --end;
  const std::string path = install_path.substr(begin, end - begin);
  const size_t n = sizeof(kBin) - 1;
  std::string out;
  // Copies one character at a time, or replaces a whole match at once: "C:\Quandor\Bin" gives
  // "C:\Quandor\Templates\FullBase". A path without a match comes back only trimmed.
  for (size_t i = 0; i < path.size();) {
    // Starting from the length test keeps the inner loop from reading past the end when fewer than
    // four characters remain.
    bool bin = i + n <= path.size();
    for (size_t k = 0; bin && k < n; ++k) bin = Lower(path[i + k]) == kBin[k];
    if (bin) {
      out += kTemplates;
      i += n;
    } else {
      out += path[i++];
    }
  }
  return out;
}

void CollectQuandor(CollectContext& ctx) {
  Platform& p = ctx.platform;
  ProductDecl spec;
  ProductRun run(ctx, spec);
  run.folders["X"] = ReadRegistryString(p, ctx.log, RegRoot::kLocalMachine,
                                        "SOFTWARE\\Zelvant\\Complex", "", "CODPath");
  const std::string install_path = ReadRegistryString(
      p, ctx.log, RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Quandor", "", "InstallPath");
  if (install_path.empty()) {
    ctx.log.LogLine(AbsenceLine("Quandor"));
    return;
  }
  ExportStep(ctx, kExport);
  for (const CopyRow& row : kCopies) CopyStep(run, row);
  ListFolderToCsv(ctx, install_path, "Quandor");
  ListFolderToCsvEx(ctx, QuandorTemplatesFolder(install_path), "Quandor", "");
}

}  // namespace kv
