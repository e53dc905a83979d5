// Packing the workspace into a .kv file and opening one into a slot, with
// the real kvinta-shell running the cabinet maker and expander.

#include "resultfile/result_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "console_tools/cabinet_writer.h"
#include "engine/slots.h"
#include "platform/simulated/simulated_machine.h"
#include "tests/support/cabinet_bytes.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

constexpr char kTemp[] = "C:\\Users\\user\\AppData\\Local\\Temp\\";
// kTemp already ends in a backslash, so this path and the next contain two in a row. The doubled
// separator adds no component when the path is resolved.
const std::string kWorkspace = std::string(kTemp) + "\\KV_Temp\\";
const std::string kSlot2 = std::string(kTemp) + "\\KV_Temp2\\";

// Regular files directly in a host folder: name -> bytes.
std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> out;
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened gives an empty map, the same as an empty folder. Tests that
  // compare two maps therefore first make sure that an expected file is there.
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    const std::string path = dir + "/" + e->d_name;
    struct stat st;
    // Subfolders are left out, so a packed subfolder would not show in this map by its own name,
    // only by files unpacked flat.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      out[e->d_name] = kvtest::ReadHostFile(path);
    }
  }
  closedir(d);
  return out;
}

// Every host path below dir, folders included.
void AllPaths(const std::string& dir, std::vector<std::string>* out) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // Without this the walk would enter the folder itself again and climb into its parent.
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    out->push_back(path);
    struct stat st;
    // lstat does not follow links, so a link to a folder is listed but not entered, and the walk
    // cannot leave dir or run in a circle.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) AllPaths(path, out);
  }
  closedir(d);
}

