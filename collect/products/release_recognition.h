// Release recognition of the standard-parts library Mendrel: tells from a
// program file's version and size which release, service pack and hot fix
// of the library it comes from, and records every program file of the
// library that a file inventory meets in the HotFix list
// "(Mendrel_HotFix)Files.csv".

#ifndef KVINTA_COLLECT_PRODUCTS_RELEASE_RECOGNITION_H_
#define KVINTA_COLLECT_PRODUCTS_RELEASE_RECOGNITION_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/listing_context.h"
#include "platform/text.h"

namespace kv {

// One build of one program file and the release it identifies.
struct ReleasePair {
  std::string_view file;     // the program file's name
  std::string_view version;  // its FileVersionText; kAnyVersion matches any
  int64_t size;              // its FileSizeOf
  std::string_view label;    // the release, written into the HotFix list
};

// A pair version that matches on the size alone.
inline constexpr std::string_view kAnyVersion = ".";
// The labels of a table file that no pair recognises: its size could be
// read, or it could not (the file is held open or unreadable).
inline constexpr std::string_view kUnrecognisedLabel = " ";
inline constexpr std::string_view kUnreadableLabel = " - ";

// The vendor's release table (mendrel_releases.inc), in the order its pairs
// are tried.
std::span<const ReleasePair> MendrelReleaseTable();

// What file_name tells from table: nothing when it names (without regard to
// letter case) no file of the table; else the label of the first pair of
// that file whose size equals size and whose version equals version or is
// kAnyVersion; else kUnreadableLabel when size is -1 and kUnrecognisedLabel
// otherwise.
std::optional<std::string> ReleaseLabel(Text& text, std::span<const ReleasePair> table,
                                        std::string_view file_name, std::string_view version,
                                        int64_t size);

// The hook every file inventory calls for each file it lists (folder ends
// in a backslash): for a file of the table, adds one row with its label to
// the HotFix list (AddHotFixRow); other files are left alone. Raises Error
// when the HotFix list cannot be saved.
void RecogniseRelease(ListingContext& ctx, const std::string& file_name, const std::string& folder);
// The same against another table.
void RecogniseReleaseWith(ListingContext& ctx, std::span<const ReleasePair> table,
                          const std::string& file_name, const std::string& folder);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_RELEASE_RECOGNITION_H_
