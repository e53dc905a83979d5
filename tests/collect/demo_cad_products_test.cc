// The CAD family and Pelgrin on the demo workstation, as the profile's
// README describes them: the full product registered in the 64-bit view
// only and found through App Paths, its editions, ВЕЛМАР-Электрик, Pelgrin,
// and the running program's log that cannot be opened.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collect/products/pelgrin.h"
#include "collect/products/velmar.h"
#include "platform/simulated/simulated_machine.h"
#include "settings/settings.h"
#include "tests/support/recording_processes.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// KV_SOURCE_DIR is a macro the build must define. The test reads the shipped profile from under
// that root, not a copy.
const std::string kProfile = std::string(KV_SOURCE_DIR) + "/examples/machines/demo-workstation";

TEST(DemoCadProductsTest, EveryResultOfTheFamilyAndPelgrinIsWritten) {
  kvtest::TempDir temp;
  MachineOptions options;
  options.profile_dir = kProfile;
  options.temp_dir = temp.path();
  options.shell_path = kvtest::ShellPath();
  std::unique_ptr<SimulatedMachine> machine;
  // Fatal check: the next line dereferences machine, which is filled only when Open succeeds.
  ASSERT_TRUE(SimulatedMachine::Open(options, &machine).ok());
  Platform& p = machine->platform();
  kvtest::RecordingProcesses processes(p.processes, true);
  // The collectors get the machine's own ports except for processes, which go through the
  // recorder. What they write is therefore visible through p.files below. The initialisers are
  // positional, so their order has to follow the fields of Platform.
  Platform platform{p.files, p.registry, processes, p.system,  p.codepages,
                    p.text,  p.profile,  p.network, p.complus, p.materials_server};
  kvtest::TestContext tc(platform);
  CollectContext& ctx = tc.ctx();
  // The workspace must be there before the first collector runs, since every result checked below
  // is looked up inside it.
  ASSERT_TRUE(p.files.CreateDirectory(ctx.Workspace()).ok());
  tc.run.SetRunning(true);
  tc.settings.Set(Option::kVelmar, true);
  tc.settings.Set(Option::kLibs, true);
  tc.settings.Set(Option::kPelgrin, true);

  // All four collectors share one context, so their files land in one workspace and their lines in
  // one log. The checks start after the last of them.
  CollectVelmar(ctx);
  CollectVelmarHome(ctx);
  CollectVelmarViewer(ctx);
  CollectPelgrin(ctx);

  for (const char* name : {"(REG)VELMAR.txt",
                           "(VELMAR)VELMAR.ini",
                           "(VELMAR)vHome.ini",
                           "(VELMAR_Bin)Files.csv",
                           "(VELMAR_sys)Files.csv",
                           "(VELMAR_Libs)Files.csv",
                           "(cmd)(VELMAR)cacls.txt",
                           "(REG)(64)HKLM_VELMAR-3D_.txt",
                           "(REG)HKLM_Classifier.txt",
                           "(REG)VELMAR_Home.txt",
                           "(VELMAR_Home)vHome.ini",
                           "(VELMAR_Home_Bin)Files.csv",
                           "(VELMAR_Home_sys)Files.csv",
                           "(VELMAR_Home_Libs)Files.csv",
                           "(cmd)(VELMAR_Home)cacls.txt",
                           "(REG)VELMAR_Viewer.txt",
                           "(VELMAR_Viewer)vViewer.ini",
                           "(VELMAR_Viewer_Bin)Files.csv",
                           "(VELMAR_Viewer_sys)Files.csv",
                           "(VELMAR_Viewer_Libs)Files.csv",
                           "(cmd)(VELMAR_Viewer)cacls.txt",
                           "(Pelgrin)",
                           "(REG)Pelgrin.txt",
                           "(Pelgrin)Files.csv",
                           "(cmd)(Pelgrin)cacls.txt"}) {
    // A non-fatal check that prints the name, so one run reports all the missing results.
    EXPECT_TRUE(p.files.FileExists(ctx.WorkspaceFile(name))) << name;
  }
  const std::vector<std::string> log = tc.LogLines();
  // Found through App Paths: no version in the heading.
  EXPECT_THAT(log, Contains("********************* VELMAR-3D V *********************"));
  EXPECT_THAT(log, Contains("********************* ВЕЛМАР-Электрик *********************"));
  // Matched as a substring because the text after the colon is not fixed by this test.
  EXPECT_THAT(log, Contains(HasSubstr("ВЕЛМАР-3D зарегистрирован (velmar.exe -register): ")));
  EXPECT_THAT(log, Contains("Версия файла: 5.2.0.14"));
  std::string bin;
  ASSERT_TRUE(p.files.ReadFileBytes(ctx.WorkspaceFile("(VELMAR_Bin)Files.csv"), &bin).ok());
  // The -1 stands in the column where VELMAR.Exe has 1536: a log that cannot be opened still gets
  // its row in the listing.
  EXPECT_THAT(bin, HasSubstr("VELMAR.log\t-1\t"));
  EXPECT_THAT(bin, HasSubstr("VELMAR.Exe\t1536\t"));
  // The tabs on both sides make this match a whole column, not part of a longer value.
  EXPECT_THAT(bin, HasSubstr("\t21.0.3.1187\t"));
}

}  // namespace
}  // namespace kv
