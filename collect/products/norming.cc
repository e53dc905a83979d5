/*
 * Collects four products by handing constant declarations to RunProductPattern, which reads the
 * registry, exports the product's branch and then lists its install folder. VevAzuv alone adds a
 * hook, which copies its settings and reports between those last two steps. VeruDize and VevAzuv
 * stop at their off line when their setting is off. The calls share no state, since the pattern
 * builds a new ProductRun for each declaration.
 */
#include "collect/products/norming.h"

#include "collect/products/product_pattern.h"

namespace kv {
namespace {

// These products count as present once their key names a version; they
// log no absence line, no heading and no closing blank.

// ---- VeruDize ----------------------------------------------------------------

constexpr ExportRow kVeruDizeExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\VeruDize", "(REG)VeruDize.txt"},
};
// A ProductDecl holds its tables as spans, which point at the arrays without owning them, so the
// arrays must live as long as the declaration; at namespace scope they do.
constexpr InventoryItem kVeruDizeInventories[] = {{"P", "", "VeruDize"}};

// With close_with_blank false the pattern also leaves out the blank after the off line, because it
// tests that flag together with close_when_off.
const ProductDecl kVeruDize = {
    .key = "VeruDize",
    .setting = Option::kVeruDize,
    .off_line = " \r[X] VeruDize",
    .present_by_version = true,
    .exports = kVeruDizeExports,
    .inventories = kVeruDizeInventories,
    .close_with_blank = false,
};

// ---- VevAzuv -----------------------------------------------------------------

constexpr ExportRow kVevAzuvExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Vevazuv", "(REG)Vevazuv.txt"},
};
// Copied after the export, so they are not the pattern's copy step.
constexpr CopyRow kVevAzuvCopies[] = {
    {"A", "\\Zelvant\\VevAzuv", "Configurator.html", "(VevAzuv)", CopyHow::kWorkspace, "", false},
    {"A", "\\Zelvant\\VevAzuv", "VevAzuv.cfg", "(VevAzuv)"},
    {"A", "\\Zelvant\\VevAzuv", "VevAzuv.html", "(VevAzuv)", CopyHow::kWorkspace, "", false},
    {"A", "\\Zelvant\\VevAzuv", "CalcEditor.html", "(VevAzuv)", CopyHow::kWorkspace, "", false},
    {"P", "Tools\\Ostrand", "AV_Int.ini", "(VevAzuv)"},
};
constexpr InventoryItem kVevAzuvInventories[] = {{"P", "", "Vevazuv"}};

// Leaves .copies empty: rows listed here would be copied before the export, and then a second time
// by the hook below.
const ProductDecl kVevAzuv = {
    .key = "Vevazuv",
    .setting = Option::kVevAzuv,
    .off_line = " \r[X] Vevazuv",
    .present_by_version = true,
    .exports = kVevAzuvExports,
    .inventories = kVevAzuvInventories,
    .close_with_blank = false,
};

// The pattern calls this after the last export row and before the inventory, and does not reach it
// when the setting is off or the version is empty.
const ProductHooks kVevAzuvHooks = {
    .exports =
        [](ProductRun& run) {
          // Rows under "A" bring their own leading backslash, while the "P" row relies on the
          // final one of InstallPath: "C:\VA\" gives "C:\VA\Tools\Ostrand".
          for (const CopyRow& row : kVevAzuvCopies) CopyStep(run, row);
        },
};

// ---- Units of measurement ----------------------------------------------------

constexpr ExportRow kMeasurementExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Measurement", "(REG)Measurement.txt"},
};
constexpr InventoryItem kMeasurementInventories[] = {{"P", "", "Measurement"}};
constexpr ExportRow kMeasurementLibExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\MeasurementLib", "(REG)MeasurementLib.txt"},
};
constexpr InventoryItem kMeasurementLibInventories[] = {{"P", "", "MeasurementLib"}};

// No setting: collected in every run, in this order.
const ProductDecl kMeasurementReferences[] = {
    {.key = "Measurement",
     .present_by_version = true,
     .exports = kMeasurementExports,
     .inventories = kMeasurementInventories,
     .close_with_blank = false},
    {.key = "MeasurementLib",
     .present_by_version = true,
     .exports = kMeasurementLibExports,
     .inventories = kMeasurementLibInventories,
     .close_with_blank = false},
};

}  // namespace

void CollectVeruDize(CollectContext& ctx) { RunProductPattern(ctx, kVeruDize); }

void CollectVevAzuv(CollectContext& ctx) { RunProductPattern(ctx, kVevAzuv, kVevAzuvHooks); }

void CollectMeasurement(CollectContext& ctx) {
  // An absent Measurement just ends its own run, so MeasurementLib is still looked for.
  for (const ProductDecl& spec : kMeasurementReferences) RunProductPattern(ctx, spec);
}

}  // namespace kv
