// "Файл / Архив результатов...": the archived results in a list with their
// filters, the buttons that open them into the slots or compare one with
// the computer's result before it, and "Добавить в архив" for the results
// open in the slots. Renders the application's archive browser and
// forwards the clicks to it.

#ifndef KVINTA_WINDOW_ARCHIVE_DIALOG_H_
#define KVINTA_WINDOW_ARCHIVE_DIALOG_H_

#include <windows.h>

#include "app/archive_browser.h"

namespace kv::win {

inline constexpr char kArchiveDialogTitle[] = "Архив результатов";
inline constexpr char kArchiveShowText[] = "Показать";
inline constexpr char kArchiveCloseText[] = "Закрыть";

// Control ids (the wiring tests look them up): a filter's edit box is
// kArchiveFilterBase + its place in ArchiveBrowser::Filters(), a button
// kArchiveActionBase + its Action's value.
enum ArchiveDialogControl {
  kArchiveFilterBase = 0x5C0,
  kArchiveShowId = 0x5D0,
  kArchiveListId,
  kArchiveStatusId,
  kArchiveActionBase = 0x5E0,
};

inline int ArchiveActionId(ArchiveBrowser::Action action) {
  return kArchiveActionBase + static_cast<int>(action);
}

// Modal over owner. Returns what the user chose to open into the slots;
// nothing when the dialog was closed ("Закрыть", Esc, the close box).
ArchiveBrowser::Request ShowArchiveDialog(HWND owner, ArchiveBrowser& browser);

}  // namespace kv::win

#endif  // KVINTA_WINDOW_ARCHIVE_DIALOG_H_
