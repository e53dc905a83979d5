/*
 * Builds a screenshot's file name from the system's date and time formats and adds a finished
 * image to the workspace's tab-separated list, which is loaded and rewritten whole. The image must
 * already be on disk, because its size and date are read from there.
 */
#include "app/screenshot_record.h"

#include <algorithm>

#include "formats/file_facts.h"
#include "log/text_list.h"
#include "platform/date_time.h"

namespace kv {

std::string ScreenshotName(System& system, const LocalDateTime& now) {
  std::string time = FormatTime(now, system.LongTimeFormat());
  // Windows forbids colons in file names, so 14:05:09 becomes 14-05-09.
  std::replace(time.begin(), time.end(), ':', '-');
  return "Screen_" + FormatDate(now, system.ShortDateFormat()) + "_" + time + ".jpg";
}

bool RecordScreenshot(CollectContext& ctx, const std::string& name) {
  Platform& p = ctx.platform;
  const std::string list_path = ctx.WorkspaceFile("Kvinta_Screenshots.csv");
  const std::string image_path = ctx.WorkspaceFile(name);
  TextList list;
  // A list that exists but fails to load also starts over from the header.
  if (!p.files.FileExists(list_path) || !list.LoadFromFile(p.files, p.codepages, list_path).ok()) {
    list.Clear();
    list.Add(kScreenshotListHeader);
  }
  list.Add(name + "\t" + std::to_string(FileSizeOf(p, image_path)) + "\t" +
           FileDateText(p, image_path) + "\t \t \t ");
  const bool saved = list.SaveToFile(p.files, p.codepages, list_path).ok();
  ctx.log.LogLine(" ");
  ctx.log.LogLine("Screenshot ---> \"" + p.files.TempPath() + "KV_Temp\\" + name + "\"");
  (void)ctx.log.SaveRtf(ctx.log.WorkspaceRtfPath());
  return saved;
}

}  // namespace kv
