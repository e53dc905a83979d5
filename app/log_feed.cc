/*
 * Gathers new lines in pending_ under mutex_ until Take hands them over as one batch. The seen
 * counters survive Take, so a line is sent once unless its source starts over. A capture returns
 * true only when it turns an empty pending_ into a non-empty one.
 */
#include "app/log_feed.h"

#include <iterator>

namespace kv {

bool LogFeed::WasIdleLocked() const {
  return !pending_.log_cleared && pending_.paragraphs.empty() && pending_.summary_lines.empty() &&
         !pending_.copy_cleared && pending_.copy_lines.empty();
}

bool LogFeed::CaptureLog(const EventLog& log) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool idle = WasIdleLocked();
  if (log.paragraph_count() < log_seen_) {
    // The log was emptied since the last capture.
    pending_.log_cleared = true;
    // Paragraphs not yet taken belong to the emptied log and must not follow the clear.
    pending_.paragraphs.clear();
    log_seen_ = 0;
  }
  // Only the new paragraphs are copied, so a long run costs one copy of
  // each paragraph rather than one of the whole log per line.
  std::vector<LogParagraph> added = log.ParagraphsSince(log_seen_);
  log_seen_ += added.size();
  pending_.paragraphs.insert(pending_.paragraphs.end(), std::make_move_iterator(added.begin()),
                             std::make_move_iterator(added.end()));
  return idle && !WasIdleLocked();
}

bool LogFeed::CaptureCopyBuffer(const TextList& buffer) {
  const std::vector<std::string>& lines = buffer.lines();
  std::lock_guard<std::mutex> lock(mutex_);
  const bool idle = WasIdleLocked();
  // With 3 lines seen, 5 lines under a different first line mean a refilled buffer, and all 5 are
  // sent.
  if (lines.size() < copy_seen_ || (copy_seen_ > 0 && lines[0] != copy_first_)) {
    pending_.copy_cleared = true;
    pending_.copy_lines.clear();
    copy_seen_ = 0;
  }
  pending_.copy_lines.insert(pending_.copy_lines.end(), lines.begin() + copy_seen_, lines.end());
  copy_seen_ = lines.size();
  copy_first_ = lines.empty() ? std::string() : lines[0];
  return idle && !WasIdleLocked();
}

void LogFeed::ResetCopyBuffer() {
  std::lock_guard<std::mutex> lock(mutex_);
  // This makes the feed non-idle without telling anyone, so the next capture returns false unless
  // Take came between; the caller must notify the window.
  pending_.copy_cleared = true;
  pending_.copy_lines.clear();
  copy_seen_ = 0;
  copy_first_.clear();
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
  // Moving leaves the bool flags set; without the reset the next batch would clear the panes
  // again.
  pending_ = {};
  return batch;
}

}  // namespace kv
