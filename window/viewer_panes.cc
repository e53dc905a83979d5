/*
 * Runs the frame window that holds the catalogue tree and the two document slots. Messages enter
 * through Proc, which finds the object behind the window, and go on to Handle; user actions change
 * the model, and Render then brings the controls and tool buttons in line and ends with Layout.
 * Layout stores the rectangles of the tree, the slots and the splitter, and the mouse handling
 * reads these same rectangles to find and drag a splitter. Create has to run before the controls
 * exist, and the two tool buttons are updated only once AddToolButtons has stored the tool bar.
 */
#include "window/viewer_panes.h"

#include <richedit.h>

#include <algorithm>

#include "viewer/comparison.h"
#include "window/catalogue_icons.h"
#include "window/command_menu.h"
#include "window/place_control.h"
#include "window/text.h"

namespace kv::win {
namespace {

constexpr wchar_t kClassName[] = L"KvintaViewer";
constexpr int kSplitterWidth = 5;
constexpr char kSlot1Caption[] = "Информация";
constexpr char kSlot2Caption[] = "(2) Информация для сравнения";

// The right and bottom edges are outside, as usual for a RECT, so two rectangles that touch never
// both claim a pixel.
bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// What a slot's table view is told: its settings, the search text shared
// with the tree, the slot's folder.
TableViewSetup ViewerPanes::TableSetup(int slot) {
  // Runs inside the constructor's initializer list, so it may use only members declared before the
  // tables; settings_ and model_ are. The lambdas keep this, which ties the setup to the life of
  // this object.
  TableViewSetup setup;
  setup.slot = slot;
  // Built anew at each call, so a changed setting takes effect at the next use without telling the
  // table.
  setup.options = [this] { return TableOptions::FromSettings(settings_); };
  setup.search_text = &model_.shared_search_text();
  setup.folder = [this, slot] { return model_.slot(slot).Folder(); };
  return setup;
}

// Members are built in the order the header declares them: model_ receives measure_ before table1_
// exists, and the tables refer to the model's slots. Reordering the declarations would break this.
ViewerPanes::ViewerPanes(Platform& platform, Settings& settings, ViewerPrompts& prompts)
    : platform_(platform),
      settings_(settings),
      prompts_(prompts),
      model_(platform, prompts, measure_),
      tree_(model_.catalogue()),
      slot1_(model_.slot(1), 1, platform.codepages),
      slot2_(model_.slot(2), 2, platform.codepages),
      table1_(platform, model_.slot(1).table(), prompts, TableSetup(1)),
      table2_(platform, model_.slot(2).table(), prompts, TableSetup(2)) {
  // Closes the circle between model and view: until this line measure_ has no view and reports
  // every width as 0.
  measure_.SetView(&table1_);
  model_.SetTableOptionsSource([this] { return TableOptions::FromSettings(settings_); });
  model_.slot(1).SetCaption(kSlot1Caption);
  model_.slot(2).SetCaption(kSlot2Caption);
  model_.slot(2).SetCaptionVisible(true);
}

ViewerPanes::~ViewerPanes() = default;

void ViewerPanes::Create(HWND parent, int id, int icon_size) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  // A second registration of the same class name simply fails and leaves the first in place, so
  // the result is not looked at.
  RegisterClassExW(&wc);
  // The frame starts with no size and hidden; the owner places and shows it. this travels in the
  // creation parameters to WM_NCCREATE, and for a child window the menu argument carries the
  // control id.
  frame_ = CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"",
                           WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), wc.hInstance, this);
  tree_.Create(frame_, kCatalogueTreeId, icon_size);
  slot1_.Create(frame_, kSlot1CaptionId, kSlot1TextId);
  slot2_.Create(frame_, kSlot2CaptionId, kSlot2TextId);
  table1_.Create(frame_, kSlot1TableId);
  table2_.Create(frame_, kSlot2TableId);
  // The table views must already be created here, because the slots take their window handles. The
  // callback lets a slot have its table rendered without knowing the TableView.
  slot1_.SetTableView(table1_.hwnd(), [this] { table1_.Refresh(); });
  slot2_.SetTableView(table2_.hwnd(), [this] { table2_.Refresh(); });
  // The slot-1 table starts with widths of its own; slot 2 keeps the
  // default ones.
  for (int c = 0; c < kTableColumns; ++c) {
    model_.slot(1).table().SetColumnWidth(c, kSlot1ColumnWidths[static_cast<size_t>(c)]);
  }
  // The model takes the stored setting before the first Render, so the panes start with the right
  // wrapping.
  model_.SetWordWrap(settings_.Get(Option::kWordWrap));
  Render();
}

