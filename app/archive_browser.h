// "Файл / Архив результатов...": the list of archived results with its
// filters (computer, product, dates) and the dialog's four commands. Opening
// a result hands the window a .kv file and a slot; "Сравнить с предыдущим"
// hands it the selected result for slot 1 and the computer's result before
// it for slot 2, and asks for the comparison; "Добавить в архив" stores the results open in the
// slots. Toolkit-free: a dialog renders the rows and forwards the clicks.

#ifndef KVINTA_APP_ARCHIVE_BROWSER_H_
#define KVINTA_APP_ARCHIVE_BROWSER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "platform/platform.h"
#include "platform/status.h"

namespace kv {

class ArchiveBrowser {
 public:
  enum class Action { kOpenInSlot1, kOpenInSlot2, kComparePrevious, kAddOpen };

  // The dialog's buttons, in order, with their texts.
  struct Button {
    Action action;
    const char* text;
  };
  static const std::vector<Button>& Buttons();
  // The list's column titles.
  static const std::vector<std::string>& Columns();
  // The filters above the list, in order: the label and the field of the
  // filter the typed text goes to.
  struct FilterField {
    const char* label;
    std::string ListFilter::*field;
  };
  static const std::vector<FilterField>& Filters();

  // What the window is asked to do after a command.
  struct Request {
    std::string slot1;     // the .kv to open into slot 1 (empty: none)
    std::string slot2;     // the .kv to open into slot 2 (empty: none)
    bool compare = false;  // then compare slot 1 with slot 2
    // What the slots' caption strips call the results (the files are
    // named by digest): "Архив № 3: WS-A, 2024-03-01 10:00:00".
    std::string slot1_title;
    std::string slot2_title;
  };

  ArchiveBrowser(Platform& platform, ArchiveStore& store) : platform_(platform), store_(store) {}

  // The filters as typed; Refresh applies them.
  ListFilter& filter() { return filter_; }
  // Reads the list again; the selection stays on the same result when it is
  // still listed. A date is typed as YYYY-MM-DD (a time may follow) or
  // DD.MM.YYYY; any other date leaves the list as it was (InvalidArgument,
  // and the status line names it).
  [[nodiscard]] Status Refresh();

  size_t row_count() const { return rows_.size(); }
  std::vector<std::string> Row(size_t row) const;
  const ResultSummary& result(size_t row) const { return rows_.at(row); }

  void Select(std::optional<size_t> row);
  std::optional<size_t> selected() const { return selected_; }

  // The results open in the window's slots, as host .kv files (empty: none),
  // which "Добавить в архив" stores.
  void SetOpenFiles(std::vector<std::string> host_files) { open_files_ = std::move(host_files); }

  bool Enabled(Action action) const;

  // Carries out action: *request says what the window does next (nothing
  // for kAddOpen). The line under the list (status_line) says what
  // happened.
  [[nodiscard]] Status Do(Action action, Request* request);

  const std::string& status_line() const { return status_line_; }

 private:
  // The computer's result listed before result row, if any.
  Status Previous(size_t row, std::optional<ResultSummary>* previous);
  Status AddOpen();

  Platform& platform_;
  ArchiveStore& store_;
  ListFilter filter_;
  std::vector<ResultSummary> rows_;
  std::optional<size_t> selected_;
  std::vector<std::string> open_files_;
  std::string status_line_;
};

}  // namespace kv

#endif  // KVINTA_APP_ARCHIVE_BROWSER_H_
