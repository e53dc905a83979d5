/*
 * Runs the viewer model without a window: ShowNode selects a catalogue node, and PaneLines then
 * reads back as text what a slot's pane shows for it.
 */
#include "cli/viewer_session.h"

#include <iostream>

#include "viewer/catalogue.h"

namespace kv::cli {

void ConsolePrompts::ShowMessage(const std::string& message) { std::cerr << message << '\n'; }

// Two Cyrillic letters take four bytes but count as two characters, so the width is 14.
int CharacterMeasure::TextWidth(std::string_view text) {
  int characters = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++characters;  // count UTF-8 lead bytes only
  }
  return characters * 7;
}

bool ViewerSession::ShowNode(const std::string& caption) {
  const std::optional<size_t> node = FindCatalogueNode(caption);
  if (!node) return false;
  model_.catalogue().Select(*node);
  return true;
}

std::vector<std::string> ViewerSession::PaneLines(int slot) {
  SlotPane& pane = model_.slot(slot);
  if (!pane.table_visible()) return pane.text_pane().Lines();
  std::vector<std::string> lines;
  const TableModel& table = pane.table();
  for (int row = 0; row < table.RowCount(); ++row) {
    auto cells = table.RowCells(row);
    size_t used = cells.size();
    // The table shows an empty field as one blank; both count as empty.
    while (used > 0 && cells[used - 1].find_first_not_of(' ') == std::string::npos) --used;
    std::string line;
    for (size_t i = 0; i < used; ++i) {
      if (i > 0) line += '\t';
      line += cells[i];
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace kv::cli
