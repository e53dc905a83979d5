/*
 * Runs the registry readers against a simulated machine whose registry is given as .reg text, and
 * checks both what they return and what they write to the event log. Each test fills a
 * MachineBuilder, hands it to Open, which creates the machine and a log on top of it, and then
 * calls the readers with that platform. Open has to come after the builder is filled and before
 * platform() or LogTexts() is used. The string readers and the subkey search report through the
 * log, while the multi-string reader takes no log and throws Error instead.
 */
#include "formats/registry_read.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Ends with the blank line that follows the signature in a .reg file, so a test can append its
// first key line directly. The tests wrap it in std::string because two character arrays cannot be
// joined with +.
constexpr char kRegHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

class RegistryReadTest : public ::testing::Test {
 protected:
  // The log is built from the files and code pages of the machine just opened, so the machine must
  // exist first. Calling it again would replace the machine while the old log still refers to it.
  void Open(kvtest::MachineBuilder& builder) {
    machine_ = builder.Open();
    ASSERT_NE(machine_, nullptr);
    log_ = std::make_unique<EventLog>(platform().files, platform().codepages);
  }
  Platform& platform() { return machine_->platform(); }
  // Drops the colour and keeps the order of the paragraphs, so a test can compare the whole log as
  // a list of texts.
  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    for (const LogParagraph& p : log_->paragraphs()) texts.push_back(p.text);
    return texts;
  }

  // Declared before log_ so that it is destroyed after it: the log was constructed from this
  // machine's platform.
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<EventLog> log_;
};

// The cases join key_path and sub_key in different ways: a leading backslash is accepted, the
// subkey may be part of the path or given apart, and an empty value name reads the default value
// "@". Logs is an expandable string (hex(2)) and comes back as %TEMP%, not expanded. A missing
// value, subkey or key gives an empty text, and the log must stay empty after all of them.
TEST_F(RegistryReadTest, StringValuesAndWhatCountsAsMissing) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "Is64Bit", "0")
      .Registry(std::string(kRegHeader) +
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Velmar]\r\n"
                "\"CurrentVersion\"=\"20.4\"\r\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Velmar\\20.4]\r\n"
                "@=\"по умолчанию\"\r\n"
                "\"InstallPath\"=\"C:\\\\Program Files\\\\Zelvant\\\\\"\r\n"
                "\"Logs\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\r\n");
  Open(builder);
  struct Case {
    std::string key_path, sub_key, value_name, text;
  } cases[] = {
      {"SOFTWARE\\Zelvant\\Velmar", "", "CurrentVersion", "20.4"},
      {"\\SOFTWARE\\Zelvant\\Velmar", "20.4", "InstallPath", "C:\\Program Files\\Zelvant\\"},
      {"SOFTWARE\\Zelvant\\Velmar\\20.4", "", "", "по умолчанию"},
      {"SOFTWARE\\Zelvant\\Velmar", "20.4", "Logs", "%TEMP%"},
      {"SOFTWARE\\Zelvant\\Velmar", "20.4", "NoSuchValue", ""},
      {"SOFTWARE\\Zelvant\\Velmar", "19.0", "InstallPath", ""},
      {"SOFTWARE\\Zelvant\\Pelgrin", "", "CurrentVersion", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadRegistryString(platform(), *log_, RegRoot::kLocalMachine, c.key_path, c.sub_key,
                                 c.value_name),
              c.text)
        << c.key_path << " " << c.sub_key << " " << c.value_name;
  }
  EXPECT_THAT(LogTexts(), IsEmpty()) << "nothing missing is an error";
}

