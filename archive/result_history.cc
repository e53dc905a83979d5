/*
 * Works out which nodes differ between two archived results and keeps the answer in the store.
 * ChangesSince asks the store first; when no answer is kept, it opens both results through the
 * cache, compares their folders and writes the list back. Opening needs a host file: the one the
 * caller already has, the path recorded with the result, or a copy of the archived bytes written
 * into the cache's folder. KeepNeighbourChanges runs this for a newly added result and those next
 * to it in its computer's list.
 */
#include "archive/result_history.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "results/headless_viewer.h"
#include "results/host_path.h"
#include "results/result_cache.h"
#include "results/result_comparison.h"
#include "results/result_contents.h"
#include "viewer/viewer_model.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Opens archived result id through the cache; known_file, when given, is
// where the result was just added from.
Status OpenArchived(Platform& platform, ArchiveStore& store, ResultCache& cache, int64_t id,
                    const std::string& known_file, std::string* folder) {
  std::string file = known_file, why;
  if (file.empty()) {
    if (Status found = ArchivedResultFile(platform, store, id, &file); !found.ok()) return found;
  }
  if (!cache.Open(file, folder, &why)) return Status::Corruption(why);
  return Status::OK();
}

}  // namespace

Status ArchivedResultFile(Platform& platform, ArchiveStore& store, int64_t id,
                          std::string* host_file) {
  ResultSummary summary;
  if (Status got = store.Get(id, &summary); !got.ok()) return got;
  // With only a path archived, it is returned as recorded; whether a file is still there shows
  // when the caller opens it.
  if (!summary.kv_kept) {
    *host_file = summary.source_path;
    return Status::OK();
  }
  // The digest names a file: from a shared server it is outside input, so
  // only the 32 hex digits an MD5 is written as may name one.
  const bool hex = summary.digest.size() == 32 &&
                   std::all_of(summary.digest.begin(), summary.digest.end(),
                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  if (!hex)
    return Status::Corruption("result " + std::to_string(id) +
                              " has no valid digest in the archive");
  ResultCache cache(platform);
  const fs::path folder = HostPath(cache.root()) / "archive";
  const fs::path file = folder / (summary.digest + ".kv");
  std::error_code ec;
  // The name is the digest of the content, so a file already there is taken as the right one and
  // the bytes are not fetched again.
  if (!fs::exists(file, ec)) {
    std::string bytes;
    if (Status read = store.ReadKv(id, &bytes); !read.ok()) return read;
    fs::create_directories(folder, ec);
    // Written aside and renamed, so a reader never sees half a file.
    const fs::path part = folder / (summary.digest + ".part" + std::to_string(id));
    {
      // The inner block closes the stream, writing out its buffer, before the file is renamed.
      std::ofstream out(part, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) {
        fs::remove(part, ec);
        return Status::IOError("cannot write " + HostPathText(part));
      }
    }
    fs::rename(part, file, ec);
  }
  *host_file = HostPathText(file);
  return Status::OK();
}

std::vector<std::string> ChangedNodes(Platform& platform, const std::string& folder1,
                                      const std::string& folder2) {
  ConsolePrompts prompts;
  CharacterMeasure measure;
  ViewerModel model(platform, prompts, measure);
  model.SetSlot2Visible(true);
  model.slot(1).SetFolder(folder1);
  model.slot(2).SetFolder(folder2);
  // Built from the same folders, in the same order, as slots 1 and 2 of the model; the comparer is
  // given both and they must agree.
  const ResultContents one(platform, folder1);
  const ResultContents two(platform, folder2);
  // diff's defaults: digests only, dates ignored.
  ComparisonOptions options;
  options.ignore_date = true;
  options.mode = DigestMode::kDigestOnly;
  ResultComparer comparer(model, platform, options, one, two);
  std::vector<std::string> changed;
  for (const ComparedItem& item : comparer.CompareAll(std::nullopt).differing)
    changed.push_back(item.name);
  return changed;
}

Status ChangesSince(Platform& platform, ArchiveStore& store, int64_t previous, int64_t result,
                    std::vector<std::string>* changed) {
  // An empty KnownFile has no host_file, so both results are located through the archive.
  return ChangesSince(platform, store, previous, result, {}, changed);
}

Status ChangesSince(Platform& platform, ArchiveStore& store, int64_t previous, int64_t result,
                    const KnownFile& known, std::vector<std::string>* changed) {
  // The flag, not the length of the list, says whether the pair was compared: an empty list with
  // kept set means nothing changed. Mind the argument order too: the store takes the later result
  // first, this function the earlier one.
  bool kept = false;
  if (Status read = store.GetChanges(result, previous, &kept, changed); !read.ok() || kept)
    return read;
  ResultCache cache(platform);
  std::string folder1, folder2;
  // The known path goes only to the result whose id it carries. With known.id 9 and the pair 4 to
  // 9, result 4 gets an empty path and is looked up in the archive.
  if (Status opened = OpenArchived(platform, store, cache, previous,
                                   known.id == previous ? known.host_file : "", &folder1);
      !opened.ok())
    return opened;
  if (Status opened = OpenArchived(platform, store, cache, result,
                                   known.id == result ? known.host_file : "", &folder2);
      !opened.ok())
    return opened;
  *changed = ChangedNodes(platform, folder1, folder2);
  // If keeping the answer fails, changed is already filled but the status is the store's failure.
  return store.PutChanges(result, previous, *changed);
}

Status KeepNeighbourChanges(Platform& platform, ArchiveStore& store, int64_t id,
                            const std::string& computer, const std::string& host_file) {
  const KnownFile known{id, host_file};
  // A result that names no computer has no history (an empty filter would
  // list every result).
  if (computer.empty()) return Status::OK();
  ListFilter filter;
  filter.computer = computer;
  std::vector<ResultSummary> results;
  if (Status listed = store.List(filter, &results); !listed.ok()) return listed;
  // Neighbours are taken by position, so this relies on the store listing a computer's results
  // from oldest to newest.
  const auto at = std::find_if(results.begin(), results.end(),
                               [id](const ResultSummary& r) { return r.id == id; });
  if (at == results.end()) return Status::OK();
  std::vector<std::string> changed;
  // A result may land in the middle. If the list reads 4, 9, 7 and 9 was just added, 4 to 9 is
  // kept here and 9 to 7 below. The first result in the list has nothing before it.
  if (at != results.begin()) {
    if (Status kept = ChangesSince(platform, store, std::prev(at)->id, id, known, &changed);
        !kept.ok())
      return kept;
  }
  if (std::next(at) != results.end()) {
    if (Status kept = ChangesSince(platform, store, id, std::next(at)->id, known, &changed);
        !kept.ok())
      return kept;
  }
  return Status::OK();
}

}  // namespace kv
