// Cabinets: safe member names, every real-world cabinet read as cabextract
// reads it, broken ones refused without a crash, and what we write opens
// with cabextract and gcab.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_tools/cabinet_writer.h"
#include "platform/cabinet_names.h"
#include "platform/posix/cabinet_reader.h"
#include "platform/posix/icu_codepages.h"
#include "tests/conformance/hostile_member_names.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

const std::string kCabDir = std::string(KV_INTEROP_DIR) + "/cab";

TEST(SafeMemberPathTest, KeepsEveryNameInsideTheTargetFolder) {
  // A null safe marks a name that must be refused outright. For the others the table gives the
  // exact path expected and whether a note must come with it.
  for (const kvconf::MemberNameCase& c : kvconf::kMemberNameCases) {
    SCOPED_TRACE(c.stored);
    std::string safe, note;
    const bool ok = SafeMemberPath(c.stored, &safe, &note);
    if (c.safe == nullptr) {
      EXPECT_FALSE(ok);
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(safe, c.safe);
    EXPECT_EQ(!note.empty(), c.noted) << note;
  }
}

// Every regular file below dir: relative path -> bytes.
void Collect(const std::string& dir, const std::string& prefix,
             std::map<std::string, std::string>* out) {
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened adds nothing, so it looks the same as an empty one to the
  // caller.
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // Without this skip the recursion would go round the same folder without end.
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    // lstat does not follow links, so a symbolic link is neither a folder nor a regular file here
    // and is left out; the walk cannot loop through one.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      Collect(path, prefix + name + "/", out);
    } else if (S_ISREG(st.st_mode)) {
      (*out)[prefix + name] = kvtest::ReadHostFile(path);
    }
  }
  closedir(d);
}

// The contents of a folder as a sorted list of file bodies (names differ
// where cabextract decodes legacy names in another code page).
std::vector<std::string> Bodies(const std::string& dir) {
  std::map<std::string, std::string> files;
  Collect(dir, "", &files);
  std::vector<std::string> bodies;
  for (auto& [name, bytes] : files) bodies.push_back(bytes);
  // The map is ordered by name, and the names may differ between the two tools, so the bodies are
  // sorted on their own. Equal bodies stay as separate entries, so a lost duplicate still shows.
  std::sort(bodies.begin(), bodies.end());
  return bodies;
}

// Extracts every member of a cabinet into host folder dir with safe names;
// false when the cabinet could not be opened or a member failed.
bool ExtractAll(const std::string& cab, const std::string& dir, std::vector<std::string>* names) {
  IcuCodePages cp(1251, 866);
  std::unique_ptr<CabinetReader> reader;
  if (!CabinetReader::Open(cab, cp, &reader).ok()) return false;
  // One bad member does not stop the loop: the rest are still extracted and the failure is
  // reported at the end.
  bool all = true;
  for (size_t i = 0; i < reader->members().size(); ++i) {
    std::string safe, note;
    if (!SafeMemberPath(reader->members()[i].name, &safe, &note)) {
      all = false;
      continue;
    }
    // Collects the name as stored, not the safe path the file is written under.
    names->push_back(reader->members()[i].name);
    std::string host = dir;
    size_t start = 0;
    // Makes the parent folders one level at a time: for a\b\c.txt it creates dir/a, then dir/a/b,
    // and leaves c.txt for the line after the loop. The result of mkdir is not looked at, since
    // members that share a folder find it already there.
    for (size_t pos; (pos = safe.find('\\', start)) != std::string::npos; start = pos + 1) {
      host += "/" + safe.substr(start, pos - start);
      mkdir(host.c_str(), 0755);
    }
    host += "/" + safe.substr(start);
    // Extract stands on the left so that it runs even when all is already false; the other way
    // round, && would skip the members after the first failure.
    all = reader->Extract(i, host).ok() && all;
  }
  return all;
}

