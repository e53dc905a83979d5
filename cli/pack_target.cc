/*
 * Settles where a packing will write: a folder is extended with the default name, then a missing
 * folder, an existing target, a path the machine cannot reach and an unwritable folder are refused
 * in turn, each with a reason.
 */
#include "cli/pack_target.h"
#include "results/host_path.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "resultfile/result_file.h"

namespace kv::cli {
namespace {

namespace fs = std::filesystem;

// Whether a file can be created in folder: one is, and removed again.
bool CanCreateIn(const fs::path& folder, std::string* reason) {
  // The random suffix makes a clash unlikely; opening for output would truncate a file of the same
  // name.
  const fs::path probe = folder / (".kvinta-probe-" + std::to_string(std::random_device()()));
  std::ofstream out(probe, std::ios::binary);
  if (!out) {
    *reason = std::strerror(errno);
    if (!reason->empty())
      (*reason)[0] = static_cast<char>(std::tolower(static_cast<unsigned char>((*reason)[0])));
    return false;
  }
  out.close();
  std::error_code ec;
  fs::remove(probe, ec);
  return true;
}

}  // namespace

bool ResolvePackTarget(Platform& platform, const std::string& host_file, PackTarget* target,
                       std::string* why) {
  std::error_code ec;
  fs::path path = HostPath(host_file);
  // A trailing slash means a folder even when none exists, so a missing "results/" is refused
  // below rather than written as a file.
  if (host_file.ends_with('/') || fs::is_directory(path, ec)) {
    path /= HostPath(DefaultResultFileName(platform) + ".kv");
  }
  const std::string shown = HostPathText(path);
  // Made absolute first, since a bare "customer.kv" has an empty parent path.
  const fs::path folder = fs::absolute(path, ec).parent_path();
  if (!fs::is_directory(folder, ec)) {
    *why = "cannot write " + shown + ": the folder " + HostPathText(folder) + " does not exist";
    return false;
  }
  // symlink_status does not follow links, so a dangling link also counts as existing.
  if (fs::exists(fs::symlink_status(path, ec))) {
    *why = shown + " already exists; choose another name";
    return false;
  }
  target->host = HostPathText(fs::absolute(path, ec).lexically_normal());
  target->windows = platform.files.HostToWindows(target->host);
  if (target->windows.empty()) {
    *why = "cannot write " + shown + ": it lies outside the machine's drives and temporary folder";
    return false;
  }
  // Comes last, so a path refused above leaves the disk untouched.
  if (std::string reason; !CanCreateIn(folder, &reason)) {
    *why = "cannot write " + shown + ": no file can be created in " + HostPathText(folder) + " (" +
           reason + ")";
    return false;
  }
  return true;
}

}  // namespace kv::cli
