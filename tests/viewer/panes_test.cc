/*
 * Drives the viewer model on a simulated machine and checks what the two slots show. A test puts
 * files into the two temp folders, opens the machine, selects a catalogue node by its caption and
 * reads the pane lines or the table back. The cases cover missing and empty files, RTF and plain
 * text, console output in the OEM code page, tables, word wrap, and searching in a pane and in the
 * tree. Questions and messages go through scripted prompts, so a test sets the answers first and
 * then inspects what was asked.
 */
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/icu_codepages.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_machine.h"
#include "viewer/viewer_model.h"

namespace kv {
namespace {

const std::string kTemp = "C:\\Users\\user\\AppData\\Local\\Temp\\";

using kvtest::ScriptedPrompts;

// Makes widths predictable: one unit for each byte, so a Cyrillic letter in UTF-8 counts as two.
class ByteMeasure : public TextMeasure {
 public:
  int TextWidth(std::string_view text) override { return static_cast<int>(text.size()); }
};

// The model is declared last and so destroyed first, while the machine, the prompts and the
// measure handed to it still exist. Keep that order when adding members.
class PanesTest : public ::testing::Test {
 protected:
  // Puts a file into slot 1 or 2 before the machine opens.
  void Put(int slot, const std::string& name, const std::string& bytes) {
    // The folder constant already ends in a backslash, so this path has a doubled one while Open
    // names the folder with a single one. The tests depend on both spellings reaching the same
    // folder.
    builder_.File(kTemp + (slot == 1 ? "\\KV_Temp\\" : "\\KV_Temp2\\") + name, bytes);
  }
  void Open() {
    // Both folders are created even when a test puts no file into them, so a missing file is
    // tested apart from a missing folder.
    builder_.Folder(kTemp + "KV_Temp").Folder(kTemp + "KV_Temp2");
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    model_ = std::make_unique<ViewerModel>(machine_->platform(), prompts_, measure_);
  }
  std::string Ansi(const std::string& utf8) { return codepages_.FromUtf8(utf8, 1251); }
  void SelectNode(const std::string& caption) {
    std::optional<size_t> index = FindCatalogueNode(caption);
    // A caption that is not in the catalogue is reported here, before the index is used.
    ASSERT_TRUE(index.has_value()) << caption;
    model_->catalogue().Select(*index);
  }
  std::vector<std::string> Lines(int slot) { return model_->slot(slot).text_pane().Lines(); }

  IcuCodePages codepages_{1251, 866};
  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  ScriptedPrompts prompts_;
  ByteMeasure measure_;
  std::unique_ptr<ViewerModel> model_;
};

TEST_F(PanesTest, DocumentShowsEachSlotOrItsNotFoundLine) {
  Put(1, "Kvinta.ini", "[Tools]\r\nName=\xcf\xf0\xe8\xe2\xe5\xf2\r\n");  // "Привет" in 1251
  Open();
  // Shows the table first, so that the checks below prove that selecting a document node brings
  // the text pane back.
  model_->slot(1).SetTableVisible(true);
  SelectNode("Kvinta.ini");
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"[Tools]", "Name=Привет"}));
  EXPECT_EQ(Lines(2), (std::vector<std::string>{"Файл: Kvinta.ini не найден"}));
  for (int slot : {1, 2}) {
    EXPECT_TRUE(model_->slot(slot).text_visible());
    EXPECT_FALSE(model_->slot(slot).table_visible());
  }
}

// Neither the case of the name on disk nor that of the caption matters, and a file stored without
// its extension is still found for the node that has one.
TEST_F(PanesTest, FileNamesBindWithoutRegardToCase) {
  Put(1, "(VELMAR)VELMAR.ini", "upper");
  Put(2, "(velmar)velmar.INI", "lower");
  Put(1, "(Pelgrin)", "no extension");
  Open();
  SelectNode("velmar.ini");
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"upper"}));
  EXPECT_EQ(Lines(2), (std::vector<std::string>{"lower"}));
  SelectNode("Pelgrin.ini");
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"no extension"}));
}

