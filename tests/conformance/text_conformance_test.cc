// The code-page, text and profile ports, the same on the stand-in and on
// the Windows API (a Russian locale: ANSI 1251, OEM 866).

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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

// A text with its control characters spelled out, for failure messages.
std::string Shown(const std::string& text) {
  std::string shown = "\"";
  for (const char c : text) {
    if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Texts a port keys must sort by their keys exactly as Collate orders them:
// sorted by key, every pair of neighbours compares alike (equal keys for
// equal texts only), and so does every pair drawn at random, which does not
// lean on either order being transitive. The texts are the names of a file
// inventory at their most awkward: the same library name in several
// spellings, separators Windows weighs apart from letters, Ё beside Е, case
// variants, blanks and tabs.
TEST_F(TextConformance, CollationKeysOrderTextsAsCollateDoes) {
  const std::vector<std::string> names = {
      "aa.dll",    "AA.DLL", "Aa.dll", "aa-dll", "aa_dll", "a'a.dll", "aa.dl",       "aa.dlll",
      "aa dll",    "aa",     "ab.dll", "ёж.txt", "Ёж.txt", "еж.txt",  "ЕЖ.TXT",      "Ель",
      "Компонент", "co-op",  "coop",   "co'op",  "10.dll", "9.dll",   "lib\\aa.dll", ""};
  const std::vector<std::string> pieces = {
      "a", "A", "b", "B", "c", "C", "l", "L", "o", "O", "z", "Z", "é", "É", "а", "А", "б", "Б", "е",
      "Е", "ё", "Ё", "ж", "Ж", "й", "Й", "я", "Я", "ъ", "0", "1", "2", "9", "10", ".", ",", "-",
      "_", "'", "(", ")", "!", "~", "@", "\\", "/", "[", "#", "$", "&", "+", "=", ";", " ", "  ",
      "\t", "\r\n", "aa.dll", "AA", ".dll", "dll", "-x", "Компонент",
      // A soft hyphen (ignored by collation), é spelled with a combining
      // accent, a character beyond 16 bits, a cut UTF-8 sequence, a NUL.
      "\u00AD", "e\u0301", "\U0001F600", "\xD0", std::string(1, '\0')};
  std::mt19937 random(14);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  std::vector<std::string> texts = names;
  // Long texts of letters that weigh as several (a ligature, ß), whose keys
  // outgrow a few bytes per character, beside their spelled-out forms.
  for (const char* letters : {"\uFB03", "ffi", "\u00DF", "ss"}) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += letters;
    texts.push_back(text);
    texts.push_back(text + "aa.dll");
  }
  while (texts.size() < 3000) {
    std::string text = pick(2) == 0 ? names[pick(names.size())] : "";
    for (size_t count = pick(7); count > 0; --count) {
      const std::string& piece = pieces[pick(pieces.size())];
      text.insert(pick(3) == 0 ? 0 : text.size(), piece);
    }
    texts.push_back(text);
  }

  for (const bool ignore_case : {true, false}) {
    SCOPED_TRACE(ignore_case ? "ignoring case" : "with case");
    struct Keyed {
      std::string text, key;
    };
    std::vector<Keyed> keyed;
    const std::string before = "\x01kept";
    for (const std::string& text : texts) {
      std::string key = before;
      if (!p().text.AppendCollationKey(text, ignore_case, &key)) {
        EXPECT_EQ(key, before) << "a text not keyed leaves the key as it was: " << Shown(text);
        continue;
      }
      ASSERT_EQ(key.compare(0, before.size(), before), 0) << "the key is appended";
      keyed.push_back({text, key.substr(before.size())});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    int failures = 0;
    auto expect_alike = [&](const Keyed& a, const Keyed& b) {
      const int by_key = Sign(a.key.compare(b.key));
      const int collated = Sign(p().text.Collate(a.text, b.text, ignore_case));
      if (by_key == collated) return;
      ADD_FAILURE() << Shown(a.text) << " vs " << Shown(b.text) << ": keys " << by_key
                    << ", Collate " << collated;
      ++failures;
    };
    for (size_t i = 0; i + 1 < keyed.size() && failures < 20; ++i) {
      expect_alike(keyed[i], keyed[i + 1]);
    }
    for (int i = 0; i < 20000 && !keyed.empty() && failures < 20; ++i) {
      expect_alike(keyed[pick(keyed.size())], keyed[pick(keyed.size())]);
    }
    // Both ports key plain names when case is ignored; with no text keyed
    // the check above would prove nothing.
    if (ignore_case) {
      EXPECT_GT(keyed.size(), texts.size() / 4);
    }
  }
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
  // written with, and a new section follows the last line with no empty
  // line before it.
  EXPECT_EQ(p().codepages.ToUtf8(bytes, 1251),
            "[Раздел]\r\nКлюч=Новое\r\nВторой=2\r\n[Other]\r\nKey=w\r\n");

  // Blanks around values are not part of them.
  ASSERT_TRUE(p().files.WriteFileBytes(ini, "[s]\r\nk =  spaced  \r\n").ok());
  EXPECT_EQ(profile.ReadString(ini, "s", "k", ""), "spaced");

  const kv::Status no_folder = profile.WriteString(ini + "\\nowhere\\x.ini", "s", "k", "v");
  EXPECT_FALSE(no_folder.ok());
}

}  // namespace
}  // namespace kvconf
