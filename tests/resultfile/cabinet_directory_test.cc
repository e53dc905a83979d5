// The directory of a result's cabinet, read before unpacking, and the
// limits its declared sizes are held to.

#include "resultfile/cabinet_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_tools/cabinet_writer.h"
#include "platform/posix/icu_codepages.h"
#include "tests/support/cabinet_bytes.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::HasSubstr;

// Builds a real cabinet and returns its bytes. The host files are called m0, m1 and so on, so a
// member name goes only into the cabinet and never has to be valid on the host. EXPECT is used
// because gtest's ASSERT macros cannot stand in a function that returns a value.
std::string Cabinet(const std::vector<std::pair<std::string, std::string>>& members) {
  kvtest::TempDir dir;
  std::vector<CabinetInput> inputs;
  for (size_t i = 0; i < members.size(); ++i) {
    const std::string host = dir.path() + "/m" + std::to_string(i);
    kvtest::WriteHostFile(host, members[i].second);
    inputs.push_back({members[i].first, host});
  }
  EXPECT_TRUE(WriteCabinet(dir.path() + "/c.kv", inputs, true, nullptr).ok());
  return kvtest::ReadHostFile(dir.path() + "/c.kv");
}

// The returned reader refers to bytes without copying them, so the string must outlive it. Reading
// past the end still returns true with fewer bytes or none: 36 bytes asked at offset 0 of a
// 20-byte string give 20. A cut file therefore shows up as a short read, not as a failed one. The
// offset is compared first because substr throws when it lies beyond the end.
ReadAt ReadAtBytes(const std::string& bytes) {
  return [&bytes](uint64_t offset, size_t n, std::string* out) {
    *out = offset < bytes.size() ? bytes.substr(offset, n) : "";
    return true;
  };
}

// Returns the reader's complaint, empty when the directory was read. members is filled either way;
// whole is for tests that need more than the member list.
std::string Read(const std::string& bytes, std::vector<DeclaredMember>* members,
                 CabinetDirectory* whole = nullptr) {
  static IcuCodePages codepages(1251, 866);
  CabinetDirectory directory;
  const std::string why = ReadCabinetDirectory(ReadAtBytes(bytes), codepages, 1251, &directory);
  *members = directory.members;
  if (whole != nullptr) *whole = directory;
  return why;
}

TEST(CabinetDirectoryTest, ListsEveryMemberWithItsDeclaredSize) {
  // 70000 bytes do not fit one cabinet data block, which holds at most 32768 uncompressed bytes,
  // so the size expected below must be that of the whole member.
  const std::string cab =
      Cabinet({{"software.txt", std::string(70000, 'a')}, {"Журнал.txt", "x"}, {"empty", ""}});
  std::vector<DeclaredMember> members;
  ASSERT_EQ(Read(cab, &members), "");
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].name, "software.txt");
  EXPECT_EQ(members[0].size, 70000u);
  EXPECT_EQ(members[1].name, "Журнал.txt");
  EXPECT_EQ(members[1].size, 1u);
  EXPECT_EQ(members[2].size, 0u);

  // A second cabinet after the first, which an expander that searches its
  // file would unpack too, counts as well.
  ASSERT_EQ(Read(cab + "junk" + Cabinet({{"hidden.txt", std::string(5000, 'b')}}), &members), "");
  // Three members from the first cabinet and one from the second. The four bytes of "junk" keep
  // the second from starting right where the first ends, so it has to be searched for.
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[3].name, "hidden.txt");
  EXPECT_EQ(members[3].size, 5000u);

  // So does one inside the span a first cabinet's header claims but does
  // not use.
  std::string first = Cabinet({{"a.txt", "a"}});
  const std::string inner = Cabinet({{"inner.txt", std::string(6000, 'c')}});
  // Large enough to cover the inner cabinet and the 100 zero bytes put after it below, so the
  // claimed size equals the file's length and the file does not look truncated.
  const uint32_t claimed = static_cast<uint32_t>(first.size() + inner.size() + 100);
  // Bytes 8 to 11 of the header hold the cabinet's total size, lowest byte first: 0x1234 is stored
  // as 34 12 00 00.
  for (int i = 0; i < 4; ++i) first[8 + i] = static_cast<char>((claimed >> (8 * i)) & 0xFF);
  ASSERT_EQ(Read(first + inner + std::string(100, '\0'), &members), "");
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1].name, "inner.txt");
  EXPECT_EQ(members[1].size, 6000u);
}

TEST(CabinetDirectoryTest, ADamagedDirectorySaysWhat) {
  const std::string cab = Cabinet({{"a.txt", "a"}, {"b.txt", "b"}});
  // The low two bytes of the offset of the first file entry, enough for a cabinet this small. The
  // casts stop a byte above 0x7F from turning negative and filling the upper bits.
  const size_t entries = static_cast<unsigned char>(cab[16]) | static_cast<unsigned char>(cab[17])
                                                                   << 8;
  std::string unterminated = cab;
  // An entry has 16 fixed bytes before its name. Overwriting everything from there to the end
  // leaves no NUL that could close the first name.
  for (size_t i = entries + 16; i < unterminated.size(); ++i) unterminated[i] = 'n';
  struct Case {
    std::string bytes;
    const char* says;
  };
  // Twenty bytes are less than the 36-byte fixed header. Ten bytes past the start of the list end
  // inside the first entry, hence 0 of 2.
  const Case cases[] = {
      {cab.substr(0, 20), "нет полного заголовка"},
      {"MSCX" + cab.substr(4), "нет полного заголовка"},
      {cab.substr(0, entries + 10), "список файлов кончается после 0 из 2"},
      {unterminated, "имя файла 1 не кончается"},
  };
  for (const Case& c : cases) {
    std::vector<DeclaredMember> members;
    EXPECT_THAT(Read(c.bytes, &members), HasSubstr(c.says));
  }
}

