// What a result gives the archive, read from the folder it was opened into
// (ResultCache) through the viewer, as the viewer and `show` show it: the
// text of every catalogue node with content, the facts of the run found in
// those texts, the products of the vendor's registry branch, every
// inventory row and the HotFix list.

#ifndef KVINTA_ARCHIVE_RESULT_READER_H_
#define KVINTA_ARCHIVE_RESULT_READER_H_

#include <string>
#include <vector>

#include "archive/archived_result.h"
#include "platform/platform.h"

namespace kv {

// Fills everything of *result but digest, source path and the .kv's bytes.
// folder: the Windows path of the opened result.
void ReadArchivedResult(Platform& platform, const std::string& folder, ArchivedResult* result);

// The facts of a run from the texts of its nodes (each a node's file name
// and its lines).
struct FileLines {
  std::string file;
  std::vector<std::string> lines;
};
ResultFacts FactsFromTexts(const std::vector<FileLines>& texts);

// The vendor's products from the lines of the exports of its registry
// branch ("[key]" lines and "name"="value" string values).
std::vector<ProductFound> ProductsFromRegistryText(const std::vector<std::string>& lines);

}  // namespace kv

#endif  // KVINTA_ARCHIVE_RESULT_READER_H_
