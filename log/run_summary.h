// The run summary: plain-text lines of run start, per-collector timings,
// stop, end and the result-file operations. Saved as Kvinta!.txt.

#ifndef KVINTA_LOG_RUN_SUMMARY_H_
#define KVINTA_LOG_RUN_SUMMARY_H_

#include <functional>
#include <string>

#include "log/text_list.h"

namespace kv {

class RunSummary {
 public:
  void AddSummaryLine(std::string line);
  const TextList& lines() const { return lines_; }
  // Saves the summary as ANSI text with CR LF line ends.
  Status Save(Files& files, CodePages& codepages, const std::string& path) const {
    return lines_.SaveToFile(files, codepages, path);
  }
  // Called after every added line.
  void SetChangeObserver(std::function<void()> observer) { observer_ = std::move(observer); }

 private:
  TextList lines_;
  std::function<void()> observer_;
};

}  // namespace kv

#endif  // KVINTA_LOG_RUN_SUMMARY_H_