// The folders are not searched recursively, which is why cabextract/bugs is listed by itself. A
// folder that does not open is passed over, and the result is sorted because readdir promises no
// order.
std::vector<std::string> InteropCabinets() {
  std::vector<std::string> out;
  for (const char* sub :
       {"cabextract", "cabextract/bugs", "gcab", "libarchive", "libmspack", "python-cabarchive"}) {
    const std::string dir = kCabDir + "/" + sub;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) continue;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".cab")
        out.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CabinetReaderTest, ReadsWhatCabextractReadsAndRefusesTheRest) {
  const std::vector<std::string> cabinets = InteropCabinets();
  // With the sample folders absent the loop below would pass without checking anything.
  ASSERT_GE(cabinets.size(), 30u);
  int opened = 0;
  for (const std::string& cab : cabinets) {
    SCOPED_TRACE(cab);
    // A fresh pair for each cabinet, so files from one cannot count towards the next.
    kvtest::TempDir theirs, ours;
    const std::string command =
        "cabextract -q -d '" + theirs.path() + "' '" + cab + "' >/dev/null 2>&1";
    // A cabextract that is not installed also gives a nonzero result and looks like a refusal; the
    // count of opened cabinets at the end catches that.
    const bool cabextract_ok = std::system(command.c_str()) == 0;
    std::vector<std::string> names;
    const bool ours_ok = ExtractAll(cab, ours.path(), &names);
    if (cabextract_ok) {
      EXPECT_TRUE(ours_ok);
      EXPECT_EQ(Bodies(ours.path()), Bodies(theirs.path()));
      ++opened;
    } else {
      EXPECT_FALSE(ours_ok);
    }
  }
  EXPECT_GE(opened, 20);
}

