// The event log: a rich-text document of lines, each with a colour and a
// bold attribute, that every collector appends to. The current colour and
// bold attribute apply to every line appended after they are set. The log is
// saved as Kvinta!.rtf into the workspace.
//
// Threads: a run appends on its own thread while a window reads on another.
// The readers (paragraphs, ParagraphsSince, PlainText, ToRtf, SaveRtf) are
// safe to call while lines are appended; the writers are called by one
// thread at a time.

#ifndef KVINTA_LOG_EVENT_LOG_H_
#define KVINTA_LOG_EVENT_LOG_H_

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "log/change_notifier.h"
#include "platform/platform.h"

namespace kv {

enum class LogColor { kBlack, kBlue, kGreen };

// One paragraph of the log (a line of the pane): its text and the style it
// was appended with.
struct LogParagraph {
  std::string text;
  LogColor color = LogColor::kBlack;
  bool bold = false;
  friend bool operator==(const LogParagraph&, const LogParagraph&) = default;
};

class EventLog {
 public:
  // files and codepages save the log; TempPath locates the workspace.
  EventLog(Files& files, CodePages& codepages);

  LogColor color() const { return color_; }
  void SetColor(LogColor color) { color_ = color; }
  bool bold() const { return bold_; }
  void SetBold(bool bold) { bold_ = bold; }

  // Appends text in the current colour and bold attribute. Every "\r" in
  // text is a paragraph break (a leading "\r" gives an empty line first, a
  // trailing one an empty line after); CR LF and a lone LF break likewise.
  void LogLine(std::string_view text);
  // The section line: a line holding one space, the bold attribute switched,
  // the colour blue, text, the log saved over the workspace's Kvinta!.rtf
  // when that file exists, the colour back to black.
  void LogSection(std::string_view text);
  // In debug mode only: "\r... + " + text + " ...", then the log saved to
  // the workspace's Kvinta!.rtf (created when needed).
  void LogTrace(std::string_view text);
  // Empties the log (colour and bold attribute stay).
  void Clear();

  bool debug_mode() const { return debug_mode_.load(); }
  void SetDebugMode(bool on) { debug_mode_.store(on); }

  // A copy of the paragraphs so far.
  std::vector<LogParagraph> paragraphs() const;
  size_t paragraph_count() const;
  // The paragraphs from index first on (none when first is past the end):
  // what a reader that has shown first paragraphs has not seen yet. After
  // Clear the count starts again from 0.
  std::vector<LogParagraph> ParagraphsSince(size_t first) const;
  // The paragraphs' texts, each followed by "\r\n".
  std::string PlainText() const;
  // The whole log as RTF in code page 1251 with its colours and bold runs.
  std::string ToRtf() const;
  // Saves the whole log as RTF to path.
  Status SaveRtf(const std::string& path) const;
  // TempPath + "\KV_Temp\Kvinta!.rtf".
  std::string WorkspaceRtfPath() const;

  // Called after every change, on the thread that made it (a window posts
  // itself a message and scrolls to the newest line on its own thread).
  void SetChangeObserver(std::function<void()> observer) { notifier_.Set(std::move(observer)); }

 private:
  void Changed();

  Files& files_;
  CodePages& codepages_;
  mutable std::mutex mutex_;  // guards paragraphs_
  std::vector<LogParagraph> paragraphs_;
  LogColor color_ = LogColor::kBlack;
  bool bold_ = false;
  std::atomic<bool> debug_mode_{false};
  ChangeNotifier notifier_;
};

}  // namespace kv

#endif  // KVINTA_LOG_EVENT_LOG_H_