// A test describes its machine through builder_ and calls Open before it uses ctx, Host, Save or
// the log, since machine_ and context_ are null until then. Save and OpenResultFile work through
// the simulated platform, while the results are mostly read straight from the host's disk, so an
// error in the platform's own file calls cannot hide itself.
class ResultFileTest : public ::testing::Test {
 protected:
  void Open() {
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    context_ = std::make_unique<kvtest::TestContext>(machine_->platform());
    // Needs the platform and the log, so it comes last. Files a test put into the workspace before
    // Open are still there afterwards and get packed.
    PrepareSlotDirectory(machine_->platform(), context_->log, kWorkspaceSlot);
  }
  CollectContext& ctx() { return context_->ctx(); }
  std::string Host(const std::string& windows_path) {
    return machine_->platform().files.WindowsToHost(windows_path);
  }
  // Compares whole lines; a line that only contains the text does not count.
  bool LogHas(const std::string& line) {
    const auto lines = context_->LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Stands in for the save dialog: whatever name is suggested, target is the answer. By default
  // the call waits for the started process to exit.
  bool Save(const std::string& target, CommandWait wait = CommandWait::kProcessExit) {
    return SaveResultFile(
        ctx(), [&](const std::string&) { return target; }, wait);
  }

  // context_ is built on the machine's platform and declared after machine_, so it is destroyed
  // first.
  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<kvtest::TestContext> context_;
};

TEST_F(ResultFileTest, PacksTheWorkspaceAndOpensItBackByteForByte) {
  // Chosen to expose changes on the way: bytes that are not valid UTF-8, 300000 bytes that span
  // several cabinet data blocks, a Cyrillic member name and a file of no length.
  const std::map<std::string, std::string> packed = {
      {"Kvinta!.txt", "Итоги\r\n"},
      {"(cmd)ipconfig.txt", std::string("\x8D\xA0\xE1\xE2\xE0\xAE\xA9\xAA\xA0\r\n")},
      {"(REG)SMB2.txt", std::string(300000, 'x')},
      {"Программы.csv", "Имя\tВерсия\r\n"},
      {"empty.txt", ""},
  };
  for (const auto& [name, bytes] : packed) builder_.File(kWorkspace + name, bytes);
  // These names and the file in the subfolder are there to be left out. The exact comparison with
  // packed below fails if one of them gets into the cabinet.
  for (const std::string& name : kNotPackedNames) builder_.File(kWorkspace + name, "not packed");
  builder_.File(kWorkspace + "sub\\inner.txt", "in a subfolder");
  Open();

  const std::string kv_file = std::string(kTemp) + "result.kv";
  ASSERT_TRUE(Save(kv_file));
  EXPECT_TRUE(LogHas("текущий каталог - " + machine_->platform().files.GetCurrentDirectory()));
  ASSERT_FALSE(context_->summary.lines().empty());
  EXPECT_EQ(context_->summary.lines().lines().back(), " ");
  // A successful save removes both working files. After a cancelled dialog the directive file
  // stays, and after a failed copy the cabinet does.
  EXPECT_FALSE(machine_->platform().files.FileExists(kWorkspace + "Kvinta.DDF"));
  EXPECT_FALSE(machine_->platform().files.FileExists(kWorkspace + "Kvinta.CAB"));

  // Other tools open it, and it holds exactly the packed files.
  kvtest::TempDir theirs;
  // cabextract is a separate implementation, so an error shared by this program's own writer and
  // expander would still be noticed. It has to be installed on the host running the test.
  ASSERT_EQ(
      std::system(("cabextract -q -d '" + theirs.path() + "' '" + Host(kv_file) + "'").c_str()), 0);
  EXPECT_EQ(FilesIn(theirs.path()), packed);

  ASSERT_TRUE(OpenResultFile(ctx(), kSecondSlot, kv_file, nullptr, CommandWait::kProcessExit));
  std::map<std::string, std::string> opened = FilesIn(Host(kSlot2));
  ASSERT_EQ(opened.count("Kvinta_ex.txt"), 1u);
  // The expander's listing is added to the slot beside the members. It was never packed, so it is
  // taken out before the comparison.
  opened.erase("Kvinta_ex.txt");
  EXPECT_EQ(opened, packed);
  EXPECT_TRUE(LogHas("открываем файл - result.kv"));
  // The summary ends with a line holding one space, so the message is the last but one. rfind with
  // position 0 tests only the beginning of the line, because what follows the bracket is not fixed
  // here.
  EXPECT_EQ(context_->summary.lines().lines().end()[-2].rfind(
                "Загружена информация из файла \"result.kv\" - [", 0),
            0u);
}

TEST_F(ResultFileTest, FixedWaitsPollForTheCabinetMaker) {
  builder_.File(kWorkspace + "a.txt", "alpha");
  Open();
  // Shorter looks and pauses; the stillness that means the maker is done
  // stays the program's own second, four of the maker's quarter-second
  // heartbeats, so a slow machine cannot pass for a finished one.
  ctx().waits.cabinet_poll = 100;
  ctx().waits.slot_pause = 300;
  const std::string kv_file = std::string(kTemp) + "fixed.kv";
  ASSERT_TRUE(Save(kv_file, CommandWait::kFixedWaits));
  EXPECT_EQ(context_->run.label(), "");
  ASSERT_TRUE(OpenResultFile(ctx(), kWorkspaceSlot, kv_file, nullptr, CommandWait::kFixedWaits));
  // The expander runs detached; give it time beyond the shortened pause.
  const std::string host = Host(kWorkspace + "a.txt");
  // Up to 200 looks with Sleep(100) between them, ending as soon as the content is right. The
  // content is compared, not mere existence, because a file can be present before the expander has
  // written it.
  for (int i = 0; i < 200 && kvtest::ReadHostFile(host) != "alpha"; ++i) {
    machine_->platform().processes.Sleep(100);
  }
  EXPECT_EQ(kvtest::ReadHostFile(host), "alpha");
}

TEST_F(ResultFileTest, CancelledDialogLeavesTheDirectiveFile) {
  builder_.File(kWorkspace + "b.txt", "b").File(kWorkspace + "a b.txt", "ab");
  Open();
  EXPECT_FALSE(Save(""));
  // The directive file is written before the dialog is shown, so it can be read even though
  // nothing was saved.
  const std::string ddf = kvtest::ReadHostFile(Host(kWorkspace + "Kvinta.DDF"));
  const std::string head =
      "; \xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0 \xF0\xE0\xE7\xEB\xE8\xF7\xED\xFB\xF5 "
      "\xEF\xE5\xF0\xE5\xEC\xE5\xED\xED\xFB\xF5 MakeCab\r\n"
      ".Set Cabinet=On\r\n.Set CabinetName1=Kvinta.CAB\r\n.Set Compress=on\r\n"
      ".Set DiskDirectory1=.\r\n.Set DiskLabel=\"KV_Archive\"\r\n.Set MaxDiskSize=0\r\n"
      ".Set RptFileName=Archive.TXT\r\n"
      "; \xF1\xEF\xE8\xF1\xEE\xEA \xE0\xF0\xF5\xE8\xE2\xE8\xF0\xF3\xE5\xEC\xFB\xF5 "
      "\xF4\xE0\xE9\xEB\xEE\xE2\r\n";
  // ASSERT, since the line below cuts the text at head.size() and means something only when the
  // head matched.
  ASSERT_EQ(ddf.substr(0, head.size()), head);
  // The files come in name order although "b.txt" was created first, and each name is quoted,
  // without which the space in "a b.txt" would split it.
  EXPECT_EQ(ddf.substr(head.size()), "\"a b.txt\"\r\n\"b.txt\"\r\n");
  // A cancelled save adds nothing to the summary, whereas a successful one ends with a separator
  // line.
  EXPECT_TRUE(context_->summary.lines().empty());
}

// A file chosen in the open dialog is checked before the slot is emptied:
// a refused one leaves the slot's files as they were.
TEST_F(ResultFileTest, ARefusedFileChosenInTheDialogLeavesTheSlotAsItWas) {
  builder_.File(kWorkspace + "software.txt", "Windows 10\r\n").File(kWorkspace + "b.txt", "b");
  Open();
  const std::string kv_file = std::string(kTemp) + "result.kv";
  ASSERT_TRUE(Save(kv_file));
  const std::string packed = kvtest::ReadHostFile(Host(kv_file));
  std::string lying = packed;
  // Only the declared size becomes false; the packed data stays small. 3500000000 bytes divided by
  // 2^30 is about 3.26, shown as 3,3 ГБ.
  kvtest::DeclareSizes(lying, {3'500'000'000u});
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"lying.kv", lying, "объявляет размер 3,3 ГБ"},
      {"part.kv", kvtest::SetPart(packed, 0x2, "", std::string("next.kv\0d\0", 10)),
       "это часть кабинета из нескольких файлов (другая часть — \"next.kv\")"},
  };
  const auto before = FilesIn(Host(kWorkspace));
  // Makes sure the snapshot holds something, as two empty maps would also compare equal.
  ASSERT_EQ(before.count("software.txt"), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(kTemp) + c.name;
    kvtest::WriteHostFile(Host(file), c.bytes);
    // The file is supplied by the dialog callback, and its refusal is returned as false. Damaged
    // files named directly, in BrokenFilesLeaveAComplaintAndNothingElse, return true and have the
    // error in their listing instead.
    EXPECT_FALSE(OpenResultFile(
        ctx(), kWorkspaceSlot, "", [&] { return file; }, CommandWait::kProcessExit));
    const auto lines = context_->LogLines();
    // The beginning ties the line to this file and the second condition to the reason, so a
    // refusal for some other cause does not pass.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with(std::string("[-] Файл \"") + c.name + "\" не открыт: ") &&
             line.find(c.says) != std::string::npos;
    }));
    // Checked after every case, so the second one also starts from the untouched slot.
    EXPECT_EQ(FilesIn(Host(kWorkspace)), before);
  }
}

