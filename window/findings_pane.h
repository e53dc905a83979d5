// The findings pane under the result region: a strip with the counts and a
// "Скрыть" button, and a report list of the findings (the severity's
// picture, then the cells app/'s FindingsList gives each row). It renders
// that model; a double click (or Enter) on a row and the button are handed
// to the window, which forwards them to the model.
//
// The pane is a frame window of its own holding its controls, so it
// receives their notifications itself: the window only places it.

#ifndef KVINTA_WINDOW_FINDINGS_PANE_H_
#define KVINTA_WINDOW_FINDINGS_PANE_H_

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include <cstddef>
#include <functional>

#include "app/findings_list.h"

namespace kv::win {

// Control ids inside the pane's frame (the wiring tests look them up).
enum FindingsControl {
  kFindingsListId = 1,
  kFindingsSummaryId,
  kFindingsHideId,
};
inline constexpr char kHideFindingsText[] = "Скрыть";

class FindingsPane {
 public:
  FindingsPane() = default;
  ~FindingsPane();
  FindingsPane(const FindingsPane&) = delete;
  FindingsPane& operator=(const FindingsPane&) = delete;

  // Creates the hidden frame as a child of parent with the given id.
  // on_row: a row was activated; on_hide: "Скрыть" was pressed.
  bool Create(HWND parent, int id, std::function<void(size_t)> on_row,
              std::function<void()> on_hide);
  HWND hwnd() const { return frame_; }
  HWND list() const { return list_; }
  // Fonts and the pictures' size for the screen's resolution.
  void SetFont(HFONT font, int icon_size, int dpi);

  // The list and strip made to show model's rows and summary (filled again
  // only when its generation changed).
  void Render(const FindingsList& model);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Layout(int width, int height);
  void Fill(const FindingsList& model);
  int Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

  HWND frame_ = nullptr;
  HWND list_ = nullptr;
  HWND summary_ = nullptr;
  HWND hide_ = nullptr;
  HIMAGELIST images_ = nullptr;
  int dpi_ = 96;
  int rendered_generation_ = -1;
  std::function<void(size_t)> on_row_;
  std::function<void()> on_hide_;
};

}  // namespace kv::win

#endif  // KVINTA_WINDOW_FINDINGS_PANE_H_
