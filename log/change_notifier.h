// One observer of a model that another thread changes: the observer may be
// set, replaced or removed on any thread while changes are notified on the
// thread that makes them. The observer runs on that changing thread, so a
// window only posts itself a message there and reads the model on its own
// thread (the models' readers are safe to call concurrently).

#ifndef KVINTA_LOG_CHANGE_NOTIFIER_H_
#define KVINTA_LOG_CHANGE_NOTIFIER_H_

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace kv {

class ChangeNotifier {
 public:
  ChangeNotifier() = default;
  ChangeNotifier(const ChangeNotifier& other) : observer_(other.Current()) {}
  ChangeNotifier& operator=(const ChangeNotifier& other) {
    if (this != &other) Set(other.Current());
    return *this;
  }

  void Set(std::function<void()> observer) {
    Set(observer ? std::make_shared<const std::function<void()>>(std::move(observer)) : nullptr);
  }

  // Calls the observer, if any, on the calling thread. Not under any lock,
  // so the observer may read the model.
  void Notify() const {
    if (const auto observer = Current()) (*observer)();
  }

 private:
  using Observer = std::shared_ptr<const std::function<void()>>;
  void Set(Observer observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
  }
  Observer Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return observer_;
  }

  mutable std::mutex mutex_;
  Observer observer_;
};

}  // namespace kv

#endif  // KVINTA_LOG_CHANGE_NOTIFIER_H_
