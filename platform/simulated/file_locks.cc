/*
 * Counts open handles per file and refuses opens that Windows sharing rules would refuse. Open and
 * HoldForeign raise a count and hand out a Lease, whose release lowers it again through Close.
 * Each operation on a key locks only that key's shard, and the FileLocks object must outlive its
 * leases.
 */
#include "platform/simulated/file_locks.h"

#include "platform/posix/system_messages.h"
#include "platform/simulated/path_map.h"

namespace kv {

FileLocks::Lease::Lease(Lease&& other) noexcept
    : owner_(other.owner_), key_(std::move(other.key_)), holder_(other.holder_) {
  // Without this, both leases would close the same handle and the count would drop twice.
  other.owner_ = nullptr;
}

FileLocks::Lease& FileLocks::Lease::operator=(Lease&& other) noexcept {
  // Assigning a lease to itself must not release the handle it holds.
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
  Shard& shard = ShardOf(key);
  std::lock_guard<std::mutex> lock(shard.mu);
  Entry& e = shard.entries[key];
  // With one foreign handle open, a shared open passes and an exclusive one is refused.
  const bool refused = share == ShareMode::kExclusive ? !e.empty() : e.exclusive > 0;
  if (refused) {
    if (e.empty()) shard.entries.erase(key);
    return StatusFromSystemError(win_error::kSharingViolation);
  }
  const Holder holder = share == ShareMode::kExclusive ? Holder::kExclusive : Holder::kShared;
  (holder == Holder::kExclusive ? e.exclusive : e.shared)++;
  *lease = Lease(this, key, holder);
  return Status::OK();
}

FileLocks::Lease FileLocks::HoldForeign(const std::string& key) {
  Shard& shard = ShardOf(key);
  std::lock_guard<std::mutex> lock(shard.mu);
  shard.entries[key].foreign++;
  return Lease(this, key, Holder::kForeign);
}

Status FileLocks::CheckUnused(const std::string& key) {
  Shard& shard = ShardOf(key);
  std::lock_guard<std::mutex> lock(shard.mu);
  auto it = shard.entries.find(key);
  if (it == shard.entries.end() || it->second.empty()) return Status::OK();
  return StatusFromSystemError(win_error::kSharingViolation);
}

bool FileLocks::AnyOpenUnder(const std::string& folder) {
  // Hashing scatters a folder's files over the shards, so all may need a look; they are locked in
  // turn, so the answer is no snapshot of the whole table.
  for (Shard& shard : shards_) {
    std::lock_guard<std::mutex> lock(shard.mu);
    for (const auto& [key, entry] : shard.entries) {
      if (HostPathWithin(key, folder) && !entry.empty()) return true;
    }
  }
  return false;
}

void FileLocks::Close(const std::string& key, Holder holder) {
  Shard& shard = ShardOf(key);
  std::lock_guard<std::mutex> lock(shard.mu);
  auto it = shard.entries.find(key);
  if (it == shard.entries.end()) return;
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
  // Dropping the entry with its last handle keeps the table down to files in use.
  if (e.empty()) shard.entries.erase(it);
}

}  // namespace kv
