/*
 * Holds text lines that one thread appends while others read, so readers get copies made under the
 * mutex and never a reference into the guarded list.
 */
#include "log/run_summary.h"

namespace kv {

RunSummary::RunSummary(const RunSummary& other)
    : lines_(other.lines()), notifier_(other.notifier_) {}

RunSummary& RunSummary::operator=(const RunSummary& other) {
  if (this == &other) return *this;
  // Copied before this object's lock is taken, so two summaries assigned to each other
  // concurrently never hold both locks.
  TextList lines = other.lines();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_ = std::move(lines);
  }
  notifier_ = other.notifier_;
  return *this;
}

void RunSummary::AddSummaryLine(std::string line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.Add(std::move(line));
  }
  // Runs after the lock is released, so an observer can call lines() or size() without
  // deadlocking.
  notifier_.Notify();
}

TextList RunSummary::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

size_t RunSummary::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_.size();
}

std::vector<std::string> RunSummary::LinesSince(size_t first) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<std::string>& all = lines_.lines();
  if (first >= all.size()) return {};
  return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
}

}  // namespace kv
