/*
 * Checks how private data is located in text: names known beforehand, addresses recognised by
 * their shape, and secrets recognised by the name in front of them. A Finder is built from Rules
 * and can be given more names with AddValue; Find then reports matches as ranges of the text,
 * while Discover reads new names out of a text. ParseRules adds a customer's lines to Rules that
 * already hold the default table. Results are compared as ordered lists of kind and text, so a
 * missing, extra or misplaced match fails alike.
 */
#include "privacy/finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::privacy {
namespace {

// An empty expected list marks text that only resembles private data and must give no match.
struct FindCase {
  const char* text;
  std::vector<std::pair<Kind, std::string>> expected;  // kind, the text found
};

std::vector<std::pair<Kind, std::string>> FoundIn(const Finder& finder, std::string_view text) {
  std::vector<Match> matches;
  finder.Find(text, &matches);
  std::vector<std::pair<Kind, std::string>> found;
  for (const Match& m : matches) {
    // end is one past the last byte, and the piece is cut from the searched text, not from the
    // added value. That is why "KOLESOV" is expected in capitals though "kolesov" was added.
    found.emplace_back(m.kind, std::string(text.substr(m.begin, m.end - m.begin)));
  }
  return found;
}

TEST(FinderTest, FindsEachKindAndLeavesWhatLooksAlike) {
  Finder finder(DefaultRules());
  // This name also sits inside the computer name below, as the first domain sits inside the
  // second, so the rows can show that the longer value is reported once and the shorter one not
  // again.
  finder.AddValue(Kind::kUserName, "kolesov");
  finder.AddValue(Kind::kComputerName, "WS-KOLESOV");
  finder.AddValue(Kind::kDomain, "ZELVANT-DEMO");
  finder.AddValue(Kind::kDomain, "zelvant-demo.local");
  // Some rows settle which reading wins. Fourteen dash-separated octets are one match, not a MAC
  // cut from their end. "SECRET=kolesov" is reported as a secret only, though the value is also a
  // known user name. A value after "DB_PASSWORD=" runs to the end of its line, spaces included,
  // while "Password=Pa55;" stops at the semicolon. A hex value goes on past a line ending in a
  // backslash, and "***" is not found again.
  const FindCase cases[] = {
      // Names as whole words, any Latin case; the longest wins.
      {"C:\\Users\\kolesov\\AppData", {{Kind::kUserName, "kolesov"}}},
      {"USERNAME=KOLESOV", {{Kind::kUserName, "KOLESOV"}}},
      {"kolesovich akolesov kolesov_x", {}},
      {"Имя узла: WS-KOLESOV", {{Kind::kComputerName, "WS-KOLESOV"}}},
      {"ws-kolesov.zelvant-demo.local",
       {{Kind::kComputerName, "ws-kolesov"}, {Kind::kDomain, "zelvant-demo.local"}}},
      // Addresses, not versions, masks or loopback.
      {"IPv4-адрес. . . : 10.20.31.57(Основной)", {{Kind::kIpv4, "10.20.31.57"}}},
      {"VELMAR 21.0.3.1187 and 6.2.9200.0", {}},
      {"Version 5.1.2.3; ver=4.0.0.0", {}},
      {"mask 255.255.255.0 loop 127.0.0.1 any 0.0.0.0", {}},
      {"1.2.3.4.5 and 300.1.1.1", {}},
      {"gw 192.168.56.1.", {{Kind::kIpv4, "192.168.56.1"}}},
      {"fe80::1c2d:3e4f:5a6b:7c8d%12 ::1", {{Kind::kIpv6, "fe80::1c2d:3e4f:5a6b:7c8d%12"}}},
      {"2a02:6b8:0:1:2:3:4:5 at 12:30:45", {{Kind::kIpv6, "2a02:6b8:0:1:2:3:4:5"}}},
      {"std::string", {}},
      {"MAC D8-9E-F3-1A-5C-27, d8:9e:f3:1a:5c:27",
       {{Kind::kMac, "D8-9E-F3-1A-5C-27"}, {Kind::kMac, "d8:9e:f3:1a:5c:27"}}},
      {"DUID 00-01-00-01-2A-3B-4C-5D-D8-9E-F3-1A-5C-27",
       {{Kind::kMac, "00-01-00-01-2A-3B-4C-5D-D8-9E-F3-1A-5C-27"}}},
      {"{6F9619FF-8B86-D011-B42D-00C04FC964FF} 00-00-00-00-00-00", {}},
      {"D41D8CD98F00B204E9800998ECF8427E", {}},
      {"mailto:a.kolesov@zelvant.ru.", {{Kind::kEmail, "a.kolesov@zelvant.ru"}}},
      {"user@host and @twitter", {}},
      // Secrets: the value, by the name before it.
      {"DB_PASSWORD=s3cr3t value\r\nNEXT=1", {{Kind::kSecret, "s3cr3t value"}}},
      {"\"ApiToken\"=\"abc\\\"def\"", {{Kind::kSecret, "abc\\\"def"}}},
      {"Server=sql1;User ID=sa;Password=Pa55;Database=x", {{Kind::kSecret, "Pa55"}}},
      {"<add connectionString=\"Data Source=x;Pwd=qq\" />", {{Kind::kSecret, "qq"}}},
      {"LicenseKey = AAAA-BBBB", {{Kind::kSecret, "AAAA-BBBB"}}},
      {"KeyboardLayout=00000419\r\nPASSWORD=***", {}},
      {"\"Password\"=hex:01,02,\\\r\n  03,04\r\n\"Next\"=\"x\"",
       {{Kind::kSecret, "hex:01,02,\\\r\n  03,04"}}},
      {"SECRET=kolesov", {{Kind::kSecret, "kolesov"}}},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(FoundIn(finder, c.text), c.expected) << c.text;
  }
}

// The text mixes environment variables, labelled lines, paths and an account table. Public,
// Administrator, DefaultAccount and Гость must not come back as people, and the sentence closing
// the table must not be read as accounts.
TEST(FinderTest, DiscoversTheNamesAResultGives) {
  Finder finder(DefaultRules());
  std::vector<std::pair<Kind, std::string>> found;
  finder.Discover(
      "USERNAME=kolesov\r\n"
      "LOGONSERVER=\\\\DC01\r\n"
      "USERDOMAIN=ZELVANT-DEMO\r\n"
      "   Имя компьютера . . . . . . . . . : WS-KOLESOV\r\n"
      "\"RegisteredOwner\"=\"Андрей Колесов\"\r\n"
      "\"Path\"=\"C:\\\\Users\\\\petrova.ZELVANT\\\\Desktop\"\r\n"
      "C:\\Users\\Public\\Documents \\\\fs-01\\share C:\\\\Windows\r\n"
      "Учетные записи пользователей для \\\\WS-KOLESOV\r\n"
      "\r\n"
      "-------------------------------------------------------------------------------\r\n"
      "Administrator            DefaultAccount           ivanov\r\n"
      "Гость                    sidorov.a\r\n"
      "Команда выполнена успешно.\r\n",
      &found);
  const std::vector<std::pair<Kind, std::string>> expected = {
      {Kind::kDomain, "ZELVANT"},          {Kind::kUserName, "petrova"},
      {Kind::kComputerName, "DC01"},       {Kind::kComputerName, "fs-01"},
      {Kind::kComputerName, "WS-KOLESOV"}, {Kind::kUserName, "kolesov"},
      {Kind::kComputerName, "DC01"},       {Kind::kDomain, "ZELVANT-DEMO"},
      {Kind::kComputerName, "WS-KOLESOV"}, {Kind::kUserName, "Андрей Колесов"},
      {Kind::kUserName, "Андрей"},         {Kind::kUserName, "Колесов"},
      {Kind::kUserName, "ivanov"},         {Kind::kUserName, "sidorov.a"},
  };
  EXPECT_EQ(found, expected);
}

TEST(RulesTest, ACustomersFileExtendsTheTable) {
  Rules rules = DefaultRules();
  std::string error;
  // The file may begin with a UTF-8 byte order mark and a ";" comment; neither may be taken for a
  // rule.
  ASSERT_TRUE(ParseRules(
      "\xEF\xBB\xBF; ours\r\nsecret-name *PIN\r\nlabel user Инженер\r\ncommon-user service\r\n"
      "computer BUILD-SRV\r\n",
      &rules, &error))
      << error;
  Finder finder(rules);
  // No AddValue is needed here: the "computer" line alone makes the name known, in either case,
  // and "*PIN" matches the end of CARD_PIN.
  EXPECT_EQ(FoundIn(finder, "CARD_PIN=1234\r\non build-srv"),
            (std::vector<std::pair<Kind, std::string>>{{Kind::kSecret, "1234"},
                                                       {Kind::kComputerName, "build-srv"}}));
  std::vector<std::pair<Kind, std::string>> found;
  // "service" was declared a common user, so only the engineer behind the customer's own label is
  // reported.
  finder.Discover("Инженер: Петров\r\nUSERNAME=service\r\n", &found);
  EXPECT_EQ(found, (std::vector<std::pair<Kind, std::string>>{{Kind::kUserName, "Петров"}}));

  for (const char* bad : {"frobnicate x", "label nosuchkind X", "secret x", "user"}) {
    Rules more;
    EXPECT_FALSE(ParseRules(bad, &more, &error)) << bad;
    EXPECT_NE(error.find("line 1"), std::string::npos);
  }
}

}  // namespace
}  // namespace kv::privacy
