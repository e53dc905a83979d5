// The table view of one result slot: a report-style list-view control in
// owner-data mode over the slot's TableModel. The control asks for the text
// of the rows it shows only, so a 100 000-row inventory scrolls at once.
// Row 0 of the model is the control's header; cells are coloured by the
// model's CellLook through custom draw; the header click, the context menu,
// Ctrl+C, Ctrl+F, F3 and the double click run the table's commands.
//
// The view is a frame window of its own holding the list, so it receives
// the list's notifications itself: the slot pane only places, shows and
// hides hwnd().

#ifndef KVINTA_WINDOW_TABLE_VIEW_H_
#define KVINTA_WINDOW_TABLE_VIEW_H_

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "viewer/char_width_measure.h"
#include "viewer/table_model.h"
#include "viewer/viewer_model.h"

namespace kv::win {

// The list control's id inside the view's frame.
inline constexpr int kTableListId = 1;
// WM_COMMAND ids of the table's commands (the context menu sends these;
// the wiring tests too): kTableCommandBase + the TableCommand's value.
inline constexpr int kTableCommandBase = 400;

struct TableViewSetup {
  int slot = 1;  // 1 or 2: the search title; only slot 1 opens files
  // The table settings, read at the moment they act.
  std::function<TableOptions()> options = [] { return TableOptions{}; };
  // The search text shared with the tree search; must outlive the view.
  std::string* search_text = nullptr;
  // The folder whose files a double click opens (slot 1).
  std::function<std::string()> folder;
};

class TableView : public TextMeasure {
 public:
  TableView(Platform& platform, TableModel& model, ViewerPrompts& prompts, TableViewSetup setup);
  ~TableView() override;
  TableView(const TableView&) = delete;
  TableView& operator=(const TableView&) = delete;

  // Creates the view as a hidden child of parent with the given id.
  bool Create(HWND parent, int id);
  HWND hwnd() const { return frame_; }
  HWND list() const { return list_; }
  // The font of the rows and header; column fitting measures in it.
  void SetFont(HFONT font);

  // Shows the model as it is now: header, rows, column widths, the current
  // row. Model changes made elsewhere (loading, the comparison) are
  // rendered on their own shortly after; call this to render at once.
  void Refresh();
  // Runs one command of the context menu.
  void RunCommand(TableCommand command);

  // Widths in the view's font (fitting columns), with the margins the list
  // draws around a cell's text beyond the 4 pixels fitting adds.
  int TextWidth(std::string_view text) override;

 private:
  struct Shown {
    int current_row = -1;
    int current_column = -1;
    int top = -1;
    int bottom = -1;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnNotify(NMHDR* header);
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW* draw);
  void OnGetDispInfo(NMLVDISPINFOW* info);
  void OnKeyDown(WORD key);
  void ShowContextMenu(int x, int y);
  // The column whose header cell is at the screen point; -1 elsewhere.
  int HeaderColumnAt(int x, int y) const;
  // A column dragged to another place: the model's columns are moved to
  // the order the list shows.
  void TakeColumnOrder();
  // The header click: sorts by column when the settings allow it.
  void SortByHeader(int column);
  // The column under the mouse's last position; -1 outside the cells.
  int ColumnAtCursor() const;
  // The model takes the control's current row, selection and the column
  // last clicked.
  void SyncFromControl();
  void PushSelection();
  void CopyRows();
  void Find(bool ask);
  void OpenCellFile();
  Shown ModelShown() const;
  int CharWidth(char32_t c);

  Platform& platform_;
  TableModel& model_;
  ViewerPrompts& prompts_;
  TableViewSetup setup_;
  CharWidthMeasure measure_;
  HWND frame_ = nullptr;
  HWND list_ = nullptr;
  HFONT font_ = nullptr;
  HDC measure_dc_ = nullptr;
  HGDIOBJ measure_old_font_ = nullptr;
  // Model row of the list's item 0: 1 below the header, 0 once the header
  // is gone (the comparison deleted every data row).
  int first_row_ = 1;
  int column_ = 0;  // the current column, as last clicked
  bool syncing_ = false;
  bool refresh_posted_ = false;
  Shown pushed_;
  std::array<int, kTableColumns> applied_widths_{};
  std::array<std::optional<std::wstring>, kTableColumns> applied_header_;
  std::wstring cell_text_;
  // The search text when the setup shares none.
  std::string own_search_text_;
  TableOptions paint_options_;
};

}  // namespace kv::win

#endif  // KVINTA_WINDOW_TABLE_VIEW_H_