TEST(CabinetReaderTest, DecodesNamesAsWindowsDoes) {
  IcuCodePages cp(1251, 866);
  struct Case {
    const char* file;
    const char* name;
  } cases[] = {
      {"/cabextract/case-utf8.cab", "cyrillic\\lower\\абвгдежзийклмнопрстуфхцчшщъыьэюя"},
      {"/python-cabarchive/utf8.cab", "tést.dat"},
      {"/libmspack/normal_2files_2folders.cab", "lzx1.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<CabinetReader> reader;
    ASSERT_TRUE(CabinetReader::Open(kCabDir + c.file, cp, &reader).ok());
    bool found = false;
    for (const CabinetMember& m : reader->members()) found = found || m.name == c.name;
    EXPECT_TRUE(found) << c.name;
  }
  // A legacy (not UTF-8) name reads in the ANSI code page: KOI8-R bytes
  // come out as 1251 letters, as on a Russian Windows.
  std::unique_ptr<CabinetReader> koi8;
  ASSERT_TRUE(CabinetReader::Open(kCabDir + "/cabextract/encoding-koi8.cab", cp, &koi8).ok());
  ASSERT_FALSE(koi8->members().empty());
  // The byte 0xFF cannot occur in UTF-8, so finding it would mean a raw byte of the stored name
  // came through unconverted.
  EXPECT_EQ(koi8->members()[0].name.find('\xFF'), std::string::npos);
}

TEST(CabinetReaderTest, RefusesWhatIsNotACabinet) {
  kvtest::TempDir dir;
  IcuCodePages cp(1251, 866);
  std::unique_ptr<CabinetReader> reader;
  EXPECT_TRUE(CabinetReader::Open(dir.path() + "/missing.kv", cp, &reader).IsNotFound());
  kvtest::WriteHostFile(dir.path() + "/text.kv", "just some text, no cabinet here\r\n");
  EXPECT_TRUE(CabinetReader::Open(dir.path() + "/text.kv", cp, &reader).IsCorruption());
  kvtest::WriteHostFile(dir.path() + "/empty.kv", "");
  EXPECT_FALSE(CabinetReader::Open(dir.path() + "/empty.kv", cp, &reader).ok());
  EXPECT_FALSE(CabinetReader::Open(dir.path(), cp, &reader).ok());
}

// Large MSZIP members, decoded in one pass through a buffer smaller than
// the folder: every member comes out whole in order and out of order, and a
// damaged block fails its member as libmspack reports it, leaving no file.
TEST(CabinetReaderTest, ExtractsLargeFoldersInAnyOrder) {
  kvtest::TempDir dir;
  IcuCodePages cp(1251, 866);
  // Text that repeats with changes, so matches reach back across blocks.
  std::vector<std::string> bodies;
  std::vector<CabinetInput> inputs;
  // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same text on each run. The
  // first step yields 1103527590, so the first line begins with part2590.dll and 228.
  uint32_t seed = 1;
  for (int f = 0; f < 4; ++f) {
    std::string body;
    // The first three bodies run just past 1500000 bytes. The last stops after one line, which is
    // already longer than 10, so a tiny member follows the large ones.
    while (body.size() < (f == 3 ? 10 : 1500000u)) {
      seed = seed * 1103515245 + 12345;
      body += "part" + std::to_string(seed % 5000) + ".dll\t" + std::to_string(seed % 977) +
              "\tC:\\Program Files\\Zelvant\\Lib\\\r\n";
    }
    const std::string path = dir.path() + "/in" + std::to_string(f);
    kvtest::WriteHostFile(path, body);
    bodies.push_back(body);
    inputs.push_back({"file" + std::to_string(f) + ".txt", path});
  }
  const std::string cab = dir.path() + "/big.kv";
  ASSERT_TRUE(WriteCabinet(cab, inputs, true, nullptr).ok());

  std::unique_ptr<CabinetReader> reader;
  ASSERT_TRUE(CabinetReader::Open(cab, cp, &reader).ok());
  ASSERT_EQ(reader->members().size(), bodies.size());
  // The second order goes backwards and asks for member 2 twice on the same reader, so Extract
  // cannot count on the wanted data lying ahead of where the last call stopped.
  for (const std::vector<size_t>& order :
       {std::vector<size_t>{0, 1, 2, 3}, std::vector<size_t>{3, 1, 0, 2, 2}}) {
    for (size_t i : order) {
      const std::string out = dir.path() + "/out" + std::to_string(i);
      ASSERT_TRUE(reader->Extract(i, out).ok()) << i;
      EXPECT_EQ(kvtest::ReadHostFile(out), bodies[i]) << i;
    }
  }

  // One byte changed in the middle of the compressed data.
  std::string bytes = kvtest::ReadHostFile(cab);
  // XOR with a nonzero value is certain to change the byte, and the file keeps its length.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
  const std::string damaged = dir.path() + "/damaged.kv";
  kvtest::WriteHostFile(damaged, bytes);
  // The damage lies in the data and not in the headers, so opening must still succeed and the
  // error must come from Extract.
  ASSERT_TRUE(CabinetReader::Open(damaged, cp, &reader).ok());
  int failed = 0;
  for (size_t i = 0; i < reader->members().size(); ++i) {
    const std::string out = dir.path() + "/bad" + std::to_string(i);
    const Status s = reader->Extract(i, out);
    // Members that the damage does not touch may still succeed, but then their contents must be
    // right; the count after the loop requires at least one failure.
    if (s.ok()) {
      EXPECT_EQ(kvtest::ReadHostFile(out), bodies[i]) << i;
    } else {
      EXPECT_TRUE(s.IsCorruption()) << s.message();
      struct stat st;
      EXPECT_NE(stat(out.c_str(), &st), 0) << "a failed member leaves no file";
      ++failed;
    }
  }
  EXPECT_GE(failed, 1);
}

TEST(CabinetWriterTest, WritesCabinetsThatOtherToolsOpen) {
  kvtest::TempDir src, out, theirs, gcab_out;
  std::vector<CabinetInput> inputs;
  std::string big;
  // Makes 388890 bytes, far more than the 32768 that one cabinet data block can hold, so this
  // member spans several blocks.
  for (int i = 0; i < 20000; ++i) big += "строка " + std::to_string(i) + "\r\n";
  const std::pair<const char*, std::string> files[] = {
      {"Kvinta!.txt", "summary\r\n"},
      {"(cmd)ipconfig.txt", big},
      {"empty.txt", ""},
      {"Программы.csv", "Имя\tВерсия\r\n"},
  };
  for (const auto& [name, bytes] : files) {
    kvtest::WriteHostFile(src.path() + "/" + name, bytes);
    inputs.push_back({name, src.path() + "/" + name});
  }
  std::vector<std::string> progress;
  const std::string cab = out.path() + "/Kvinta.CAB";
  ASSERT_TRUE(WriteCabinet(cab, inputs, true, [&](const CabinetInput& in, uint64_t) {
                progress.push_back(in.name);
              }).ok());
  // The callback must run once per input, the empty file included.
  EXPECT_EQ(progress.size(), inputs.size());

  ASSERT_EQ(std::system(("cabextract -q -d '" + theirs.path() + "' '" + cab + "'").c_str()), 0);
  // gcab is started from inside the folder that is to receive the files.
  ASSERT_EQ(std::system(("cd '" + gcab_out.path() + "' && gcab -x '" + cab + "'").c_str()), 0);
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(kvtest::ReadHostFile(theirs.path() + "/" + name), bytes) << name;
    EXPECT_EQ(kvtest::ReadHostFile(gcab_out.path() + "/" + name), bytes) << name;
  }
  std::vector<std::string> names;
  kvtest::TempDir ours;
  ASSERT_TRUE(ExtractAll(cab, ours.path(), &names));
  EXPECT_EQ(kvtest::ReadHostFile(ours.path() + "/Программы.csv"), "Имя\tВерсия\r\n");

  // A missing input fails and leaves no cabinet behind.
  inputs.push_back({"gone.txt", src.path() + "/gone.txt"});
  EXPECT_FALSE(WriteCabinet(out.path() + "/second.cab", inputs, true, nullptr).ok());
  struct stat st;
  EXPECT_NE(stat((out.path() + "/second.cab").c_str(), &st), 0);
}

