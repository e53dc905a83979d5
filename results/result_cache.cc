/*
 * Keeps unpacked results in folders named by the MD5 of the result file's content, so that a known
 * file opens without running the expander again. Open checks the file and looks its path up in an
 * index holding size, write time and digest. If that entry does not match or its folder is gone,
 * the content is hashed, and Extract runs when no folder has that digest. Extract and the index
 * writer work under private "tmp-" names and rename into place, since several commands may share
 * the cache. RemoveUnused relies on the folder times that Open refreshes.
 */
#include "results/result_cache.h"
#include "results/host_path.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "formats/md5.h"
#include "log/event_log.h"
#include "resultfile/cabinet_directory.h"
#include "resultfile/cabinet_head.h"
#include "resultfile/result_file.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr char kCacheFolder[] = "KV_Cache";
constexpr char kIndexFolder[] = "index";
constexpr char kListing[] = "Kvinta_ex.txt";
// Extractions kept however old; older ones beyond these go once unused for a
// while (a command may still be reading them).
constexpr size_t kKeptExtractions = 8;
constexpr auto kUnusedFor = std::chrono::minutes(10);
// A private folder this old belongs to a command that did not finish.
constexpr auto kAbandonedAfter = std::chrono::hours(1);

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The reason in errno's words, starting in lower case to follow a colon.
std::string ErrnoText(int error) {
  std::string text = std::strerror(error);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string DigestText(std::string_view bytes) {
  Md5Context context;
  Md5Init(context);
  Md5Update(context, bytes.data(), bytes.size());
  return Md5ToText(Md5Final(context));
}

// Reads the whole file into its digest.
bool DigestFile(std::istream& file, std::string* digest) {
  Md5Context context;
  Md5Init(context);
  std::vector<char> buffer(1 << 20);
  while (true) {
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<size_t>(file.gcount());
    Md5Update(context, buffer.data(), got);
    // A short read means the end or an error, which bad() tells apart below. A file of exactly 1
    // MiB takes a second read that gets 0 bytes.
    if (got < buffer.size()) break;
  }
  if (file.bad()) return false;
  *digest = Md5ToText(Md5Final(context));
  return true;
}

// Accepts the form of an MD5 text, 32 hex digits. Open applies it to index content before trusting
// it as a folder name, and RemoveUnused uses it to tell extractions from the index folder.
bool IsExtractionName(const std::string& name) {
  return name.size() == 32 && std::all_of(name.begin(), name.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c));
         });
}

std::string UniqueName(const char* prefix) {
  std::random_device random;
  std::ostringstream name;
  name << prefix << std::hex << random() << random();
  return name.str();
}

// Replaces path's content with text through a private file renamed into
// place, so that a reader sees the old content or the new one.
void WriteAtomically(const fs::path& path, const std::string& text) {
  // The private file sits in the same folder as its target, so the rename stays within one file
  // system.
  const fs::path temporary = path.parent_path() / UniqueName("tmp-");
  {
    // The inner block closes the stream before the rename, because Windows does not rename a file
    // that this stream still holds open.
    std::ofstream out(temporary, std::ios::binary);
    out << text;
    if (!out) return;
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) fs::remove(temporary, ec);
}

// A missing file reads as empty text, so Open treats a path without an index entry like one whose
// entry is out of date.
std::string ReadSmallFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folder's write time doubles as its time of last use, which RemoveUnused sorts and compares
// by.
void MarkUsed(const fs::path& folder) {
  std::error_code ec;
  fs::last_write_time(folder, fs::file_time_type::clock::now(), ec);
}

}  // namespace

Settings SavedSettings(Platform& platform) {
  Settings settings;
  EventLog log(platform.files, platform.codepages);
  SettingsFile(platform, log).ReadOptionSettings(settings);
  return settings;
}

ResultCache::ResultCache(Platform& platform)
    : platform_(platform),
      root_(platform.files.WindowsToHost(platform.files.TempPath() + kCacheFolder)),
      max_member_(SavedSettings(platform).MaxMemberBytes()) {}

bool CheckResultFile(const std::string& host_file, std::string* why) {
  std::error_code ec;
  const fs::path source = HostPath(host_file);
  const fs::file_status status = fs::status(source, ec);
  if (!fs::exists(status)) {
    // Made absolute first, because a bare file name has an empty parent; this way the current
    // folder is the one tested.
    const fs::path parent = fs::absolute(source, ec).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
      *why = host_file + ": the folder " + HostPathText(parent) + " does not exist";
    } else {
      *why = host_file + ": no such file";
    }
    return false;
  }
  if (fs::is_directory(status)) {
    *why = host_file + " is a folder, not a result file";
    return false;
  }
  std::ifstream file(source, std::ios::binary);
  if (!file) {
    *why = host_file + ": cannot read it: " + ErrnoText(errno);
    return false;
  }
  std::string head(kCabinetHeadSize, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cut to what was really read, so that a 20-byte file gives a 20-byte head and CheckCabinetHead
  // can report it as truncated instead of seeing zero padding.
  head.resize(static_cast<size_t>(file.gcount()));
  if (const std::string problem = CheckCabinetHead(head, fs::file_size(source, ec));
      !problem.empty()) {
    *why = host_file + " " + problem;
    return false;
  }
  return true;
}

