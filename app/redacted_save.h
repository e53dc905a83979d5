// "Сохранить информацию..." with "Скрыть личные данные" ticked: the
// workspace is redacted into a copy of its own, which is packed into the
// chosen file once the user has seen what will be hidden and gone on. The
// workspace itself stays as it is.

#ifndef KVINTA_APP_REDACTED_SAVE_H_
#define KVINTA_APP_REDACTED_SAVE_H_

#include <functional>
#include <string>

#include "app/redaction_preview.h"
#include "engine/collect_context.h"
#include "resultfile/result_file.h"

namespace kv {

// Counts what the workspace's redaction replaces, hands the preview to
// show (which records the user's choice in it) and, when the user goes on,
// packs the redacted copy into target (a Windows path, never overwritten).
// The key and mapping live in DefaultKeyFolder. True when the file was
// written; a cancel is logged, a failure logged and shown.
bool SaveRedactedResult(CollectContext& ctx, const std::string& target,
                        const std::function<void(RedactionPreview&)>& show, CommandWait wait);

}  // namespace kv

#endif  // KVINTA_APP_REDACTED_SAVE_H_
