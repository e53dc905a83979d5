/*
 * Keeps share modes between the program's own opens of a file, by counting the holders of each key
 * in entries_ under mu_. Open and HoldForeign add a holder and return a Lease, whose end calls
 * Close to take it away again. A Lease points back to its FileLocks, which must therefore outlive
 * it.
 */
#include "platform/posix/file_locks.h"

#include "platform/posix/path_map.h"
#include "platform/posix/system_messages.h"

namespace kv {

FileLocks::Lease::Lease(Lease&& other) noexcept
    : owner_(other.owner_), key_(std::move(other.key_)), holder_(other.holder_) {
  // Without an owner the moved-from lease releases nothing, so the holder is counted down once.
  other.owner_ = nullptr;
}

FileLocks::Lease& FileLocks::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    Release();
    owner_ = other.owner_;
    key_ = std::move(other.key_);
    holder_ = other.holder_;
    other.owner_ = nullptr;
  }
  return *this;
}

FileLocks::Lease::~Lease() { Release(); }

void FileLocks::Lease::Release() {
  if (owner_ != nullptr) owner_->Close(key_, holder_);
  owner_ = nullptr;
}

Status FileLocks::Open(const std::string& key, ShareMode share, Lease* lease) {
  std::lock_guard<std::mutex> lock(mu_);
  Entry& e = entries_[key];
  // An exclusive open needs the key unused, while a shared one is refused only by an exclusive
  // holder.
  const bool refused = share == ShareMode::kExclusive ? !e.empty() : e.exclusive > 0;
  if (refused) {
    if (e.empty()) entries_.erase(key);
    return StatusFromSystemError(win_error::kSharingViolation);
  }
  const Holder holder = share == ShareMode::kExclusive ? Holder::kExclusive : Holder::kShared;
  (holder == Holder::kExclusive ? e.exclusive : e.shared)++;
  *lease = Lease(this, key, holder);
  return Status::OK();
}

FileLocks::Lease FileLocks::HoldForeign(const std::string& key) {
  std::lock_guard<std::mutex> lock(mu_);
  // Never refused, even beside an exclusive holder.
  entries_[key].foreign++;
  return Lease(this, key, Holder::kForeign);
}

Status FileLocks::CheckUnused(const std::string& key) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(key);
  if (it == entries_.end() || it->second.empty()) return Status::OK();
  return StatusFromSystemError(win_error::kSharingViolation);
}

bool FileLocks::AnyOpenUnder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mu_);
  // Keys that begin with folder stand together in the map. For "/a/b" that includes "/a/b.txt",
  // which sorts before "/a/b/c", so such a key is passed over and does not end the loop.
  for (auto it = entries_.lower_bound(folder); it != entries_.end(); ++it) {
    if (it->first.compare(0, folder.size(), folder) != 0) break;
    if (HostPathWithin(it->first, folder) && !it->second.empty()) return true;
  }
  return false;
}

void FileLocks::Close(const std::string& key, Holder holder) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  Entry& e = it->second;
  switch (holder) {
    case Holder::kShared:
      --e.shared;
      break;
    case Holder::kExclusive:
      --e.exclusive;
      break;
    case Holder::kForeign:
      --e.foreign;
      break;
  }
  // Dropping unused entries keeps the map to keys in use.
  if (e.empty()) entries_.erase(it);
}

}  // namespace kv
