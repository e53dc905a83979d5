// One conformance test over every product collector, driven by a table: for
// each collector, the product installed on a 64-bit and a 32-bit machine, the product missing, and
// its setting off. Every output name must be one the result catalogue shows, a present product must
// write exactly its outputs, a missing one its absence line and no product file, and with the
// setting off nothing but what its description says it writes regardless.
//
// Add a row per collector to ProductCases(), with an install function that
// puts the product on the machine with everything the collector copies.

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/settings.h"
#include "engine/run_stages.h"
#include "tests/support/product_machine.h"
#include "viewer/catalogue.h"

namespace kv {
namespace {

using kvtest::MachineBuilder;
using kvtest::Software32;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;

struct ProductCase {
  const char* name;  // the test's name
  CollectorId id;
  Option setting;
  // Installs the product on a machine of that kind.
  void (*install)(MachineBuilder& builder, bool is64);
  // The line a run logs when the product is missing; nullptr: none.
  const char* absence_line;
  // Written with the product present, on 32-bit and on 64-bit Windows.
  std::vector<std::string> outputs;
  // Written with the product present on 64-bit Windows only.
  std::vector<std::string> outputs_64;
  // Written on a 64-bit machine without the product.
  std::vector<std::string> without_product;
  // Written with the product present and the setting off.
  std::vector<std::string> setting_off;
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Windows finds workspace files without regard to letter case, and so does
// the viewer: names are compared so.
std::vector<std::string> Lowered(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) out.push_back(Lower(n));
  return out;
}

// ---- Pelgrin -------------------------------------------------------------

void InstallPelgrin(MachineBuilder& b, bool is64) {
  b.Registry(std::string(kvtest::kRegFileHeader) + Software32(is64, "Zelvant\\Pelgrin") +
             "\"CurrentVersion\"=\"7.2\"\r\n\r\n" + Software32(is64, "Zelvant\\Pelgrin\\7.2") +
             "\"InstallPath\"=\"C:\\\\Pelgrin\\\\\"\r\n"
             "\"IniFileName\"=\"C:\\\\ProgramData\\\\Pelgrin\\\\Pelgrin.ini\"\r\n");
  b.File("C:\\Pelgrin\\Pelgrin.exe", "MZ");
  b.File("C:\\ProgramData\\Pelgrin\\Pelgrin.ini", "[Main]\r\nServer=PDM01\r\n");
}

// ---- The table -----------------------------------------------------------

std::vector<ProductCase> ProductCases() {
  return {
      {"Pelgrin",
       CollectorId::kPelgrin,
       Option::kPelgrin,
       InstallPelgrin,
       "Не могу получить список файлов Pelgrin, нет параметра реестра",
       {"(Pelgrin)", "(REG)Pelgrin.txt", "(Pelgrin)Files.csv", "(cmd)(Pelgrin)cacls.txt"},
       {},
       {},
       {}},
  };
}

class ProductCollectorTest : public ::testing::TestWithParam<ProductCase> {
 protected:
  // Opens a machine, with the product when install is set, and runs the
  // collector bound to the case's id with its setting as given.
  void Run(bool with_product, bool is64, bool setting_on) {
    const ProductCase& c = GetParam();
    machine_.builder.Set("Machine", "Is64Bit", is64 ? "1" : "0");
    if (with_product) c.install(machine_.builder, is64);
    machine_.Open();
    if (HasFatalFailure()) return;
    machine_.settings().Set(Option::kLibs, true);
    machine_.settings().Set(c.setting, setting_on);
    ASSERT_TRUE(DefaultCollectors().bound(c.id));
    DefaultCollectors().Run(c.id, machine_.ctx());
  }
  std::vector<std::string> Written() { return Lowered(machine_.WorkspaceFiles()); }

  kvtest::ProductMachine machine_;
};

TEST_P(ProductCollectorTest, EveryOutputIsACatalogueResult) {
  const ProductCase& c = GetParam();
  std::set<std::string> catalogue;
  for (const CatalogueNode& node : CatalogueNodes()) catalogue.insert(Lower(node.file));
  for (const auto* list : {&c.outputs, &c.outputs_64, &c.without_product, &c.setting_off}) {
    for (const std::string& name : *list) EXPECT_THAT(catalogue, Contains(Lower(name))) << name;
  }
}

TEST_P(ProductCollectorTest, PresentOn64BitWindowsWritesAllItsOutputs) {
  const ProductCase& c = GetParam();
  Run(true, true, true);
  std::vector<std::string> expected = c.outputs;
  expected.insert(expected.end(), c.outputs_64.begin(), c.outputs_64.end());
  EXPECT_THAT(Written(), UnorderedElementsAreArray(Lowered(expected)));
  if (c.absence_line != nullptr) {
    EXPECT_THAT(machine_.LogLines(), Not(Contains(c.absence_line)));
  }
}

TEST_P(ProductCollectorTest, PresentOn32BitWindowsWritesNoSixtyFourBitOutput) {
  const ProductCase& c = GetParam();
  Run(true, false, true);
  EXPECT_THAT(Written(), UnorderedElementsAreArray(Lowered(c.outputs)));
}

TEST_P(ProductCollectorTest, MissingProductLogsItsAbsenceLineAndWritesNoProductFile) {
  const ProductCase& c = GetParam();
  Run(false, true, true);
  EXPECT_THAT(Written(), UnorderedElementsAreArray(Lowered(c.without_product)));
  if (c.absence_line != nullptr) {
    EXPECT_THAT(machine_.LogLines(), Contains(c.absence_line));
  }
}

TEST_P(ProductCollectorTest, SettingOffWritesNothingOfTheProduct) {
  const ProductCase& c = GetParam();
  Run(true, true, false);
  EXPECT_THAT(Written(), UnorderedElementsAreArray(Lowered(c.setting_off)));
  if (c.absence_line != nullptr) {
    EXPECT_THAT(machine_.LogLines(), Not(Contains(c.absence_line)));
  }
}

INSTANTIATE_TEST_SUITE_P(Products, ProductCollectorTest, ::testing::ValuesIn(ProductCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
