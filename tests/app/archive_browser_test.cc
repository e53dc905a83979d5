// The archive dialog's model: the list and its filters, what each button
// hands the window, and adding the results open in the slots.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/archive_browser.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::ElementsAre;
using Action = ArchiveBrowser::Action;

// Checks the archive dialog's model against a real archive file in a temporary folder. The fixture
// opens a simulated machine, fills the store with four made-up results and builds the browser over
// both, so each test starts with a refreshed list of four rows. The tests then set the filter,
// call Refresh and read the rows back, or select a row and let Do fill a Request with the files
// and titles for the slots. Every result carries its digest in its packed bytes, so the content of
// a handed-over file tells which result it came from.
ArchivedResult Result(const std::string& digest, const std::string& computer,
                      const std::string& run_time, const std::string& product) {
  ArchivedResult r;
  r.digest = digest;
  r.source_path = "/results/" + computer + ".kv";
  r.kv = "MSCF-" + digest;
  r.kv_size = static_cast<int64_t>(r.kv.size());
  r.facts.computer = computer;
  r.facts.user = "kolesov";
  r.facts.run_time = run_time;
  r.facts.variant = "Основной";
  r.facts.windows_name = "Windows 10 Pro";
  // The key is built from the product name so that a filter on the key text, such as
  // "key-велмар-3d", has something to match besides the name.
  r.products.push_back({product, "KEY-" + product, "21.0", "21.0.3", "C:\\Zelvant\\"});
  r.nodes.push_back({"Kvinta!", "Начало сбора " + digest});
  return r;
}

// Members are destroyed in reverse order: the browser goes before the store and machine it was
// built from, and the store before the folder that holds its file.
class ArchiveBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine comes first because text(), which OpenArchive is given, reaches through
    // machine_.
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    ASSERT_TRUE(OpenArchive(dir_.path() + "/archive.sqlite", text(), &store_).ok());
    // Two computers; WS-A has three results, added out of time order.
    for (const ArchivedResult& r :
         {Result("A2000000000000000000000000000000", "WS-A", "2024-02-01 10:00:00", "ВЕЛМАР-3D"),
          Result("A1000000000000000000000000000000", "WS-A", "2024-01-01 10:00:00", "ВЕЛМАР-3D"),
          Result("B1000000000000000000000000000000", "WS-B", "2024-01-15 10:00:00", "ПЕЛГРИН"),
          Result("A3000000000000000000000000000000", "WS-A", "2024-03-01 10:00:00", "ПЕЛГРИН")}) {
      // Numbers follow the order of adding, not time: WS-A February is 1, WS-A January 2, WS-B 3
      // and WS-A March 4. The tests rely on these in the first column and in the slot titles.
      AddOutcome outcome{};
      int64_t id = 0;
      ASSERT_TRUE(store_->Add(r, &outcome, &id).ok());
    }
    browser_ = std::make_unique<ArchiveBrowser>(machine_->platform(), *store_);
    ASSERT_TRUE(browser_->Refresh().ok());
  }

  Text& text() { return machine_->platform().text; }

  // The computer column of the rows as listed, top to bottom; column 0 is the result's number.
  std::vector<std::string> Computers() {
    std::vector<std::string> shown;
    for (size_t i = 0; i < browser_->row_count(); ++i) shown.push_back(browser_->Row(i)[1]);
    return shown;
  }

  kvtest::TempDir dir_;
  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<ArchiveStore> store_;
  std::unique_ptr<ArchiveBrowser> browser_;
};

