// The state of a collection run that a window or the CLI observes: run
// cursor, running flag, collector label, status text (status bar panel 2)
// and percentage. Plain model; no toolkit.

#ifndef KVINTA_ENGINE_RUN_STATE_H_
#define KVINTA_ENGINE_RUN_STATE_H_

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "log/change_notifier.h"

namespace kv {

class RunState {
 public:
  // The running flag: set at Start, cleared by Stop and by the finish. Stop
  // may clear it from another thread; the file walks look at it.
  bool running() const { return running_.load(std::memory_order_acquire); }
  void SetRunning(bool on) {
    running_.store(on, std::memory_order_release);
    Changed();
  }

  int cursor() const { return cursor_.load(); }
  void SetCursor(int value) {
    cursor_.store(value);
    Changed();
  }
  // The percentage text of the progress region and status bar panel 1: the
  // cursor followed by "%", e.g. "72%".
  std::string percentage_text() const { return std::to_string(cursor()) + "%"; }

  // The Stop request: any thread, or a signal handler, may set it (a
  // lock-free store and nothing else); the run acts on it on its own thread
  // at its next pump point or between stages, and consumes it there.
  void RequestStop() { stop_requested_.store(true, std::memory_order_release); }
  bool stop_requested() const { return stop_requested_.load(std::memory_order_acquire); }
  // Returns whether a request was pending and clears it.
  bool TakeStopRequest() { return stop_requested_.exchange(false, std::memory_order_acq_rel); }

  // Set by the Stop command and cleared by the finish that follows it: the
  // run then ends as stopped, and is neither reported as finished nor
  // autosaved, whatever the label shows by then.
  bool stopped() const { return stopped_.load(std::memory_order_acquire); }
  void SetStopped(bool on) {
    stopped_.store(on, std::memory_order_release);
    Changed();
  }

  std::string label() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return label_;
  }
  void SetLabel(std::string text) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      label_ = std::move(text);
    }
    Changed();
  }
  std::string status_text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_text_;
  }
  void SetStatusText(std::string text) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      status_text_ = std::move(text);
    }
    Changed();
  }

  // Changes the label and the status text together in one step, so a
  // reader on another thread never sees one without the other and a
  // concurrent SetLabel is not lost between the read and the write.
  void UpdateLabelAndStatus(
      const std::function<void(std::string& label, std::string& status)>& edit) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      edit(label_, status_text_);
    }
    Changed();
  }

  // Called after every change, on the thread that made it (a window posts
  // itself a message and reads the state on its own thread).
  void SetChangeObserver(std::function<void()> observer) { notifier_.Set(std::move(observer)); }

 private:
  void Changed() { notifier_.Notify(); }

  std::atomic<bool> running_{false};
  std::atomic<int> cursor_{0};
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> stopped_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets the stop request");
  mutable std::mutex mutex_;
  std::string label_;
  std::string status_text_;
  ChangeNotifier notifier_;
};

}  // namespace kv

#endif  // KVINTA_ENGINE_RUN_STATE_H_
