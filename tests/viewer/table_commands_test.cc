/*
 * Exercises the commands behind a table view without a window: searching, opening the file named
 * in the current cell, and measuring text. Scripted prompts and a simulated machine stand in for
 * the user and the shell, and record what they were asked to do. The search test is one running
 * sequence: the shared text and current cell left by each call are the starting point of the next,
 * so its steps can't be reordered.
 */
#include "viewer/table_commands.h"

#include <map>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/posix/icu_text.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_machine.h"
#include "viewer/char_width_measure.h"

namespace kv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using kvtest::ScriptedPrompts;

TEST(TableCommandsTest, SearchAsksWithTheSlotsTitleAndSharesTheText) {
  IcuText text;
  TableModel table;
  table.LoadText("Имя\tПуть\nalpha.dll\tC:\\A\nbeta.exe\tC:\\Beta\ngamma.ini\tC:\\BETA2\n");
  ScriptedPrompts prompts;
  std::string shared = "старое";

  // Cancel: nothing stored, nothing searched, no message.
  prompts.answers = {std::nullopt};
  EXPECT_FALSE(FindInTableCommand(table, 1, /*ask=*/true, &shared, prompts, text));
  EXPECT_EQ(shared, "старое");
  EXPECT_THAT(prompts.messages, IsEmpty());

  // OK: the answer becomes the shared text; the match becomes the current cell.
  prompts.answers = {"beta"};
  EXPECT_TRUE(FindInTableCommand(table, 2, /*ask=*/true, &shared, prompts, text));
  EXPECT_EQ(shared, "beta");
  EXPECT_EQ(table.current_row(), 2);
  EXPECT_EQ(table.current_column(), 0);
  // Both prompts offer the old text: the cancel left it unchanged, and the second prompt came
  // before "beta" was stored. Only slot 2 is numbered in the title.
  EXPECT_THAT(prompts.asked, ElementsAre("Поиск в таблице | Задайте строку поиска | старое",
                                         "Поиск в таблице #2 | Задайте строку поиска | старое"));

  // Continuing asks nothing and goes on past the match, case ignored.
  EXPECT_TRUE(FindInTableCommand(table, 1, /*ask=*/false, &shared, prompts, text));
  // Row 2's own path, "C:\Beta", also holds the text but is passed over; the next match is
  // "C:\BETA2" in row 3.
  EXPECT_EQ(table.current_row(), 3);
  EXPECT_EQ(table.current_column(), 1);
  EXPECT_EQ(prompts.asked.size(), 2u);

  // The end of the table: the message, the current cell stays.
  EXPECT_FALSE(FindInTableCommand(table, 1, /*ask=*/false, &shared, prompts, text));
  EXPECT_THAT(prompts.messages, ElementsAre("\"beta\" не найдено"));
  EXPECT_EQ(table.current_row(), 3);
}

TEST(TableCommandsTest, DoubleClickOpensOnlyFilesOfTheSlot) {
  const std::string slot = "C:\\Users\\user\\AppData\\Local\\Temp\\KV_Temp";
  kvtest::MachineBuilder builder;
  builder.File(slot + "\\Setup.log", "log").File("C:\\Windows\\win.ini", "[x]");
  std::unique_ptr<SimulatedMachine> machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  TableModel table;
  table.LoadText(
      "Имя\tПуть\nSetup.log\tC:\\A\nmissing.txt\tC:\\A\n..\\..\\..\\..\\..\\Windows\\win.ini\n");

  struct Case {
    int row;
    int column;
    bool opens;
  };
  for (const Case& c :
       {Case{1, 0, true}, Case{1, 1, false}, Case{2, 0, false}, Case{3, 0, false}}) {
    // The column comes first here, while Case lists the row first.
    table.SetCurrentCell(c.column, c.row);
    EXPECT_EQ(OpenCurrentCellFile(table, machine->platform().files, slot), c.opens)
        << c.row << "," << c.column;
  }
  // The exact list also proves that the three refused cells sent nothing to the shell.
  EXPECT_THAT(machine->files().shell_requests(), ElementsAre(slot + "\\Setup.log"));
}

TEST(CharWidthMeasureTest, SumsCharacterWidthsAskingEachOnce) {
  std::map<char32_t, int> asked;
  CharWidthMeasure measure([&](char32_t c) {
    ++asked[c];
    return c == U'Ж' ? 11 : c == 0x1F600 ? 20 : c == 0xFFFD ? 9 : 6;
  });
  struct Case {
    std::string text;
    int width;
  };
  // Widths add up per code point: "ЖЖa" is 11 + 11 + 6 = 28. A broken byte counts as U+FFFD, so
  // "a\xFF" is 6 + 9 = 15.
  for (const Case& c : {Case{"", 0}, Case{"ab", 12}, Case{"ЖЖa", 28},
                        Case{"\xF0\x9F\x98\x80", 20},           // outside the 16-bit range
                        Case{"a\xFF", 15}, Case{"\xD0", 9}}) {  // broken UTF-8
    EXPECT_EQ(measure.TextWidth(c.text), c.width) << c.text;
  }
  // Ж occurs twice within one text and "a" in three texts, so widths are kept both within a call
  // and between calls.
  EXPECT_EQ(asked[U'Ж'], 1);
  EXPECT_EQ(asked[U'a'], 1);
  // The font changed: widths are asked again.
  measure.Reset();
  EXPECT_EQ(measure.TextWidth("a"), 6);
  EXPECT_EQ(asked[U'a'], 2);
}

}  // namespace
}  // namespace kv
