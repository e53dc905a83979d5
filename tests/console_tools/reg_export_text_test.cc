/*
 * Exercises ExportRegText against in-memory registries filled from .reg text. The exported bytes
 * are UTF-16LE behind a byte-order mark, so tests that look at the text decode it to UTF-8 first,
 * while the round trip hands the raw bytes straight back to Load. Trees are compared through a
 * recursive dump made with the key interface, which keeps that comparison independent of the
 * export format. The tests build their own registries, so nothing carries over from one to the
 * next.
 */
#include "console_tools/reg_export_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/simulated/memory_registry.h"

namespace kv {
namespace {

const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// UTF-16LE bytes (no BOM) into UTF-8.
std::string FromUtf16Le(const std::string& bytes) {
  std::string out;
  // Appends one code point as one to four UTF-8 bytes. For example, U+041A takes the second
  // branch: 0xC0 | 0x10 gives D0 and 0x80 | 0x1A gives 9A.
  auto put = [&](uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  };
  // Testing i + 1 rather than size() - 1 keeps the unsigned arithmetic from wrapping on empty
  // input. An odd last byte is left out.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // The casts matter where char is signed: without them a byte such as 0x9A would be
    // sign-extended and spoil the upper bits of the unit.
    uint32_t unit = static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    // A high surrogate joins the next unit when there is one. D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600. The extra i += 2 skips the second unit on top of the loop's own step.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      uint32_t low = static_cast<uint8_t>(bytes[i + 2]) | (static_cast<uint8_t>(bytes[i + 3]) << 8);
      put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      i += 2;
    } else {
      put(unit);
    }
  }
  return out;
}

void LoadOk(MemoryRegistry& registry, const std::string& bytes) {
  // ASSERT needs a function returning void, and it leaves only this helper: after a failed load
  // the calling test still runs on.
  Status status = registry.Load(bytes, "test.reg", 1251);
  ASSERT_TRUE(status.ok()) << status.ToString();
}

// The export as UTF-8 text, after checking and removing the BOM.
std::string ExportText(MemoryRegistry& registry, RegRoot root, const std::string& path,
                       RegView view = RegView::k64) {
  std::string bytes;
  Status status = ExportRegText(registry, root, path, view, &bytes);
  // EXPECT is used because ASSERT cannot appear in a function that returns a value. So a failed
  // export is reported here and the caller still gets a string to compare.
  EXPECT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // substr(2) throws when fewer than two bytes are there, hence the length test.
  return bytes.size() < 2 ? "" : FromUtf16Le(bytes.substr(2));
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // The cast to an unsigned byte keeps the table index in 0..15; a negative char would index
    // before the table.
    out.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
    out.push_back(kDigits[static_cast<uint8_t>(c) & 0xF]);
  }
  return out;
}

// Every key below root\path (names, values, types, data), one line each.
std::string Dump(Registry& registry, RegRoot root, const std::string& path, RegView view,
                 const std::string& shown = "") {
  std::unique_ptr<RegistryKey> key;
  Status status = registry.OpenKey(root, path, view, RegAccess::kRead, &key);
  // A key that cannot be opened becomes a line of the dump instead of a test failure, so two trees
  // compare equal only if they fail at the same places with the same status.
  if (!status.ok()) return "[" + shown + "] " + status.ToString() + "\n";
  std::string out = "[" + shown + "]\n";
  for (const std::string& name : key->ValueNames()) {
    RegValue value;
    if (!key->QueryValue(name, &value).ok()) return out + "unreadable " + name;
    // Prints the name stored in the value, not the one asked for, then the type as a decimal
    // number (hex(b) shows as 11) and the raw data, so differences in spelling, type or a single
    // byte show up.
    out += "  \"" + value.name + "\" " + std::to_string(value.type) + " " + Hex(value.data) + "\n";
  }
  for (const std::string& subkey : key->SubkeyNames()) {
    // The path to open and the path to print are kept apart: the printed one is relative to the
    // starting key, so dumps taken from different registries or views can be compared. An empty
    // path must not put a backslash before the first subkey.
    out += Dump(registry, root, path.empty() ? subkey : path + "\\" + subkey, view,
                shown + "\\" + subkey);
  }
  return out;
}

