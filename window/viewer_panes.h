// The result region of the main window: the catalogue tree on the left and
// the document panes of slot 1 and slot 2 on the right, in a frame window
// of their own that lays them out, moves their splitters and receives their
// notifications. It owns the viewer's model and renders it: every action of
// the user goes to the model, then Render brings the controls in line.

#ifndef KVINTA_WINDOW_VIEWER_PANES_H_
#define KVINTA_WINDOW_VIEWER_PANES_H_

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "settings/settings.h"
#include "viewer/viewer_model.h"
#include "window/catalogue_tree.h"
#include "window/slot_view.h"
#include "window/table_view.h"

namespace kv::win {

// Control ids inside the frame (the wiring tests look them up).
enum ViewerControl {
  kCatalogueTreeId = 1,
  kSlot1CaptionId,
  kSlot1TextId,
  kSlot2CaptionId,
  kSlot2TextId,
  kSlot1TableId,
  kSlot2TableId,
};

// WM_COMMAND ids: the context menus send kTreeMenuBase, kPane1MenuBase or
// kPane2MenuBase + the ViewerCommand's value; the two tool buttons their
// own ids (to the main window, which passes them on).
inline constexpr int kTreeMenuBase = 600;
inline constexpr int kPane1MenuBase = 620;
inline constexpr int kPane2MenuBase = 640;
inline constexpr int kCompareCommandId = 660;
inline constexpr int kPaneLayoutCommandId = 661;
// Their hints on the tool bar.
inline constexpr char kCompareHint[] = "Построчное сравнение";

class ViewerPanes {
 public:
  ViewerPanes(Platform& platform, Settings& settings, ViewerPrompts& prompts);
  ~ViewerPanes();
  ViewerPanes(const ViewerPanes&) = delete;
  ViewerPanes& operator=(const ViewerPanes&) = delete;

  // Creates the frame as a child of parent; icon_size is the tree's
  // picture size in pixels.
  void Create(HWND parent, int id, int icon_size);
  HWND hwnd() const { return frame_; }
  ViewerModel& model() { return model_; }
  CatalogueTree& tree() { return tree_; }
  SlotView& slot(int slot) { return slot == 2 ? slot2_ : slot1_; }

  void SetFonts(HFONT text, HFONT caption, HFONT bold_caption);
  void SetIconSize(int icon_size) { tree_.SetIconSize(icon_size); }
  int tree_width() const { return tree_width_; }
  void SetTreeWidth(int width);

  // Adds "Размещение панелей" and "Построчное сравнение" to the tool bar
  // after the button of after_id, hidden until slot 2 is shown; their
  // pictures go into images (image_size pixels).
  void AddToolButtons(HWND toolbar, HIMAGELIST images, int image_size, int after_id);
  // The tool buttons' commands; false for ids that are not the viewer's.
  bool OnCommand(int id);

  // Controls as the model says, and laid out.
  void Render();
  // The current node shown again from what the slots hold now.
  void ReselectCurrentNode();
  // The slot-2 pane with its splitter, the layout button and the
  // comparison button shown; the pane layout applied.
  void ShowSlot2();
  // After the results were cleared: slot 2 and its buttons hidden, the
  // slot-1 caption "Информация" and hidden, the slot-2 caption reset.
  void ResetSlots();
  // Sets the caption strip of slot (1 or 2) and shows the slot-1 strip.
  void SetCaption(int slot, const std::string& text);

  void SetOemToAnsi(bool down);
  void SetWordWrap(bool down);
  void SetPaneLayout(bool down);
  // "Построчное сравнение" on what both slots show.
  void Compare();
  // The commands of the tree's and the text panes' context menus.
  void RunTreeCommand(ViewerCommand command);
  void RunPaneCommand(int slot, ViewerCommand command);

 private:
  enum class Splitter { kNone, kTree, kSlots };

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnNotify(NMHDR* header);
  void ShowContextMenu(HWND control, int x, int y);
  void Layout();
  Splitter SplitterAt(int x, int y) const;
  void RenderToolButtons();
  TableViewSetup TableSetup(int slot);

  // Table columns are fitted as the slot-1 table view measures: in the
  // tables' font, with the list's cell margins.
  class FontMeasure : public TextMeasure {
   public:
    void SetView(TableView* view) { view_ = view; }
    int TextWidth(std::string_view text) override {
      return view_ != nullptr ? view_->TextWidth(text) : 0;
    }

   private:
    TableView* view_ = nullptr;
  };

  Platform& platform_;
  Settings& settings_;
  ViewerPrompts& prompts_;
  FontMeasure measure_;
  ViewerModel model_;
  CatalogueTree tree_;
  SlotView slot1_;
  SlotView slot2_;
  TableView table1_;
  TableView table2_;
  HWND frame_ = nullptr;
  HWND toolbar_ = nullptr;
  int tree_width_ = 312;
  // The share of slot 2 in the document area, in thousandths.
  int slot2_share_ = 500;
  RECT tree_rect_{};
  RECT slots_rect_{};
  RECT slot_splitter_{};
  Splitter drag_ = Splitter::kNone;
  bool buttons_shown_ = false;
};

}  // namespace kv::win

#endif  // KVINTA_WINDOW_VIEWER_PANES_H_