// Is64Bit is not set here, and IsWow64 is expected to be true. The same path "SOFTWARE\Zelvant"
// then leads to two keys: ReadRegistryString gets "32" from under WOW6432Node, and
// ReadRegistryString64 gets "64" from the key as written.
TEST_F(RegistryReadTest, EachViewReadsItsOwnKeyAndLogsItsOwnTag) {
  kvtest::MachineBuilder builder;
  builder.Registry(std::string(kRegHeader) +
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant]\r\n\"View\"=\"64\"\r\n"
                   "\"Count\"=dword:00000001\r\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant]\r\n\"View\"=\"32\"\r\n"
                   "\"Count\"=dword:00000001\r\n");
  Open(builder);
  EXPECT_TRUE(IsWow64(platform()));
  EXPECT_EQ(
      ReadRegistryString(platform(), *log_, RegRoot::kLocalMachine, "SOFTWARE", "Zelvant", "View"),
      "32");
  EXPECT_EQ(ReadRegistryString64(platform(), *log_, RegRoot::kLocalMachine, "SOFTWARE", "Zelvant",
                                 "View"),
            "64");
  // Checked before the failing reads because the log is not cleared in between; the list expected
  // below therefore holds nothing but the two failures.
  EXPECT_THAT(LogTexts(), IsEmpty());

  // A value that is not a string gives an empty text and one line.
  EXPECT_EQ(
      ReadRegistryString(platform(), *log_, RegRoot::kLocalMachine, "SOFTWARE", "Zelvant", "Count"),
      "");
  EXPECT_EQ(ReadRegistryString64(platform(), *log_, RegRoot::kLocalMachine, "SOFTWARE\\Zelvant", "",
                                 "Count"),
            "");
  // Each failure writes an empty paragraph and then the message. The path in the message is key,
  // subkey and value name joined with backslashes without skipping an empty subkey: "SOFTWARE"
  // with "Zelvant" gives SOFTWARE\Zelvant\Count, but "SOFTWARE\Zelvant" with no subkey gives two
  // backslashes before Count.
  EXPECT_THAT(LogTexts(),
              ElementsAre("",
                          "[RegSet32] [Получить информацию из реестра не удалось] "
                          "[\"SOFTWARE\\Zelvant\\Count\"] - RegistryError ошибка, с сообщением: "
                          "Invalid data type for 'Count'",
                          "",
                          "[RegSet64] [Получить информацию из реестра не удалось] "
                          "[\"SOFTWARE\\Zelvant\\\\Count\"] - RegistryError ошибка, с сообщением: "
                          "Invalid data type for 'Count'"));
}

// The key and its value "a" do exist, so the empty text comes from the refused access and not from
// a missing key. That is the difference for the log: a missing key stays silent, a denied one is
// reported.
TEST_F(RegistryReadTest, KeyDeniedToANonAdministratorIsLogged) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "Is64Bit", "0")
      .Set("Machine", "Administrator", "0")
      .Set("RegistryAccess", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Secret", "Administrator")
      .Registry(std::string(kRegHeader) +
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Secret]\r\n\"a\"=\"b\"\r\n");
  Open(builder);
  EXPECT_FALSE(IsWow64(platform()));
  EXPECT_EQ(
      ReadRegistryString(platform(), *log_, RegRoot::kLocalMachine, "SOFTWARE\\Secret", "", "a"),
      "");
  // Fatal, because the next check indexes the second paragraph.
  ASSERT_EQ(LogTexts().size(), 2u);
  // Only the beginning is compared, which leaves the wording of the error after the prefix open.
  EXPECT_THAT(LogTexts()[1],
              ::testing::StartsWith("[RegSet32] [Получить информацию из реестра не удалось] "
                                    "[\"SOFTWARE\\Secret\\\\a\"] - RegistryError ошибка, с "
                                    "сообщением: "));
}

// The list starts as "stale" and is then reused from call to call, so each check also shows that
// the reader replaces the old content instead of appending to it. "Empty" is read while the list
// still holds "sm" and "tcp".
TEST_F(RegistryReadTest, MultiStringItemsAndErrors) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "Is64Bit", "0")
      .Registry(std::string(kRegHeader) +
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\SQL]\r\n"
                // "sm", "tcp", "", "np": the empty item ends the list.
                "\"ProtocolOrder\"=hex(7):73,00,6d,00,00,00,74,00,63,00,70,00,00,00,00,00,6e,00,"
                "70,00,00,00,00,00\r\n"
                "\"Empty\"=hex(7):00,00\r\n"
                "\"Plain\"=\"sm\"\r\n");
  Open(builder);
  std::vector<std::string> list{"stale"};
  ReadRegistryMultiString(platform(), RegRoot::kLocalMachine, "SOFTWARE\\SQL", "ProtocolOrder",
                          &list);
  EXPECT_THAT(list, ElementsAre("sm", "tcp"));
  ReadRegistryMultiString(platform(), RegRoot::kLocalMachine, "SOFTWARE\\SQL", "Empty", &list);
  EXPECT_THAT(list, IsEmpty());

  // A missing key clears the list and returns normally, whereas below a missing value inside an
  // existing key throws.
  list = {"stale"};
  ReadRegistryMultiString(platform(), RegRoot::kLocalMachine, "SOFTWARE\\NoSQL", "ProtocolOrder",
                          &list);
  EXPECT_THAT(list, IsEmpty()) << "a key that cannot be opened is no error";

  struct Case {
    std::string value_name, message;
  } errors[] = {
      {"Missing", "Cannot Read MULTI_SZ Value/Kann den MULTI_SZ Wert nicht lesen..."},
      {"Plain", "Stringlist expected/ String Liste erwartet..."},
  };
  for (const Case& c : errors) {
    try {
      ReadRegistryMultiString(platform(), RegRoot::kLocalMachine, "SOFTWARE\\SQL", c.value_name,
                              &list);
      // Reached only if the call returned without throwing; without this line such a case would
      // pass unnoticed.
      ADD_FAILURE() << c.value_name << " must raise";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.message) << c.value_name;
    }
  }
}

