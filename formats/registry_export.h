// Export of a registry branch (a key, its values and all its subkeys) as
// registry text: the text of every "(REG)" file the program writes itself,
// or value lines appended to a text list (listing mode).
//
// File mode writes, in the ANSI code page with CR LF line ends:
//   [64-bit form only] "!--- 64-разрядный раздел реестра ---!", " "
//   "Windows Registry Editor Version 5.00"
//   for every key, depth first: "", "[" root "\" path "]", its value lines.
// A value line is the name part ("@" for the default value, else the quoted
// name with backslashes doubled), "=" and the data: strings quoted with
// backslashes doubled, "dword:" and 8 upper-case hex digits, "hex:" and
// comma-separated bytes broken after byte 25, 50, 75, ... with ",\", and ""
// for every other type.

#ifndef KVINTA_FORMATS_REGISTRY_EXPORT_H_
#define KVINTA_FORMATS_REGISTRY_EXPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "log/text_list.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace kv {

// The first line of every file-mode export.
extern const char kRegistryExportHeader[];
// The line that opens a file written by ExportRegistryBranch64.
extern const char kRegistryExport64Marker[];

// How the exports treat a value's type.
enum class RegValueClass { kString, kDword, kBinary, kOther };
RegValueClass ClassifyRegType(uint32_t type);

// The name part of a value line: "@" for "", else the quoted name with every
// backslash doubled.
std::string RegValueNamePart(std::string_view name);

// The value line(s) of one value as file mode writes them (a binary value
// may take several lines). value.data is read only for strings, dwords and
// binaries.
std::vector<std::string> FormatRegValueLines(const RegValue& value);
// The same value as listing mode adds it: the value line with four spaces in
// front, except that a binary value is "    " name "=hex:" followed by one
// line per fragment (each byte's two digits, each comma, each backslash).
std::vector<std::string> FormatRegValueListing(const RegValue& value);

// Exports root\key_path through the 32-bit view. With listing == nullptr
// the branch is written to target_file (created anew); a file that cannot
// be created makes the export do nothing. With a listing the value lines
// are appended to it and target_file is ignored. One trailing backslash of
// key_path is dropped; a leading one is kept in the key lines. A key that
// is missing or denies access gets its key line and nothing under it.
// Raises kv::Error when a value cannot be read; the lines written until then
// are kept (saved to the file in file mode).
void ExportRegistryBranch(Platform& platform, RegRoot root, const std::string& key_path,
                          const std::string& target_file, TextList* listing = nullptr);
// The same through the 64-bit view, with the 64-bit marker lines in front.
// Does nothing at all, not even create the file, unless IsWow64.
void ExportRegistryBranch64(Platform& platform, RegRoot root, const std::string& key_path,
                            const std::string& target_file, TextList* listing = nullptr);

}  // namespace kv

#endif  // KVINTA_FORMATS_REGISTRY_EXPORT_H_
