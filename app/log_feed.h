// Hands the event log's, run summary's and copy buffer's new lines from the
// thread that appends them (a collection run's worker) to the window's
// thread. The run's thread calls Capture* from the logs' change observers
// and, for the copy buffer, at its pump points; the window takes what is
// pending when its posted message arrives. A cleared event log or copy
// buffer is reported, so the pane starts again from empty.

#ifndef KVINTA_APP_LOG_FEED_H_
#define KVINTA_APP_LOG_FEED_H_

#include <mutex>
#include <string>
#include <vector>

#include "log/event_log.h"
#include "log/run_summary.h"
#include "log/text_list.h"

namespace kv {

class LogFeed {
 public:
  struct Batch {
    bool log_cleared = false;  // empty the pane before adding paragraphs
    std::vector<LogParagraph> paragraphs;
    std::vector<std::string> summary_lines;
    bool copy_cleared = false;  // empty the copy buffer's pane first
    std::vector<std::string> copy_lines;
  };

  // On the appending thread: takes the paragraphs added since the last
  // capture. Returns true when the window had nothing pending before, so
  // the caller posts one message per batch rather than one per line.
  bool CaptureLog(const EventLog& log);
  bool CaptureSummary(const RunSummary& summary);
  // On the thread that fills buffer (no other may change it meanwhile):
  // its lines added since the last capture, or all of them after it was
  // emptied or started over.
  bool CaptureCopyBuffer(const TextList& buffer);
  // The next capture of the copy buffer sends it whole, its pane emptied.
  void ResetCopyBuffer();

  // On the window's thread: everything captured so far.
  Batch Take();

 private:
  bool WasIdleLocked() const;

  std::mutex mutex_;
  size_t log_seen_ = 0;
  size_t summary_seen_ = 0;
  size_t copy_seen_ = 0;
  std::string copy_first_;  // the buffer's first line at the last capture
  Batch pending_;
};

}  // namespace kv

#endif  // KVINTA_APP_LOG_FEED_H_
