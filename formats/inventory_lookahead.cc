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
    : ctx_(ctx), root_(std::move(root)), recursive_(recursive) {
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

InventoryLookahead::~InventoryLookahead() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closing_ = true;
    for (const std::shared_ptr<Job>& job : pending_) job->state = Job::State::kDropped;
    pending_.clear();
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

bool InventoryLookahead::Step() {
  if (!started_) {
    started_ = true;
    std::shared_ptr<const Folder> root = List(root_, nullptr);
    items_.push_back(Item{root, nullptr});
    ++folders_ahead_;
    stack_.push_back(Frame{root, 0});
    return true;
  }
  while (!stack_.empty() && stack_.back().next == stack_.back().folder->entries.size()) {
    stack_.pop_back();
  }
  if (stack_.empty()) return false;
  Frame& top = stack_.back();
  const std::shared_ptr<const Folder> folder = top.folder;
  const DirEntry& entry = folder->entries[top.next++];
  if (entry.is_directory()) {
    if (recursive_ && entry.name != "." && entry.name != "..") {
      std::shared_ptr<const Folder> sub = List(folder->path + entry.name + "\\", folder);
      items_.push_back(Item{sub, nullptr});
      ++folders_ahead_;
      stack_.push_back(Frame{std::move(sub), 0});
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
  if (!workers_.empty()) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      pending_.push_back(job);
    }
    work_ready_.notify_one();
  }
  return true;
}

void InventoryLookahead::Fill() {
  const bool ahead = !workers_.empty();
  while (items_.empty() ||
         (ahead && files_ahead_ < kAheadFiles && folders_ahead_ < kAheadFolders)) {
    if (!Step()) break;
  }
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

void InventoryLookahead::Run(Job& job) {
  try {
    job.row = FileRow(ctx_.platform, job.entry->name, job.folder->path, job.date, job.md5);
  } catch (...) {
    job.error = std::current_exception();
  }
}

void InventoryLookahead::Work() {
  std::unique_lock<std::mutex> lock(mu_);
  while (true) {
    work_ready_.wait(lock, [this] { return closing_ || !pending_.empty(); });
    if (closing_) return;
    std::shared_ptr<Job> job = std::move(pending_.front());
    pending_.pop_front();
    if (job->state != Job::State::kPending) continue;
    job->state = Job::State::kRunning;
    lock.unlock();
    Run(*job);
    lock.lock();
    job->state = Job::State::kDone;
    job_done_.notify_all();
  }
}

std::string InventoryLookahead::TakeRow() {
  Fill();
  Item item = std::move(items_.front());
  items_.pop_front();
  --files_ahead_;
  Fill();  // keeps the workers busy while this row is waited for
  Job& job = *item.job;
  if (workers_.empty()) {
    Run(job);
  } else {
    std::unique_lock<std::mutex> lock(mu_);
    if (job.state == Job::State::kPending) {
      // No worker has come to it yet: this thread reads it itself rather
      // than wait for the files ahead of it.
      job.state = Job::State::kRunning;
      lock.unlock();
      Run(job);
      lock.lock();
      job.state = Job::State::kDone;
    } else {
      job_done_.wait(lock, [&] { return job.state == Job::State::kDone; });
    }
  }
  if (job.error) std::rethrow_exception(job.error);
  return std::move(job.row);
}

void InventoryLookahead::Abandon(const Folder& folder) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    while (!items_.empty() && Within(items_.front().folder.get(), folder)) {
      Item& item = items_.front();
      if (item.job) {
        if (item.job->state == Job::State::kPending) item.job->state = Job::State::kDropped;
        --files_ahead_;
      } else {
        --folders_ahead_;
      }
      items_.pop_front();
    }
  }
  const auto inside = std::find_if(stack_.begin(), stack_.end(), [&](const Frame& frame) {
    return Within(frame.folder.get(), folder);
  });
  stack_.erase(inside, stack_.end());
}

}  // namespace kv