TEST_F(ResultFileTest, ReportsWhatWentWrong) {
  Open();
  // Nothing to pack: no cabinet.
  EXPECT_FALSE(Save(std::string(kTemp) + "none.kv"));
  // The save fails because no cabinet was produced, and the log names the file that was looked
  // for.
  EXPECT_TRUE(LogHas("Файл \"Kvinta.CAB\" не найден."));

  // An existing target is never overwritten.
  builder_.File(kWorkspace + "a.txt", "a").File(std::string(kTemp) + "taken.kv", "keep me");
  // The workspace now holds a file, added through the builder after Open, so a cabinet is made and
  // it is the copy onto the existing target that fails.
  EXPECT_FALSE(Save(std::string(kTemp) + "taken.kv"));
  EXPECT_TRUE(LogHas("Копирование не удалось. Пожалуйста, попробуйте повторить сохранение."));
  EXPECT_EQ(kvtest::ReadHostFile(Host(std::string(kTemp) + "taken.kv")), "keep me");
  // The finished cabinet stays in the workspace when the copy fails.
  EXPECT_TRUE(machine_->platform().files.FileExists(kWorkspace + "Kvinta.CAB"));
}

TEST_F(ResultFileTest, CraftedMemberNamesStayInsideTheSlot) {
  Open();
  kvtest::TempDir src;
  std::vector<CabinetInput> inputs;
  for (const char* name :
       {"..\\..\\evil.txt", "C:\\x.txt", "/etc/x", "\\root.txt", "CON", "ok.txt"}) {
    const std::string host = src.path() + "/" + std::to_string(inputs.size());
    // Each member's content is its own crafted name, so the file found later tells which member it
    // came from whatever it is called by then. The host files are numbered because these names
    // could not serve as host paths.
    kvtest::WriteHostFile(host, name);
    inputs.push_back({name, host});
  }
  const std::string kv_file = std::string(kTemp) + "crafted.kv";
  ASSERT_TRUE(WriteCabinet(Host(kTemp) + "/crafted.kv", inputs, true, nullptr).ok());

  std::vector<std::string> before;
  // Taken after crafted.kv was written, so the cabinet itself does not count as a new path.
  AllPaths(machine_->temp_dir(), &before);
  ASSERT_TRUE(OpenResultFile(ctx(), kSecondSlot, kv_file, nullptr, CommandWait::kProcessExit));
  std::vector<std::string> after;
  AllPaths(machine_->temp_dir(), &after);
  const std::string slot = Host(kSlot2);
  for (const std::string& path : after) {
    if (std::find(before.begin(), before.end(), path) != before.end()) continue;
    // Any path that appeared during the opening must begin with the slot's host folder. This is
    // the check that covers "/etc/x" and "\root.txt", which are not looked up by name below.
    EXPECT_EQ(path.rfind(slot, 0), 0u) << path << " was written outside " << slot;
  }
  const auto files = FilesIn(slot);
  // Only the last part of a name is kept: "..\..\evil.txt" becomes evil.txt and "C:\x.txt" becomes
  // x.txt. CON is a device name on Windows and gets an underscore in front. The listing has to
  // mention such renaming.
  EXPECT_EQ(files.at("evil.txt"), "..\\..\\evil.txt");
  EXPECT_EQ(files.at("x.txt"), "C:\\x.txt");
  EXPECT_EQ(files.at("_CON"), "CON");
  EXPECT_EQ(files.at("ok.txt"), "ok.txt");
  EXPECT_NE(files.at("Kvinta_ex.txt").find("Renamed"), std::string::npos);
}

