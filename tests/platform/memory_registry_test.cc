/*
 * Checks the in-memory registry by loading .reg text into it and reading keys and values back
 * through the registry interface. The small tests build their text from a common header and pin
 * down name matching, order, deletion, the 32-bit and 64-bit views and access rights; the interop
 * tests load sample files from a folder set at build time. Data is compared as raw bytes, so
 * expected strings carry their closing NUL and numbers are written low byte first. Each test has
 * its own registry, and successive loads into it build on one another.
 */
#include "platform/simulated/memory_registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kv {
namespace {

const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// Reads a sample file byte for byte; binary mode matters because some samples are UTF-16. A file
// that cannot be opened yields an empty string, so the trouble shows only in the caller's checks.
std::string ReadInterop(const std::string& name) {
  std::ifstream in(std::string(KV_INTEROP_DIR) + "/reg/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The ASSERT leaves only this helper. After a failed load the calling test is marked as failed but
// runs on.
void LoadOk(MemoryRegistry& registry, const std::string& text) {
  Status status = registry.Load(text, "test.reg", 1251);
  ASSERT_TRUE(status.ok()) << status.ToString();
}

// Opens for reading, in the 64-bit view unless told otherwise. A failure is recorded but still
// returns null, so a test that goes on to use the key should assert on it first.
std::unique_ptr<RegistryKey> Open(MemoryRegistry& registry, RegRoot root, const std::string& path,
                                  RegView view = RegView::k64) {
  std::unique_ptr<RegistryKey> key;
  Status status = registry.OpenKey(root, path, view, RegAccess::kRead, &key);
  EXPECT_TRUE(status.ok()) << path << ": " << status.ToString();
  return key;
}

// The value's data, or "<missing>".
std::string Data(RegistryKey& key, const std::string& name, uint32_t* type = nullptr) {
  RegValue value;
  if (!key.QueryValue(name, &value).ok()) return "<missing>";
  // The type is written only when the value exists; for a missing value the caller's variable
  // keeps what it held.
  if (type != nullptr) *type = value.type;
  return value.data;
}

using Names = std::vector<std::string>;

TEST(MemoryRegistryTest, NamesMatchWithoutCaseAndKeepTheirCase) {
  MemoryRegistry registry({});
  LoadOk(registry, kHeader +
                       "[HKEY_CURRENT_USER\\Software\\Программы\\Ёлка]\r\n\"Имя\"=\"1\"\r\n"
                       "[HKEY_CURRENT_USER\\SOFTWARE\\ПРОГРАММЫ\\ЁЛКА]\r\n\"ИМЯ\"=\"2\"\r\n");
  // The leading and trailing backslashes must be ignored, and the Cyrillic parts must match in a
  // third mix of cases, including Ё, which lies outside the main alphabet range.
  auto key = Open(registry, RegRoot::kCurrentUser, "\\software\\программы\\ёлка\\");
  ASSERT_TRUE(key);
  // The second section wrote to the same value under another spelling. There is still one name,
  // spelled as first seen, while the data is that of the later section.
  EXPECT_EQ(key->ValueNames(), Names{"Имя"});
  EXPECT_EQ(Data(*key, "иМЯ"), std::string("2") + '\0');
  EXPECT_EQ(Open(registry, RegRoot::kCurrentUser, "SOFTWARE")->SubkeyNames(), Names{"Программы"});
}

TEST(MemoryRegistryTest, ValuesKeepFileOrderAcrossResetAndDelete) {
  MemoryRegistry registry({});
  LoadOk(registry,
         kHeader + "[HKCU\\k]\r\n\"b\"=\"1\"\r\n@=\"d\"\r\n\"a\"=\"2\"\r\n\"c\"=dword:1\r\n");
  // Starting from b, default, a, c: setting "B" again changes its data and type but keeps its
  // place, while "a" is deleted and then set anew, so it moves to the end. That gives b, default,
  // c, a.
  LoadOk(registry, kHeader + "[HKCU\\K]\r\n\"B\"=dword:00000007\r\n\"a\"=-\r\n\"a\"=\"3\"\r\n");
  auto key = Open(registry, RegRoot::kCurrentUser, "k");
  EXPECT_EQ(key->ValueNames(), (Names{"b", "", "c", "a"}));
  uint32_t type = 0;
  // The dword 7 is stored as four bytes, lowest first. The explicit length keeps the zeros, at
  // which the string would otherwise end.
  EXPECT_EQ(Data(*key, "b", &type), std::string("\x07\0\0\0", 4));
  EXPECT_EQ(type, reg_type::kDword);
  // The line starting with @ sets the key's default value, which is read and listed under the
  // empty name.
  EXPECT_EQ(Data(*key, ""), std::string("d") + '\0');
  RegValue missing;
  Status status = key->QueryValue("zz", &missing);
  EXPECT_TRUE(status.IsNotFound());
}

TEST(MemoryRegistryTest, SubkeysComeInUpperCasedOrdinalOrder) {
  MemoryRegistry registry({});
  std::string text = kHeader;
  // The names are out of order on purpose. "_" tells upper-casing from lower-casing: its code 0x5F
  // lies after "Z" (0x5A) but before "a" (0x61), so comparing lower-cased names would put it ahead
  // of the letters. "10" comes before "9" because characters are compared, not numbers.
  for (const char* name : {"b", "_x", "Z", "a1", "A", "я", "Б", "ё", "а", "10", "9"}) {
    text += std::string("[HKCU\\k\\") + name + "]\r\n";
  }
  LoadOk(registry, text);
  // Upper-cased code units compared as numbers: digits, Latin letters, '_',
  // then Cyrillic with Ё (U+0401) before А (U+0410).
  EXPECT_EQ(Open(registry, RegRoot::kCurrentUser, "k")->SubkeyNames(),
            (Names{"10", "9", "A", "a1", "b", "Z", "_x", "ё", "а", "Б", "я"}));
}

TEST(MemoryRegistryTest, KeyDeletionRemovesTheSubtreeAndMissingKeysAreNotFound) {
  MemoryRegistry registry({});
  LoadOk(registry, kHeader + "[HKCU\\a\\b\\c]\r\n\"v\"=\"1\"\r\n[HKCU\\a\\d]\r\n");
  // Three deletions in other case or without a target: A\B removes the subtree, a missing key is
  // no error, and the section naming the root itself does not empty it, since "a" can still be
  // opened below.
  LoadOk(registry, kHeader + "[-HKCU\\A\\B]\r\n[-HKCU\\no\\such]\r\n[-HKCU]\r\n");
  EXPECT_EQ(Open(registry, RegRoot::kCurrentUser, "a")->SubkeyNames(), Names{"d"});
  std::unique_ptr<RegistryKey> key;
  Status status =
      registry.OpenKey(RegRoot::kCurrentUser, "a\\b\\c", RegView::k64, RegAccess::kRead, &key);
  EXPECT_TRUE(status.IsNotFound()) << status.ToString();
  // The system error says "file not found", which is how Windows reports a registry key that does
  // not exist.
  EXPECT_EQ(status.system_error(), win_error::kFileNotFound);
}

TEST(MemoryRegistryTest, MalformedFileChangesNothing) {
  MemoryRegistry registry({});
  LoadOk(registry, kHeader + "[HKCU\\a]\r\n\"v\"=\"1\"\r\n");
  Status status = registry.Load(
      kHeader + "[HKCU\\a]\r\n\"v\"=\"2\"\r\n[-HKCU\\a]\r\n\"w\"=hex:zz\r\n", "bad.reg", 1251);
  EXPECT_TRUE(status.IsCorruption());
  EXPECT_EQ(status.message(), "bad.reg:6: bad byte \"zz\" in a hex list");
  EXPECT_EQ(Data(*Open(registry, RegRoot::kCurrentUser, "a"), "v"), std::string("1") + '\0');
}

TEST(MemoryRegistryTest, KeysOpenedBeforeALaterLoadStayUsable) {
  MemoryRegistry registry({});
  LoadOk(registry, kHeader + "[HKCU\\a\\b]\r\n\"v\"=\"1\"\r\n[HKCU\\keep]\r\n");
  // Two keys opened before the next load: one will be deleted under its holder, the other will
  // gain a subkey.
  auto doomed = Open(registry, RegRoot::kCurrentUser, "a\\b");
  auto kept = Open(registry, RegRoot::kCurrentUser, "keep");
  LoadOk(registry, kHeader + "[-HKCU\\a]\r\n[HKCU\\keep\\new]\r\n\"w\"=\"2\"\r\n");
  // The deleted key still answers with its old names and data, so a key in use must outlive its
  // removal from the tree.
  EXPECT_EQ(doomed->ValueNames(), Names{"v"});
  EXPECT_EQ(Data(*doomed, "v"), std::string("1") + '\0');
  // An open key shows the current tree and not a snapshot, so a subkey added later is visible
  // through it.
  EXPECT_EQ(kept->SubkeyNames(), Names{"new"});
}

// Each key holds a value "where" naming the tree it lies in.
const char kViewsFile[] =
    "[HKLM\\SOFTWARE\\Vendor]\r\n\"where\"=\"64\"\r\n"
    "[HKLM\\SOFTWARE\\WOW6432Node]\r\n\"where\"=\"wow root\"\r\n"
    "[HKLM\\SOFTWARE\\WOW6432Node\\Vendor]\r\n\"where\"=\"32\"\r\n"
    "[HKLM\\SOFTWARE]\r\n\"where\"=\"software\"\r\n"
    "[HKLM\\SYSTEM\\Setup]\r\n\"where\"=\"system\"\r\n"
    "[HKCR\\CLSID\\{1}]\r\n\"where\"=\"clsid 64\"\r\n"
    "[HKCR\\WOW6432Node\\CLSID\\{1}]\r\n\"where\"=\"clsid 32\"\r\n"
    "[HKCR\\AppID\\{2}]\r\n\"where\"=\"appid 64\"\r\n"
    "[HKCR\\WOW6432Node\\AppID\\{2}]\r\n\"where\"=\"appid 32\"\r\n"
    "[HKCR\\.txt]\r\n\"where\"=\"ext\"\r\n"
    "[HKCU\\Software\\Vendor]\r\n\"where\"=\"user\"\r\n";

// One lookup: on which kind of machine, by which root, path and view, and the "where" text that
// tells which stored key was really reached.
struct ViewCase {
  bool is_64bit;
  RegRoot root;
  const char* path;
  RegView view;
  const char* where;  // nullptr: NotFound
};

TEST(MemoryRegistryTest, DefaultViewIsRedirectedOnlyOnA64BitMachine) {
  const RegRoot lm = RegRoot::kLocalMachine, cr = RegRoot::kClassesRoot;
  // The name v32 fits a 64-bit machine, where the default view is the 32-bit one. On a 32-bit
  // machine the same view reads the plain tree.
  const RegView v32 = RegView::kDefault, v64 = RegView::k64;
  // The pairs differ in view only, so each shows one redirection. SOFTWARE itself is redirected,
  // not just the keys below it, and a path that already names WOW6432Node is not redirected a
  // second time. SYSTEM, file extensions and the current user's Software are the same in both
  // views.
  const ViewCase cases[] = {
      {true, lm, "SOFTWARE\\Vendor", v32, "32"},
      {true, lm, "software\\vendor", v64, "64"},
      {true, lm, "SOFTWARE", v32, "wow root"},
      {true, lm, "SOFTWARE", v64, "software"},
      {true, lm, "SOFTWARE\\Wow6432Node\\Vendor", v32, "32"},
      {true, lm, "SOFTWARE\\WOW6432Node\\Vendor", v64, "32"},
      {true, lm, "SYSTEM\\Setup", v32, "system"},
      {true, cr, "CLSID\\{1}", v32, "clsid 32"},
      {true, cr, "clsid\\{1}", v64, "clsid 64"},
      {true, cr, "AppID\\{2}", v32, "appid 32"},
      {true, cr, "AppID\\{2}", v64, "appid 64"},
      {true, cr, ".txt", v32, "ext"},
      {true, RegRoot::kCurrentUser, "Software\\Vendor", v32, "user"},
      {false, lm, "SOFTWARE\\Vendor", v32, "64"},
      {false, lm, "SOFTWARE\\Vendor", v64, "64"},
      {false, lm, "SOFTWARE", v32, "software"},
      {false, cr, "CLSID\\{1}", v32, "clsid 64"},
  };
  for (bool is_64bit : {true, false}) {
    MemoryRegistry registry({.is_64bit = is_64bit});
    LoadOk(registry, kHeader + kViewsFile);
    for (const ViewCase& c : cases) {
      // Both registries hold the same file, and each runs only the cases written for its kind of
      // machine. SOFTWARE\Vendor in the default view thus gives "32" in the first round and "64"
      // in the second.
      if (c.is_64bit != is_64bit) continue;
      std::unique_ptr<RegistryKey> key;
      Status status = registry.OpenKey(c.root, c.path, c.view, RegAccess::kRead, &key);
      ASSERT_TRUE(status.ok()) << c.path << " 64-bit machine " << is_64bit;
      EXPECT_EQ(Data(*key, "where"), std::string(c.where) + '\0')
          << c.path << " view " << static_cast<int>(c.view) << " 64-bit machine " << is_64bit;
    }
  }
  // The 64-bit view shows WOW6432Node as the ordinary subkey it is.
  MemoryRegistry registry({.is_64bit = true});
  LoadOk(registry, kHeader + kViewsFile);
  EXPECT_EQ(Open(registry, lm, "SOFTWARE", v64)->SubkeyNames(), (Names{"Vendor", "WOW6432Node"}));
  // In the default view SOFTWARE stands for the WOW6432Node key, whose one subkey is Vendor; the
  // node does not list itself.
  EXPECT_EQ(Open(registry, lm, "SOFTWARE", v32)->SubkeyNames(), Names{"Vendor"});
  // Without a 32-bit copy, the 32-bit view does not find a 64-bit-only key.
  LoadOk(registry, kHeader + "[HKLM\\SOFTWARE\\Only64]\r\n");
  std::unique_ptr<RegistryKey> key;
  EXPECT_TRUE(registry.OpenKey(lm, "SOFTWARE\\Only64", v32, RegAccess::kRead, &key).IsNotFound());
}

TEST(MemoryRegistryTest, AccessRulesForNonAdministrators) {
  MemoryRegistry registry({.is_64bit = true, .administrator = false});
  LoadOk(registry, kHeader +
                       "[HKLM\\SOFTWARE\\WOW6432Node\\Vendor\\Secret\\Deep]\r\n"
                       "[HKLM\\SOFTWARE\\WOW6432Node\\Vendor\\Open]\r\n[HKCU\\Software\\V]\r\n");
  // The rule names the key where it is stored, while the test opens it as SOFTWARE\Vendor\Secret
  // in the default view. It can apply only if the path is redirected before the rights are
  // checked.
  registry.RequireAdministrator(RegRoot::kLocalMachine, "software\\wow6432node\\vendor\\secret");
  auto open = [&](RegRoot root, const char* path, RegAccess access) {
    std::unique_ptr<RegistryKey> key;
    Status status = registry.OpenKey(root, path, RegView::kDefault, access, &key);
    // Checked on every open: a key is handed out exactly when the status is OK, so a denied open
    // never leaks a usable key.
    EXPECT_EQ(status.ok(), key != nullptr);
    return status;
  };
  const RegRoot lm = RegRoot::kLocalMachine;
  EXPECT_TRUE(open(lm, "SOFTWARE\\Vendor\\Open", RegAccess::kRead).ok());
  // Without administrator rights a local machine key can be read but not opened for full access.
  // The current user's keys, on the next line, allow both.
  EXPECT_TRUE(open(lm, "SOFTWARE\\Vendor\\Open", RegAccess::kAllAccess).IsAccessDenied());
  EXPECT_TRUE(open(RegRoot::kCurrentUser, "Software\\V", RegAccess::kAllAccess).ok());
  EXPECT_TRUE(open(lm, "SOFTWARE\\Vendor\\Secret", RegAccess::kRead).IsAccessDenied());
  // The rule was set on Secret only; Deep is denied because rules cover everything below their
  // key.
  EXPECT_TRUE(open(lm, "SOFTWARE\\Vendor\\Secret\\Deep", RegAccess::kRead).IsAccessDenied());
  EXPECT_EQ(open(lm, "SOFTWARE\\Vendor\\Secret", RegAccess::kRead).system_error(),
            win_error::kAccessDenied);
  // A key that does not exist is NotFound whatever the rights.
  EXPECT_TRUE(open(lm, "SOFTWARE\\Vendor\\Missing", RegAccess::kAllAccess).IsNotFound());
  EXPECT_TRUE(open(lm, "SOFTWARE\\Vendor\\Secret\\Missing", RegAccess::kRead).IsNotFound());

  // The change applies to the registry as it stands, without a reload, and lifts both limits: the
  // rule on Secret and the ban on full access to the local machine tree.
  registry.SetAdministrator(true);
  EXPECT_TRUE(open(lm, "SOFTWARE\\Vendor\\Secret\\Deep", RegAccess::kAllAccess).ok());
  EXPECT_TRUE(open(lm, "SOFTWARE\\Vendor\\Open", RegAccess::kAllAccess).ok());
}

TEST(MemoryRegistryInteropTest, RegmergeSettings3) {
  MemoryRegistry registry({});
  Status status =
      registry.Load(ReadInterop("ansible_regmerge_settings3_utf16le.reg"), "settings3.reg", 1251);
  ASSERT_TRUE(status.ok()) << status.ToString();
  const std::string base = "SOFTWARE\\Cow Corp\\Moo Monitor";
  auto monitor = Open(registry, RegRoot::kLocalMachine, base, RegView::kDefault);
  ASSERT_TRUE(monitor);
  EXPECT_EQ(Data(*monitor, "BIGCAT_HOME"), std::string("C:\\Bigcat97") + '\0');
  auto tank = Open(registry, RegRoot::kLocalMachine, base + "\\Tasks\\FishTank", RegView::kDefault);
  ASSERT_TRUE(tank);
  EXPECT_EQ(tank->SubkeyNames(), (Names{"Counters", "Hooves", "Udders"}));
  EXPECT_EQ(tank->ValueNames().size(), 15u);
  // An empty string is not empty data: its closing NUL is still stored.
  EXPECT_EQ(Data(*tank, "Version"), std::string(1, '\0'));
  // 5000 is 0x1388, so the bytes are 88 13 00 00, lowest first.
  EXPECT_EQ(Data(*tank, "StopTimeout"), std::string("\x88\x13\0\0", 4));
  uint32_t type = 0;
  // A dword of 2 would have these same four bytes. Only the type shows that the value was loaded
  // as binary, hence the check that follows.
  EXPECT_EQ(Data(*tank, "StatusOnShutdown", &type), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(type, reg_type::kBinary);
  // A key section without values still creates the key, so it must open and list nothing.
  EXPECT_TRUE(
      Open(registry, RegRoot::kLocalMachine, base + "\\Tasks\\FishTank\\Hooves", RegView::kDefault)
          ->ValueNames()
          .empty());
}

TEST(MemoryRegistryInteropTest, RegmergeSettings2WithAnEmptyHexField) {
  MemoryRegistry registry({});
  Status status = registry.Load(ReadInterop("ansible_regmerge_settings2_malformed_hex.reg"),
                                "settings2.reg", 1251);
  ASSERT_TRUE(status.ok()) << status.ToString();
  auto key =
      Open(registry, RegRoot::kLocalMachine, "SOFTWARE\\WOW6432Node\\Cow Corp\\DontHaveACowMan");
  ASSERT_TRUE(key);
  // Besides the names this fixes their order, which is the order of the lines in the file. All six
  // must be there, so the odd hex list may not cost the values around it.
  EXPECT_EQ(key->ValueNames(),
            (Names{"DefaultCowSystem", "DefaultParlor", "DefaultUdder", "DefaultDwordThing",
                   "DefaultDifferentDword", "ResumeOnMooing"}));
  // "06,61,72,2e,22,,61,66,3f,20,54,23,00": the empty field holds no byte.
  EXPECT_EQ(Data(*key, "DefaultCowSystem"), std::string("\x06"
                                                        "ar.\"af? T#\0",
                                                        12));
  // 0x20, lowest byte first.
  EXPECT_EQ(Data(*key, "DefaultDifferentDword"), std::string("\x20\0\0\0", 4));
}

TEST(MemoryRegistryInteropTest, GameBarDeletions) {
  MemoryRegistry registry({});
  // Prepares what the sample is to change: a dword that starts at 0, a value "NoOpenWith" that
  // must vanish, and a "command" key under each of the two protocols that must go as well.
  LoadOk(registry,
         kHeader +
             "[HKCU\\SOFTWARE\\Microsoft\\GameBar]\r\n\"UseNexusForGameBarEnabled\"=dword:0\r\n"
             "[HKCR\\ms-gamebar]\r\n\"NoOpenWith\"=\"\"\r\n"
             "[HKCR\\ms-gamebar\\shell\\open\\command]\r\n@=\"x.exe\"\r\n"
             "[HKCR\\ms-gamebarservices\\shell\\open\\command]\r\n");
  Status status =
      registry.Load(ReadInterop("win11debloat_deletions_utf16le.reg"), "gamebar.reg", 1251);
  ASSERT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(Data(*Open(registry, RegRoot::kCurrentUser, "Software\\Microsoft\\GameBar"),
                 "UseNexusForGameBarEnabled"),
            std::string("\x01\0\0\0", 4));
  for (const char* name : {"ms-gamebar", "ms-gamebarservices"}) {
    auto key = Open(registry, RegRoot::kClassesRoot, name);
    ASSERT_TRUE(key);
    // "NoOpenWith" is no longer listed, so the old content of ms-gamebar did not mix with what the
    // file sets.
    EXPECT_EQ(key->ValueNames(), (Names{"", "URL Protocol"})) << name;
    // The character is appended to a std::string, so the NUL is kept and counts towards the
    // length.
    EXPECT_EQ(Data(*key, ""), "URL:" + std::string(name) + '\0');
    EXPECT_EQ(Data(*key, "URL Protocol"), std::string(1, '\0'));
    // The open key is still there, but the command key prepared below it has been deleted.
    EXPECT_EQ(
        Open(registry, RegRoot::kClassesRoot, std::string(name) + "\\shell\\open")->SubkeyNames(),
        Names{})
        << name;
  }
}

}  // namespace
}  // namespace kv
