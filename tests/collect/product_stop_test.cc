// Stop pressed while a product collector lists a folder: the walk ends at
// its next pump point, the collector finishes its remaining steps, nothing
// written before is lost, and no later stage runs.

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collect/default_collectors.h"
#include "engine/collection_run.h"
#include "engine/run_stages.h"
#include "engine/slots.h"
#include "settings/settings.h"
#include "tests/support/product_machine.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(ProductStopTest, StopDuringAnInventoryKeepsWhatWasWrittenAndEndsTheRun) {
  kvtest::ProductMachine m;
  m.builder.Registry(std::string(kvtest::kRegFileHeader) +
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D]\r\n"
                     "\"CurrentVersion\"=\"21\"\r\n\r\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\VELMAR-3D\\21]\r\n"
                     "\"InstallPath\"=\"C:\\\\CAD\\\\\"\r\n");
  m.builder.File("C:\\CAD\\Bin\\VELMAR.Exe", "MZ");
  m.builder.File("C:\\CAD\\Bin\\VELMAR.ini", "[Directories]\r\n");
  for (const char* name : {"a.dll", "b.dll", "c.dll", "d.dll", "e.dll", "f.dll"}) {
    m.builder.File(std::string("C:\\CAD\\Bin\\") + name, "x");
  }
  m.builder.File("C:\\CAD\\Sys\\s.cfg", "x");
  m.Open();
  CollectContext& ctx = m.ctx();
  PrepareSlotDirectory(ctx.platform, ctx.log, kWorkspaceSlot);
  for (int i = 0; i < static_cast<int>(Option::kCount); ++i) {
    m.settings().Set(static_cast<Option>(i), false);
  }
  m.settings().Set(Option::kVelmar, true);
  m.settings().Set(Option::kLibs, true);
  ctx.run.SetRunning(false);

  const CollectorSet collectors = DefaultCollectors();
  CollectionRun run(ctx, collectors, {});
  // Stop is pressed while the first file of the Bin folder is listed.
  ctx.file_listed = [&](ListingContext&, const std::string& name, const std::string&) {
    if (name == "a.dll" || name == "VELMAR.Exe") run.RequestStop();
  };
  EXPECT_EQ(run.Start(), RunOutcome::kStopped);

  const std::vector<std::string> log = m.LogLines();
  auto at = [&log](const std::string& prefix) {
    return std::find_if(log.begin(), log.end(),
                        [&](const std::string& l) { return l.starts_with(prefix); }) -
           log.begin();
  };
  const auto listing = at("Список файлов VELMAR_Bin");
  const auto stop = at("********************* СТОП");
  ASSERT_LT(stop, static_cast<long>(log.size()));
  EXPECT_LT(listing, stop);
  // The collector went on after the walk: its later lines follow the stop.
  EXPECT_LT(stop, at("ВЕЛМАР-3D незарегистрирован"));
  EXPECT_LT(stop, at("Список файлов VELMAR_sys"));

  // What was written before the stop is all there; the listing keeps the
  // rows made before the walk ended.
  EXPECT_TRUE(m.InWorkspace("(VELMAR)VELMAR.ini"));
  EXPECT_TRUE(m.InWorkspace("(REG)VELMAR.txt"));
  const std::string bin = m.WorkspaceText("(VELMAR_Bin)Files.csv");
  const auto rows = std::count(bin.begin(), bin.end(), '\n') - 1;
  EXPECT_GE(rows, 1);
  EXPECT_LT(rows, 8);
  EXPECT_TRUE(m.InWorkspace("Kvinta!.txt"));
  EXPECT_THAT(m.WorkspaceText("Kvinta!.txt"), HasSubstr("СТОП"));
  EXPECT_THAT(m.WorkspaceText("Kvinta!.txt"), Not(HasSubstr("ВЕЛМАР-3D MCAD/AEC - ")));
  // The stages after it do not run.
  EXPECT_THAT(log,
              Not(Contains("Не могу получить список файлов VELMAR Home, нет параметра реестра")));
  EXPECT_FALSE(ctx.run.running());
}

}  // namespace
}  // namespace kv