TEST(CabinetDirectoryTest, DeclaredSizesAreHeldToTheLimits) {
  const uint64_t gib = uint64_t{1} << 30;
  struct Case {
    std::vector<DeclaredMember> members;
    UnpackLimits limits;
    const char* says;  // "" when they fit
  };
  // Both limits are tested at their edge. A member of exactly 1 GiB passes and one more byte is
  // refused. The first row's total is above 1 GiB and still fits, since that limit applies to each
  // member alone; without a free space figure the total is not checked. With one, the sum plus
  // kFreeSpaceMargin may equal the free space: 10 MB and the 64 MB reserve fit in 74 MB, but not
  // with another byte.
  const Case cases[] = {
      {{{"a.txt", 100}, {"b.txt", gib}}, {gib, std::nullopt}, ""},
      {{{"a.txt", 100}, {"b.txt", gib + 1}},
       {gib, std::nullopt},
       "Файл \"r.kv\" не открыт: файл \"b.txt\" в нём объявляет размер 1,0 ГБ (1073741825 байт), "
       "больше допустимых 1,0 ГБ ([Viewer] MaxMemberMB в Kvinta.ini)"},
      {{{"a.txt", 10 << 20}}, {gib, (10 << 20) + kFreeSpaceMargin}, ""},
      {{{"a.txt", 10 << 20}, {"b.txt", 1}},
       {gib, (10 << 20) + kFreeSpaceMargin},
       "Файл \"r.kv\" не открыт: его файлы займут 10 МБ (10485761 байт; самый большой — "
       "\"a.txt\", 10 МБ), а на диске свободно 74 МБ, из них 64 МБ остаются в запасе"},
      {{}, {gib, 0}, ""},
  };
  for (const Case& c : cases) {
    CabinetDirectory directory;
    directory.members = c.members;
    EXPECT_EQ(CheckDeclaredSizes(directory, c.limits, "r.kv"), c.says);
  }
}

// A result is one cabinet in one file: a directory that says its cabinet
// continues in another file, or starts in one, is refused whatever its
// sizes, since the expanders would read the other part from beside it.
TEST(CabinetDirectoryTest, APartOfASetIsRefusedNamingTheOtherPart) {
  const std::string cab = Cabinet({{"software.txt", "x"}});
  // The length is given because the text contains NULs: 9 letters and a NUL for the file name, 6
  // and a NUL for the disk name, 17 in all. Without it the string would end after "first.cab".
  const std::string prev = std::string("first.cab\0disk 1\0", 17);
  const std::string next = std::string("third.cab\0disk 3\0", 17);
  std::string continued = cab;
  // Offset 16 of the header leads to the first file entry, and the two bytes at 8 in that entry
  // are its folder index. Here only the member shows that the cabinet is split; the header flags
  // stay clear.
  kvtest::CabPut(continued, kvtest::CabGet32(cab, 16) + 8, 0xFFFE,
                 2);  // the member goes on in the next file
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  // Flag 0x1 announces a previous part and 0x2 a next one. With both, the previous part's strings
  // come first, and the reader must pass them and the 300 reserved bytes to reach "third.cab",
  // which is the name the message prefers.
  const Case cases[] = {
      {"a next part", kvtest::SetPart(cab, 0x2, "", next), " (другая часть — \"third.cab\")"},
      {"a previous part", kvtest::SetPart(cab, 0x1, "", prev), " (другая часть — \"first.cab\")"},
      {"both, after a reserved area", kvtest::SetPart(cab, 0x3, std::string(300, 'r'), prev + next),
       " (другая часть — \"third.cab\")"},
      {"a member that continues, no names", continued, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DeclaredMember> members;
    CabinetDirectory directory;
    // Reading succeeds and still lists the member; it is CheckDeclaredSizes that turns the set
    // down, so a caller has to run both.
    ASSERT_EQ(Read(c.bytes, &members, &directory), "");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "software.txt");
    EXPECT_TRUE(directory.part_of_set);
    EXPECT_EQ(CheckDeclaredSizes(directory, {}, "r.kv"),
              std::string("Файл \"r.kv\" не открыт: это часть кабинета из нескольких файлов") +
                  c.says + ", а результат всегда один файл; другие части не читаются");
  }
  // A whole cabinet is no part of a set.
  std::vector<DeclaredMember> members;
  CabinetDirectory directory;
  // The same bytes before any change, which shows that the refusals above come from the edits and
  // not from the cabinet itself.
  ASSERT_EQ(Read(cab, &members, &directory), "");
  EXPECT_FALSE(directory.part_of_set);
  EXPECT_EQ(CheckDeclaredSizes(directory, {}, "r.kv"), "");
}

}  // namespace
}  // namespace kv