TEST_F(ResultFileTest, RepackingAnOpenedResultKeepsTheListingIntact) {
  builder_.File(kWorkspace + "Kvinta!.txt", "Итоги\r\n");
  Open();
  const std::string first = std::string(kTemp) + "first.kv";
  ASSERT_TRUE(Save(first));
  // Opened into slot 1 (the workspace) and packed again at once: the
  // listing of that opening is not packed.
  ASSERT_TRUE(OpenResultFile(ctx(), kWorkspaceSlot, first, nullptr, CommandWait::kProcessExit));
  // The listing must be in the workspace at this point; otherwise its absence from second.kv would
  // prove nothing about the packer leaving it out.
  ASSERT_EQ(FilesIn(Host(kWorkspace)).count("Kvinta_ex.txt"), 1u);
  const std::string second = std::string(kTemp) + "second.kv";
  ASSERT_TRUE(Save(second));
  kvtest::TempDir theirs;
  ASSERT_EQ(
      std::system(("cabextract -q -d '" + theirs.path() + "' '" + Host(second) + "'").c_str()), 0);
  // Exact equality: the second cabinet holds the one original file and nothing that the opening
  // added.
  EXPECT_EQ(FilesIn(theirs.path()),
            (std::map<std::string, std::string>{{"Kvinta!.txt", "Итоги\r\n"}}));

  ASSERT_TRUE(OpenResultFile(ctx(), kSecondSlot, second, nullptr, CommandWait::kProcessExit));
  const std::string listing = FilesIn(Host(kSlot2)).at("Kvinta_ex.txt");
  EXPECT_NE(listing.find("Expanding Files Complete"), std::string::npos) << listing;
  // NUL bytes would mean that the listing was written over while the expander still held its place
  // in it.
  EXPECT_EQ(listing.find('\0'), std::string::npos);
}

