/*
 * Links the catalogue's selection to what the two document slots show, and runs the tree and pane
 * searches. A selection reported by the catalogue reaches ShowSelectedNode, which finds the node's
 * binding and calls the display for its kind; the displays that take a file pass the same name to
 * both slots. Settings such as oem_to_ansi_ are read when a display runs, so switching that one
 * has to show the node again. The searches ask and report through prompts_ and keep their text for
 * the next call.
 */
#include "viewer/viewer_model.h"

#include <algorithm>

namespace kv {
namespace {

// The node ReselectCurrentNode passes through when the first node is the
// selected one, so that selecting the first node again shows it afresh.
const char kReselectDetour[] = "Установленные программы";

const char kTreeSearchTitle[] = "Поиск в дереве";
const char kTreeSearchLabel[] = "Задайте строку поиска";
const char kPaneSearchTitle[] = "Поиск";
const char kPaneSearchLabel[] = "Задайте искомую строку";

size_t CharacterCount(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

const std::array<ViewerMenuItem, 5> kTreeMenu = {{
    {"Развернуть", "", ViewerCommand::kExpandAll},
    {"Свернуть", "", ViewerCommand::kCollapseAll},
    {"", "", ViewerCommand::kNone},
    {"Поиск по дереву", "Ctrl+F", ViewerCommand::kFind},
    {"Продолжить поиск по дереву", "F3", ViewerCommand::kFindNext},
}};

const std::array<ViewerMenuItem, 5> kTextPaneMenu = {{
    {"Копировать", "", ViewerCommand::kCopy},
    {"Выделить все", "", ViewerCommand::kSelectAll},
    {"", "", ViewerCommand::kNone},
    {"Поиск", "Ctrl+F", ViewerCommand::kFind},
    {"Продолжить поиск", "F3", ViewerCommand::kFindNext},
}};

std::string NotFoundMessage(std::string_view search_text) {
  return "\"" + std::string(search_text) + "\" не найдено";
}

ViewerModel::ViewerModel(Platform& platform, ViewerPrompts& prompts, TextMeasure& measure)
    : platform_(platform),
      prompts_(prompts),
      measure_(measure),
      slot1_(platform, kSlot1Folder),
      slot2_(platform, kSlot2Folder),
      table_options_([] { return TableOptions{}; }) {
  // The observer captures this, which stays valid because the model can be neither copied nor
  // moved. The index is ignored, as ShowSelectedNode asks the catalogue itself.
  catalogue_.SetSelectionObserver([this](size_t) { ShowSelectedNode(); });
}

void ViewerModel::SetOemToAnsi(bool down) {
  oem_to_ansi_ = down;
  ReselectCurrentNode();
}

void ViewerModel::SetWordWrap(bool down) {
  word_wrap_ = down;
  slot1_.text_pane().SetWordWrap(down);
  slot2_.text_pane().SetWordWrap(down);
}

void ViewerModel::SetPaneLayout(bool down) {
  pane_layout_down_ = down;
  ApplyPaneLayout();
}

void ViewerModel::ApplyPaneLayout() {
  // A switch made while slot 2 is hidden is only stored in pane_layout_down_. SetSlot2Visible does
  // not apply it, so this must be called once the slot is visible for slot2_beside_ to follow.
  if (slot2_visible_) slot2_beside_ = pane_layout_down_;
}

void ViewerModel::ShowSelectedNode() {
  std::optional<size_t> selected = catalogue_.selected();
  if (!selected) return;
  // The binding is found by the caption, so nodes sharing a caption share it.
  std::optional<size_t> bound = FindCatalogueNode(catalogue_.node(*selected).caption);
  if (!bound) return;
  const CatalogueNode& node = catalogue_.node(*bound);
  switch (node.kind) {
    case NodeKind::kGroup:
      ShowGroupPrompt();
      break;
    case NodeKind::kDocument:
      ShowDocument(node.file);
      break;
    case NodeKind::kConsole:
      ShowConsoleOutput(node.file);
      break;
    case NodeKind::kTable:
      ShowTable(node.file);
      break;
  }
}

void ViewerModel::ReselectCurrentNode() {
  // Going through another node makes the return a change of selection: from node 3 the path is 0,
  // then 3; from node 0 it is the detour node, then 0. With nothing selected, remembered is empty
  // and the path ends at 0.
  std::optional<size_t> remembered = catalogue_.selected();
  if (remembered == 0) {
    catalogue_.Select(FindCatalogueNode(kReselectDetour).value_or(0));
  } else {
    catalogue_.Select(0);
  }
  if (remembered) catalogue_.Select(*remembered);
  catalogue_.SetFocused(true);
}

void ViewerModel::ShowGroupPrompt() {
  slot1_.ShowGroupPrompt();
  slot2_.ShowGroupPrompt();
}

void ViewerModel::ShowDocument(const std::string& file) {
  SetWordWrap(word_wrap_);
  slot1_.ShowDocument(file);
  slot2_.ShowDocument(file);
}

void ViewerModel::ShowConsoleOutput(const std::string& file) {
  slot1_.ShowConsoleOutput(file, oem_to_ansi_);
  slot2_.ShowConsoleOutput(file, oem_to_ansi_);
}

void ViewerModel::ShowTable(const std::string& file) {
  // Both tables are hidden and emptied before either file is shown, so neither slot keeps old rows
  // beside the other's new ones.
  for (SlotPane* pane : {&slot1_, &slot2_}) {
    pane->SetTableVisible(false);
    pane->table().Clear();
  }
  slot1_.ShowTableFile(file);
  slot2_.ShowTableFile(file);
  // Read once per display, so both tables are treated by the same options.
  TableOptions options = table_options_();
  for (SlotPane* pane : {&slot1_, &slot2_}) {
    if (options.auto_fit) pane->table().FitAllColumns(measure_);
    if (options.auto_sort) pane->table().SortByFirstColumn(platform_.text);
  }
}

bool ViewerModel::FindInTreeCommand(bool ask) {
  if (ask) {
    std::string answer = shared_search_text_;
    // Cancelling leaves the shared text as it was and shows no message, although the result is
    // false as for a failed search.
    if (!prompts_.AskText(kTreeSearchTitle, kTreeSearchLabel, &answer)) return false;
    shared_search_text_ = answer;
  }
  bool found = catalogue_.FindInTree(shared_search_text_, /*continue_search=*/!ask, platform_.text);
  // An empty search text ends in the not-found message whatever FindInTree returned.
  if (found && !shared_search_text_.empty()) {
    catalogue_.SetFocused(true);
    return true;
  }
  prompts_.ShowMessage(NotFoundMessage(shared_search_text_));
  return false;
}

bool ViewerModel::FindInPane(int slot, bool ask) {
  TextPane& pane = this->slot(slot).text_pane();
  if (ask || pane.search_text().empty()) {
    std::string answer = pane.search_text();
    if (!prompts_.AskText(kPaneSearchTitle, kPaneSearchLabel, &answer)) return false;
    pane.SetSearchText(answer);
  }
  const std::string& search = pane.search_text();
  // Starting after the selection steps past the previous match: a match at 4 with length 3 makes
  // the next search start at 7.
  std::optional<size_t> found =
      pane.Find(search, pane.selection_start() + pane.selection_length(), platform_.text);
  if (!found) {
    prompts_.ShowMessage(NotFoundMessage(search));
    return false;
  }
  // The length is in characters, not bytes: "Поиск" selects 5, though it takes 10 bytes in UTF-8.
  pane.Select(*found, CharacterCount(search));
  return true;
}

}  // namespace kv
