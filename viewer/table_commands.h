// The table view's commands that ask the user or reach outside the table:
// the search with its input box and not-found message, and the double click
// that opens the listed file. The window calls these and renders the
// result; the clipboard and the focus stay the window's.

#ifndef KVINTA_VIEWER_TABLE_COMMANDS_H_
#define KVINTA_VIEWER_TABLE_COMMANDS_H_

#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "viewer/table_model.h"
#include "viewer/viewer_model.h"

namespace kv {

// "Поиск" (ask) and "Продолжить поиск" of the table of slot (1 or 2).
// Asking shows the input box titled for the slot, pre-filled with
// *search_text (the text shared with the tree search); Cancel ends the
// command, OK stores the answer. The search then runs from the current cell
// (FindInTable); without a match the not-found message is shown and the
// current cell stays. True when a cell was found.
bool FindInTableCommand(TableModel& table, int slot, bool ask, std::string* search_text,
                        ViewerPrompts& prompts, Text& text);

// The double click on the slot-1 table: opens the file of slot_folder named
// by the current cell with its associated program. Cells that name no file
// of the folder (or a path elsewhere) do nothing. True when the file was
// handed to the shell.
bool OpenCurrentCellFile(const TableModel& table, Files& files, const std::string& slot_folder);

}  // namespace kv

#endif  // KVINTA_VIEWER_TABLE_COMMANDS_H_