LRESULT CALLBACK ViewerPanes::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<ViewerPanes*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    // Messages arrive while CreateWindowExW is still running, and Handle needs frame_ for
    // DefWindowProcW, so it is set here and not only from the return value.
    self->frame_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<ViewerPanes*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // No object is attached until WM_NCCREATE has stored the pointer; anything earlier gets the
  // default treatment.
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

// A case that returns has dealt with the message; one that breaks leaves it to DefWindowProcW at
// the end.
LRESULT ViewerPanes::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      Layout();
      return 0;
    case kFillMessage:
      // wparam is the slot number and lparam goes to FillMore unchanged. This is how a slot's text
      // is filled in further steps between other messages.
      slot(static_cast<int>(wparam)).FillMore(lparam);
      return 0;
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(lparam));
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      // Edit notifications are sorted out first, since their id names a control and not a command.
      if (HIWORD(wparam) == EN_CHANGE) {
        if (id == kSlot1TextId) slot1_.OnTextChanged();
        if (id == kSlot2TextId) slot2_.OnTextChanged();
        return 0;
      }
      // The base ids themselves are excluded, so command values from 1 to 19 fit between two
      // bases. For example 623 is command 3 for pane 1 and 643 the same command for pane 2. A
      // larger value would land in the next pane's range.
      if (id > kTreeMenuBase && id < kPane1MenuBase) {
        RunTreeCommand(static_cast<ViewerCommand>(id - kTreeMenuBase));
      } else if (id > kPane1MenuBase && id < kPane2MenuBase) {
        RunPaneCommand(1, static_cast<ViewerCommand>(id - kPane1MenuBase));
      } else if (id > kPane2MenuBase && id < kCompareCommandId) {
        RunPaneCommand(2, static_cast<ViewerCommand>(id - kPane2MenuBase));
      } else {
        OnCommand(id);
      }
      return 0;
    }
    case WM_CONTEXTMENU:
      // The coordinates are signed: they are negative on a monitor left of or above the main one,
      // and both are -1 when the menu was asked for from the keyboard. Without the cast to short,
      // -1 would arrive as 65535.
      ShowContextMenu(reinterpret_cast<HWND>(wparam), static_cast<short>(LOWORD(lparam)),
                      static_cast<short>(HIWORD(lparam)));
      return 0;
    case WM_CTLCOLORSTATIC: {
      // The caption strips: the active caption's colours.
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
      SetBkColor(dc, GetSysColor(COLOR_ACTIVECAPTION));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_ACTIVECAPTION));
    }
    case WM_LBUTTONDOWN:
      // The capture keeps the mouse moves coming to the frame while the pointer passes over the
      // child controls.
      drag_ = SplitterAt(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      if (drag_ != Splitter::kNone) SetCapture(frame_);
      return 0;
    case WM_MOUSEMOVE: {
      if (drag_ == Splitter::kNone) return 0;
      const int x = static_cast<short>(LOWORD(lparam));
      const int y = static_cast<short>(HIWORD(lparam));
      RECT client;
      GetClientRect(frame_, &client);
      if (drag_ == Splitter::kTree) {
        // The tree keeps at least 60 pixels and leaves 60 to the slots. The inner max keeps the
        // upper bound from falling below the lower one, which std::clamp requires: a client width
        // of 100 would give 40, so 60 is used.
        SetTreeWidth(std::clamp(x, 60, std::max(60, static_cast<int>(client.right) - 60)));
      } else if (model_.slot2_beside()) {
        const int width = std::max(1, static_cast<int>(slots_rect_.right - slots_rect_.left));
        // Slot 2 is on the right, so its share is measured from the right edge. With the slots
        // from 317 to 1317 and the mouse at 917 it is 400 * 1000 / 1000 = 400 thousandths. The
        // limits leave each slot about a tenth, and the max above prevents a division by zero.
        slot2_share_ =
            std::clamp((static_cast<int>(slots_rect_.right) - x) * 1000 / width, 100, 900);
      } else {
        const int height = std::max(1, static_cast<int>(slots_rect_.bottom - slots_rect_.top));
        slot2_share_ =
            std::clamp((static_cast<int>(slots_rect_.bottom) - y) * 1000 / height, 100, 900);
      }
      Layout();
      return 0;
    }
    case WM_LBUTTONUP:
      if (drag_ != Splitter::kNone) {
        drag_ = Splitter::kNone;
        ReleaseCapture();
      }
      return 0;
    case WM_SETCURSOR:
      // Child windows pass this message up to the frame too; the test leaves their cursors alone.
      if (reinterpret_cast<HWND>(wparam) == frame_ && LOWORD(lparam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(frame_, &p);
        const Splitter at = SplitterAt(p.x, p.y);
        if (at != Splitter::kNone) {
          // The tree's splitter, and the slots' one when they are side by side, are upright bars
          // moved left and right; with the slots stacked the bar moves up and down.
          const bool across = at == Splitter::kTree || model_.slot2_beside();
          SetCursor(LoadCursorW(nullptr, across ? IDC_SIZEWE : IDC_SIZENS));
          return TRUE;
        }
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(frame_, message, wparam, lparam);
}

LRESULT ViewerPanes::OnNotify(NMHDR* header) {
  LRESULT result = 0;
  if (tree_.OnNotify(header, &result)) {
    if (header->code == TVN_KEYDOWN) {
      const auto* key = reinterpret_cast<NMTVKEYDOWN*>(header);
      const bool control = GetKeyState(VK_CONTROL) < 0;
      if (key->wVKey == 'F' && control) {
        RunTreeCommand(ViewerCommand::kFind);
        // A nonzero answer to TVN_KEYDOWN keeps the key out of the tree's own search by typed
        // letters.
        return 1;
      }
      if (key->wVKey == VK_F3) {
        RunTreeCommand(ViewerCommand::kFindNext);
        return 1;
      }
    }
    if (header->code == TVN_SELCHANGEDW || header->code == TVN_ITEMEXPANDEDW) Render();
    return result;
  }
  // The rich edit controls offer their input here before acting on it; returning 1 makes the
  // control ignore the message, so a shortcut is not also handled by the control.
  if (header->code == EN_MSGFILTER &&
      (header->idFrom == kSlot1TextId || header->idFrom == kSlot2TextId)) {
    const auto* filter = reinterpret_cast<MSGFILTER*>(header);
    const int slot = header->idFrom == kSlot1TextId ? 1 : 2;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (filter->msg == WM_KEYDOWN && filter->wParam == 'F' && control) {
      RunPaneCommand(slot, ViewerCommand::kFind);
      return 1;
    }
    // Copying is the pane's own, the same as the menu's.
    if (filter->msg == WM_KEYDOWN && (filter->wParam == 'C' || filter->wParam == VK_INSERT) &&
        control) {
      RunPaneCommand(slot, ViewerCommand::kCopy);
      return 1;
    }
    if (filter->msg == WM_KEYDOWN && filter->wParam == VK_F3) {
      RunPaneCommand(slot, ViewerCommand::kFindNext);
      return 1;
    }
    // The character Ctrl+F also produces is no text.
    if (filter->msg == WM_CHAR && (filter->wParam == 0x06 || filter->wParam == 0x03)) return 1;
  }
  return 0;
}

void ViewerPanes::ShowContextMenu(HWND control, int x, int y) {
  // Both text panes use the same menu, so the base alone tells which pane a chosen command is for.
  // Other controls get no menu from here.
  int base = 0;
  std::span<const ViewerMenuItem> items;
  if (control == tree_.hwnd()) {
    base = kTreeMenuBase;
    items = kTreeMenu;
  } else if (control == slot1_.text()) {
    base = kPane1MenuBase;
    items = kTextPaneMenu;
  } else if (control == slot2_.text()) {
    base = kPane2MenuBase;
    items = kTextPaneMenu;
  } else {
    return;
  }
  if (x == -1 && y == -1) {
    // From the keyboard: at the control's top left corner.
    RECT r;
    GetWindowRect(control, &r);
    x = r.left + 8;
    y = r.top + 8;
  }
  TrackCommandMenu(frame_, x, y, items, base);
}

void ViewerPanes::RunTreeCommand(ViewerCommand command) {
  switch (command) {
    case ViewerCommand::kExpandAll:
    case ViewerCommand::kCollapseAll:
      // Repainting waits until every node is done.
      SendMessageW(tree_.hwnd(), WM_SETREDRAW, FALSE, 0);
      if (command == ViewerCommand::kExpandAll) {
        model_.catalogue().ExpandAll();
      } else {
        model_.catalogue().CollapseAll();
      }
      tree_.Render();
      SendMessageW(tree_.hwnd(), WM_SETREDRAW, TRUE, 0);
      // Turning redrawing back on does not repaint what changed meanwhile, so the whole tree is
      // invalidated.
      InvalidateRect(tree_.hwnd(), nullptr, TRUE);
      break;
    case ViewerCommand::kFind:
    case ViewerCommand::kFindNext:
      model_.FindInTreeCommand(command == ViewerCommand::kFind);
      Render();
      break;
    default:
      break;
  }
}

void ViewerPanes::RunPaneCommand(int slot, ViewerCommand command) {
  // The parameter hides the method of the same name, hence this->.
  SlotView& view = this->slot(slot);
  switch (command) {
    case ViewerCommand::kCopy:
      view.Copy();
      break;
    case ViewerCommand::kSelectAll:
      // The text may still be arriving in steps; without finishing it first, the selection would
      // miss the part not yet filled in.
      view.FinishFill();
      SendMessageW(view.text(), EM_SETSEL, 0, -1);
      break;
    case ViewerCommand::kFind:
    case ViewerCommand::kFindNext:
      // The search works on the model, so the model first takes over the control's present state.
      // Render then shows the result.
      view.TakeFromControl();
      model_.FindInPane(slot, command == ViewerCommand::kFind);
      Render();
      SetFocus(view.text());
      break;
    default:
      break;
  }
}

// Tables, tree and text panes share one font. Since column widths are measured through table1_
// alone, giving table2_ a different font would make its fitted columns wrong.
void ViewerPanes::SetFonts(HFONT text, HFONT caption, HFONT bold_caption) {
  table1_.SetFont(text);
  table2_.SetFont(text);
  SendMessageW(tree_.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(text), TRUE);
  slot1_.SetFonts(text, caption, bold_caption);
  slot2_.SetFonts(text, caption, bold_caption);
  Layout();
}

// The width is stored as given and limited only in Layout. A width of 312 in a frame 300 pixels
// wide shows as 240 and returns to 312 when the frame grows.
void ViewerPanes::SetTreeWidth(int width) {
  tree_width_ = width;
  Layout();
}

void ViewerPanes::AddToolButtons(HWND toolbar, HIMAGELIST images, int image_size, int after_id) {
  toolbar_ = toolbar;
  // Static, so the characters that iString points to outlive this call.
  static const std::wstring layout_hint = W(kPaneLayoutHint);
  static const std::wstring compare_hint = W(kCompareHint);
  TBBUTTON buttons[2] = {};
  buttons[0].iBitmap = AddViewerButtonImage(images, image_size, ViewerButtonImage::kPaneLayout);
  buttons[0].idCommand = kPaneLayoutCommandId;
  // Hidden at first, in agreement with buttons_shown_; the check mark is later set from the model
  // by RenderToolButtons.
  buttons[0].fsState = TBSTATE_ENABLED | TBSTATE_HIDDEN | TBSTATE_CHECKED;
  buttons[0].fsStyle = BTNS_AUTOSIZE | BTNS_CHECK;
  buttons[0].iString = reinterpret_cast<INT_PTR>(layout_hint.c_str());
  buttons[1].iBitmap = AddViewerButtonImage(images, image_size, ViewerButtonImage::kCompare);
  buttons[1].idCommand = kCompareCommandId;
  buttons[1].fsState = TBSTATE_ENABLED | TBSTATE_HIDDEN;
  buttons[1].fsStyle = BTNS_AUTOSIZE;
  buttons[1].iString = reinterpret_cast<INT_PTR>(compare_hint.c_str());
  // With after_id at index 7 the buttons go to 8 and 9. For an id that is not found the tool bar
  // answers -1, which puts them at 0 and 1, the front of the bar.
  const int after = static_cast<int>(SendMessageW(toolbar, TB_COMMANDTOINDEX, after_id, 0));
  for (int i = 0; i < 2; ++i) {
    SendMessageW(toolbar, TB_INSERTBUTTONW, after + 1 + i, reinterpret_cast<LPARAM>(&buttons[i]));
  }
  SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
}

bool ViewerPanes::OnCommand(int id) {
  if (id == kCompareCommandId) {
    Compare();
    return true;
  }
  if (id == kPaneLayoutCommandId) {
    // The new state is the opposite of the model's, not read from the button; Render writes the
    // button's check mark back from the model.
    SetPaneLayout(!model_.pane_layout_down());
    return true;
  }
  return false;
}

void ViewerPanes::RenderToolButtons() {
  if (toolbar_ == nullptr) return;
  // The message's flag means "hide", hence the negation.
  SendMessageW(toolbar_, TB_HIDEBUTTON, kPaneLayoutCommandId, !buttons_shown_);
  SendMessageW(toolbar_, TB_HIDEBUTTON, kCompareCommandId, !buttons_shown_);
  SendMessageW(toolbar_, TB_CHECKBUTTON, kPaneLayoutCommandId, model_.pane_layout_down());
}

// Layout comes last because it depends on whether slot 2 is visible and on which side it stands.
void ViewerPanes::Render() {
  tree_.Render();
  slot1_.Render();
  slot2_.Render();
  RenderToolButtons();
  Layout();
}

void ViewerPanes::ReselectCurrentNode() {
  model_.ReselectCurrentNode();
  Render();
}

void ViewerPanes::ShowSlot2() {
  model_.SetSlot2Visible(true);
  buttons_shown_ = true;
  model_.ApplyPaneLayout();
  Render();
}

void ViewerPanes::ResetSlots() {
  model_.SetSlot2Visible(false);
  buttons_shown_ = false;
  model_.slot(1).SetCaption(kSlot1Caption);
  model_.slot(1).SetCaptionVisible(false);
  model_.slot(2).SetCaption(kSlot2Caption);
  Render();
}

// The slot-1 strip is shown even when the text is for slot 2, so that both panes are labelled when
// they are compared.
void ViewerPanes::SetCaption(int slot, const std::string& text) {
  model_.slot(slot).SetCaption(text);
  model_.slot(1).SetCaptionVisible(true);
  Render();
}

void ViewerPanes::SetOemToAnsi(bool down) {
  model_.SetOemToAnsi(down);
  Render();
}

void ViewerPanes::SetWordWrap(bool down) {
  model_.SetWordWrap(down);
  Render();
}

void ViewerPanes::SetPaneLayout(bool down) {
  model_.SetPaneLayout(down);
  Render();
}

void ViewerPanes::Compare() {
  // Both slots hand their controls' state to the model before anything is compared, since
  // CompareSlots sees only the model's panes.
  slot1_.TakeFromControl();
  slot2_.TakeFromControl();
  SlotPane& pane1 = model_.slot(1);
  SlotPane& pane2 = model_.slot(2);
  if (pane1.table_visible() && pane2.table_visible() && slot1_.table() != nullptr) {
    SetFocus(slot1_.table());
  }
  // The window does not respond while the comparison runs.
  HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  // Runs to its end on the window's own thread; Render afterwards shows what it left in the two
  // panes.
  CompareSlots(pane1, pane2, platform_.text, ComparisonOptions::FromSettings(settings_));
  SetCursor(old);
  Render();
}

ViewerPanes::Splitter ViewerPanes::SplitterAt(int x, int y) const {
  // The tree's splitter is the strip just right of the tree: for a tree 312 wide, x from 312 to
  // 316.
  if (y >= tree_rect_.top && y < tree_rect_.bottom && x >= tree_rect_.right &&
      x < tree_rect_.right + kSplitterWidth) {
    return Splitter::kTree;
  }
  if (model_.slot2_visible() && Inside(slot_splitter_, x, y)) return Splitter::kSlots;
  return Splitter::kNone;
}

void ViewerPanes::Layout() {
  // Allows the width or fonts to be set before Create; the stored width is then used at the first
  // layout.
  if (frame_ == nullptr) return;
  RECT client;
  GetClientRect(frame_, &client);
  const int width = client.right;
  const int height = client.bottom;
  // The right side keeps 60 pixels where possible; in a frame narrower than that the tree shrinks
  // to 0 and the bound never goes negative.
  const int tree = std::clamp(tree_width_, 0, std::max(0, width - 60));
  tree_rect_ = {0, 0, tree, height};
  PlaceControl(tree_.hwnd(), tree_rect_, true);
  slots_rect_ = {tree + kSplitterWidth, 0, width, height};
  const bool two = model_.slot2_visible();
  RECT one = slots_rect_;
  // While slot 2 is hidden it keeps a size of its own, which its RichEdit
  // needs to set up its scroll bar.
  RECT other = slots_rect_;
  // Emptied on every pass, so no old splitter position remains when slot 2 is hidden.
  slot_splitter_ = {};
  if (two) {
    if (model_.slot2_beside()) {
      const int w = slots_rect_.right - slots_rect_.left;
      // Slot 2 gets its exact share and slot 1 gives up the splitter's width. With the slots from
      // 317 to 1317 and a share of 500, slot 1 ends at 812, the splitter is 812 to 817 and slot 2
      // takes 817 to 1317.
      const int second = w * slot2_share_ / 1000;
      one.right = slots_rect_.right - second - kSplitterWidth;
      slot_splitter_ = {one.right, 0, one.right + kSplitterWidth, height};
      other = {one.right + kSplitterWidth, 0, slots_rect_.right, height};
    } else {
      // The same split by height: at 600 pixels and a share of 400, slot 2 gets 240, the splitter
      // lies from 355 to 360 and slot 1 ends at 355.
      const int second = height * slot2_share_ / 1000;
      one.bottom = height - second - kSplitterWidth;
      slot_splitter_ = {one.left, one.bottom, one.right, one.bottom + kSplitterWidth};
      other = {one.left, one.bottom + kSplitterWidth, one.right, height};
    }
  }
  slot1_.Place(one, true);
  slot2_.Place(other, two);
}

}  // namespace kv::win
