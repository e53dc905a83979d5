/*
 * Labels a listed program file by looking up its name, version and size in a release table, then
 * adds a row to the HotFix list. The name is tested first, so version and size are fetched only
 * for files the table names. Both hook forms share one path; the plain one just supplies the
 * built-in table.
 */
#include "collect/products/release_recognition.h"

#include "formats/file_facts.h"
#include "formats/file_inventory.h"

namespace kv {
namespace {

// Order matters, since the first match wins: a kAnyVersion pair placed ahead of an exact version
// with the same file and size would hide it.
constexpr ReleasePair kMendrelReleases[] = {
#include "collect/products/mendrel_releases.inc"
};

// True when name can be one of table's file names. Every listed file of
// every inventory comes here, so the locale's comparison runs only for a
// name of the right length.
bool NamesTableFile(Text& text, std::span<const ReleasePair> table, std::string_view name) {
  // Skips repeats of the name just compared, so a run of pairs for one file costs one comparison;
  // scattered repeats cost more but give the same answer.
  std::string_view last;
  for (const ReleasePair& pair : table) {
    if (pair.file.size() != name.size() || pair.file == last) continue;
    last = pair.file;
    if (text.EqualNoCase(pair.file, name)) return true;
  }
  return false;
}

}  // namespace

std::span<const ReleasePair> MendrelReleaseTable() { return kMendrelReleases; }

std::optional<std::string> ReleaseLabel(Text& text, std::span<const ReleasePair> table,
                                        std::string_view file_name, std::string_view version,
                                        int64_t size) {
  if (!NamesTableFile(text, table, file_name)) return std::nullopt;
  for (const ReleasePair& pair : table) {
    if (pair.size != size || (pair.version != kAnyVersion && pair.version != version)) continue;
    if (pair.file.size() == file_name.size() && text.EqualNoCase(pair.file, file_name)) {
      return std::string(pair.label);
    }
  }
  return std::string(size == -1 ? kUnreadableLabel : kUnrecognisedLabel);
}

void RecogniseRelease(ListingContext& ctx, const std::string& file_name,
                      const std::string& folder) {
  RecogniseReleaseWith(ctx, MendrelReleaseTable(), file_name, folder);
}

void RecogniseReleaseWith(ListingContext& ctx, std::span<const ReleasePair> table,
                          const std::string& file_name, const std::string& folder) {
  Platform& p = ctx.platform;
  if (!NamesTableFile(p.text, table, file_name)) return;
  const std::string path = folder + file_name;
  // The name has already passed the same test against the same table, so the label holds a value
  // when it is dereferenced.
  const std::optional<std::string> label =
      ReleaseLabel(p.text, table, file_name, FileVersionText(p, path), FileSizeOf(p, path));
  AddHotFixRow(ctx, file_name, folder, *label);
}

}  // namespace kv
