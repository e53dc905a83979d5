#include "platform/posix/folder_handles.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <iterator>

namespace kv {

FolderHandles::Handle::~Handle() { ::close(fd); }

std::shared_ptr<const FolderHandles::Handle> FolderHandles::HandleOf(std::string_view folder) {
  const auto now = clock_();
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
      if (it->first != folder) continue;
      if (now - it->second->opened < kTrusted) return it->second;
      kept_.erase(std::next(it).base());
      break;
    }
  }
  const std::string path(folder);
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto handle = std::make_shared<const Handle>(fd, now);
  std::lock_guard<std::mutex> lock(mu_);
  if (kept_.size() == kKept) kept_.erase(kept_.begin());
  kept_.emplace_back(path, handle);
  return handle;
}

int FolderHandles::Open(const std::string& host_path, int flags) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == host_path.size()) {
    return ::open(host_path.c_str(), flags);
  }
  // The handle stays open while it is used, even when another thread
  // drops it from the kept ones meanwhile.
  const std::shared_ptr<const Handle> folder =
      HandleOf(std::string_view(host_path).substr(0, slash));
  if (folder == nullptr) return ::open(host_path.c_str(), flags);
  const int fd = ::openat(folder->fd, host_path.c_str() + slash + 1, flags);
  // A folder removed since its handle was opened may have been made anew
  // by another process: the path decides.
  if (fd < 0 && errno == ENOENT) return ::open(host_path.c_str(), flags);
  return fd;
}

void FolderHandles::Forget() {
  std::lock_guard<std::mutex> lock(mu_);
  kept_.clear();
}

}  // namespace kv
