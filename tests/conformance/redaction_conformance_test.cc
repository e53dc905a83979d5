// The canary test: a small result with planted personal data of every kind
// in every encoding and file type is redacted, and no canary may be left in
// any member read in any of the encodings a result uses. It reaches files,
// code pages, letter case and the keyed hash only through the ports, so it
// runs on the stand-in (OpenSSL) and on the Windows API (CNG).

#include "privacy/redactor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/utf.h"
#include "privacy/token_map.h"
#include "tests/conformance/conformance_env.h"

namespace kv::privacy {
namespace {

// Every canary with the other case forms it may take.
const std::vector<std::string> kCanaries = {
    "kanareikin",        "Канарейкин",        "PC-CANARY7",
    "CANARYDOM",         "10.77.66.55",       "fd12:3456:789a::77",
    "AA-BB-CC-12-34-56", "aa:bb:cc:12:34:56", "kanareikin@canary-mail.ru",
    "Zz9SecretCanary",   "Пёстрая",
};

std::string Rtf(std::string body) {
  return "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\r\n" + body + "\\par\r\n}";
}

class RedactorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = kvconf::Env::Create({});
    ASSERT_NE(env_, nullptr);
    source_ = env_->Scratch() + "\\src";
    target_ = env_->Scratch() + "\\dst";
    Platform& p = platform();
    auto put = [&](const std::string& name, const std::string& bytes) {
      ASSERT_TRUE(p.files.WriteFileBytes(source_ + "\\" + name, bytes).ok()) << name;
    };
    ASSERT_TRUE(p.files.CreateDirectory(source_).ok());
    ASSERT_TRUE(p.files.CreateDirectory(target_).ok());
    auto oem = [&](const std::string& text) { return p.codepages.FromUtf8(text, 866); };
    auto ansi = [&](const std::string& text) { return p.codepages.FromUtf8(text, 1251); };
    put("(cmd)set.txt", oem("USERNAME=kanareikin\r\nCOMPUTERNAME=PC-CANARY7\r\n"
                            "USERDOMAIN=CANARYDOM\r\nUSERPROFILE=C:\\Users\\kanareikin\r\n"
                            "DB_PASSWORD=Zz9SecretCanary\r\n"
                            "Path=C:\\Program Files\\Zelvant\\VELMAR-3D\\Bin\r\n"));
    put("(cmd)Net_User.txt",
        oem("Учетные записи пользователей для \\\\PC-CANARY7\r\n\r\n" + std::string(79, '-') +
            "\r\nAdministrator            Канарейкин               Гость\r\n"
            "Команда выполнена успешно.\r\n"));
    put("(cmd)ipconfig_all.txt",
        oem("   IPv4-адрес. . . . . . . . . . . . : 10.77.66.55(Основной)\r\n"
            "   IPv6-адрес. . . . . . . . . . . . : fd12:3456:789a::77(Основной)\r\n"
            "   Физический адрес. . . . . . . . . : AA-BB-CC-12-34-56\r\n"
            "   Основной DNS-суффикс  . . . . . . : canarydom.local\r\n"));
    put("(REG)Zelvant.txt",
        "\xFF\xFE" + Utf8ToUtf16Bytes("Windows Registry Editor Version 5.00\r\n\r\n"
                                      "[HKEY_CURRENT_USER\\Software\\Zelvant]\r\n"
                                      "\"Docs\"=\"C:\\\\Users\\\\Канарейкин\\\\Documents\"\r\n"
                                      "\"Mail\"=\"kanareikin@canary-mail.ru\"\r\n"
                                      "\"Db\"=\"Server=x;Password=Zz9SecretCanary;\"\r\n"
                                      "\"Mac\"=\"aa:bb:cc:12:34:56\"\r\n",
                                      false));
    // RTF: the user in \'xx escapes, in \u forms, and broken over a line.
    put("Kvinta.rtf",
        Rtf("C:\\\\Users\\\\\\'ca\\'e0\\'ed\\'e0\\'f0\\'e5\\'e9\\'ea\\'e8\\'ed\\par\r\n"
            "\\u1055?\\u1105?\\u1089?\\u1090?\\u1088?\\u1072?\\u1103? \\b kanar\r\neikin\\b0  "
            "on PC-CANARY7\\par"));
    // A table: the path column, a version, a digest, a name at a line's end.
    put("(VELMAR)Files.csv",
        ansi("C:\\Users\\kanareikin\\Documents\\a.dwg\t1024\t01.01.2020\t\t"
             "D41D8CD98F00B204E9800998ECF8427E\tkanareikin\r\n"
             "C:\\Program Files\\Zelvant\\VELMAR-3D\\Bin\\velmar.exe\t2048\t01.01.2020\t"
             "21.0.3.1187\t0CC175B9C0F1B6A831C399E269772661\tПёстрая\r\n"));
    put("settings.xml",
        "<?xml version=\"1.0\"?>\r\n<user name=\"Канарейкин\" "
        "mail=\"kanareikin@canary-mail.ru\" host=\"pc-canary7\"/>\r\n");
    put("kanareikin.ini", ansi("[Main]\r\nLast=10.77.66.55\r\n"));
    put("screen.bmp", std::string("BM\0\0\x36\0\0\0kanareikin", 18));
  }

