// The screen capture's steps that need no window: the file name of a new
// screenshot, and recording a saved one in the workspace's list
// Kvinta_Screenshots.csv and in the event log. The window hides itself,
// copies the screen and encodes the JPEG in between.

#ifndef KVINTA_APP_SCREENSHOT_RECORD_H_
#define KVINTA_APP_SCREENSHOT_RECORD_H_

#include <string>

#include "engine/collect_context.h"

namespace kv {

// The list's header line.
inline constexpr char kScreenshotListHeader[] = "Имя файла:\tБайт:\tДата:\t\t \t ";

// "Screen_" + short date + "_" + long time with ":" as "-" + ".jpg".
std::string ScreenshotName(System& system, const LocalDateTime& now);

// After the image was saved as the workspace file name: adds its line (name,
// size, date and three blank columns) to Kvinta_Screenshots.csv (started
// with its header when missing), logs " " and "Screenshot ---> " + the
// quoted path, and saves the event log as Kvinta!.rtf. False when the list
// could not be written (the log lines are written either way).
bool RecordScreenshot(CollectContext& ctx, const std::string& name);

}  // namespace kv

#endif  // KVINTA_APP_SCREENSHOT_RECORD_H_
