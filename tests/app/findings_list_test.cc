// The findings pane's model: checking slot 1 (and slot 2), the rows most
// serious first with their cells, the counts above the list, the node a
// double click shows, a check that cannot run, refused rules, and clearing
// when the slots change. Small results made of two catalogue files and
// rules written for them.

#include "app/findings_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "viewer/catalogue.h"
#include "viewer/node_lookup.h"

namespace kv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr char kSlot1[] = "C:\\Users\\user\\AppData\\Local\\Temp\\KV_Temp";
constexpr char kSlot2[] = "C:\\Users\\user\\AppData\\Local\\Temp\\KV_Temp2";
constexpr char kHardware[] = "Параметры аппаратного обеспечения";
constexpr char kSoftware[] = "Параметры программного обеспечения";
const std::string kSmbNode =
    "Параметры программного обеспечения | Данные в реестре | Протокол SMB 2.0 - задержки с "
    "открытием файла";

// An error on a nearly full drive, information on the user's rights; the
// second names its node in its row.
constexpr char kRules[] =
    "[disk]\nseverity = ошибка\ntitle = Мало места\n"
    "node = Параметры аппаратного обеспечения\nadvice = Освободите: {evidence}\n"
    "sql = SELECT result_id, line FROM node_lines WHERE line LIKE 'DiskFree: 1 Gb%'\n"
    "[rights]\nseverity = сведения\ntitle = Права\nadvice = —\n"
    "sql = SELECT result_id, line, node FROM node_lines WHERE line LIKE 'Права%'\n"
    "[nowhere]\nseverity = предупреждение\ntitle = Без узла\nnode = Нет такого узла\n"
    "advice = —\nsql = SELECT result_id, line FROM node_lines WHERE line = 'Ничейная строка'\n";

class FindingsListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    Result(kSlot1, "DiskFree: 1 Gb\r\nНичейная строка\r\n",
           "Права пользователя: Администратор\r\n");
  }

  // A result of two files in folder: the hardware and the software report,
  // in the ANSI code page as the collection writes them.
  void Result(const std::string& folder, const std::string& hardware, const std::string& software) {
    builder_.File(folder + "\\hardware.txt", platform().codepages.FromUtf8(hardware, 1251));
    builder_.File(folder + "\\software.txt", platform().codepages.FromUtf8(software, 1251));
  }

  Platform& platform() { return machine_->platform(); }

  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  FindingsList list_{ReadRules({{"test.rules", kRules}})};
};

TEST_F(FindingsListTest, OneSlotListsFindingsMostSeriousFirstWithTheirNodes) {
  EXPECT_FALSE(list_.shown());
  const int before = list_.generation();
  list_.Check(platform(), kSlot1, "");
  EXPECT_TRUE(list_.shown());
  EXPECT_NE(list_.generation(), before);
  ASSERT_EQ(list_.rows().size(), 3u);
  EXPECT_THAT(list_.Columns(), ElementsAre("Находка", "Свидетельство", "Узел"));
  EXPECT_THAT(list_.Cells(0), ElementsAre("Мало места", "DiskFree: 1 Gb", kHardware));
  EXPECT_EQ(list_.rows()[0].severity, Severity::kError);
  EXPECT_EQ(list_.rows()[0].advice, "Освободите: DiskFree: 1 Gb");
  EXPECT_EQ(list_.rows()[0].rule, "disk");
  EXPECT_THAT(list_.Cells(1), ElementsAre("Без узла", "Ничейная строка", "Нет такого узла"));
  EXPECT_THAT(list_.Cells(2), ElementsAre("Права", "Права пользователя: Администратор", kSoftware));
  EXPECT_EQ(list_.rows()[2].severity, Severity::kInfo);
  EXPECT_EQ(list_.summary(), "Найдено: ошибок 1, предупреждений 1, сведений 1.");
  EXPECT_TRUE(list_.refusals().empty());

  // The double click shows the node of the evidence; a node the catalogue
  // does not have, or no row, shows none.
  EXPECT_EQ(list_.NodeOf(0), FindCatalogueNode(kHardware));
  EXPECT_EQ(list_.NodeOf(1), std::nullopt);
  EXPECT_EQ(list_.NodeOf(2), FindCatalogueNode(kSoftware));
  EXPECT_EQ(list_.SlotOf(2), 1);
  EXPECT_EQ(list_.NodeOf(3), std::nullopt);
  EXPECT_TRUE(list_.Cells(3).empty());

  // A deep node: its ancestors are expanded so that the tree shows it.
  FindingsList deep(ReadRules({{"deep.rules",
                                "[smb]\nseverity = сведения\ntitle = t\nadvice = a\nsql = "
                                "SELECT id, 'x', '" +
                                    kSmbNode + "' FROM results\n"}}));
  deep.Check(platform(), kSlot1, "");
  CatalogueView catalogue;
  std::vector<size_t> shown;
  catalogue.SetSelectionObserver([&shown](size_t index) { shown.push_back(index); });
  EXPECT_FALSE(list_.ShowRow(1, catalogue));
  EXPECT_TRUE(shown.empty());
  ASSERT_TRUE(deep.ShowRow(0, catalogue));
  const std::optional<size_t> smb = deep.NodeOf(0);
  ASSERT_TRUE(smb.has_value());
  EXPECT_EQ(CatalogueNodePath(*smb), kSmbNode);
  EXPECT_THAT(shown, ElementsAre(*smb));
  EXPECT_EQ(catalogue.selected(), smb);
  EXPECT_TRUE(catalogue.IsShown(*smb));
  EXPECT_TRUE(catalogue.focused());
}