// The bytes decide, not the file name: the same .ini node shows slot 1 as formatted text. The two
// hex escapes there are Cyrillic letters in code page 1251, and colour 1 is the blue entry,
// because the empty first entry of the colour table is number 0.
TEST_F(PanesTest, ContentDecidesBetweenRtfAndText) {
  Put(1, "Kvinta.ini",
      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}"
      "{\\colortbl ;\\red0\\green0\\blue255;}\\cf1\\b \\'ce\\'ea\\par}");
  Put(2, "Kvinta.ini", "{\\rtf is only text here\r\n");
  Open();
  SelectNode("Kvinta.ini");
  ASSERT_EQ(Lines(1), (std::vector<std::string>{"Ок"}));
  const TextRun& run = model_->slot(1).text_pane().paragraphs()[0].runs[0];
  EXPECT_TRUE(run.style.bold);
  EXPECT_EQ(run.style.color, (Rgb{0, 0, 255}));
  // "{\rtf" not followed by a valid document still reads as RTF; a file
  // that does not start with it is plain text.
  Put(2, "Kvinta!.txt", "plain {\\rtf1}\r\n");
  SelectNode("События");
  EXPECT_EQ(Lines(2), (std::vector<std::string>{"plain {\\rtf1}"}));
}

TEST_F(PanesTest, ConsoleOutputOemConversionFollowsTheSwitch) {
  const std::string russian = "Новые подключения будут запомнены.";
  // Encoded in code page 866, which the model has to convert before the Russian text becomes
  // readable.
  std::string oem = codepages_.FromUtf8(russian + "\r\n", 866);
  Put(1, "(cmd)net_use.txt", oem);
  Put(2, "(cmd)net_use.txt", "");
  Open();
  SelectNode("Net Use - сетевые диски");
  EXPECT_EQ(Lines(1), (std::vector<std::string>{russian}));
  // An empty console output is an empty pane, not a missing file.
  EXPECT_EQ(model_->slot(2).text_pane().LineCount(), 0u);

  // Releasing the switch shows the node again, read as ANSI: garbled.
  model_->SetOemToAnsi(false);
  ASSERT_EQ(model_->slot(1).text_pane().LineCount(), 1u);
  EXPECT_NE(Lines(1)[0], russian);
  // The last two bytes are the line break, which is not part of a pane line. The rest must equal
  // the same bytes read as code page 1251, so the garbled text is predicted exactly.
  EXPECT_EQ(Lines(1)[0], codepages_.ToUtf8(oem.substr(0, oem.size() - 2), 1251));
  model_->SetOemToAnsi(true);
  EXPECT_EQ(Lines(1), (std::vector<std::string>{russian}));
  // Showing the node again must not move the selection in the tree.
  EXPECT_EQ(model_->catalogue().selected(), FindCatalogueNode("Net Use - сетевые диски"));
}

// No files exist here, so a node that tried to read one would show the not-found line instead of
// the prompt.
TEST_F(PanesTest, GroupNodesPromptInBothPanes) {
  Open();
  for (const char* caption : {"Журналы", "Команды консоли - cmd"}) {
    SelectNode(caption);
    for (int slot : {1, 2}) {
      EXPECT_EQ(Lines(slot), (std::vector<std::string>{"Выберите подкатегорию"})) << caption;
    }
  }
}

// Each slot decides for itself: a file with rows shows the table, while a missing file shows the
// not-found line as text. An empty file also shows the text pane, but without any line.
TEST_F(PanesTest, TableNodeShowsTableOrTextPerSlot) {
  Put(1, "programs.csv", "Name\tVersion\r\nb\t2\r\na\t1\r\n");
  Put(2, "Kvinta_Screenshots.csv", "");
  Open();
  SelectNode("Установленные программы");
  EXPECT_TRUE(model_->slot(1).table_visible());
  EXPECT_FALSE(model_->slot(1).text_visible());
  // The header and two data rows.
  EXPECT_EQ(model_->slot(1).table().RowCount(), 3);
  EXPECT_EQ(model_->slot(1).table().Cell(1, 0), "a");  // sorted after loading
  EXPECT_TRUE(model_->slot(2).text_visible());
  EXPECT_FALSE(model_->slot(2).table_visible());
  EXPECT_EQ(Lines(2), (std::vector<std::string>{"Файл: programs.csv не найден"}));

  SelectNode("Снимки экрана");
  EXPECT_TRUE(model_->slot(2).text_visible());
  EXPECT_FALSE(model_->slot(2).table_visible());
  EXPECT_EQ(model_->slot(2).text_pane().LineCount(), 0u);
}

