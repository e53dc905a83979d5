// What a pane holds of a file: decoded piece by piece exactly as at once,
// and no more than the view limit, with the line that says what was left
// out; the table's rows in one buffer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/icu_codepages.h"
#include "platform/utf.h"
#include "tests/support/test_machine.h"
#include "viewer/row_store.h"
#include "viewer/slot_pane.h"

namespace kv {
namespace {

using ::testing::StartsWith;

// Lies under the default Temp of MachineBuilder, so files written here go to the temporary host
// folder, where the pane opened on kSlot1Folder looks for them.
const std::string kSlot = "C:\\Users\\user\\AppData\\Local\\Temp\\KV_Temp\\";

// Keeps the text alone, for comparisons where other properties of a paragraph do not matter.
std::vector<std::string> Texts(const std::vector<Paragraph>& paragraphs) {
  std::vector<std::string> texts;
  for (const Paragraph& p : paragraphs) texts.push_back(p.Text());
  return texts;
}

TEST(PlainParagraphBuilderTest, PiecesGiveTheParagraphsOfTheWholeText) {
  const std::string texts[] = {
      "", "a", "a\r\nb", "a\r\n", "\r\n\r\n", "a\rb\nc\r\n\nd", "\r", "x\r\r\ny", "строка\r\nещё"};
  for (const std::string& text : texts) {
    const std::vector<std::string> whole = Texts(PlainParagraphs(text));
    // Each byte position is tried, both ends included, so a piece may be empty, may end between \r
    // and \n, or may end inside a two-byte Cyrillic letter. "a\r\nb" cut at 2 must still give two
    // paragraphs, not three.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      PlainParagraphBuilder builder;
      builder.Add(std::string_view(text).substr(0, cut));
      builder.Add(std::string_view(text).substr(cut));
      EXPECT_EQ(Texts(builder.Finish()), whole) << "text \"" << text << "\" cut at " << cut;
    }
  }
  // The limit keeps whole characters.
  PlainParagraphBuilder builder(PlainParagraphBuilder::kParagraphCost + 5);
  // The limit leaves 5 bytes after the cost of one paragraph. "ab" and the first two-byte letter
  // take 4, and the second letter would need 6, so Add() stops at 4.
  EXPECT_EQ(builder.Add("ab\xD0\xB6\xD0\xB6"), 4u);
  // One byte would still fit, yet nothing is taken: once text has been cut off, later pieces must
  // not be joined on after the gap.
  EXPECT_EQ(builder.Add("more"), 0u);
  EXPECT_EQ(Texts(builder.Finish()), std::vector<std::string>{"ab\xD0\xB6"});
}

class BoundedPaneTest : public ::testing::Test {
 protected:
  void Open(const std::string& name, const std::string& bytes) {
    builder_.File(kSlot + name, bytes);
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    pane_ = std::make_unique<SlotPane>(machine_->platform(), kSlot1Folder);
  }

  // The order of the members matters at destruction: the pane goes before the machine whose
  // platform it was given, and the machine before the builder that owns its folders.
  IcuCodePages codepages_{1251, 866};
  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<SlotPane> pane_;
};

// Text of several pieces with characters of two and more bytes, lines of
// every ending, in each encoding a document may come in: read piece by
// piece it must give exactly what decoding it at once gives.
TEST_F(BoundedPaneTest, ADocumentReadInPiecesIsTheWholeDocument) {
  std::string text;
  // The fixed seed gives the same text on each run. It grows to at least 2,621,440 bytes, so that
  // reading takes several pieces and their borders fall at arbitrary places in characters and line
  // ends.
  std::mt19937 random(5);
  const char* const words[] = {"Журнал", " ", "log", "\r\n", "\n", "\r", "ёЁ", "€", "日本", "x"};
  while (text.size() < (5u << 19)) text += words[random() % 10];
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Code page 1251 has no "日本", so the ANSI bytes do not hold the whole text. The expected result
  // is therefore decoded from the bytes of the case and not taken from the text.
  const Case cases[] = {
      {"ANSI", codepages_.FromUtf8(text, 1251)},
      {"UTF-8", "\xEF\xBB\xBF" + text},
      {"UTF-16", "\xFF\xFE" + Utf8ToUtf16Bytes(text, false)},
      {"UTF-16 big-endian", "\xFE\xFF" + Utf8ToUtf16Bytes(text, true)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    builder_.File(kSlot + "doc" + std::to_string(i) + ".txt", cases[i].bytes);
  }
  Open("console.txt", codepages_.FromUtf8(text, 866));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    pane_->ShowDocument("doc" + std::to_string(i) + ".txt");
    EXPECT_EQ(pane_->text_pane().paragraphs(), DocumentParagraphs(cases[i].bytes, codepages_));
  }
  pane_->ShowConsoleOutput("console.txt", true);
  // The text makes the same trip through code page 866 as the file did, because characters missing
  // there, such as "€", do not survive it.
  EXPECT_EQ(Texts(pane_->text_pane().paragraphs()),
            Texts(PlainParagraphs(codepages_.ToUtf8(codepages_.FromUtf8(text, 866), 866))));
}

TEST_F(BoundedPaneTest, ADocumentOverTheLimitShowsItsFirstPartAndTheCutLine) {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i) + "\r\n";
  Open("software.txt", text);
  pane_->SetViewLimit(100000);
  pane_->ShowDocument("software.txt");
  const std::vector<std::string> lines = pane_->text_pane().Lines();
  ASSERT_GT(lines.size(), 100u);
  EXPECT_EQ(lines[0], "line 0");
  // What is held, its lines' cost included, stays within the limit.
  uint64_t held = 0;
  // The last line is left out, being the note about the cut and not part of the file.
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    held += lines[i].size() + PlainParagraphBuilder::kParagraphCost;
  EXPECT_LE(held, 100000u);
  // The lower bound shows that the limit is really used up, not that the pane stopped far too
  // early.
  EXPECT_GT(held, 90000u);
  EXPECT_THAT(lines.back(), StartsWith("[Показана только первая часть файла software.txt: не "
                                       "показано "));

