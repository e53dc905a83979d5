// The code-page, text and profile ports, the same on the stand-in and on
// the Windows API (a Russian locale: ANSI 1251, OEM 866).

#include <gtest/gtest.h>

#include "tests/conformance/conformance_env.h"

namespace kvconf {
namespace {

class TextConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = Env::Create({});
    ASSERT_NE(env_, nullptr);
  }
  kv::Platform& p() { return env_->platform(); }
  std::unique_ptr<Env> env_;
};

TEST_F(TextConformance, TheMachineHasRussianCodePages) {
  EXPECT_EQ(p().codepages.AnsiCodePage(), 1251u);
  EXPECT_EQ(p().codepages.OemCodePage(), 866u);
}

TEST_F(TextConformance, ConvertsBetweenUtf8AndTheCodePages) {
  struct Row {
    unsigned page;
    std::string utf8;
    std::string bytes;
  };
  const Row rows[] = {
      {1251, "Привет, Ёж №5",
       "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6 \xB9"
       "5"},
      {866, "Привет, Ёж", "\x8F\xE0\xA8\xA2\xA5\xE2, \xF0\xA6"},
      {1252, "café", "caf\xE9"},
      {1200, "Aя", std::string("A\0\x4F\x04", 4)},
      {1201, "Aя", std::string("\0A\x04\x4F", 4)},
      {65001, "Ёж", "Ёж"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(p().codepages.FromUtf8(row.utf8, row.page), row.bytes) << row.page;
    EXPECT_EQ(p().codepages.ToUtf8(row.bytes, row.page), row.utf8) << row.page;
  }
  // What a page cannot hold becomes '?', never a look-alike letter.
  EXPECT_EQ(p().codepages.FromUtf8("é€中", 866), "???");
  EXPECT_EQ(p().codepages.FromUtf8("中", 1251), "?");
  // An odd trailing byte of UTF-16 is dropped.
  EXPECT_EQ(p().codepages.ToUtf8(std::string("A\0B", 3), 1200), "A");
}

TEST_F(TextConformance, CaseMappingAndComparisonCoverCyrillic) {
  EXPECT_EQ(p().text.ToLower("ПРИВЕТ Ёж ABC"), "привет ёж abc");
  EXPECT_EQ(p().text.ToUpper("привет ёж abc"), "ПРИВЕТ ЁЖ ABC");
  EXPECT_TRUE(p().text.EqualNoCase("Program Files\\ПАПКА", "program files\\папка"));
  EXPECT_FALSE(p().text.EqualNoCase("папка", "папки"));
}

TEST_F(TextConformance, CollationPutsLatinBeforeCyrillicAndHonoursCase) {
  EXPECT_LT(p().text.Collate("zebra", "арбуз", false), 0);
  EXPECT_LT(p().text.Collate("арбуз", "банан", false), 0);
  // Ё sorts with Е, differing from it only after the letters that follow.
  EXPECT_GT(p().text.Collate("ель", "ёж", false), 0);
  EXPECT_EQ(p().text.Collate("Арбуз", "арбуз", true), 0);
  EXPECT_NE(p().text.Collate("Арбуз", "арбуз", false), 0);
  EXPECT_GT(p().text.Collate("b", "A", true), 0);
}

TEST_F(TextConformance, ProfileFilesReadAndWriteAsWindowsDoes) {
  const std::string ini = env_->Scratch() + "\\Настройки.ini";
  kv::Profile& profile = p().profile;
  EXPECT_EQ(profile.ReadString(ini, "Раздел", "Ключ", "нет"), "нет");
  ASSERT_TRUE(profile.WriteString(ini, "Раздел", "Ключ", "Значение").ok());
  ASSERT_TRUE(profile.WriteString(ini, "Раздел", "Второй", "2").ok());
  ASSERT_TRUE(profile.WriteString(ini, "Other", "Key", "v").ok());
  ASSERT_TRUE(profile.WriteString(ini, "Раздел", "Ключ", "Новое").ok());
  ASSERT_TRUE(profile.WriteString(ini, "OTHER", "KEY", "w").ok());
  EXPECT_EQ(profile.ReadString(ini, "Раздел", "Ключ", ""), "Новое");
  EXPECT_EQ(profile.ReadString(ini, "other", "key", ""), "w");
  EXPECT_EQ(profile.ReadInteger(ini, "Раздел", "Второй", 0), 2);
  EXPECT_EQ(profile.ReadString(ini, "Other", "Missing", "d"), "d");
  std::string bytes;
  ASSERT_TRUE(p().files.ReadFileBytes(ini, &bytes).ok());
  // An ANSI file: a section and a key keep the spelling they were first
  // written with. The stand-in puts an empty line before a new section,
  // Wine does not; empty lines are left out of the comparison.
  std::string text = p().codepages.ToUtf8(bytes, 1251);
  for (size_t at; (at = text.find("\r\n\r\n")) != std::string::npos;) text.erase(at, 2);
  EXPECT_EQ(text, "[Раздел]\r\nКлюч=Новое\r\nВторой=2\r\n[Other]\r\nKey=w\r\n");

  // Blanks around values are not part of them.
  ASSERT_TRUE(p().files.WriteFileBytes(ini, "[s]\r\nk =  spaced  \r\n").ok());
  EXPECT_EQ(profile.ReadString(ini, "s", "k", ""), "spaced");

  const kv::Status no_folder = profile.WriteString(ini + "\\nowhere\\x.ini", "s", "k", "v");
  EXPECT_FALSE(no_folder.ok());
}

}  // namespace
}  // namespace kvconf