// The subkeys try one condition each. 1.0 has the name in another case and 1.1 has it as a dword,
// and neither matches. 2.0 matches at value index 1, after its value "2.0", whose text "own" is
// what the key line shows. The search still goes on to 3.0, and the last line repeats the path
// found in 2.0.
TEST_F(RegistryReadTest, FindSubkeyWithValueLogsEveryStep) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "Is64Bit", "0")
      .Registry(std::string(kRegHeader) +
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Materials\\1.0]\r\n"
                "\"installpath\"=\"wrong case\"\r\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Materials\\1.1]\r\n"
                "\"InstallPath\"=dword:00000001\r\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Materials\\2.0]\r\n"
                "\"2.0\"=\"own\"\r\n"
                "\"InstallPath\"=\"C:\\\\Mat\\\\\"\r\n"
                "\"After\"=\"x\"\r\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Materials\\3.0]\r\n"
                "\"Other\"=\"y\"\r\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Empty]\r\n");
  Open(builder);
  const std::string found = FindSubkeyWithValue(platform(), *log_, RegRoot::kLocalMachine,
                                                "SOFTWARE\\Zelvant\\Materials", "InstallPath");
  EXPECT_EQ(found, "SOFTWARE\\Zelvant\\Materials\\2.0");
  EXPECT_THAT(
      LogTexts(),
      ElementsAre(" ", "Проверяем в: SOFTWARE\\Zelvant\\Materials существует ли InstallPath",
                  "    Ключ № \"0\" : \"1.0\" = \"\"",
                  "    Обнаружена ветка реестра. Ищем \"InstallPath\": "
                  "\"SOFTWARE\\Zelvant\\Materials\\1.0\"",
                  " ",  //
                  "    Ключ № \"1\" : \"1.1\" = \"\"",
                  "    Обнаружена ветка реестра. Ищем \"InstallPath\": "
                  "\"SOFTWARE\\Zelvant\\Materials\\1.1\"",
                  " ",  //
                  "    Ключ № \"2\" : \"2.0\" = \"own\"",
                  "    Обнаружена ветка реестра. Ищем \"InstallPath\": "
                  "\"SOFTWARE\\Zelvant\\Materials\\2.0\"",
                  " ",  //
                  "      Парметр № \"1\" : \"InstallPath\" = \"C:\\Mat\\\"",
                  "      InstallPath = \"C:\\Mat\\",
                  "      Result = \"SOFTWARE\\Zelvant\\Materials\\2.0", " ",
                  "    Ключ № \"3\" : \"3.0\" = \"\"",
                  "    Обнаружена ветка реестра. Ищем \"InstallPath\": "
                  "\"SOFTWARE\\Zelvant\\Materials\\3.0\"",
                  " ",  //
                  "      Result!! = \"SOFTWARE\\Zelvant\\Materials\\2.0"));
  for (const LogParagraph& p : log_->paragraphs()) EXPECT_EQ(p.color, LogColor::kBlue) << p.text;

  // Clearing leaves just the lines of the second call. A key without subkeys logs the two opening
  // lines and no result line.
  log_->Clear();
  EXPECT_EQ(FindSubkeyWithValue(platform(), *log_, RegRoot::kLocalMachine,
                                "SOFTWARE\\Zelvant\\Empty", "InstallPath"),
            "");
  EXPECT_THAT(LogTexts(),
              ElementsAre(" ", "Проверяем в: SOFTWARE\\Zelvant\\Empty существует ли InstallPath"));
}

// An empty text still counts as found, but the log is shorter than for a filled one: the "Result
// =" line and the blank line after it are missing, so the closing "Result!!" line directly follows
// the value's own line, at index 7.
TEST_F(RegistryReadTest, FindSubkeyWithValueTakesAnEmptyTextAsAMatch) {
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "Is64Bit", "0")
      .Registry(std::string(kRegHeader) +
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\K\\A]\r\n"
                "\"V\"=\"\"\r\n"
                "\"W\"=\"w\"\r\n");
  Open(builder);
  EXPECT_EQ(FindSubkeyWithValue(platform(), *log_, RegRoot::kLocalMachine, "SOFTWARE\\K", "V"),
            "SOFTWARE\\K\\A");
  const std::vector<std::string> texts = LogTexts();
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[5], "      Парметр № \"0\" : \"V\" = \"\"");
  EXPECT_EQ(texts[6], "      V = \"");
  EXPECT_EQ(texts[7], "      Result!! = \"SOFTWARE\\K\\A");
}

}  // namespace
}  // namespace kv
