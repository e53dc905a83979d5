// Open handles on the host folders files were last opened in. A walk over
// a tree opens every file of a folder; opening each relative to a handle on
// its folder makes the host look up the file's own name only, not every
// folder of its path again. A handle keeps the folder it was opened on even
// when that is renamed on the host behind the program's back, so it is
// trusted only briefly, as long as a walk takes over one folder's files.
// Thread-safe.

#ifndef KVINTA_PLATFORM_POSIX_FOLDER_HANDLES_H_
#define KVINTA_PLATFORM_POSIX_FOLDER_HANDLES_H_

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

class FolderHandles {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // clock tells how long a handle has been kept; tests pass their own.
  explicit FolderHandles(Clock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}
  FolderHandles(const FolderHandles&) = delete;
  FolderHandles& operator=(const FolderHandles&) = delete;

  // open(2) of the absolute host path with flags, through a handle on its
  // folder; -1 with errno set on failure, as open(2).
  int Open(const std::string& host_path, int flags);
  // Closes every handle. Called whenever folders are created, removed or
  // renamed, since a handle keeps the folder it was opened on.
  void Forget();

 private:
  struct Handle {
    Handle(int fd, std::chrono::steady_clock::time_point opened) : fd(fd), opened(opened) {}
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    const int fd;
    const std::chrono::steady_clock::time_point opened;
  };
  // A walk needs the folder it is in and a few around it.
  static constexpr size_t kKept = 8;

 public:
  // How long a kept handle is used before its folder is looked up again.
  static constexpr std::chrono::milliseconds kTrusted{250};

 private:
  // The handle on folder, opening it when it is not kept; null on failure.
  std::shared_ptr<const Handle> HandleOf(std::string_view folder);

  const Clock clock_;
  std::mutex mu_;
  std::vector<std::pair<std::string, std::shared_ptr<const Handle>>> kept_;  // newest last
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_POSIX_FOLDER_HANDLES_H_