TEST_F(FindingsListTest, TwoSlotsAreCheckedTogetherAndEachRowNamesItsSlot) {
  Result(kSlot2, "DiskFree: 100 Gb\r\n", "Права пользователя: Нет прав Администратора\r\n");
  list_.Check(platform(), kSlot1, kSlot2);
  ASSERT_EQ(list_.rows().size(), 4u);
  EXPECT_THAT(list_.Columns(), ElementsAre("Слот", "Находка", "Свидетельство", "Узел"));
  EXPECT_THAT(list_.Cells(0), ElementsAre("1", "Мало места", "DiskFree: 1 Gb", kHardware));
  EXPECT_THAT(list_.Cells(2),
              ElementsAre("1", "Права", "Права пользователя: Администратор", kSoftware));
  EXPECT_THAT(list_.Cells(3),
              ElementsAre("2", "Права", "Права пользователя: Нет прав Администратора", kSoftware));
  EXPECT_EQ(list_.SlotOf(3), 2);
  EXPECT_EQ(list_.summary(),
            "(1) Найдено: ошибок 1, предупреждений 1, сведений 1; "
            "(2) Найдено: ошибок 0, предупреждений 0, сведений 1.");

  // Checked again with slot 1 alone, the slot column goes.
  list_.Check(platform(), kSlot1, "");
  EXPECT_EQ(list_.rows().size(), 3u);
  EXPECT_EQ(list_.Columns().size(), 3u);
}

TEST_F(FindingsListTest, ACheckThatCannotRunSaysWhyAndARefusedRuleIsNamed) {
  // An empty slot 2: no result, nothing listed, the pane says why.
  builder_.Folder(std::string(kSlot2) + "\\");
  list_.Check(platform(), kSlot1, kSlot2);
  EXPECT_TRUE(list_.shown());
  EXPECT_TRUE(list_.rows().empty());
  EXPECT_THAT(list_.summary(), HasSubstr("Проверка не выполнена: "));

  FindingsList with_bad(ReadRules({{"test.rules", kRules},
                                   {"bad.rules",
                                    "[broken]\nseverity = ошибка\ntitle = t\nadvice = a\n"
                                    "sql = SELECT result_id, line FROM no_such_table\n"}}));
  with_bad.Check(platform(), kSlot1, "");
  EXPECT_EQ(with_bad.rows().size(), 3u);
  ASSERT_EQ(with_bad.refusals().size(), 1u);
  EXPECT_THAT(with_bad.refusals()[0], HasSubstr("bad.rules: broken: "));
  EXPECT_THAT(with_bad.summary(), HasSubstr("Правил не принято: 1."));
}

TEST_F(FindingsListTest, ClearingEmptiesAndHidesAndHidingKeepsTheRows) {
  list_.Check(platform(), kSlot1, "");
  list_.Hide();
  EXPECT_FALSE(list_.shown());
  EXPECT_EQ(list_.rows().size(), 3u);
  list_.Check(platform(), kSlot1, "");
  const int before = list_.generation();
  list_.Clear();
  EXPECT_FALSE(list_.shown());
  EXPECT_TRUE(list_.rows().empty());
  EXPECT_TRUE(list_.summary().empty());
  EXPECT_NE(list_.generation(), before);
}

}  // namespace
}  // namespace kv
