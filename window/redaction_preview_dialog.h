// The preview before a result is saved with personal data hidden: each
// kind found with its count and examples (value → token), the files left
// out, and the buttons to go on or cancel. Renders the application's
// preview model and records the choice in it.

#ifndef KVINTA_WINDOW_REDACTION_PREVIEW_DIALOG_H_
#define KVINTA_WINDOW_REDACTION_PREVIEW_DIALOG_H_

#include <windows.h>

#include "app/redaction_preview.h"

namespace kv::win {

inline constexpr char kRedactionPreviewTitle[] = "Скрыть личные данные";
// The list of kinds (columns: kind, count, examples) and the files left out.
enum RedactionPreviewControl { kPreviewLabel = 0x5B0, kPreviewList, kPreviewLeftOut };

// Modal over owner; returns once the user has gone on (IDOK, "Сохранить")
// or cancelled.
void ShowRedactionPreviewDialog(HWND owner, RedactionPreview& preview);

}  // namespace kv::win

#endif  // KVINTA_WINDOW_REDACTION_PREVIEW_DIALOG_H_