TEST_F(ArchiveBrowserTest, ListsResultsInTimeOrderAndFiltersThem) {
  EXPECT_THAT(ArchiveBrowser::Columns(),
              ElementsAre("№", "Компьютер", "Пользователь", "Дата и время", "Вариант", "Windows"));
  // By run time the numbers run 2, 3, 1, 4, so sorting by number would put WS-A February first and
  // fail here.
  EXPECT_THAT(Computers(), ElementsAre("WS-A", "WS-B", "WS-A", "WS-A"));
  EXPECT_THAT(browser_->Row(0), ElementsAre("2", "WS-A", "kolesov", "2024-01-01 10:00:00",
                                            "Основной", "Windows 10 Pro"));
  EXPECT_EQ(browser_->status_line(), "Результатов: 4");
  struct Case {
    ListFilter filter;
    std::vector<std::string> computers;
  };
  // Text matches whatever its case, Cyrillic included, and a product is found by name or key. A
  // bare end date covers its whole day: until 2024-02-01 still lists the result of 10:00 that day.
  // Conditions combine: WS-A with ВЕЛМАР-3D since 2024-01-02 leaves February alone, as January 1
  // is too early and March has another product.
  const Case cases[] = {
      {{"ws-a", "", "", ""}, {"WS-A", "WS-A", "WS-A"}},
      {{"", "пелгрин", "", ""}, {"WS-B", "WS-A"}},
      {{"", "key-велмар-3d", "", ""}, {"WS-A", "WS-A"}},
      {{"", "", "2024-01-15", "2024-02-01"}, {"WS-B", "WS-A"}},
      {{"WS-A", "ВЕЛМАР-3D", "2024-01-02", ""}, {"WS-A"}},
      {{"WS-C", "", "", ""}, {}},
  };
  for (const Case& c : cases) {
    browser_->filter() = c.filter;
    ASSERT_TRUE(browser_->Refresh().ok());
    EXPECT_EQ(Computers(), c.computers) << c.filter.computer << c.filter.product;
  }
}

TEST_F(ArchiveBrowserTest, DatesAreTypedEitherWayAndAnUnknownOneKeepsTheList) {
  std::vector<std::string> labels;
  for (const ArchiveBrowser::FilterField& f : ArchiveBrowser::Filters()) labels.push_back(f.label);
  EXPECT_THAT(labels, ElementsAre("Компьютер:", "Продукт:", "С даты:", "По дату:"));
  struct Case {
    const char* since;
    const char* until;
    std::vector<std::string> computers;
  };
  // Spaces around a date are ignored. With a time given the bounds are exact: from 10:00 keeps
  // WS-B, run at 10:00:00, while until 09:59:59 drops WS-A February by one second.
  const Case cases[] = {
      {"15.01.2024", "01.02.2024", {"WS-B", "WS-A"}},
      {" 2024-01-15 ", "", {"WS-B", "WS-A", "WS-A"}},
      {"2024-01-15 10:00", "2024-02-01 09:59:59", {"WS-B"}},
      {"", "31.12.2023", {}},
  };
  for (const Case& c : cases) {
    // Typed through the dialog's table of filters.
    browser_->filter().*ArchiveBrowser::Filters()[2].field = c.since;
    // Indexes 2 and 3 are the since and until fields, in the order of the labels checked above.
    browser_->filter().*ArchiveBrowser::Filters()[3].field = c.until;
    ASSERT_TRUE(browser_->Refresh().ok()) << c.since << " " << c.until;
    EXPECT_EQ(Computers(), c.computers) << c.since << " " << c.until;
  }
  for (const char* wrong : {"15/01/2024", "2024-1-15", "вчера"}) {
    // The full list is restored first, so the four rows counted after the failed Refresh are those
    // shown before it.
    browser_->filter() = {"", "", "", ""};
    ASSERT_TRUE(browser_->Refresh().ok());
    browser_->filter().until = wrong;
    EXPECT_EQ(browser_->Refresh().code(), Status::Code::kInvalidArgument) << wrong;
    EXPECT_EQ(browser_->status_line(),
              std::string("Дата не распознана: ") + wrong + " (ГГГГ-ММ-ДД или ДД.ММ.ГГГГ)");
    EXPECT_EQ(browser_->row_count(), 4u) << wrong;
  }
}