bool ResultCache::Open(const std::string& host_file, std::string* folder, std::string* why) {
  if (!CheckResultFile(host_file, why)) return false;
  std::error_code ec;
  const fs::path source = HostPath(host_file);
  std::ifstream file(source, std::ios::binary);
  if (!file) {
    *why = host_file + ": cannot read it: " + ErrnoText(errno);
    return false;
  }
  const uintmax_t size = fs::file_size(source, ec);
  const auto time = fs::last_write_time(source, ec).time_since_epoch().count();
  // The trailing space ends the time field, so that a prefix match cannot accept a longer number
  // that starts with the same digits.
  const std::string stamp_head = std::to_string(size) + " " + std::to_string(time) + " ";

  fs::create_directories(HostPath(root_) / kIndexFolder, ec);
  // The index key is the digest of the normalised absolute path, so "b.kv" and "a/../b.kv" share
  // one entry.
  const fs::path index = HostPath(root_) / kIndexFolder /
                         DigestText(HostPathText(fs::absolute(source, ec).lexically_normal()));
  std::string digest;
  const std::string stamp = ReadSmallFile(index);
  // The 33 characters are the digest and its newline. Size 5000 and time 77 give the head "5000 77
  // " of 8 characters, so a valid stamp has 41; a changed size or time fails the prefix test.
  if (stamp.starts_with(stamp_head) && stamp.size() == stamp_head.size() + 33) {
    digest = stamp.substr(stamp_head.size(), 32);
    // RemoveUnused deletes extractions but not the index entries pointing at them, so a matching
    // stamp may name a folder that is gone. Clearing the digest leads to a new hash and
    // extraction.
    if (!IsExtractionName(digest) || !fs::is_directory(HostPath(root_) / digest, ec))
      digest.clear();
  }
  if (digest.empty()) {
    if (!DigestFile(file, &digest)) {
      *why = host_file + ": cannot read it: " + ErrnoText(errno);
      return false;
    }
    // The folder may exist although the stamp did not match: the same content was opened under
    // another path, or the file's time changed. Then the index alone is renewed.
    if (!fs::is_directory(HostPath(root_) / digest, ec)) {
      if (!Extract(host_file, digest, why)) return false;
      RemoveUnused();
    }
    // The index is a shortcut, so a failed write is not reported; the next Open hashes the file
    // again.
    WriteAtomically(index, stamp_head + digest + "\n");
  }
  const fs::path extraction = HostPath(root_) / digest;
  // Done before the folder is handed out, so that a RemoveUnused in another command sees it as
  // recently used and leaves it while the caller reads.
  MarkUsed(extraction);
  *folder = platform_.files.HostToWindows(HostPathText(extraction));
  if (folder->empty()) {
    *why = "the cache folder " + HostPathText(extraction) + " lies outside the machine's folders";
    return false;
  }
  return true;
}

