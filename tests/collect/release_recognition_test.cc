/*
 * Checks how a listed program file gets a release label from its name, version and size.
 * ReleaseLabel is tested on a small table and the vendor's table is checked for rows that could
 * not be reached. The remaining tests go the whole way: a folder listing calls the file_listed
 * hook for its files, the hook looks the file up and appends a row to the hot fix list in the
 * workspace, and the test reads that list back.
 */
#include "collect/products/release_recognition.h"

#include "collect/products/mendrel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/file_facts.h"
#include "formats/file_inventory.h"
#include "tests/support/pe_image.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::ElementsAre;

// Has no backslash at the end; HotFixLines adds one before the file name.
constexpr char kWorkspace[] = "C:\\Users\\user\\AppData\\Local\\Temp\\KV_Temp";

// A small table of its own, so each rule shows in one row.
constexpr ReleasePair kTable[] = {
    {"conv.dll", "1.0.0.1", 100, "R1"},
    {"conv.dll", ".", 200, "R2 any version"},
    {"conv.dll", "1.0.0.3", 200, "R3 shadowed by R2"},
    {"conv.dll", "1.0.0.4", 300, "R4"},
    {"conv.dll", "1.0.0.5", 300, "R5"},
    {"tool.exe", "2.0.0.0", 100, "T1"},
};

TEST(ReleaseLabelTest, FirstMatchingPairOfTheFileGivesTheLabel) {
  auto machine = kvtest::MachineBuilder().Open();
  ASSERT_NE(machine, nullptr);
  Text& text = machine->platform().text;
  struct Case {
    const char* name;
    const char* version;
    int64_t size;
    std::optional<std::string> label;
  } cases[] = {
      {"conv.dll", "1.0.0.1", 100, "R1"},
      {"CONV.DLL", "1.0.0.1", 100, "R1"},              // letter case does not matter
      {"conv.dll", "9.9.9.9", 200, "R2 any version"},  // "." matches on the size alone
      {"conv.dll", "", 200, "R2 any version"},         // also without a version resource
      {"conv.dll", "1.0.0.3", 200, "R2 any version"},  // the earlier of two matches
      {"conv.dll", "1.0.0.5", 300, "R5"},
      {"conv.dll", "1.0.0.1", 101, " "},   // version alone is not enough
      {"conv.dll", "2.0.0.0", 100, " "},   // pairs of another file do not count
      {"conv.dll", "1.0.0.1", -1, " - "},  // the size could not be read
      {"tool.exe", "2.0.0.0", 100, "T1"},
      {"other.dll", "1.0.0.1", 100, std::nullopt},
      {"conv.dl", "1.0.0.1", 100, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReleaseLabel(text, kTable, c.name, c.version, c.size), c.label)
        << c.name << " " << c.version << " " << c.size;
  }
}

// The vendor's table: thirteen files, each with its pairs together, every
// pair reachable (no earlier pair of the same file matches all it matches),
// and every label recognised somewhere.
TEST(ReleaseTableTest, ThirteenFilesWithReachablePairs) {
  const auto table = MendrelReleaseTable();
  std::vector<std::string_view> order;
  std::set<std::string_view> labels;
  for (size_t i = 0; i < table.size(); ++i) {
    const ReleasePair& pair = table[i];
    // A name that differs from the last one opens a new group, and it must not have had a group
    // before. Names are compared exactly here, so two spellings of one file would count as two
    // files.
    if (order.empty() || order.back() != pair.file) {
      EXPECT_EQ(std::count(order.begin(), order.end(), pair.file), 0)
          << pair.file << "'s pairs are split";
      order.push_back(pair.file);
    }
    EXPECT_GT(pair.size, 0) << pair.file;
    EXPECT_FALSE(pair.label.empty()) << pair.file;
    // A label equal to one of these two texts could not be told from a failed recognition in the
    // list.
    EXPECT_NE(pair.label, kUnrecognisedLabel);
    EXPECT_NE(pair.label, kUnreadableLabel);
    labels.insert(pair.label);
    // Compares the pair with the rows before it, because the first match wins. Row R3 of kTable
    // would fail this check: R2 has the same file and size and accepts any version.
    for (size_t j = 0; j < i; ++j) {
      const ReleasePair& earlier = table[j];
      EXPECT_FALSE(earlier.file == pair.file && earlier.size == pair.size &&
                   (earlier.version == kAnyVersion || earlier.version == pair.version))
          << pair.file << " " << pair.version << " " << pair.size << " is shadowed";
    }
  }
  EXPECT_EQ(order.size(), 13u);
  // Lower bounds, so rows and labels can be added without touching the test. The number of files
  // is exact.
  EXPECT_GE(table.size(), 150u);
  EXPECT_GE(labels.size(), 50u);
}

class RecogniseReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::PeImageOptions v1;
    v1.major = 1, v1.minor = 0, v1.release = 0, v1.build = 1;
    pe_ = kvtest::BuildPeImage(v1);
    builder_.File("C:\\Lib\\Clients\\conv.dll", pe_)
        .File("C:\\Lib\\Clients\\readme.txt", "not a program file")
        .File("C:\\Lib\\Server\\TOOL.EXE", pe_)
        .File("C:\\Lib\\Server\\conv.dll", std::string(200, 'x'))
        .Folder(kWorkspace);
  }

  void Open() {
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    tc_ = std::make_unique<kvtest::TestContext>(machine_->platform());
    tc_->run.SetRunning(true);
    // The hook is where the listing code hands over a file. It uses kTable here, so these tests do
    // not depend on the vendor's rows.
    tc_->ctx().file_listed = [](ListingContext& ctx, const std::string& name,
                                const std::string& folder) {
      RecogniseReleaseWith(ctx, kTable, name, folder);
    };
  }

  std::vector<std::string> HotFixLines() {
    std::string bytes;
    const std::string path = std::string(kWorkspace) + "\\" + kHotFixListName;
    // A list that was not written gives an empty result, without a failure here; the callers'
    // comparisons catch it.
    if (!machine_->files().ReadFileBytes(path, &bytes).ok()) return {};
    const std::string text = machine_->codepages().ToUtf8(bytes, 1251);
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  // Builds an expected row of six columns separated by tabs. The folder must end in a backslash,
  // since it is joined with the name to ask the machine for the file's date, which is not fixed in
  // these tests.
  std::string Row(const std::string& folder, const std::string& name, const std::string& label,
                  const std::string& version, const std::string& size) {
    return folder + "\t" + name + "\t" + label + "\t" + version + "\t" + size + "\t" +
           FileDateText(machine_->platform(), folder + name);
  }

  kvtest::MachineBuilder builder_;
  // Declared before tc_, which uses its platform and so has to be destroyed first.
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<kvtest::TestContext> tc_;
  std::string pe_;
};

// Every listed file of the table leaves one row, recognised or not; a held
// file reads " - "; other files none; a second listing adds the rows again.
TEST_F(RecogniseReleaseTest, InventoriesFillTheHotFixList) {
  builder_.Set("Locks", "C:\\Lib\\Server\\TOOL.EXE", "1");
  Open();
  const std::string pe_size = std::to_string(pe_.size());

  ListFolderToCsv(tc_->ctx(), "C:\\Lib\\Server", "Server");
  const auto server_rows = HotFixLines();
  ASSERT_EQ(server_rows.size(), 3u);
  EXPECT_EQ(server_rows[0], kHotFixHeader);
  const std::vector<std::string> server_expected = {
      Row("C:\\Lib\\Server\\", "conv.dll", "R2 any version", "", "200"),
      Row("C:\\Lib\\Server\\", "TOOL.EXE", " - ", "1.0.0.1", "-1"),
  };
  // Compared without order, so the test does not fix the sequence in which the listing meets the
  // two files.
  EXPECT_THAT(std::vector<std::string>(server_rows.begin() + 1, server_rows.end()),
              ::testing::UnorderedElementsAreArray(server_expected));

  // The flat listing hands its files over too, and a double backslash of
  // the joint is written single.
  tc_->copy_buffer.Clear();
  ASSERT_TRUE(ListFolderFilesFlat(tc_->ctx(), "C:\\Lib\\\\Clients\\"));
  tc_->copy_buffer.Clear();
  ASSERT_TRUE(ListFolderFilesFlat(tc_->ctx(), "C:\\Lib\\Clients\\"));
  const auto all = HotFixLines();
  const std::string conv_row = Row("C:\\Lib\\Clients\\", "conv.dll", " ", "1.0.0.1", pe_size);
  // Skips the header and the two Server rows. The two Clients listings then leave equal rows, so
  // the doubled backslash made no difference and rows are not merged.
  EXPECT_THAT(std::vector<std::string>(all.begin() + 3, all.end()),
              ElementsAre(conv_row, conv_row));
}