TEST_F(ArchiveBrowserTest, ButtonsOpenTheSelectedResultOrCompareItWithThePreviousOne) {
  std::vector<std::string> texts;
  for (const ArchiveBrowser::Button& b : ArchiveBrowser::Buttons()) texts.push_back(b.text);
  EXPECT_THAT(texts, ElementsAre("Открыть в окне 1", "Открыть в окне 2", "Сравнить с предыдущим",
                                 "Добавить в архив"));
  // With no row selected and no open files set, every button is off, and Do refuses as well
  // instead of relying on the button state.
  for (Action action :
       {Action::kOpenInSlot1, Action::kOpenInSlot2, Action::kComparePrevious, Action::kAddOpen})
    EXPECT_FALSE(browser_->Enabled(action));
  ArchiveBrowser::Request request;
  EXPECT_FALSE(browser_->Do(Action::kOpenInSlot1, &request).ok());

  browser_->filter().computer = "WS-A";
  ASSERT_TRUE(browser_->Refresh().ok());
  browser_->Select(2);  // WS-A, March
  EXPECT_TRUE(browser_->Enabled(Action::kOpenInSlot2));
  ASSERT_TRUE(browser_->Do(Action::kOpenInSlot2, &request).ok());
  EXPECT_TRUE(request.slot1.empty());
  // The request names a host file holding the result's packed bytes, not the source path recorded
  // with it.
  EXPECT_EQ(kvtest::ReadHostFile(request.slot2), "MSCF-A3000000000000000000000000000000");
  EXPECT_EQ(request.slot2_title, "Архив № 4: WS-A, 2024-03-01 10:00:00");
  EXPECT_FALSE(request.compare);

  // The previous result of the same computer, whatever the filter hides.
  browser_->filter() = {"", "ПЕЛГРИН", "", ""};
  // The list is now WS-B and WS-A March, so the selected result moves from row 2 to row 1 and the
  // selection has to follow it.
  ASSERT_TRUE(browser_->Refresh().ok());
  ASSERT_EQ(browser_->row_count(), 2u);
  ASSERT_EQ(browser_->selected(), std::optional<size_t>(1));  // kept on the same result
  // Earlier means by run time: for March that is February, number 1, although January has the
  // nearer number 2. February's product is ВЕЛМАР-3D, so the current filter hides it. The selected
  // result goes to slot 1 and the older one to slot 2.
  ASSERT_TRUE(browser_->Do(Action::kComparePrevious, &request).ok());
  EXPECT_EQ(kvtest::ReadHostFile(request.slot1), "MSCF-A3000000000000000000000000000000");
  EXPECT_EQ(kvtest::ReadHostFile(request.slot2), "MSCF-A2000000000000000000000000000000");
  EXPECT_EQ(request.slot1_title, "Архив № 4: WS-A, 2024-03-01 10:00:00");
  EXPECT_EQ(request.slot2_title, "Архив № 1: WS-A, 2024-02-01 10:00:00");
  EXPECT_TRUE(request.compare);

  // A computer's first result has nothing to be compared with.
  browser_->Select(0);  // WS-B
  EXPECT_EQ(browser_->Do(Action::kComparePrevious, &request).code(), Status::Code::kNotFound);
  EXPECT_EQ(browser_->status_line(), "У компьютера WS-B нет более раннего результата");
  // The same request held February's file after the last comparison; a failed Do must not leave it
  // there to be opened.
  EXPECT_TRUE(request.slot2.empty());
}

TEST_F(ArchiveBrowserTest, AddsTheResultsOpenInTheSlotsAndSaysWhatWasRefused) {
  const std::string damaged = dir_.path() + "/damaged.kv";
  // The file begins like a packed result but has no valid content, so it gets as far as being read
  // and is then refused.
  kvtest::WriteHostFile(damaged, "MSCF and nothing more");
  browser_->SetOpenFiles({damaged, ""});
  ASSERT_TRUE(browser_->Enabled(Action::kAddOpen));
  ArchiveBrowser::Request request;
  // A refused file makes Do fail, yet the status line still gives the counts and names the file.
  EXPECT_FALSE(browser_->Do(Action::kAddOpen, &request).ok());
  EXPECT_THAT(browser_->status_line(),
              ::testing::StartsWith("Добавлено: 0, уже в архиве: 0, не добавлено: "));
  EXPECT_THAT(browser_->status_line(), ::testing::HasSubstr("damaged.kv"));
  // The refused file added no row to the four from SetUp.
  EXPECT_EQ(browser_->row_count(), 4u);
}

}  // namespace
}  // namespace kv
