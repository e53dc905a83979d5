/*
 * Uses one Redaction for two passes over the workspace: a counting pass that feeds the preview,
 * then the real save. Only an explicit kGoOn continues, so a preview left undecided counts as a
 * cancel.
 */
#include "app/redacted_save.h"

#include "app/redaction.h"

namespace kv {

bool SaveRedactedResult(CollectContext& ctx, const std::string& target,
                        const std::function<void(RedactionPreview&)>& show, CommandWait wait) {
  Redaction redaction(ctx, {DefaultKeyFolder(ctx.platform), {}});
  privacy::RedactReport counted;
  if (redaction.Preview(ctx.Workspace(), &counted)) {
    RedactionPreview preview(counted);
    show(preview);
    if (preview.choice() != RedactionPreview::Choice::kGoOn) {
      ctx.log.LogLine("\rСохранение отменено.");
      return false;
    }
    privacy::RedactReport done;
    if (redaction.Save(ctx.Workspace(), target, wait, &done)) return true;
  }
  // Reached when setup, preview or save failed; each leaves its reason in error().
  const std::string failed = "Скрыть личные данные не удалось: " + redaction.error();
  ctx.log.LogLine("\r" + failed);
  ctx.ui.ShowMessage(failed);
  return false;
}

}  // namespace kv
