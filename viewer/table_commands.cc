/*
 * Links the table model to the prompts and the shell; both commands work from the current cell,
 * which only a successful search moves.
 */
#include "viewer/table_commands.h"

#include <optional>

namespace kv {

bool FindInTableCommand(TableModel& table, int slot, bool ask, std::string* search_text,
                        ViewerPrompts& prompts, Text& text) {
  // The prompt edits a copy, so Cancel leaves the shared search text unchanged.
  if (ask) {
    std::string answer = *search_text;
    const char* title = slot == 2 ? kTableSearchTitle2 : kTableSearchTitle1;
    if (!prompts.AskText(title, kTableSearchLabel, &answer)) return false;
    *search_text = answer;
  }
  // An empty search text never matches, so it also ends in the message.
  if (table.FindInTable(*search_text, /*continue_search=*/!ask, text)) return true;
  prompts.ShowMessage(TableNotFoundMessage(*search_text));
  return false;
}

bool OpenCurrentCellFile(const TableModel& table, Files& files, const std::string& slot_folder) {
  std::optional<std::string> path =
      CellFileToOpen(files, slot_folder, table.Cell(table.current_row(), table.current_column()));
  return path && files.ShellOpen(*path).ok();
}

}  // namespace kv