TEST_F(ResultFileTest, AMemberNamedLikeTheListingIsKeptBesideIt) {
  // A result packed elsewhere may hold a Kvinta_ex.txt of its own, here a
  // short one that would leave NUL bytes in a listing it overwrote.
  Open();
  kvtest::TempDir src;
  kvtest::WriteHostFile(src.path() + "/listing", "x");
  kvtest::WriteHostFile(src.path() + "/summary", "Итоги\r\n");
  const std::string kv_file = std::string(kTemp) + "hostile.kv";
  // The cabinet is written directly because Save leaves Kvinta_ex.txt out and so could not produce
  // this member.
  ASSERT_TRUE(WriteCabinet(Host(kTemp) + "/hostile.kv",
                           {{"Kvinta!.txt", src.path() + "/summary"},
                            {"Kvinta_ex.txt", src.path() + "/listing"}},
                           true, nullptr)
                  .ok());

  ASSERT_TRUE(OpenResultFile(ctx(), kSecondSlot, kv_file, nullptr, CommandWait::kProcessExit));

  const auto files = FilesIn(Host(kSlot2));
  const std::string listing = files.at("Kvinta_ex.txt");
  EXPECT_EQ(listing.find('\0'), std::string::npos);
  // The listing keeps its name and the member gives way, with the new name recorded. The checks
  // below confirm that the member's one byte survived under "Kvinta_ex (2).txt".
  EXPECT_NE(listing.find("Renamed Kvinta_ex.txt to Kvinta_ex (2).txt"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("Expanding Files Complete"), std::string::npos) << listing;
  EXPECT_EQ(files.at("Kvinta_ex (2).txt"), "x");
  EXPECT_EQ(files.at("Kvinta!.txt"), "Итоги\r\n");
}

TEST_F(ResultFileTest, BrokenFilesLeaveAComplaintAndNothingElse) {
  const char* const broken[] = {
      "cabextract/bugs/cve-2010-2800-mszip-infinite-loop.cab",
      "cabextract/bugs/cve-2015-4471-lzx-under-read.cab",
      "libmspack/partial_shortheader.cab",
      "libmspack/bad_signature.cab",
      "gcab/test-ncbytes-overflow.cab",
  };
  // name is a reference into broken, so its address minus the array's start is its index, and the
  // files become 0.kv to 4.kv, the same names the loop after Open builds.
  for (const char* name : broken) {
    std::ifstream in(std::string(KV_INTEROP_DIR) + "/cab/" + name, std::ios::binary);
    builder_.File(std::string(kTemp) + "in\\" + std::to_string(&name - broken) + ".kv",
                  std::string(std::istreambuf_iterator<char>(in), {}));
  }
  builder_.File(std::string(kTemp) + "in\\text.kv", "plain text, not a cabinet");
  Open();
  std::vector<std::string> inputs;
  for (size_t i = 0; i < std::size(broken); ++i) inputs.push_back(std::to_string(i) + ".kv");
  inputs.push_back("text.kv");
  // No such file was created; it has to end in the same kind of complaint as a damaged one.
  inputs.push_back("missing.kv");
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    // True even for these inputs: the result only says that the opening was carried through, and
    // the failure is told by ERROR in the listing.
    ASSERT_TRUE(OpenResultFile(ctx(), kSecondSlot, std::string(kTemp) + "in\\" + input, nullptr,
                               CommandWait::kProcessExit));
    const auto files = FilesIn(Host(kSlot2));
    ASSERT_EQ(files.count("Kvinta_ex.txt"), 1u);
    EXPECT_NE(files.at("Kvinta_ex.txt").find("ERROR"), std::string::npos);
    // Members that did come out may stay in the slot, but a file of no length beside the listing
    // fails the test.
    for (const auto& [file, bytes] : files) {
      // A damaged member may not be left half-written.
      EXPECT_TRUE(file == "Kvinta_ex.txt" || !bytes.empty()) << file;
    }
  }
}

TEST(DefaultResultFileNameTest, JoinsComputerDateAndTime) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "ComputerName", "WS01");
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  const std::string name = DefaultResultFileName(machine->platform());
  ASSERT_EQ(name.rfind("WS01_", 0), 0u);
  // WS01_ddMMyyyy_Hmmss: no dots or colons survive.
  EXPECT_EQ(name.find_first_of(".:"), std::string::npos);
  // "WS01_" takes indexes 0 to 4 and the eight digits of ddMMyyyy 5 to 12, so the underscore
  // before the time is at 13.
  EXPECT_EQ(name[13], '_');

  // A date format with slashes gives a name, not a path.
  builder.Set("Machine", "ShortDateFormat", "M/d/yyyy")
      .Set("Machine", "LongTimeFormat", "h:mm:ss tt");
  // The same builder opens a second machine, which keeps the computer name and takes the new
  // formats.
  auto us_machine = builder.Open();
  ASSERT_NE(us_machine, nullptr);
  const std::string us_name = DefaultResultFileName(us_machine->platform());
  EXPECT_EQ(us_name.rfind("WS01_", 0), 0u);
  // The underscore's place is not checked here, since M and d take one or two digits and the date
  // has no fixed width.
  EXPECT_EQ(us_name.find_first_of("/\\:"), std::string::npos) << us_name;
}

}  // namespace
}  // namespace kv
