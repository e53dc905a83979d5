// Hands the event log's and run summary's new lines from the thread that
// appends them (a collection run's worker) to the window's thread. The
// run's thread calls Capture* from the logs' change observers; the window
// takes what is pending when its posted message arrives. A cleared event
// log is reported, so the pane starts again from empty.

#ifndef KVINTA_APP_LOG_FEED_H_
#define KVINTA_APP_LOG_FEED_H_

#include <mutex>
#include <string>
#include <vector>

#include "log/event_log.h"
#include "log/run_summary.h"

namespace kv {

class LogFeed {
 public:
  struct Batch {
    bool log_cleared = false;  // empty the pane before adding paragraphs
    std::vector<LogParagraph> paragraphs;
    std::vector<std::string> summary_lines;
  };

  // On the appending thread: takes the paragraphs added since the last
  // capture. Returns true when the window had nothing pending before, so
  // the caller posts one message per batch rather than one per line.
  bool CaptureLog(const EventLog& log);
  bool CaptureSummary(const RunSummary& summary);

  // On the window's thread: everything captured so far.
  Batch Take();

 private:
  bool WasIdleLocked() const;

  std::mutex mutex_;
  size_t log_seen_ = 0;
  size_t summary_seen_ = 0;
  Batch pending_;
};

}  // namespace kv

#endif  // KVINTA_APP_LOG_FEED_H_
