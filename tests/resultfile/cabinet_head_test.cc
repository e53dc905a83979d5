// What is wrong with a file offered as a result, from its first bytes.

#include "resultfile/cabinet_head.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

using ::testing::HasSubstr;

// A cabinet header announcing total bytes.
std::string Head(uint32_t total) {
  std::string head = "MSCF";
  head += std::string(4, '\0');
  for (int i = 0; i < 4; ++i) head += static_cast<char>((total >> (8 * i)) & 0xFF);
  head.resize(kCabinetHeadSize, '\0');
  return head;
}

TEST(CabinetHeadTest, NamesWhatIsWrong) {
  struct Case {
    std::string head;
    uint64_t file_size;
    const char* says;  // "" for a sound cabinet
  };
  const Case cases[] = {
      {Head(20788), 20788, ""},
      {Head(20788), 30000, ""},  // bytes after the cabinet do no harm
      {Head(20788), 3000,
       "is truncated: 17788 bytes missing (the cabinet has 20788 bytes, the file 3000 bytes)"},
      {Head(100), 99, "is truncated: 1 byte missing"},
      {"MSCF\0\0", 6, "ends inside the cabinet header"},
      {"MS", 2, "ends inside the cabinet header"},
      {"", 0, "is empty"},
      {"{\\rtf1 hello", 12, "is not a result file"},
      {"PK\3\4", 4, "is not a result file"},
  };
  for (const Case& c : cases) {
    const std::string said = CheckCabinetHead(c.head, c.file_size);
    if (std::string(c.says).empty()) {
      EXPECT_EQ(said, "") << c.file_size;
    } else {
      EXPECT_THAT(said, HasSubstr(c.says)) << c.file_size;
    }
  }
}

}  // namespace
}  // namespace kv