TEST(RegExportTextTest, WritesTheLayoutOfRegExport) {
  MemoryRegistry registry({});
  LoadOk(registry, kHeader +
                       "[HKCU\\Software\\Vendor]\r\n"
                       "@=\"C:\\\\Program Files\\\\V\"\r\n"
                       "\"Quote\\\"d\"=\"say \\\"hi\\\"\"\r\n"
                       "\"Count\"=dword:0000001A\r\n"
                       "\"Bin\"=hex:01,02,FF\r\n"
                       "\"Exp\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                       "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
                       "\"Q\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                       "\"None\"=hex(0):\r\n"
                       "\"Big\"=hex(100):07\r\n"
                       "[HKCU\\Software\\Vendor\\b]\r\n"
                       "[HKCU\\Software\\Vendor\\A\\Sub]\r\n\"x\"=\"y\"\r\n");
  const std::string expected =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Vendor]\r\n"
      "@=\"C:\\\\Program Files\\\\V\"\r\n"
      "\"Quote\\\"d\"=\"say \\\"hi\\\"\"\r\n"
      "\"Count\"=dword:0000001a\r\n"
      "\"Bin\"=hex:01,02,ff\r\n"
      "\"Exp\"=hex(2):25,00,41,00,25,00,00,00\r\n"
      "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
      "\"Q\"=hex(b):01,00,00,00,00,00,00,00\r\n"
      "\"None\"=hex(0):\r\n"
      "\"Big\"=hex(100):07\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Vendor\\A]\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Vendor\\A\\Sub]\r\n"
      "\"x\"=\"y\"\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Vendor\\b]\r\n"
      "\r\n";
  EXPECT_EQ(ExportText(registry, RegRoot::kCurrentUser, "Software\\Vendor"), expected);
  // A backslash at either end of the path must change nothing, including the key names in the
  // output.
  EXPECT_EQ(ExportText(registry, RegRoot::kCurrentUser, "\\Software\\Vendor\\"), expected);
}

TEST(RegExportTextTest, WrapsLongHexAtEightyColumns) {
  MemoryRegistry registry({});
  std::string bytes;
  // Builds the list 00,01,...,63, in which each byte's value equals its position, so a lost,
  // repeated or swapped byte is noticed.
  for (int i = 0; i < 100; ++i) bytes += (i ? "," : "") + Hex(std::string(1, static_cast<char>(i)));
  LoadOk(registry, kHeader + "[HKCU\\k]\r\n\"Bin\"=hex:" + bytes + "\r\n");
  std::string text = ExportText(registry, RegRoot::kCurrentUser, "k");
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // Header, empty line, key line, five lines of data and the closing empty line make nine.
  ASSERT_EQ(lines.size(), 9u) << text;
  EXPECT_EQ(lines[3].substr(0, 25), "\"Bin\"=hex:00,01,02,03,04,");
  // The first line holds 23 bytes; then 25 per line, the last line the rest.
  const size_t counts[] = {23, 25, 25, 25, 2};
  // Runs on across the lines. With "Bin"=hex: taking 10 columns, 23 bytes at 3 columns plus the
  // backslash fill exactly 80. A continuation line has 2 + 25 * 3 + 1 = 78, and a 26th byte would
  // make 81.
  size_t next = 0;
  for (size_t i = 0; i < 5; ++i) {
    const std::string& line = lines[3 + i];
    EXPECT_LE(line.size(), 80u) << line;
    bool last = i == 4;
    EXPECT_EQ(line.back() == '\\', !last) << line;
    if (i > 0) {
      EXPECT_EQ(line.substr(0, 2), "  ");
    }
    // Cuts off the 10 characters of name and type on the first line, or the two-space indent on
    // the others.
    std::string list = i == 0 ? line.substr(10) : line.substr(2);
    if (!last) list.pop_back();
    std::string expected_list;
    for (size_t b = 0; b < counts[i]; ++b, ++next) {
      // The comma stays before a continuation backslash; only the very last byte goes without one.
      expected_list +=
          Hex(std::string(1, static_cast<char>(next))) + (last && b + 1 == counts[i] ? "" : ",");
    }
    EXPECT_EQ(list, expected_list) << line;
  }
  EXPECT_EQ(next, 100u);
}

TEST(RegExportTextTest, FailuresLeaveNoOutput) {
  MemoryRegistry registry({.is_64bit = true, .administrator = false});
  LoadOk(registry, kHeader + "[HKLM\\SYSTEM\\A\\Locked]\r\n\"v\"=\"1\"\r\n");
  registry.RequireAdministrator(RegRoot::kLocalMachine, "SYSTEM\\A\\Locked");
  // Filled beforehand so that an output cleared by the failure can be told from one that was not
  // touched.
  std::string bytes = "stale";
  EXPECT_TRUE(
      ExportRegText(registry, RegRoot::kLocalMachine, "SYSTEM\\Missing", RegView::k64, &bytes)
          .IsNotFound());
  EXPECT_TRUE(bytes.empty());
  bytes = "stale";
  // The exported key itself is not the restricted one; its subkey Locked is. One unreadable subkey
  // must fail the whole export rather than give a partial text.
  EXPECT_TRUE(ExportRegText(registry, RegRoot::kLocalMachine, "SYSTEM\\A", RegView::k64, &bytes)
                  .IsAccessDenied());
  EXPECT_TRUE(bytes.empty());
}

