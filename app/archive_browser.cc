/*
 * Turns typed filters, a selected row and a command into archive queries and into the files the
 * window is to open. Refresh normalises the dates, lists the store into rows_ and finds the
 * selection again by id; Select, Enabled and Do then work on that list. A row index holds only
 * until the next successful Refresh, which replaces rows_. Do starts by asking Enabled, then
 * either stores the open files or fills the request from the chosen result and, for a comparison,
 * the one Previous finds.
 */
#include "app/archive_browser.h"

#include <cctype>

#include "archive/result_adder.h"
#include "archive/result_history.h"

namespace kv {
namespace {

// Whether text has digits where pattern has 'd' and the same characters
// elsewhere.
bool Shaped(const std::string& text, const char* pattern) {
  size_t i = 0;
  for (; pattern[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
  }
  // Text left over after the pattern is a mismatch: "2024-03-011" stops at i = 10 with size 11.
  return i == text.size();
}

// A date filter as the archive compares it (run times are
// "YYYY-MM-DD HH:MM:SS", compared as text): empty stays empty; false when
// the text is no date.
bool ArchiveDate(std::string text, std::string* date) {
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty() || Shaped(text, "dddd-dd-dd") || Shaped(text, "dddd-dd-dd dd:dd") ||
      Shaped(text, "dddd-dd-dd dd:dd:dd")) {
    *date = text;
    return true;
  }
  // "01.03.2024" gives "2024" + "-" + "03" + "-" + "01", the form in which text order is also date
  // order.
  if (Shaped(text, "dd.dd.dddd")) {
    *date = text.substr(6, 4) + "-" + text.substr(3, 2) + "-" + text.substr(0, 2);
    return true;
  }
  return false;
}

}  // namespace

const std::vector<ArchiveBrowser::Button>& ArchiveBrowser::Buttons() {
  static const std::vector<Button> buttons = {
      {Action::kOpenInSlot1, "Открыть в окне 1"},
      {Action::kOpenInSlot2, "Открыть в окне 2"},
      {Action::kComparePrevious, "Сравнить с предыдущим"},
      {Action::kAddOpen, "Добавить в архив"},
  };
  return buttons;
}

const std::vector<std::string>& ArchiveBrowser::Columns() {
  // Row returns its cells in this order, so a change here needs the same change there.
  static const std::vector<std::string> columns = {
      "№", "Компьютер", "Пользователь", "Дата и время", "Вариант", "Windows"};
  return columns;
}

const std::vector<ArchiveBrowser::FilterField>& ArchiveBrowser::Filters() {
  // Pointers to members let the dialog write a typed text straight into filter() without knowing
  // which field it is.
  static const std::vector<FilterField> filters = {
      {"Компьютер:", &ListFilter::computer},
      {"Продукт:", &ListFilter::product},
      {"С даты:", &ListFilter::since},
      {"По дату:", &ListFilter::until},
  };
  return filters;
}

Status ArchiveBrowser::Refresh() {
  // Normalised dates go into a copy, so filter_ keeps what the user typed.
  ListFilter filter = filter_;
  for (std::string* date : {&filter.since, &filter.until}) {
    // ArchiveDate takes its text by value, so one string can be both input and result; when
    // refused it is unchanged and the message quotes it as typed.
    if (!ArchiveDate(*date, date)) {
      status_line_ = "Дата не распознана: " + *date + " (ГГГГ-ММ-ДД или ДД.ММ.ГГГГ)";
      return Status::InvalidArgument(status_line_);
    }
  }
  // The selected result's id, 0 when none (ids start at 1).
  const int64_t kept = selected_ ? rows_.at(*selected_).id : 0;
  std::vector<ResultSummary> rows;
  // Listing into a local vector leaves rows_ and the selection as they were when the store fails.
  if (Status listed = store_.List(filter, &rows); !listed.ok()) {
    status_line_ = "Архив не прочитан: " + listed.message();
    return listed;
  }
  rows_ = std::move(rows);
  // The old index means nothing in the new list: if id 5 moves from row 0 to row 2, selected_
  // becomes 2, and it stays empty if 5 is gone.
  selected_.reset();
  for (size_t i = 0; kept != 0 && i < rows_.size(); ++i) {
    if (rows_[i].id == kept) selected_ = i;
  }
  status_line_ = "Результатов: " + std::to_string(rows_.size());
  return Status::OK();
}

std::vector<std::string> ArchiveBrowser::Row(size_t row) const {
  const ResultSummary& r = rows_.at(row);
  return {std::to_string(r.id), r.facts.computer, r.facts.user,
          r.facts.run_time,     r.facts.variant,  r.facts.windows_name};
}

void ArchiveBrowser::Select(std::optional<size_t> row) {
  // An index past the end clears the selection, which keeps rows_.at(*selected_) from throwing
  // elsewhere.
  selected_ = row && *row < rows_.size() ? row : std::nullopt;
}

bool ArchiveBrowser::Enabled(Action action) const {
  switch (action) {
    case Action::kOpenInSlot1:
    case Action::kOpenInSlot2:
    case Action::kComparePrevious:
      return selected_.has_value();
    case Action::kAddOpen:
      for (const std::string& file : open_files_) {
        if (!file.empty()) return true;
      }
      return false;
  }
  return false;
}

Status ArchiveBrowser::Previous(size_t row, std::optional<ResultSummary>* previous) {
  // The whole history of the computer, whatever the filters show.
  ListFilter filter;
  filter.computer = rows_.at(row).facts.computer;
  std::vector<ResultSummary> history;
  if (Status listed = store_.List(filter, &history); !listed.ok()) return listed;
  previous->reset();
  // *previous trails one step behind: for the history 3, 5, 8 and row id 8 it holds 5 when 8 is
  // met, and nothing for id 3. "Before" thus means the order in which the store lists.
  for (const ResultSummary& r : history) {
    if (r.id == rows_.at(row).id) return Status::OK();
    *previous = r;
  }
  // The row's result is not in the history any more, so the last one seen is no predecessor of it.
  previous->reset();
  return Status::OK();
}

Status ArchiveBrowser::AddOpen() {
  size_t stored = 0, present = 0;
  std::string refused;
  for (const std::string& file : open_files_) {
    if (file.empty()) continue;
    AddedFile added;
    if (Status status = AddResultFile(platform_, store_, file, false, &added); !status.ok()) {
      refused += (refused.empty() ? "" : "; ") + status.message();
      continue;
    }
    // The conditional picks the counter itself; an outcome other than kStored counts as present.
    ++(added.outcome == AddOutcome::kStored ? stored : present);
  }
  status_line_ =
      "Добавлено: " + std::to_string(stored) + ", уже в архиве: " + std::to_string(present);
  if (!refused.empty()) {
    status_line_ += ", не добавлено: " + refused;
    return Status::Corruption(refused);
  }
  // The list shows the new results; the line keeps saying what was added.
  const std::string added = status_line_;
  if (Status listed = Refresh(); !listed.ok()) return listed;
  status_line_ = added;
  return Status::OK();
}

Status ArchiveBrowser::Do(Action action, Request* request) {
  *request = {};
  if (!Enabled(action)) return Status::InvalidArgument("the command is not available now");
  if (action == Action::kAddOpen) return AddOpen();
  // Enabled has vouched for a selection here, as kAddOpen has already returned.
  const ResultSummary chosen = rows_.at(*selected_);
  std::optional<ResultSummary> previous;
  if (action == Action::kComparePrevious) {
    if (Status found = Previous(*selected_, &previous); !found.ok()) return found;
    if (!previous) {
      status_line_ = "У компьютера " + chosen.facts.computer + " нет более раннего результата";
      return Status::NotFound(status_line_);
    }
  }
  // The archived results as files the window opens, with their titles.
  const auto file_of = [this](const ResultSummary& r, std::string* file, std::string* title) {
    const Status found = ArchivedResultFile(platform_, store_, r.id, file);
    if (!found.ok())
      status_line_ = "Результат " + std::to_string(r.id) + " не открыт: " + found.message();
    *title = "Архив № " + std::to_string(r.id) + ": " + r.facts.computer + ", " + r.facts.run_time;
    return found;
  };
  // For a comparison this is false, so the chosen result takes slot 1 and slot 2 is free for the
  // earlier one.
  const bool into_slot2 = action == Action::kOpenInSlot2;
  if (Status found = file_of(chosen, into_slot2 ? &request->slot2 : &request->slot1,
                             into_slot2 ? &request->slot2_title : &request->slot1_title);
      !found.ok())
    return found;
  if (previous) {
    if (Status found = file_of(*previous, &request->slot2, &request->slot2_title); !found.ok())
      return found;
    request->compare = true;
    status_line_ =
        "Сравнение результатов " + std::to_string(chosen.id) + " и " + std::to_string(previous->id);
    return Status::OK();
  }
  status_line_ = "Результат " + std::to_string(chosen.id) + " открывается в окне " +
                 (action == Action::kOpenInSlot1 ? "1" : "2");
  return Status::OK();
}

}  // namespace kv
