// The result viewer as one presentation model: the catalogue tree, the
// document panes of slot 1 and slot 2, the tool-bar switches that govern
// them and the tree and pane searches. Selecting a catalogue node shows its
// binding in both slots. The window renders this state and forwards the
// user's actions; questions and messages go through ViewerPrompts.

#ifndef KVINTA_VIEWER_VIEWER_MODEL_H_
#define KVINTA_VIEWER_VIEWER_MODEL_H_

#include <array>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "viewer/catalogue_view.h"
#include "viewer/slot_pane.h"
#include "viewer/table_model.h"

namespace kv {

// Input boxes and messages of the viewer's commands. A window shows dialogs;
// tests script the answers.
class ViewerPrompts {
 public:
  virtual ~ViewerPrompts() = default;
  // An input box with title and label, pre-filled with *value. OK: true,
  // the answer in *value. Cancel: false, *value unchanged.
  virtual bool AskText(const std::string& title, const std::string& label, std::string* value) = 0;
  // A modal information message.
  virtual void ShowMessage(const std::string& message) = 0;
};

// Tool-bar switch hints.
inline constexpr const char* kOemSwitchHint = "Кодировка Dos -> Win (для cmd-файлов)";
inline constexpr const char* kWordWrapHint = "Перенос по словам";
inline constexpr const char* kPaneLayoutHint = "Размещение панелей";

// Context menus of the tree and of the text panes, top to bottom; an empty
// caption is a separator.
enum class ViewerCommand { kNone, kExpandAll, kCollapseAll, kFind, kFindNext, kCopy, kSelectAll };
struct ViewerMenuItem {
  const char* caption;
  const char* shortcut;  // "" when none
  ViewerCommand command;
};
extern const std::array<ViewerMenuItem, 5> kTreeMenu;
extern const std::array<ViewerMenuItem, 5> kTextPaneMenu;

// A double quote, text, a double quote and " не найдено".
std::string NotFoundMessage(std::string_view search_text);

class ViewerModel {
 public:
  // measure sizes table columns in the window's font.
  ViewerModel(Platform& platform, ViewerPrompts& prompts, TextMeasure& measure);
  ViewerModel(const ViewerModel&) = delete;
  ViewerModel& operator=(const ViewerModel&) = delete;

  CatalogueView& catalogue() { return catalogue_; }
  // slot is 1 or 2.
  SlotPane& slot(int slot) { return slot == 2 ? slot2_ : slot1_; }
  // The most either slot's pane holds of one file (SlotPane::SetViewLimit).
  void SetViewLimit(uint64_t bytes) {
    slot1_.SetViewLimit(bytes);
    slot2_.SetViewLimit(bytes);
  }

  // The slot-2 pane: hidden at start and after clearing, shown once a
  // result is opened for comparison.
  bool slot2_visible() const { return slot2_visible_; }
  void SetSlot2Visible(bool on) { slot2_visible_ = on; }

  // "Кодировка Dos -> Win (для cmd-файлов)", down at start. Pressing it in
  // either direction shows the current node again.
  bool oem_to_ansi() const { return oem_to_ansi_; }
  void SetOemToAnsi(bool down);
  // "Перенос по словам": word wrap of both text panes (ApplyWordWrap).
  bool word_wrap() const { return word_wrap_; }
  void SetWordWrap(bool down);
  // "Размещение панелей", down at start: down puts slot 2 beside slot 1,
  // up below it. Takes effect only while the slot-2 pane is visible.
  bool pane_layout_down() const { return pane_layout_down_; }
  void SetPaneLayout(bool down);
  // ApplyPaneLayout: while the slot-2 pane is visible, docks it by the
  // button's state; otherwise changes nothing.
  void ApplyPaneLayout();
  bool slot2_beside() const { return slot2_beside_; }

  // Where the table settings are read, at the moment they act. Default:
  // the settings' defaults.
  void SetTableOptionsSource(std::function<TableOptions()> source) {
    table_options_ = std::move(source);
  }
  // The search text shared by the tree search and both table searches.
  std::string& shared_search_text() { return shared_search_text_; }

  // Shows the selected node's binding in both slots; no selection or an
  // unbound caption changes nothing.
  void ShowSelectedNode();
  // Shows the selected node again from the slots' current contents (by
  // selecting another node and then it again); with no node selected the
  // first node ends selected and shown. The tree gets the focus.
  void ReselectCurrentNode();

  // The displays of the node kinds, each filling both slots.
  void ShowGroupPrompt();
  void ShowDocument(const std::string& file);
  void ShowConsoleOutput(const std::string& file);
  void ShowTable(const std::string& file);

  // "Поиск по дереву" (ask) and "Продолжить поиск по дереву". Returns
  // whether a node was found; otherwise the not-found message was shown.
  bool FindInTreeCommand(bool ask);
  // "Поиск" (ask) and "Продолжить поиск" of a slot's text pane, with the
  // pane's own search text; an empty search text is asked for first.
  // Forward from the end of the selection, case ignored, never wrapping.
  bool FindInPane(int slot, bool ask);

 private:
  Platform& platform_;
  ViewerPrompts& prompts_;
  TextMeasure& measure_;
  CatalogueView catalogue_;
  SlotPane slot1_;
  SlotPane slot2_;
  bool slot2_visible_ = false;
  bool oem_to_ansi_ = true;
  bool word_wrap_ = true;
  bool pane_layout_down_ = true;
  bool slot2_beside_ = true;
  std::function<TableOptions()> table_options_;
  std::string shared_search_text_;
};

}  // namespace kv

#endif  // KVINTA_VIEWER_VIEWER_MODEL_H_
