// The run summary: plain-text lines of run start, per-collector timings,
// stop, end and the result-file operations. Saved as Kvinta!.txt.
//
// Threads: a run appends on its own thread while a window reads on another;
// every member is safe to call concurrently.

#ifndef KVINTA_LOG_RUN_SUMMARY_H_
#define KVINTA_LOG_RUN_SUMMARY_H_

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "log/change_notifier.h"
#include "log/text_list.h"

namespace kv {

class RunSummary {
 public:
  RunSummary() = default;
  RunSummary(const RunSummary& other);
  RunSummary& operator=(const RunSummary& other);

  void AddSummaryLine(std::string line);
  // A copy of the lines so far.
  TextList lines() const;
  size_t size() const;
  // The lines from index first on (none when first is past the end).
  std::vector<std::string> LinesSince(size_t first) const;
  // Saves the summary as ANSI text with CR LF line ends.
  Status Save(Files& files, CodePages& codepages, const std::string& path) const {
    return lines().SaveToFile(files, codepages, path);
  }
  // Called after every added line, on the thread that added it.
  void SetChangeObserver(std::function<void()> observer) { notifier_.Set(std::move(observer)); }

 private:
  mutable std::mutex mutex_;
  TextList lines_;
  ChangeNotifier notifier_;
};

}  // namespace kv

#endif  // KVINTA_LOG_RUN_SUMMARY_H_
