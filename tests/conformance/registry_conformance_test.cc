// The registry port, the same on the stand-in and on advapi32.

#include <gtest/gtest.h>

#include "tests/conformance/conformance_env.h"

namespace kvconf {
namespace {

using kv::RegRoot;
using kv::RegView;
namespace reg_type = kv::reg_type;

// Takes ints so that a value such as 0xFF can be listed without a cast; each is narrowed to one
// byte. Bytes({0x2A, 0, 0, 0}) is thus the little-endian DWORD 42.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

const std::string kUser = std::string(kKeyBase) + "\\Ключ";
const std::string kMachine = "SOFTWARE\\KvintaConformance";

// The explicit lengths count UTF-8 bytes and the closing NULs, which are part of the stored data
// and which a plain literal would lose: "Значение" is 8 letters of 2 bytes plus one NUL, 17. The
// tests read keys[0] as the key with the values, so it must stay first. The two HKLM entries share
// a path and differ only in the flag: true holds "64", false "32".
std::vector<RegKeyState> Keys() {
  return {
      {RegRoot::kCurrentUser,
       true,
       kUser,
       {{"Имя", reg_type::kSz, std::string("Значение\0", 17)},
        {"", reg_type::kSz, std::string("default\0", 8)},
        {"Path", reg_type::kExpandSz, std::string("%SystemRoot%\\x\0", 15)},
        {"List", reg_type::kMultiSz, std::string("один\0two\0\0", 14)},
        {"Count", reg_type::kDword, Bytes({0x2A, 0, 0, 0})},
        {"Big", reg_type::kQword, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {"Blob", reg_type::kBinary, Bytes({0, 0xFF, 0x10})},
        {"Empty", reg_type::kBinary, ""}}},
      {RegRoot::kCurrentUser, true, kUser + "\\b", {}},
      {RegRoot::kCurrentUser, true, kUser + "\\A", {}},
      {RegRoot::kCurrentUser, true, kUser + "\\c", {}},
      {RegRoot::kCurrentUser, true, kUser + "\\Я", {}},
      {RegRoot::kLocalMachine, true, kMachine, {{"View", reg_type::kSz, std::string("64\0", 3)}}},
      {RegRoot::kLocalMachine, false, kMachine, {{"View", reg_type::kSz, std::string("32\0", 3)}}},
  };
}

class RegistryConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = Env::Create(Keys());
    // A fatal failure in SetUp makes gtest skip the test body, so the tests use env_ without
    // checking it.
    ASSERT_NE(env_, nullptr);
  }
  // ASSERT macros cannot be used in a function that returns a value, so a failed open is only
  // recorded here and callers still have to check for null.
  std::unique_ptr<kv::RegistryKey> Open(RegRoot root, const std::string& path,
                                        RegView view = RegView::kDefault) {
    std::unique_ptr<kv::RegistryKey> key;
    const kv::Status s =
        env_->platform().registry.OpenKey(root, path, view, kv::RegAccess::kRead, &key);
    EXPECT_TRUE(s.ok()) << path << ": " << s.ToString();
    return key;
  }
  std::unique_ptr<Env> env_;
};

TEST_F(RegistryConformance, ValuesKeepTheirTypesAndData) {
  auto key = Open(RegRoot::kCurrentUser, kUser);
  ASSERT_NE(key, nullptr);
  // Rebuilds the table SetUp passed to Env::Create, so the expected values are the ones that were
  // written.
  const std::vector<RegKeyState> keys = Keys();
  for (const RegValueState& want : keys[0].values) {
    kv::RegValue got;
    const kv::Status s = key->QueryValue(want.name, &got);
    ASSERT_TRUE(s.ok()) << want.name << ": " << s.ToString();
    EXPECT_EQ(got.type, want.type) << want.name;
    EXPECT_EQ(got.data, want.data) << want.name;
  }
  kv::RegValue missing;
  EXPECT_TRUE(key->QueryValue("Нет", &missing).IsNotFound());
}

// The exporter writes values in the order the registry gives them, so that
// order is what an export shows: the order written on Windows and on the
// stand-in, sorted by name under Wine.
TEST_F(RegistryConformance, ValuesComeInTheOrderTheRegistryKeepsThem) {
  auto key = Open(RegRoot::kCurrentUser, kUser);
  ASSERT_NE(key, nullptr);
  const std::vector<RegKeyState> keys = Keys();
  std::vector<std::string> written;
  for (const RegValueState& v : keys[0].values) written.push_back(v.name);
  if (env_->ValuesInCreationOrder()) {
    EXPECT_EQ(key->ValueNames(), written);
  } else {
    // The unnamed value sorts first, then the Latin names, then the Cyrillic one.
    EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"", "Big", "Blob", "Count", "Empty",
                                                           "List", "Path", "Имя"}));
  }
}

TEST_F(RegistryConformance, SubkeysComeInCaseInsensitiveOrder) {
  auto key = Open(RegRoot::kCurrentUser, kUser);
  ASSERT_NE(key, nullptr);
  // The table lists them as b, A, c, Я, so a port that returned creation order would fail here.
  EXPECT_EQ(key->SubkeyNames(), (std::vector<std::string>{"A", "b", "c", "Я"}));
}

TEST_F(RegistryConformance, KeysOpenWithoutRegardToCaseAndMissingOnesAreNotFound) {
  // Ключ is asked for as КЛЮЧ, so the folding has to cover Cyrillic as well as ASCII.
  EXPECT_NE(Open(RegRoot::kCurrentUser, "\\SOFTWARE\\kvintaconformance\\КЛЮЧ"), nullptr);
  std::unique_ptr<kv::RegistryKey> key;
  // Calls the port directly, because Open would record the expected failure as a test failure.
  const kv::Status missing = env_->platform().registry.OpenKey(
      RegRoot::kCurrentUser, kUser + "\\нет", RegView::kDefault, kv::RegAccess::kRead, &key);
  EXPECT_TRUE(missing.IsNotFound()) << missing.ToString();
  EXPECT_EQ(missing.system_error(), kv::win_error::kFileNotFound);
}

TEST_F(RegistryConformance, TheTwoViewsOfHklmSoftwareAreKeptApart) {
  const auto view_of = [&](RegView view) {
    auto key = Open(RegRoot::kLocalMachine, kMachine, view);
    kv::RegValue v;
    // The null check comes first, so a key that did not open is not queried; "?" matches neither
    // stored value.
    if (key == nullptr || !key->QueryValue("View", &v).ok()) return std::string("?");
    return v.data;
  };
  if (!env_->Is64Bit()) {
    // 32-bit Windows has one view: KEY_WOW64_64KEY reaches the same key.
    EXPECT_EQ(view_of(RegView::kDefault), view_of(RegView::k64));
    return;
  }
  // The length 3 takes in the NUL, which the port returns as part of the data.
  EXPECT_EQ(view_of(RegView::kDefault), std::string("32\0", 3));
  EXPECT_EQ(view_of(RegView::k64), std::string("64\0", 3));
}

}  // namespace
}  // namespace kvconf