  // Zero means no limit. Equal line counts also show that no cut line was added.
  pane_->SetViewLimit(0);
  pane_->ShowDocument("software.txt");
  EXPECT_EQ(pane_->text_pane().LineCount(), PlainParagraphs(text).size());
  pane_->SetViewLimit(uint64_t{16} << 20);  // the text and the cost of its lines
  pane_->ShowDocument("software.txt");
  EXPECT_EQ(pane_->text_pane().LineCount(), PlainParagraphs(text).size());
}

TEST_F(BoundedPaneTest, ATableOverTheLimitKeepsItsFirstRowsAndTheCutLine) {
  std::string text = "Name\tSize\r\n";
  for (int i = 0; text.size() < (5u << 20) / 2; ++i) text += "file" + std::to_string(i) + "\t1\r\n";
  Open("programs.csv", text);
  // A reference loaded at once and without a limit, against which the pane's rows are checked.
  TableModel whole;
  whole.LoadText(text);

  pane_->SetViewLimit(1 << 20);
  ASSERT_TRUE(pane_->ShowTableFile("programs.csv"));
  const TableModel& table = pane_->table();
  // The rows may take one more MiB than the limit, 2,097,152 bytes in all.
  EXPECT_LE(table.raw_rows().UsedBytes(), (1u << 20) + (1u << 20));
  ASSERT_GT(table.RowCount(), 1000);
  EXPECT_LT(table.RowCount(), whole.RowCount());
  // The last kept row is the one a cut could damage: a name broken off in the middle would differ
  // from the same row of the whole table.
  for (int row : {0, 1, table.RowCount() - 1}) EXPECT_EQ(table.Cell(row, 0), whole.Cell(row, 0));
  EXPECT_THAT(pane_->table_cut_note(), StartsWith("[Показана только первая часть файла "
                                                  "programs.csv: не показано "));
  EXPECT_EQ(pane_->ShownLines().back(), pane_->table_cut_note());

  pane_->SetViewLimit(0);
  ASSERT_TRUE(pane_->ShowTableFile("programs.csv"));
  EXPECT_EQ(pane_->table().raw_rows(), whole.raw_rows());
  EXPECT_EQ(pane_->table_cut_note(), "");
}

// Every change of a row store against a plain vector of strings.
TEST(RowStoreTest, BehavesAsAVectorOfRows) {
  std::mt19937 random(7);
  RowStore store;
  std::vector<std::string> model;
  // Rows have 0 to 39 equal letters, so empty rows and repeated rows come up too.
  auto row = [&] { return std::string(random() % 40, static_cast<char>('a' + random() % 26)); };
  for (int step = 0; step < 20000; ++step) {
    const unsigned action = random() % 7;
    // An empty model always gets a row, which keeps the remainders by model.size() below from
    // dividing by zero.
    if (model.empty() || action == 0) {
      const std::string r = row();
      store.push_back(r);
      model.push_back(r);
    } else if (action == 1 || action == 2) {
      const size_t i = random() % model.size();
      // Sometimes a row set from another row of the store itself.
      const std::string r = action == 2 ? std::string(store[random() % model.size()]) : row();
      // For action 2 the new value is a view of the store's own last row, so Set() must give the
      // right result even if writing moves or overwrites the bytes it reads from.
      store.Set(i, action == 2 ? store[model.size() - 1] : std::string_view(r));
      model[i] = action == 2 ? model.back() : r;
    } else if (action == 3) {
      const size_t i = random() % model.size();
      store.Erase(i);
      model.erase(model.begin() + static_cast<long>(i));
    } else if (action == 4) {
      // The target index counts after the row has been taken out: moving 1 to 3 in a, b, c, d
      // gives a, c, d, b.
      const size_t from = random() % model.size(), to = random() % model.size();
      store.Move(from, to);
      const std::string moved = model[from];
      model.erase(model.begin() + static_cast<long>(from));
      model.insert(model.begin() + static_cast<long>(to), moved);
    } else if (action == 5) {
      // The indices count from row 1, as row 0 stays in place, and rows missing from the order are
      // dropped. Rows h, a, b, c with the order {2, 0} become h, c, a.
      std::vector<uint32_t> order;
      for (uint32_t i = 0; i + 1 < model.size(); ++i) {
        if (random() % 4 != 0) order.push_back(i);
      }
      std::shuffle(order.begin(), order.end(), random);
      store.Reorder(1, order);
      std::vector<std::string> next{model[0]};
      for (uint32_t k : order) next.push_back(model[1 + k]);
      model = next;
    } else if (model.size() > 30) {
      // Halving waits until there are more than 30 rows, so the store has room to grow between
      // cuts.
      store.Truncate(model.size() / 2);
      model.resize(model.size() / 2);
    }
    // Checking after each step makes the reported number the step that broke the store, not a
    // later one.
    ASSERT_EQ(store.size(), model.size()) << "step " << step;
    ASSERT_TRUE(std::equal(store.begin(), store.end(), model.begin(), model.end()))
        << "step " << step;
  }
}

}  // namespace
}  // namespace kv
