// The look-ahead of a file inventory. Reading the folders and the files is
// most of an inventory's time, so while the listing goes through a folder
// the look-ahead walks on ahead of it, in the same depth-first order, and a
// small pool of threads lists the subfolders the walk will come to and
// opens, reads and digests the files it meets. The listing then takes each
// folder's entries and each file's row in turn, usually ready, and does
// everything the user can see (rows, hooks, pump points, messages) on its
// own thread exactly as without the look-ahead.
//
// The listing's thread is not idle meanwhile: a row not yet begun it reads
// itself, and while a worker reads the row it waits for it reads the next
// small file waiting. Files and listings go to the workers in batches and
// each piece of work is claimed by an atomic state, so that in a tree of
// small files the threads seldom sleep and wake.
//
// With no worker threads the look-ahead runs in step with the listing: each
// folder is read and each row computed when the listing asks for it.
//
// Memory stays bounded whatever the tree: at most kAheadFiles files,
// kAheadFolders folder listings and kAheadListings subfolder listings read
// before the walk came to them are held ahead of the listing.

#ifndef KVINTA_FORMATS_INVENTORY_LOOKAHEAD_H_
#define KVINTA_FORMATS_INVENTORY_LOOKAHEAD_H_

#include <atomic>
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

  static constexpr size_t kAheadFiles = 256;
  static constexpr size_t kAheadFolders = 64;
  static constexpr size_t kAheadListings = 16;

  // Walks root (ending in a backslash) and, when recursive, its subfolders.
  // workers: threads that read folders and files, 0 for none (see
  // ListingContext::listing_workers).
  InventoryLookahead(ListingContext& ctx, std::string root, bool recursive, int workers);
  // Waits for the work begun; the rest is dropped.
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
  // The life of a piece of work: whoever moves it from pending to running
  // does it; dropped work is done by nobody.
  enum State : int { kPending, kRunning, kDone, kDropped };

  struct Job {  // one file's row
    std::shared_ptr<const Folder> folder;
    const DirEntry* entry = nullptr;  // within folder->entries
    std::string date;
    bool md5 = false;
    std::atomic<int> state{kPending};
    std::string row;
    std::exception_ptr error;
  };
  struct Listing {  // a subfolder listed before the walk comes to it
    std::string path;
    std::shared_ptr<const Folder> parent;
    size_t index = 0;  // of its entry in parent->entries
    std::atomic<int> state{kPending};
    std::shared_ptr<const Folder> folder;  // once done
  };
  // One step of the walk: a folder's listing or a file.
  struct Item {
    std::shared_ptr<const Folder> folder;  // the folder listed, or the file's folder
    std::shared_ptr<Job> job;              // null for a listing
  };
  struct Frame {
    std::shared_ptr<const Folder> folder;
    size_t next = 0;                             // the entry the walk comes to next
    size_t read_ahead = 0;                       // the entry to look at for listing ahead
    std::deque<std::shared_ptr<Listing>> ahead;  // its subfolders being listed ahead
  };

  // Walks on until the next item exists and, with workers, tops the
  // look-ahead up once half of it has been taken.
  void Fill();
  // One entry of the walk; false once the walk is over.
  bool Step();
  std::shared_ptr<const Folder> List(std::string path, std::shared_ptr<const Folder> parent);
  // Hands the top frame's next subfolders to the workers for listing.
  void ListAhead();
  std::shared_ptr<const Folder> AwaitListing(Listing& listing);
  // Moves pending work to running: true when this caller is to do it.
  static bool Begin(std::atomic<int>& state);
  // Does the job, or the listing, if nobody has begun it; true when this
  // call did it.
  bool Claim(Job& job);
  bool Claim(Listing& listing);
  // Marks the work done and wakes the listing's thread if it waits.
  void Finish(std::atomic<int>& state);
  // Waits until the work is done; only the listing's thread waits.
  void AwaitDone(const std::atomic<int>& state);
  void Run(Job& job);
  // True when the job is quick enough for the listing's own thread to
  // take it on while it waits for another.
  static bool Small(const Job& job);
  // The first job waiting that the listing's thread may take on; null when
  // there is none.
  std::shared_ptr<Job> NextSmallJob();
  void Work();

  ListingContext& ctx_;
  const std::string root_;
  const bool recursive_;
  const bool ahead_;  // there are workers
  bool started_ = false;
  std::vector<Frame> stack_;
  std::deque<Item> items_;
  size_t files_ahead_ = 0;
  size_t folders_ahead_ = 0;
  size_t listings_ahead_ = 0;
  std::vector<std::shared_ptr<Job>> batch_;  // stepped to, not yet handed to the workers

  std::mutex mu_;  // guards the two queues
  std::condition_variable work_ready_;
  std::deque<std::shared_ptr<Job>> pending_;
  std::deque<std::shared_ptr<Listing>> listings_;
  std::atomic<bool> closing_{false};
  std::mutex done_mu_;
  std::condition_variable done_;
  std::atomic<bool> waiting_{false};  // the listing's thread waits in AwaitDone
  std::vector<std::thread> workers_;
};

}  // namespace kv

#endif  // KVINTA_FORMATS_INVENTORY_LOOKAHEAD_H_