// The files port reads a result's cabinet into memory without the
// expander: every member whole, names as stored; too much declared is
// refused before anything is decoded, and whatever it does not read itself
// (not a cabinet, a damaged one) is left to the expander.
TEST(CabinetReaderTest, TheFilesPortReadsACabinetIntoMemory) {
  kvtest::MachineBuilder builder;
  std::unique_ptr<SimulatedMachine> machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  Platform& p = machine->platform();
  kvtest::TempDir src;
  std::string big;
  for (int i = 0; i < 30000; ++i) big += "строка " + std::to_string(i) + "\r\n";
  const std::pair<std::string, std::string> files[] = {
      {"Kvinta!.txt", "summary\r\n"}, {"(cmd)ipconfig.txt", big}, {"empty.txt", ""}};
  std::vector<CabinetInput> inputs;
  for (const auto& [name, bytes] : files) {
    kvtest::WriteHostFile(src.path() + "/" + name, bytes);
    inputs.push_back({name, src.path() + "/" + name});
  }
  const std::string temp = "C:\\Users\\user\\AppData\\Local\\Temp\\";
  ASSERT_TRUE(WriteCabinet(builder.HostPath(temp + "r.kv"), inputs, true, nullptr).ok());

  std::vector<CabinetMemberData> members;
  // The name is asked for in capitals although the host file is r.kv, so the port has to match it
  // without regard to case. The limits are 1048576 bytes for one member and 2097152 for all
  // together; big is 588890 bytes and fits both.
  ASSERT_TRUE(p.files.ReadCabinet(temp + "R.KV", p.codepages, 1 << 20, 1 << 21, &members).ok());
  ASSERT_EQ(members.size(), 3u);
  for (size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].name, files[i].first);
    EXPECT_EQ(members[i].bytes, files[i].second) << files[i].first;
  }
  // The limit for one member is a single byte short of big, while the total is ample.
  EXPECT_EQ(
      p.files.ReadCabinet(temp + "r.kv", p.codepages, big.size() - 1, 1 << 21, &members).code(),
      Status::Code::kInvalidArgument);
  // Here each member fits, but the total does not: big plus the 9 bytes of the summary is 588899,
  // over a limit of 588890.
  EXPECT_EQ(p.files.ReadCabinet(temp + "r.kv", p.codepages, 1 << 20, big.size(), &members).code(),
            Status::Code::kInvalidArgument);

  std::string bytes = kvtest::ReadHostFile(builder.HostPath(temp + "r.kv"));
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
  builder.File(temp + "damaged.kv", bytes);
  builder.File(temp + "text.kv", "not a cabinet");
  for (const char* name : {"damaged.kv", "text.kv", "missing.kv"}) {
    // The same vector serves all the reads, so a failed one must leave it empty and not holding
    // members of an earlier cabinet.
    EXPECT_FALSE(p.files.ReadCabinet(temp + name, p.codepages, 1 << 20, 1 << 21, &members).ok())
        << name;
    EXPECT_TRUE(members.empty()) << name;
  }
}

}  // namespace
}  // namespace kv