  Rules RulesWithCanaryValue() {
    Rules rules = DefaultRules();
    rules.values.emplace_back(Kind::kUserName, "Пёстрая");
    return rules;
  }

  // Redacts the source into the target with tokens; returns the report.
  RedactReport Redact(TokenMap& tokens, const std::string& target) {
    Redactor redactor(platform(), tokens, RulesWithCanaryValue());
    RedactReport report;
    EXPECT_TRUE(redactor.Run(source_, target, {}, &report).ok());
    return report;
  }

  // Each member of a folder: name -> bytes.
  std::map<std::string, std::string> Members(const std::string& folder) {
    std::map<std::string, std::string> members;
    std::vector<DirEntry> entries;
    EXPECT_TRUE(platform().files.ListDirectory(folder, &entries).ok()) << folder;
    for (const DirEntry& entry : entries) {
      if (entry.is_directory()) continue;
      EXPECT_TRUE(
          platform().files.ReadFileBytes(folder + "\\" + entry.name, &members[entry.name]).ok())
          << entry.name;
    }
    return members;
  }
  std::map<std::string, std::string> Members() { return Members(target_); }

  std::string Key() { return std::string(32, '\x5A'); }
  Platform& platform() { return env_->platform(); }

  std::unique_ptr<kvconf::Env> env_;
  // The result folder and the redacted copy, in the scratch folder.
  std::string source_;
  std::string target_;
};

TEST_F(RedactorTest, NoCanaryIsLeftInAnyEncoding) {
  Platform& p = platform();
  TokenMap tokens(Key(), p.text);
  const RedactReport report = Redact(tokens, target_);
  const auto members = Members();
  ASSERT_TRUE(members.contains(kRedactedListName));
  EXPECT_FALSE(members.contains("screen.bmp"));
  for (const auto& [name, bytes] : members) {
    const std::string readings[] = {p.codepages.ToUtf8(bytes, 1251), p.codepages.ToUtf8(bytes, 866),
                                    bytes, Utf16BytesToUtf8(bytes, false)};
    for (const std::string& canary : kCanaries) {
      for (const std::string& form : {canary, p.text.ToLower(canary), p.text.ToUpper(canary)}) {
        EXPECT_EQ(name.find(form), std::string::npos) << name;
        for (const std::string& reading : readings) {
          EXPECT_EQ(reading.find(form), std::string::npos) << form << " in " << name;
        }
      }
    }
  }
  // What is no one's stays: versions, digests, product paths, public names.
  const std::string table = p.codepages.ToUtf8(members.at("(VELMAR)Files.csv"), 1251);
  for (const char* kept : {"21.0.3.1187", "D41D8CD98F00B204E9800998ECF8427E",
                           "C:\\Program Files\\Zelvant\\VELMAR-3D\\Bin\\velmar.exe\t2048"}) {
    EXPECT_NE(table.find(kept), std::string::npos) << kept;
  }
  EXPECT_NE(p.codepages.ToUtf8(members.at("(cmd)Net_User.txt"), 866).find("Administrator"),
            std::string::npos);
  // Kvinta_redacted.txt names the kinds and the file left out, no value.
  const std::string list = p.codepages.ToUtf8(members.at(kRedactedListName), 1251);
  EXPECT_NE(list.find("Имена пользователей"), std::string::npos);
  EXPECT_NE(list.find("  screen.bmp"), std::string::npos) << list;
  EXPECT_EQ(report.left_out, std::vector<std::string>{"screen.bmp"});
  for (size_t k = 0; k < kKindCount; ++k) {
    EXPECT_GT(report.kinds[k].count, 0u) << KindInfo(static_cast<Kind>(k)).name;
  }
}

