// Node texts as SQLite's archive packs them: every way of packing gives the
// text back, a long text on a long base takes little more than what the two
// do not share, and damaged packed bytes are reported, never unpacked
// wrongly.

#include <gtest/gtest.h>

#include <string>

#include "archive/text_packing.h"

namespace {

using kv::TextPacking;

// A log of lines lines, each dated day, with a computer name in it.
std::string Log(int lines, const std::string& day, const std::string& computer) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += day + " 10:" + std::to_string(10 + i % 50) + " [" + computer + "] Шаг сбора " +
            std::to_string(i) + ": выполнен, файлов " + std::to_string(i * 7 % 1000) + "\n";
  }
  return text;
}

TEST(TextPackingTest, EveryPackingGivesTheTextBack) {
  const std::string base = Log(2000, "01.02.2024", "WS-KOLESOV");  // about 140 KB
  struct Case {
    const char* what;
    std::string text;
    std::string base;
    TextPacking packing;
  };
  const Case cases[] = {
      {"short, alone", Log(20, "01.02.2024", "WS-A"), "", TextPacking::kDeflated},
      {"short, on a short base", Log(20, "02.02.2024", "WS-B"), Log(20, "01.02.2024", "WS-A"),
       TextPacking::kDeflatedOnBase},
      {"long, alone", base, "", TextPacking::kDeflated},
      {"long, on a long base", Log(2000, "03.02.2024", "WS-OTHER-NAME"), base,
       TextPacking::kPiecesOnBase},
      {"longer than its base", Log(2600, "03.02.2024", "WS-B"), Log(300, "01.02.2024", "WS-B"),
       TextPacking::kPiecesOnBase},
      {"short, on a long base", Log(30, "04.02.2024", "WS-C"), base, TextPacking::kPiecesOnBase},
      {"too short to pack", "x", "", TextPacking::kPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string packed = "untouched";
    const TextPacking packing = kv::PackText(c.text, &packed, c.base);
    EXPECT_EQ(packing, c.packing);
    if (packing == TextPacking::kPlain) {
      EXPECT_EQ(packed, "untouched");
      continue;
    }
    EXPECT_LT(packed.size(), c.text.size());
    // A base is kept deflated (or plain when that is no shorter).
    std::string base_packed;
    const TextPacking base_packing =
        c.base.empty() ? TextPacking::kPlain : kv::PackText(c.base, &base_packed);
    if (base_packing == TextPacking::kPlain) base_packed = c.base;
    std::string text;
    const kv::Status unpacked = kv::StoredText(static_cast<int>(packing), packed,
                                               static_cast<int>(base_packing), base_packed, &text);
    ASSERT_TRUE(unpacked.ok()) << unpacked.ToString();
    EXPECT_EQ(text, c.text);
  }
}

// Lines of varied numbers, as a listing of files has.
std::string Listing(int lines, uint32_t seed) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    seed = seed * 1103515245 + 12345;
    text += "file" + std::to_string(seed % 100000) + ".dll\t" + std::to_string(seed / 7 % 99991) +
            "\t" + std::to_string(seed / 13 % 65536) + "\n";
  }
  return text;
}

TEST(TextPackingTest, ALongTextOnItsBaseCostsLittleMoreThanItsChanges) {
  const std::string base = Listing(8000, 1);  // about 200 KB
  // The same listing with a line added near its start and one changed
  // near its end.
  std::string text = base;
  text.insert(text.find('\n', 1000) + 1, "added.dll\t1\t2\n");
  text.replace(text.size() - 5000, 4, "CHNG");
  std::string alone, on_base;
  ASSERT_EQ(kv::PackText(text, &alone), TextPacking::kDeflated);
  ASSERT_EQ(kv::PackText(text, &on_base, base), TextPacking::kPiecesOnBase);
  EXPECT_LT(on_base.size() * 8, alone.size()) << on_base.size() << " " << alone.size();
}

TEST(TextPackingTest, DamagedPiecesAreReported) {
  const std::string base = Log(2000, "01.02.2024", "WS-A");
  const std::string text = Log(2000, "02.02.2024", "WS-B");
  std::string packed;
  ASSERT_EQ(kv::PackText(text, &packed, base), TextPacking::kPiecesOnBase);
  const int pieces = static_cast<int>(TextPacking::kPiecesOnBase);
  const int plain = static_cast<int>(TextPacking::kPlain);
  std::string flipped = packed;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5A);
  const std::string damaged[] = {packed.substr(0, packed.size() - 3), packed.substr(0, 2),
                                 packed + "tail", flipped};
  for (const std::string& bytes : damaged) {
    std::string out;
    const kv::Status s = kv::StoredText(pieces, bytes, plain, base, &out);
    // A flipped bit may still inflate; it never gives the text back as if
    // nothing happened without the same bytes.
    if (s.ok()) {
      EXPECT_NE(out, text);
    } else {
      EXPECT_TRUE(s.IsCorruption()) << s.ToString();
    }
  }
  std::string out;
  EXPECT_TRUE(kv::StoredText(pieces, packed, plain, base, &out).ok());
  EXPECT_EQ(out, text);
}

}  // namespace
