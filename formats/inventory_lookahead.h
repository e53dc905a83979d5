// The look-ahead of a file inventory. Reading and digesting the files is
// most of an inventory's time, so while the listing goes through a folder
// the look-ahead walks on ahead of it, in the same depth-first order, and a
// small pool of threads opens, reads and digests the files it meets. The
// listing then takes each folder's entries and each file's row in turn,
// usually ready, and does everything the user can see (rows, hooks, pump
// points, messages) on its own thread exactly as without the look-ahead.
//
// With no worker threads the look-ahead runs in step with the listing: each
// folder is read and each row computed when the listing asks for it.
//
// Memory stays bounded whatever the tree: at most kAheadFiles files and
// kAheadFolders folder listings are held ahead of the listing.

#ifndef KVINTA_FORMATS_INVENTORY_LOOKAHEAD_H_
#define KVINTA_FORMATS_INVENTORY_LOOKAHEAD_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "formats/listing_context.h"
#include "platform/files.h"

namespace kv {

// The six fields of one file's row; throws Error when the digest cannot be
// computed although the size could be read. Safe to call on any thread.
std::string FileRow(Platform& platform, const std::string& name, const std::string& folder,
                    const std::string& date, bool md5);

class InventoryLookahead {
 public:
  // A folder as the walk read it. path ends in a backslash; entries are
  // those of a successful listing.
  struct Folder {
    std::string path;
    bool listed = false;  // false: the folder could not be read
    std::vector<DirEntry> entries;
    std::shared_ptr<const Folder> parent;
  };

  static constexpr size_t kAheadFiles = 128;
  static constexpr size_t kAheadFolders = 64;

  // Walks root (ending in a backslash) and, when recursive, its subfolders.
  // workers: threads that read files, 0 for none (see
  // ListingContext::listing_workers).
  InventoryLookahead(ListingContext& ctx, std::string root, bool recursive, int workers);
  // Waits for the files being read; the rest is dropped.
  ~InventoryLookahead();
  InventoryLookahead(const InventoryLookahead&) = delete;
  InventoryLookahead& operator=(const InventoryLookahead&) = delete;

  // The next folder of the walk: the root first, then each subfolder when
  // the listing comes to its entry.
  std::shared_ptr<const Folder> TakeFolder();
  // The row of the next file of the walk; rethrows the error its row raised.
  std::string TakeRow();
  // The listing of folder ended early: what the walk found after this
  // point in folder and below is dropped, and the walk goes on after it.
  void Abandon(const Folder& folder);

 private:
  struct Job {
    enum class State { kPending, kRunning, kDone, kDropped };
    std::shared_ptr<const Folder> folder;
    const DirEntry* entry = nullptr;  // within folder->entries
    std::string date;
    bool md5 = false;
    State state = State::kPending;
    std::string row;
    std::exception_ptr error;
  };
  // One step of the walk: a folder's listing or a file.
  struct Item {
    std::shared_ptr<const Folder> folder;  // the folder listed, or the file's folder
    std::shared_ptr<Job> job;              // null for a listing
  };
  struct Frame {
    std::shared_ptr<const Folder> folder;
    size_t next = 0;
  };

  // Walks on until the next item exists and, with workers, until the
  // look-ahead is full.
  void Fill();
  // One entry of the walk; false once the walk is over.
  bool Step();
  std::shared_ptr<const Folder> List(std::string path, std::shared_ptr<const Folder> parent);
  void Run(Job& job);
  void Work();

  ListingContext& ctx_;
  const std::string root_;
  const bool recursive_;
  bool started_ = false;
  std::vector<Frame> stack_;
  std::deque<Item> items_;
  size_t files_ahead_ = 0;
  size_t folders_ahead_ = 0;

  std::mutex mu_;
  std::condition_variable work_ready_;
  std::condition_variable job_done_;
  std::deque<std::shared_ptr<Job>> pending_;  // guarded by mu_, as every Job's state
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace kv

#endif  // KVINTA_FORMATS_INVENTORY_LOOKAHEAD_H_