TEST_F(RedactorTest, TokensAreTheSameInEveryFileAndEveryResultOfOneKey) {
  Platform& p = platform();
  TokenMap tokens(Key(), p.text);
  Redact(tokens, target_);
  Status error;
  const std::string user = tokens.TokenFor(Kind::kUserName, "KANAREIKIN", &error);
  const std::string cyrillic = tokens.TokenFor(Kind::kUserName, "канарейкин", &error);
  const std::string computer = tokens.TokenFor(Kind::kComputerName, "pc-canary7", &error);
  ASSERT_TRUE(error.ok());
  EXPECT_TRUE(user.starts_with("ПОЛЬЗОВАТЕЛЬ-")) << user;
  EXPECT_TRUE(computer.starts_with("КОМПЬЮТЕР-")) << computer;
  const auto members = Members();
  EXPECT_NE(p.codepages.ToUtf8(members.at("(cmd)set.txt"), 866).find("USERNAME=" + user + "\r\n"),
            std::string::npos);
  EXPECT_NE(p.codepages.ToUtf8(members.at("(VELMAR)Files.csv"), 1251).find("\\" + user + "\\"),
            std::string::npos);
  EXPECT_NE(
      Utf16BytesToUtf8(members.at("(REG)Zelvant.txt"), false).find("\\\\" + cyrillic + "\\\\"),
      std::string::npos);
  EXPECT_NE(members.at("settings.xml").find("host=\"" + computer + "\""), std::string::npos);
  EXPECT_TRUE(members.contains(user + ".ini"));

  // Another result of the same customer: a new map with the same key, and
  // one read back from the mapping, give the same bytes.
  for (bool from_mapping : {false, true}) {
    TokenMap again(Key(), p.text);
    if (from_mapping) {
      ASSERT_TRUE(again.Load(tokens.Serialize()).ok());
    }
    const std::string second = target_ + (from_mapping ? "2" : "3");
    ASSERT_TRUE(p.files.CreateDirectory(second).ok());
    Redact(again, second);
    EXPECT_EQ(Members(second), members);
  }
  // Another key, other tokens.
  TokenMap other(std::string(32, '\x11'), p.text);
  EXPECT_NE(other.TokenFor(Kind::kUserName, "kanareikin", &error), user);
}

TEST_F(RedactorTest, ThePreviewCountsWhatTheRedactionReplaces) {
  TokenMap tokens(Key(), platform().text);
  const RedactReport preview = Redact(tokens, "");
  EXPECT_FALSE(platform().files.FileExists(target_ + "\\(cmd)set.txt"));
  const RedactReport done = Redact(tokens, target_);
  for (size_t k = 0; k < kKindCount; ++k) {
    EXPECT_EQ(preview.kinds[k].count, done.kinds[k].count) << KindInfo(static_cast<Kind>(k)).name;
    EXPECT_EQ(preview.kinds[k].examples, done.kinds[k].examples);
  }
  // An example shows a value with its token.
  const auto& users = done.kinds[static_cast<size_t>(Kind::kUserName)].examples;
  ASSERT_FALSE(users.empty());
  EXPECT_TRUE(users[0].second.starts_with("ПОЛЬЗОВАТЕЛЬ-"));
}

}  // namespace
}  // namespace kv::privacy
