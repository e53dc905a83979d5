#include "formats/inventory_lookahead.h"

#include <algorithm>
#include <utility>

#include "formats/file_facts.h"
#include "formats/md5.h"

namespace kv {

std::string FileRow(Platform& platform, const std::string& name, const std::string& folder,
                    const std::string& date, bool md5) {
  const std::string path = folder + name;
  // Size, digest and version come from one exclusive open where the port
  // can read the version through it, as FileSizeOf, Md5OfFile and
  // FileVersionText would each open the file: a file that cannot be opened
  // so has size -1 and digest "-1", and its version is looked up by name.
  int64_t size = -1;
  std::string digest = "00";
  FileVersion v;
  bool has_version = false;
  std::unique_ptr<ReadableFile> file;
  if (platform.files.OpenForRead(path, ShareMode::kExclusive, &file).ok()) {
    uint64_t bytes = 0;
    if (file->Size(&bytes).ok()) size = static_cast<int64_t>(bytes);
    if (md5 && size != -1) digest = Md5ToText(Md5OfStream(*file));
    has_version = platform.files.CloseAndGetFileVersion(std::move(file), path, &v).ok();
  } else {
    has_version = platform.files.GetFileVersion(path, &v).ok();
  }
  if (md5 && size == -1) digest = "-1";
  std::string row;
  const std::string version = has_version ? VersionText(v) : std::string();
  row.reserve(name.size() + date.size() + version.size() + folder.size() + 64);
  row += name;
  row += '\t';
  row += std::to_string(size);
  row += '\t';
  row += date;
  row += '\t';
  row += version;
  row += '\t';
  row += digest;
  row += '\t';
  row += folder;
  return row;
}

namespace {

// True when folder is ancestor or one of its subfolders.
bool Within(const InventoryLookahead::Folder* folder, const InventoryLookahead::Folder& ancestor) {
  for (; folder != nullptr; folder = folder->parent.get()) {
    if (folder == &ancestor) return true;
  }
  return false;
}

}  // namespace

InventoryLookahead::InventoryLookahead(ListingContext& ctx, std::string root, bool recursive,
                                       int workers)
    : ctx_(ctx), root_(std::move(root)), recursive_(recursive), ahead_(workers > 0) {
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

InventoryLookahead::~InventoryLookahead() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closing_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

std::shared_ptr<const InventoryLookahead::Folder> InventoryLookahead::List(
    std::string path, std::shared_ptr<const Folder> parent) {
  auto folder = std::make_shared<Folder>();
  folder->path = std::move(path);
  folder->parent = std::move(parent);
  folder->listed = ctx_.platform.files.ListDirectory(folder->path, &folder->entries).ok();
  if (!folder->listed) folder->entries.clear();
  return folder;
}

void InventoryLookahead::ListAhead() {
  if (!ahead_ || !recursive_ || stack_.empty()) return;
  Frame& top = stack_.back();
  const Folder& folder = *top.folder;
  std::vector<std::shared_ptr<Listing>> queued;
  top.read_ahead = std::max(top.read_ahead, top.next);
  while (listings_ahead_ < kAheadListings && top.read_ahead < folder.entries.size()) {
    const size_t index = top.read_ahead++;
    const DirEntry& entry = folder.entries[index];
    if (!entry.is_directory() || entry.name == "." || entry.name == "..") continue;
    auto listing = std::make_shared<Listing>();
    listing->path = folder.path + entry.name + "\\";
    listing->parent = top.folder;
    listing->index = index;
    top.ahead.push_back(listing);
    ++listings_ahead_;
    queued.push_back(std::move(listing));
  }
  if (queued.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    listings_.insert(listings_.end(), queued.begin(), queued.end());
  }
  work_ready_.notify_all();
}

std::shared_ptr<const InventoryLookahead::Folder> InventoryLookahead::AwaitListing(
    Listing& listing) {
  if (!Claim(listing)) AwaitDone(listing.state);
  return listing.folder;
}

bool InventoryLookahead::Step() {
  if (!started_) {
    started_ = true;
    std::shared_ptr<const Folder> root = List(root_, nullptr);
    items_.push_back(Item{root, nullptr});
    ++folders_ahead_;
    stack_.push_back(Frame{root, 0, 0, {}});
    ListAhead();
    return true;
  }
  while (!stack_.empty() && stack_.back().next == stack_.back().folder->entries.size()) {
    stack_.pop_back();
    ListAhead();
  }
  if (stack_.empty()) return false;
  Frame& top = stack_.back();
  const std::shared_ptr<const Folder> folder = top.folder;
  const size_t index = top.next++;
  const DirEntry& entry = folder->entries[index];
  if (entry.is_directory()) {
    if (recursive_ && entry.name != "." && entry.name != "..") {
      std::shared_ptr<const Folder> sub;
      if (!top.ahead.empty() && top.ahead.front()->index == index) {
        const std::shared_ptr<Listing> listing = std::move(top.ahead.front());
        top.ahead.pop_front();
        --listings_ahead_;
        sub = AwaitListing(*listing);
      } else {
        sub = List(folder->path + entry.name + "\\", folder);
      }
      items_.push_back(Item{sub, nullptr});
      ++folders_ahead_;
      stack_.push_back(Frame{std::move(sub), 0, 0, {}});
      ListAhead();
    }
    return true;
  }
  auto job = std::make_shared<Job>();
  job->folder = folder;
  job->entry = &entry;
  // The date comes from the listing entry, the same find data FileDateOf
  // would fetch again; the md5 option is read for every file.
  job->date =
      DateTimeText(ctx_.platform.system, DosLocalTime(ctx_.platform.system, entry.last_write));
  job->md5 = ctx_.settings.Get(Option::kMd5);
  items_.push_back(Item{folder, job});
  ++files_ahead_;
  if (ahead_) batch_.push_back(std::move(job));
  return true;
}

void InventoryLookahead::Fill() {
  // With workers the look-ahead is topped up once half of it has been
  // taken, and the new files are handed over together: a worker sleeps and
  // wakes once per batch, not once per file.
  if (!items_.empty() &&
      (!ahead_ || files_ahead_ > kAheadFiles / 2 || folders_ahead_ > kAheadFolders / 2)) {
    return;
  }
  while (items_.empty() ||
         (ahead_ && files_ahead_ < kAheadFiles && folders_ahead_ < kAheadFolders)) {
    if (!Step()) break;
  }
  if (batch_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    pending_.insert(pending_.end(), batch_.begin(), batch_.end());
  }
  batch_.clear();
  work_ready_.notify_all();
}

std::shared_ptr<const InventoryLookahead::Folder> InventoryLookahead::TakeFolder() {
  Fill();
  // The listing asks in the order the walk goes, so the next item is this
  // folder's listing.
  Item item = std::move(items_.front());
  items_.pop_front();
  --folders_ahead_;
  return std::move(item.folder);
}

bool InventoryLookahead::Small(const Job& job) {
  constexpr uint64_t kSmallFile = 256 * 1024;
  return !job.md5 || job.entry->size <= kSmallFile;
}

void InventoryLookahead::Run(Job& job) {
  try {
    job.row = FileRow(ctx_.platform, job.entry->name, job.folder->path, job.date, job.md5);
  } catch (...) {
    job.error = std::current_exception();
  }
}

void InventoryLookahead::Finish(std::atomic<int>& state) {
  // Sequentially consistent with AwaitDone's flag: either the waiter sees
  // the state done, or this sees it waiting and wakes it.
  state.store(kDone);
  if (waiting_.load()) {
    { std::lock_guard<std::mutex> lock(done_mu_); }
    done_.notify_all();
  }
}

void InventoryLookahead::AwaitDone(const std::atomic<int>& state) {
  if (state.load(std::memory_order_acquire) == kDone) return;
  std::unique_lock<std::mutex> lock(done_mu_);
  waiting_.store(true);
  done_.wait(lock, [&] { return state.load() == kDone; });
  waiting_.store(false);
}

bool InventoryLookahead::Begin(std::atomic<int>& state) {
  int pending = kPending;
  return state.compare_exchange_strong(pending, kRunning, std::memory_order_acquire);
}

bool InventoryLookahead::Claim(Job& job) {
  if (!Begin(job.state)) return false;
  Run(job);
  Finish(job.state);
  return true;
}

bool InventoryLookahead::Claim(Listing& listing) {
  if (!Begin(listing.state)) return false;
  listing.folder = List(listing.path, listing.parent);
  Finish(listing.state);
  return true;
}

std::shared_ptr<InventoryLookahead::Job> InventoryLookahead::NextSmallJob() {
  std::lock_guard<std::mutex> lock(mu_);
  while (!pending_.empty() && pending_.front()->state.load(std::memory_order_relaxed) != kPending) {
    pending_.pop_front();
  }
  if (pending_.empty() || !Small(*pending_.front())) return nullptr;
  std::shared_ptr<Job> job = std::move(pending_.front());
  pending_.pop_front();
  return job;
}

void InventoryLookahead::Work() {
  // Small files are taken a few at a time, to lock the queue less often;
  // a big one alone, so that the others are not held up behind it.
  constexpr size_t kTakenAtOnce = 8;
  std::vector<std::shared_ptr<Job>> jobs;
  while (true) {
    std::shared_ptr<Listing> listing;
    {
      std::unique_lock<std::mutex> lock(mu_);
      work_ready_.wait(lock,
                       [this] { return closing_ || !listings_.empty() || !pending_.empty(); });
      if (closing_) return;
      // Listings first: the walk, and with it every later file, waits for them.
      if (!listings_.empty()) {
        listing = std::move(listings_.front());
        listings_.pop_front();
      } else {
        while (!pending_.empty() && jobs.size() < kTakenAtOnce) {
          jobs.push_back(std::move(pending_.front()));
          pending_.pop_front();
          if (!Small(*jobs.back())) break;
        }
      }
    }
    if (listing != nullptr) {
      (void)Claim(*listing);
      continue;
    }
    for (const std::shared_ptr<Job>& job : jobs) {
      if (closing_) break;
      (void)Claim(*job);
    }
    jobs.clear();
  }
}

std::string InventoryLookahead::TakeRow() {
  Fill();
  Item item = std::move(items_.front());
  items_.pop_front();
  --files_ahead_;
  Fill();  // keeps the workers busy while this row is waited for
  Job& job = *item.job;
  // A row no worker has begun is read here rather than waited for; while a
  // worker reads it, this thread reads the next small file waiting rather
  // than sleep. Big files are left to the workers so that messages and Stop
  // never wait for a long read.
  if (!Claim(job)) {
    while (job.state.load(std::memory_order_acquire) != kDone) {
      const std::shared_ptr<Job> other = NextSmallJob();
      if (other == nullptr) {
        AwaitDone(job.state);
      } else {
        (void)Claim(*other);
      }
    }
  }
  // The error leaves the job: a worker may drop the job meanwhile, and the
  // exception then belongs to this thread alone.
  if (job.error) std::rethrow_exception(std::exchange(job.error, nullptr));
  return std::move(job.row);
}

void InventoryLookahead::Abandon(const Folder& folder) {
  auto drop = [](std::atomic<int>& state) {
    int pending = kPending;
    state.compare_exchange_strong(pending, kDropped);
  };
  while (!items_.empty() && Within(items_.front().folder.get(), folder)) {
    Item& item = items_.front();
    if (item.job) {
      drop(item.job->state);
      --files_ahead_;
    } else {
      --folders_ahead_;
    }
    items_.pop_front();
  }
  const auto inside = std::find_if(stack_.begin(), stack_.end(), [&](const Frame& frame) {
    return Within(frame.folder.get(), folder);
  });
  for (auto frame = inside; frame != stack_.end(); ++frame) {
    for (const std::shared_ptr<Listing>& listing : frame->ahead) drop(listing->state);
    listings_ahead_ -= frame->ahead.size();
  }
  stack_.erase(inside, stack_.end());
}

}  // namespace kv
