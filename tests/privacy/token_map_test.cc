// Tokens: distinct per value and from the documentation ranges, the same
// for every spelling of one MAC, the mapping read back. (The canary test of
// the redactor runs in the ports' conformance suites.)

#include "privacy/token_map.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/test_machine.h"

namespace kv::privacy {
namespace {

TEST(TokenMapTest, ManyAddressesGetDistinctTokensFromTheDocumentationRanges) {
  auto machine = kvtest::MachineBuilder().Open();
  TokenMap tokens(std::string(32, '\x01'), machine->platform().text);
  std::map<std::string, std::string> seen;
  Status error;
  for (int i = 1; i <= 600; ++i) {
    const std::string ip = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
    const std::string token = tokens.TokenFor(Kind::kIpv4, ip, &error);
    EXPECT_TRUE(token.starts_with("192.0.2.") || token.starts_with("198.51.100.") ||
                token.starts_with("203.0.113."))
        << token;
    EXPECT_TRUE(seen.emplace(token, ip).second) << token << " twice";
  }
  EXPECT_TRUE(error.ok());
  EXPECT_EQ(tokens.TokenFor(Kind::kMac, "aa:bb:cc:dd:ee:ff", &error),
            tokens.TokenFor(Kind::kMac, "AA-BB-CC-DD-EE-FF", &error));
  EXPECT_EQ(tokens.TokenFor(Kind::kSecret, "anything", &error), "***");
  EXPECT_TRUE(tokens.TokenFor(Kind::kEmail, "A@B.ru", &error).ends_with("@example.invalid"));
  EXPECT_TRUE(tokens.TokenFor(Kind::kIpv6, "fe80::1%3", &error).starts_with("2001:db8::"));
  TokenMap broken("", machine->platform().text);
  EXPECT_TRUE(broken.Load("# head\nuser\tПОЛЬЗОВАТЕЛЬ-1\tx\n").ok());
  EXPECT_TRUE(broken.Load("nosuch\tX\ty\n").IsCorruption());
}

}  // namespace
}  // namespace kv::privacy
