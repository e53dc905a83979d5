#include "app/log_feed.h"

namespace kv {

bool LogFeed::WasIdleLocked() const {
  return !pending_.log_cleared && pending_.paragraphs.empty() && pending_.summary_lines.empty();
}

bool LogFeed::CaptureLog(const EventLog& log) {
  const std::vector<LogParagraph> paragraphs = log.paragraphs();
  std::lock_guard<std::mutex> lock(mutex_);
  const bool idle = WasIdleLocked();
  if (paragraphs.size() < log_seen_) {
    // The log was emptied since the last capture.
    pending_.log_cleared = true;
    pending_.paragraphs.clear();
    log_seen_ = 0;
  }
  pending_.paragraphs.insert(pending_.paragraphs.end(), paragraphs.begin() + log_seen_,
                             paragraphs.end());
  log_seen_ = paragraphs.size();
  return idle && !WasIdleLocked();
}

bool LogFeed::CaptureSummary(const RunSummary& summary) {
  const std::vector<std::string> lines = summary.lines().lines();
  std::lock_guard<std::mutex> lock(mutex_);
  const bool idle = WasIdleLocked();
  for (size_t i = summary_seen_; i < lines.size(); ++i) pending_.summary_lines.push_back(lines[i]);
  summary_seen_ = lines.size();
  return idle && !WasIdleLocked();
}

LogFeed::Batch LogFeed::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  Batch batch = std::move(pending_);
  pending_ = {};
  return batch;
}

}  // namespace kv
