// Share-mode bookkeeping of the simulated machine: which files have handles
// open, so that an open with share mode 0 fails while any other handle is
// open, as it does on Windows. Handles of this process are counted as they
// are opened and closed; files "held open by another process" come from the
// profile's lock list and from test leases.
//
// Keys are host paths after case resolution, so every spelling of a Windows
// path meets the same entry. Thread-safe.

#ifndef KVINTA_PLATFORM_SIMULATED_FILE_LOCKS_H_
#define KVINTA_PLATFORM_SIMULATED_FILE_LOCKS_H_

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/files.h"
#include "platform/status.h"

namespace kv {

class FileLocks {
 public:
  // What kind of handle a lease stands for.
  enum class Holder {
    kShared,     // our handle with FILE_SHARE_READ | FILE_SHARE_WRITE
    kExclusive,  // our handle with share mode 0 (also held while writing a file)
    kForeign,    // another process's handle that lets others read
  };

  // One open handle; releases it when destroyed. Movable, not copyable.
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();
    // Closes the handle now.
    void Release();
    bool held() const { return owner_ != nullptr; }

   private:
    friend class FileLocks;
    Lease(FileLocks* owner, std::string key, Holder holder)
        : owner_(owner), key_(std::move(key)), holder_(holder) {}
    FileLocks* owner_ = nullptr;
    std::string key_;
    Holder holder_ = Holder::kShared;
  };

  FileLocks() = default;
  FileLocks(const FileLocks&) = delete;
  FileLocks& operator=(const FileLocks&) = delete;

  // Opens a handle of ours on key. kExclusive fails with SharingViolation
  // while any other handle is open; kRead fails while an exclusive handle
  // is open. On success *lease holds the handle.
  Status Open(const std::string& key, ShareMode share, Lease* lease);
  // Registers a handle of another process that lets others read (a log
  // file being written): shared opens go on, exclusive opens, writes and
  // deletes fail. Always succeeds; leases of this kind stack.
  Lease HoldForeign(const std::string& key);
  // SharingViolation when any handle is open on key (a write or a delete
  // needs the file to itself); OK otherwise.
  Status CheckUnused(const std::string& key);
  // True when any handle is open on a key at or under the host folder.
  bool AnyOpenUnder(const std::string& folder);

 private:
  struct Entry {
    int shared = 0;
    int exclusive = 0;
    int foreign = 0;
    bool empty() const { return shared == 0 && exclusive == 0 && foreign == 0; }
  };
  // The reading threads of an inventory open and close files all the time:
  // the table is split by key so that they seldom wait for each other.
  struct Shard {
    std::mutex mu;
    std::unordered_map<std::string, Entry> entries;
  };
  static constexpr size_t kShards = 32;
  Shard& ShardOf(const std::string& key) {
    return shards_[std::hash<std::string>{}(key) % kShards];
  }
  void Close(const std::string& key, Holder holder);

  std::array<Shard, kShards> shards_;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_FILE_LOCKS_H_
