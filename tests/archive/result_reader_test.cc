// What a result gives the archive: the facts of the run from its node
// texts, the products from the vendor's registry branch.

#include <gtest/gtest.h>

#include "archive/result_reader.h"

namespace {

// Each fact is taken from the text that carries it: the Windows, domain, computer and user lines
// from software.txt, the memory from hardware.txt, the run itself from Kvinta!.txt. The software
// text has two domain lines, and the short name ZELVANT is the one expected, not zelvant.local.
TEST(ResultFactsTest, ReadsTheFactsOfARunFromItsTexts) {
  const std::vector<kv::FileLines> texts = {
      {"software.txt",
       {"Windows:",
        "Microsoft Windows 10 Pro  [18362.1.amd64fre.19h1_release.190318-1202]  -  C:\\WINDOWS",
        "WinVer:1909", "64-разрядная операционная система.", " ", "Имя домена: ZELVANT",
        "Domain: zelvant.local", "Имя компьютера: WS-KOLESOV", "Имя пользователя: kolesov"}},
      {"hardware.txt", {"Память:", "16 384 Мб -- Всего физической памяти (в байтах): 17179869184"}},
      {"Kvinta!.txt",
       {"********** Начало сбора информации 05.03.2024 - 9:07:41 | Тип: \"Основной \"  **********",
        "Информация о системе - 00:00:03",
        "********** Сбор информации завершен 05.03.2024 - 9:08:02 |  Выполнен за: ..."}},
  };
  const kv::ResultFacts facts = kv::FactsFromTexts(texts);
  EXPECT_EQ(facts.computer, "WS-KOLESOV");
  EXPECT_EQ(facts.user, "kolesov");
  EXPECT_EQ(facts.domain, "ZELVANT");
  EXPECT_EQ(facts.windows_name, "Microsoft Windows 10 Pro");
  // The version comes from the "WinVer:" line, not from the build 18362 in the brackets of the
  // name line.
  EXPECT_EQ(facts.windows_version, "1909");
  EXPECT_EQ(facts.bitness, 64);
  // What stands before the "--" is kept, with the space inside 16 384; the byte count after it is
  // dropped.
  EXPECT_EQ(facts.memory, "16 384 Мб");
  // The start line's 05.03.2024 is read day first and the hour is padded, so 9:07:41 becomes
  // 09:07:41. The closing line's 9:08:02 must not replace it.
  EXPECT_EQ(facts.run_time, "2024-03-05 09:07:41");
  // The quoted type ends in a space in the log, and the fact is expected without it.
  EXPECT_EQ(facts.variant, "Основной");
  EXPECT_EQ(facts.ended, "finished");
}

TEST(ResultFactsTest, RunTimesInEveryDateOrderAndHowTheRunEnded) {
  struct Case {
    std::string line;
    std::string run_time;
    std::string ended;
  };
  // Dotted dates are day first and dashed ones year first. In "2.1.24 - 7:05" the day is 2 and the
  // month 1, the year gains its century and the missing seconds become 00. A start line with no
  // date leaves the time empty.
  const Case cases[] = {
      {"*** Начало сбора информации 31.12.2023 - 23:59:59 | Тип: \"Полный \" ***",
       "2023-12-31 23:59:59", ""},
      {"*** Начало сбора информации 2024-01-02 - 7:05:00 | Тип: \"x\" ***", "2024-01-02 07:05:00",
       ""},
      {"*** Начало сбора информации 2.1.24 - 7:05 | Тип: \"x\" ***", "2024-01-02 07:05:00", ""},
      {"*** Начало сбора информации без даты ***", "", ""},
  };
  for (const Case& c : cases) {
    const kv::ResultFacts facts = kv::FactsFromTexts({{"Kvinta!.txt", {c.line}}});
    EXPECT_EQ(facts.run_time, c.run_time) << c.line;
  }
  const kv::ResultFacts stopped =
      kv::FactsFromTexts({{"Kvinta!.txt",
                           {"*** Начало сбора информации 01.01.2024 - 1:00:00 ***",
                            "*** СТОП 01.01.2024 - 1:00:05 ***"}}});
  // The "СТОП" line marks a run that was stopped, where a finished one has "Сбор информации
  // завершен".
  EXPECT_EQ(stopped.ended, "stopped");
  // Texts of other files and damaged lines give nothing and break nothing.
  const kv::ResultFacts none = kv::FactsFromTexts({{"other.txt", {"Имя компьютера: X"}},
                                                   {"software.txt", {"Windows:"}},
                                                   {"hardware.txt", {"Память:"}}});
  // The line itself is well formed, but the name of its file decides whether it is read.
  EXPECT_EQ(none.computer, "");
  // A heading with no line after it must not make the reader go past the end of the text.
  EXPECT_EQ(none.windows_name, "");
}

TEST(ResultProductsTest, ReadsProductsFromTheVendorsBranch) {
  const std::vector<std::string> lines = {
      "Windows Registry Editor Version 5.00",
      "",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\VELMAR-3D]",
      "\"CurrentVersion\"=\"21\"",
      "",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\VELMAR-3D\\21]",
      "\"InstallPath\"=\"C:\\\\Program Files (x86)\\\\Zelvant\\\\VELMAR-3D\\\\\"",
      "\"Version\"=\"21.0.3.1187\"",
      "",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\Pelgrin]",
      "\"CurrentVersion\"=\"5.2\"",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\Velmar]",
      "\"SharedLibs\"=\"C:\\\\Libs\\\\\"",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\NewThing]",
      "\"CurrentVersion\"=\"1\"",
      "\"Broken=\"",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\X]",
      "\"CurrentVersion\"=\"9\"",
      "[unterminated",
  };
  const std::vector<kv::ProductFound> products = kv::ProductsFromRegistryText(lines);
  // Velmar holds just SharedLibs and makes no product, and Other\X lies outside the vendor's
  // branch. The damaged value and the unterminated key are passed over. The order expected is that
  // of the registry keys, not of the lines or of the shown names, by which ВЕЛМАР-3D would precede
  // ПЕЛГРИН.
  ASSERT_EQ(products.size(), 3u);
  EXPECT_EQ(products[0].name, "NewThing");  // a key the catalogue does not name
  EXPECT_EQ(products[0].version, "1");
  EXPECT_EQ(products[1].name, "ПЕЛГРИН");
  EXPECT_EQ(products[1].registry_key, "Pelgrin");
  // Found under WOW6432Node as well; with no version subkey, CurrentVersion serves as the version.
  EXPECT_EQ(products[1].version, "5.2");
  EXPECT_EQ(products[1].folder, "");
  EXPECT_EQ(products[2].name, "ВЕЛМАР-3D");
  EXPECT_EQ(products[2].registry_key, "VELMAR-3D");
  // The full Version in the subkey 21 wins over the parent's CurrentVersion "21".
  EXPECT_EQ(products[2].version, "21.0.3.1187");
  // Doubled backslashes of the registry text come out single, and the closing one stays.
  EXPECT_EQ(products[2].folder, "C:\\Program Files (x86)\\Zelvant\\VELMAR-3D\\");
}

}  // namespace