// The vendor's table recognises a build by size alone where it says so.
TEST_F(RecogniseReleaseTest, VendorTableRecognisesAnExportToolBySize) {
  kvtest::PeImageOptions v;
  v.major = 4, v.minor = 0, v.release = 0, v.build = 0;
  std::string image = kvtest::BuildPeImage(v);
  image.resize(6144, '\0');
  builder_.File("C:\\Lib\\Tools\\MREXPORT.exe", image);
  Open();
  // Replaces the hook that Open installed with the one using the vendor's table, so it has to come
  // after Open.
  tc_->ctx().file_listed = RecogniseRelease;
  ASSERT_TRUE(AppendFolderListing(tc_->ctx(), "C:\\Lib\\Tools"));
  EXPECT_THAT(HotFixLines(),
              ElementsAre(kHotFixHeader, Row("C:\\Lib\\Tools\\", "MREXPORT.exe",
                                             "Mendrel Enterprise 4.0 SP2", "4.0.0.0", "6144")));
}

// The demo workstation's library: the run's inventories recognise its
// program files as its README says.
TEST(DemoReleaseTest, TheDemoLibraryFilesGetTheirLabels) {
  kvtest::TempDir temp;
  MachineOptions options;
  options.profile_dir = std::string(KV_SOURCE_DIR) + "/examples/machines/demo-workstation";
  options.temp_dir = temp.path();
  options.shell_path = kvtest::ShellPath();
  std::unique_ptr<SimulatedMachine> machine;
  ASSERT_TRUE(SimulatedMachine::Open(options, &machine).ok());
  kvtest::TestContext tc(machine->platform());
  tc.run.SetRunning(true);
  tc.settings.Set(Option::kMr, true);
  tc.ctx().file_listed = RecogniseRelease;
  // No builder prepares this profile, so the workspace is created here before the collector writes
  // to it.
  ASSERT_TRUE(machine->files().CreateDirectory(tc.ctx().Workspace()).ok());
  CollectMendrel(tc.ctx());

  std::map<std::string, std::string> labels;
  std::string bytes;
  ASSERT_TRUE(machine->files().ReadFileBytes(tc.ctx().WorkspaceFile(kHotFixListName), &bytes).ok());
  const std::string text = machine->codepages().ToUtf8(bytes, 1251);
  for (size_t at = text.find("\r\n") + 2; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    const std::string row = text.substr(at, end - at);
    // Both positions point just past a tab. In "F\tn.exe\tL\t" the name starts at 2 and the label
    // at 8, so the name's length is 8 - 1 - 2 = 5.
    const size_t name = row.find('\t') + 1;
    const size_t label = row.find('\t', name) + 1;
    labels[row.substr(name, label - 1 - name)] = row.substr(label, row.find('\t', label) - label);
    at = end + 2;
  }
  // The map is keyed by name alone, so of several rows for one name the last one counts. Comparing
  // the whole map also catches a listed file that should not have a row.
  EXPECT_EQ(labels, (std::map<std::string, std::string>{
                        {"mrIndexation.exe", "Mendrel Enterprise 4.0 SP2 HotFix 40106, 40118"},
                        {"mrImport.exe", "Mendrel Enterprise 4.0 SP2"},
                        {"mrExport.exe", "Mendrel Enterprise 4.0 SP2"},
                        {"conv.dll", " "},
                        {"MendrelServer.exe", " - "},
                    }));
}

}  // namespace
}  // namespace kv