TEST_F(PanesTest, ReselectShowsTheSelectedNodeAgain) {
  Put(1, "software.txt", "old");
  Open();
  model_->ReselectCurrentNode();  // nothing selected: the first node ends selected
  EXPECT_EQ(model_->catalogue().selected(), 0u);
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"old"}));

  // Replaced after the machine was opened, so the new text can appear only if selecting the node
  // again reads the file again.
  builder_.File(kTemp + "\\KV_Temp\\software.txt", "new");
  model_->ReselectCurrentNode();
  EXPECT_EQ(model_->catalogue().selected(), 0u);
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"new"}));
  EXPECT_TRUE(model_->catalogue().focused());
}

TEST_F(PanesTest, WordWrapAppliesToBothPanes) {
  Open();
  // Set before a node is shown, to prove that loading a document keeps the setting. The second
  // change comes while the document is open.
  model_->SetWordWrap(false);
  SelectNode("Kvinta.ini");
  EXPECT_FALSE(model_->slot(1).text_pane().word_wrap());
  EXPECT_FALSE(model_->slot(2).text_pane().word_wrap());
  model_->SetWordWrap(true);
  EXPECT_TRUE(model_->slot(2).text_pane().word_wrap());
}

// The second argument asks for a new search text when true. When false the search goes on with the
// stored text, and asks only if that text is empty.
TEST_F(PanesTest, FindInPaneMovesForwardAndNeverWraps) {
  Put(1, "Kvinta!.txt", Ansi("Ошибка одна\r\nи ещё ошибка\r\n"));
  Open();
  SelectNode("События");
  TextPane& pane = model_->slot(1).text_pane();

  // F3 with an empty search text asks first; Cancel does nothing.
  prompts_.answers = {std::nullopt};
  EXPECT_FALSE(model_->FindInPane(1, false));
  EXPECT_EQ(prompts_.asked, (std::vector<std::string>{"Поиск | Задайте искомую строку | "}));
  EXPECT_TRUE(prompts_.messages.empty());

  prompts_.answers = {"ошибка"};
  ASSERT_TRUE(model_->FindInPane(1, true));
  EXPECT_EQ(pane.selection_start(), 0u);
  // The match ignores case but selects the text as it is written in the pane.
  EXPECT_EQ(pane.SelectedText(), "Ошибка");
  ASSERT_TRUE(model_->FindInPane(1, false));
  // Positions count characters, with the line break as one. In UTF-8 bytes the same place would be
  // 32, since 14 of the 18 characters are two-byte letters.
  EXPECT_EQ(pane.selection_start(), 18u);  // "Ошибка одна\nи ещё " is 18 characters
  EXPECT_EQ(pane.SelectedText(), "ошибка");
  EXPECT_FALSE(model_->FindInPane(1, false));
  EXPECT_EQ(prompts_.messages, (std::vector<std::string>{"\"ошибка\" не найдено"}));
  // A failed search leaves the previous match selected.
  EXPECT_EQ(pane.selection_start(), 18u);
  // Slot 2 keeps its own, still empty, search text.
  EXPECT_TRUE(model_->slot(2).text_pane().search_text().empty());
}

TEST_F(PanesTest, TreeSearchCommandUsesTheSharedText) {
  Open();
  // Blanks are not trimmed: they are searched for as typed, quoted in the message and offered
  // again as the start value of the next prompt.
  prompts_.answers = {"   "};
  EXPECT_FALSE(model_->FindInTreeCommand(true));
  EXPECT_EQ(prompts_.messages.back(), "\"   \" не найдено");
  EXPECT_FALSE(model_->catalogue().selected().has_value());

  prompts_.answers = {"sc query"};
  ASSERT_TRUE(model_->FindInTreeCommand(true));
  EXPECT_EQ(prompts_.asked.back(), "Поиск в дереве | Задайте строку поиска |    ");
  EXPECT_EQ(model_->catalogue().selected(),
            FindCatalogueNode("Sc Query - сведения об активных службах"));
  // Continues after the selected node, so the second caption with the same words is found. The
  // next call finds nothing further and does not start again from the top.
  ASSERT_TRUE(model_->FindInTreeCommand(false));
  EXPECT_EQ(model_->catalogue().selected(),
            FindCatalogueNode("Sc Query State= All - сведения о службах"));
  EXPECT_FALSE(model_->FindInTreeCommand(false));
  EXPECT_EQ(prompts_.messages.back(), "\"sc query\" не найдено");
  EXPECT_EQ(model_->shared_search_text(), "sc query");
  // The selected console node was shown in both panes.
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"Файл: (cmd)sc_query_all.txt не найден"}));
}

}  // namespace
}  // namespace kv