bool ResultCache::Extract(const std::string& host_file, const std::string& digest,
                          std::string* why) {
  Files& files = platform_.files;
  std::error_code ec;
  const fs::path root = HostPath(root_);
  // The private folder lies directly under the root, so that the final rename stays in one file
  // system and the digest's name appears once unpacking is over.
  const fs::path work = root / UniqueName("tmp-");
  fs::create_directories(work, ec);
  if (ec) {
    *why = "cannot create the cache folder " + HostPathText(work) + ": " + Lower(ec.message());
    return false;
  }
  // Nothing is extracted from a result that declares more than may be
  // unpacked.
  {
    std::ifstream in(HostPath(host_file), std::ios::binary);
    const ReadAt read_at = [&in](uint64_t offset, size_t n, std::string* out) {
      // A read that ran past the end leaves the fail bit set, and seekg would then do nothing;
      // clearing it keeps later reads working.
      in.clear();
      in.seekg(static_cast<std::streamoff>(offset));
      out->assign(n, '\0');
      in.read(out->data(), static_cast<std::streamsize>(n));
      // A read near the end returns fewer bytes than asked and still counts as success; the caller
      // sees it from the string's size.
      out->resize(static_cast<size_t>(in.gcount()));
      return !in.bad();
    };
    CabinetDirectory directory;
    const std::string name = HostPathText(HostPath(host_file).filename());
    // A file with no readable directory is left to the expander, which
    // says what is wrong with it.
    std::string refused;
    // Measured on the drive that holds the cache. If the query fails, no free-space figure is
    // passed on.
    const fs::space_info space = fs::space(work, ec);
    if (ReadCabinetDirectory(read_at, platform_.codepages, platform_.codepages.AnsiCodePage(),
                             &directory)
            .empty()) {
      refused = CheckDeclaredSizes(
          directory,
          {.max_member = max_member_,
           .free_space = ec ? std::nullopt : std::optional<uint64_t>(space.available)},
          name);
    }
    if (!refused.empty()) {
      *why = refused;
      fs::remove_all(work, ec);
      return false;
    }
  }
  // The expander is given a path it can quote; a file whose name cannot be
  // (a double quote in it) or that lies outside the machine's folders is
  // copied into the cache first.
  std::string source = files.HostToWindows(host_file);
  fs::path copy;
  // ExpandCommand serves here purely as a test of the name: it returns empty text for a path
  // holding a double quote, whatever the folder.
  if (source.empty() || ExpandCommand(source, "").empty()) {
    copy = work;
    // The copy "tmp-12ab.kv" lies beside the folder "tmp-12ab", not in it, so it is not counted as
    // an extracted file. Its prefix lets RemoveUnused collect it if this command dies.
    copy += ".kv";
    fs::copy_file(HostPath(host_file), copy, ec);
    source = files.HostToWindows(HostPathText(copy));
  }
  int exit_code = 0;
  const std::string command = ExpandCommand(source, files.HostToWindows(HostPathText(work)));
  const Status ran = command.empty() ? Status::InvalidArgument("unusable path")
                                     : platform_.processes.RunAndWait(command, &exit_code);
  if (!copy.empty()) fs::remove(copy, ec);

  size_t extracted = 0;
  for (const auto& entry : fs::directory_iterator(work, ec)) {
    // The listing comes from the command's own output redirection, so its presence does not show
    // that anything was unpacked.
    if (entry.path().filename() != kListing) ++extracted;
  }
  if (!ran.ok() || extracted == 0) {
    // The expander's last words say why.
    std::string said;
    // The expander writes its listing in the console's OEM code page, so it is converted before it
    // goes into the UTF-8 message.
    std::istringstream listing(platform_.codepages.ToUtf8(ReadSmallFile(work / kListing),
                                                          platform_.codepages.OemCodePage()));
    for (std::string line; std::getline(listing, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (!line.empty()) said = line;
    }
    // If the command could not be run, the status message replaces whatever the listing held.
    if (!ran.ok()) said = ran.message();
    *why = host_file + ": no file could be extracted" + (said.empty() ? "" : " (" + said + ")");
    fs::remove_all(work, ec);
    return false;
  }
  fs::rename(work, root / digest, ec);
  if (ec) {
    // Another command finished the same extraction first: keep its folder.
    fs::remove_all(work, ec);
    // The name is the digest of the content, so a folder already standing there came from
    // identical bytes and serves equally well. Its absence means the rename failed for another
    // reason.
    if (!fs::is_directory(root / digest, ec)) {
      *why = "cannot complete the cache folder " + HostPathText(root / digest);
      return false;
    }
  }
  return true;
}

void ResultCache::RemoveUnused() {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  std::vector<std::pair<fs::file_time_type, fs::path>> extractions;
  for (const auto& entry : fs::directory_iterator(HostPath(root_), ec)) {
    const std::string name = HostPathText(entry.path().filename());
    const auto used = fs::last_write_time(entry.path(), ec);
    // Another command may delete an entry while this loop runs; one whose time cannot be read is
    // passed over.
    if (ec) continue;
    // Younger "tmp-" entries may belong to a command still unpacking, so they stay.
    if (name.starts_with("tmp-") && now - used > kAbandonedAfter) {
      fs::remove_all(entry.path(), ec);
    } else if (IsExtractionName(name) && entry.is_directory(ec)) {
      extractions.emplace_back(used, entry.path());
    }
  }
  // Newest first, so the entries from index 8 on are the least recently used.
  std::sort(extractions.begin(), extractions.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = kKeptExtractions; i < extractions.size(); ++i) {
    // Both conditions must hold. Of ten extractions the two oldest are considered: one used 15
    // minutes ago goes, one used 4 minutes ago stays, so more than eight can remain for a time.
    if (now - extractions[i].first > kUnusedFor) fs::remove_all(extractions[i].second, ec);
  }
}

}  // namespace kv