// Every value type and the awkward texts a round trip must keep exactly.
const char kRichFile[] =
    "[HKLM\\SOFTWARE\\Vendor]\r\n"
    "@=\"default\"\r\n"
    "\"Path\\\\with \\\"quotes\\\"\"=\"C:\\\\Program Files\\\\ \\\"x\\\" ; not a comment\"\r\n"
    "\"Empty\"=\"\"\r\n"
    "\"Кириллица\"=\"Значение Ёё\"\r\n"
    "\"LineBreak\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n"
    "\"NoTerminator\"=hex(1):41,00\r\n"
    "\"EmptySz\"=hex(1):\r\n"
    "\"Exp\"=hex(2):25,00,1f,04,25,00,00,00\r\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    "\"Dword\"=dword:ffffffff\r\n"
    "\"ShortDword\"=hex(4):01,02,03\r\n"
    "\"Qword\"=hex(b):01,02,03,04,05,06,07,08\r\n"
    "\"None\"=hex(0):\r\n"
    "\"EmptyBin\"=hex:\r\n"
    "\"Type8\"=hex(8):00,ff\r\n"
    "[HKLM\\SOFTWARE\\Vendor\\Key with ] and spaces\\Глубже\\и глубже]\r\n"
    "\"v\"=dword:00000000\r\n"
    "[HKLM\\SOFTWARE\\WOW6432Node\\Vendor]\r\n"
    "\"Bits\"=\"32\"\r\n"
    "[HKLM\\SOFTWARE\\WOW6432Node\\Vendor\\Sub]\r\n"
    "[HKLM\\SYSTEM\\Setup]\r\n"
    "\"Upgrade\"=dword:00000000\r\n";

TEST(RegExportTextTest, RoundTripGivesTheSameTree) {
  MemoryRegistry original({.is_64bit = true});
  LoadOk(original, kHeader + kRichFile);
  std::string long_binary;
  // i * 7 is cut to one byte, so values wrap (37 * 7 = 259 becomes 03). The long value name moves
  // the point where the first line has to break.
  for (int i = 0; i < 300; ++i)
    long_binary += (i ? "," : "") + Hex(std::string(1, static_cast<char>(i * 7)));
  LoadOk(original,
         kHeader + "[HKLM\\SOFTWARE\\Vendor]\r\n\"A long value name\"=hex:" + long_binary + "\r\n");

  std::string bytes;
  ASSERT_TRUE(ExportRegText(original, RegRoot::kLocalMachine, "", RegView::k64, &bytes).ok());
  MemoryRegistry copy({.is_64bit = true});
  LoadOk(copy, bytes);
  std::string before = Dump(original, RegRoot::kLocalMachine, "", RegView::k64);
  // Two empty or failed dumps would also be equal, so this shows that the dump really holds the
  // loaded data.
  EXPECT_NE(before.find("Кириллица"), std::string::npos);
  EXPECT_EQ(Dump(copy, RegRoot::kLocalMachine, "", RegView::k64), before);

  // The 32-bit view exports the WOW6432Node keys under their 32-bit names.
  ASSERT_TRUE(
      ExportRegText(original, RegRoot::kLocalMachine, "SOFTWARE", RegView::kDefault, &bytes).ok());
  // The input has Sub only below WOW6432Node, so finding it under SOFTWARE\Vendor proves that the
  // 32-bit keys were read.
  EXPECT_NE(FromUtf16Le(bytes.substr(2)).find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Sub]\r\n"),
            std::string::npos);
  MemoryRegistry view32({.is_64bit = true});
  LoadOk(view32, bytes);
  // The exported names no longer mention WOW6432Node, so the copy holds these keys in its 64-bit
  // SOFTWARE. That view of the copy must equal the 32-bit view of the original.
  EXPECT_EQ(Dump(view32, RegRoot::kLocalMachine, "SOFTWARE", RegView::k64),
            Dump(original, RegRoot::kLocalMachine, "SOFTWARE", RegView::kDefault));
}

}  // namespace
}  // namespace kv
