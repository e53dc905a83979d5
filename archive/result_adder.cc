/*
 * Turns .kv files on the host into archived results. AddResultFile checks a file, hashes its
 * bytes, has its contents read into the same ArchivedResult and passes that to the store. Reading
 * is tried in memory first and falls back to the cache's extraction on disk. The digest has to be
 * computed before the first attempt, because it names the folder the members appear in. Only a
 * newly stored result goes on to be compared with its neighbours.
 */
#include "archive/result_adder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/result_history.h"
#include "archive/result_reader.h"
#include "formats/md5.h"
#include "platform/cabinet_names.h"
#include "platform/folder_in_memory.h"
#include "results/host_path.h"
#include "results/result_cache.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

bool IsResultName(const fs::path& path) {
  std::string extension = HostPathText(path.extension());
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".kv";
}

// A result whose members declare more than this is unpacked on disk.
constexpr uint64_t kMaxInMemory = uint64_t{256} << 20;

}  // namespace

bool ReadResultInMemory(Platform& platform, const std::string& host_file, ArchivedResult* result) {
  const std::string cabinet = platform.files.HostToWindows(host_file);
  if (cabinet.empty()) return false;
  std::vector<CabinetMemberData> members;
  if (!platform.files
           .ReadCabinet(cabinet, platform.codepages, SavedSettings(platform).MaxMemberBytes(),
                        kMaxInMemory, &members)
           .ok() ||
      members.empty())
    return false;
  // The members lie in a folder of their own inside one that holds nothing
  // else, as the cache's extractions do.
  for (CabinetMemberData& member : members) {
    std::string safe, note;
    // A refused member stays in the list with an empty name. One whose safe path is "software.txt"
    // becomes "result\software.txt", which is why the reading below starts at the "result" folder.
    member.name = SafeMemberPath(member.name, &safe, &note) ? "result\\" + safe : "";
  }
  const std::string root = platform.files.TempPath() + "KV_Memory-" + result->digest;
  FolderInMemory files(platform.files, platform.text, root, std::move(members));
  // Only the file port is replaced; the other ports are the caller's own, so the reader runs the
  // same code over memory as over an extracted folder.
  Platform view{files,
                platform.registry,
                platform.processes,
                platform.system,
                platform.codepages,
                platform.text,
                platform.profile,
                platform.network,
                platform.complus,
                platform.materials_server};
  ReadArchivedResult(view, files.folder() + "\\result", result);
  return true;
}

std::vector<std::string> ResultFilesOf(const std::string& host_path) {
  std::error_code ec;
  const fs::path path = HostPath(host_path);
  if (!fs::is_directory(path, ec)) return {host_path};
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(
           path, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && IsResultName(it->path()))
      files.push_back(HostPathText(it->path()));
  }
  // Directory iteration has no defined order; sorting makes the order of adding repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

Status AddResultFile(Platform& platform, ArchiveStore& store, const std::string& host_file,
                     bool keep_path, AddedFile* added) {
  added->host_path = host_file;
  std::string why;
  if (!CheckResultFile(host_file, &why)) return Status::Corruption(why);
  ArchivedResult result;
  {
    std::ifstream in(HostPath(host_file), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that could not be opened leaves the stream failed without eof and is reported here.
    if (!in && !in.eof()) return Status::IOError(host_file + ": cannot read it");
    result.kv = bytes.str();
  }
  Md5Context context;
  Md5Init(context);
  Md5Update(context, result.kv.data(), result.kv.size());
  result.digest = Md5ToText(Md5Final(context));
  result.kv_size = static_cast<int64_t>(result.kv.size());
  std::error_code ec;
  result.source_path = HostPathText(fs::absolute(HostPath(host_file), ec).lexically_normal());
  // The digest and kv_size were taken above, so they still describe the file once its bytes are
  // dropped.
  if (keep_path) result.kv.clear();

  // Each false return comes before ReadArchivedResult is called, so the lists are still empty when
  // the fallback fills them. A reading that had begun would leave its rows to be doubled, as the
  // reader appends.
  if (!ReadResultInMemory(platform, host_file, &result)) {
    ResultCache cache(platform);
    std::string folder;
    if (!cache.Open(host_file, &folder, &why)) return Status::Corruption(why);
    ReadArchivedResult(platform, folder, &result);
  }
  if (result.nodes.empty() && result.inventory.empty())
    return Status::Corruption(host_file + ": no catalogue node has content; not a result");
  Status stored = store.Add(result, &added->outcome, &added->id);
  // Whatever kind of failure the store reports, the caller gets an IOError with the file named in
  // front.
  if (!stored.ok()) return Status::IOError(host_file + ": " + stored.message());
  // The result is stored; what changed since the computer's previous result
  // is found now, while both are at hand. Should that fail, a history
  // compares them when it is read.
  if (added->outcome == AddOutcome::kStored)
    (void)KeepNeighbourChanges(platform, store, added->id, result.facts.computer, host_file);
  return Status::OK();
}

}  // namespace kv
