// What one opened result holds, as the catalogue sees it: which nodes have
// content and which files no node shows.

#ifndef KVINTA_RESULTS_RESULT_CONTENTS_H_
#define KVINTA_RESULTS_RESULT_CONTENTS_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kv {

class ResultContents {
 public:
  // folder: the Windows path of a folder holding a result's files.
  ResultContents(Platform& platform, const std::string& folder);

  // Whether the result holds a file of this name, empty or not (letter
  // case ignored).
  bool Contains(const std::string& file) const;

  // The Windows path and size of the file of this name (letter case
  // ignored); false when the result holds none.
  bool Find(const std::string& file, std::string* path, uint64_t* size) const;

  // Whether the result holds a non-empty file of this name (letter case
  // ignored, as Windows compares names).
  bool Has(const std::string& file) const;

  // One flag per catalogue node: its file is there and not empty; for a
  // group, a node below it has content.
  std::vector<bool> NodesWithContent() const;

  // The files no catalogue node shows, in listing order, leaving out the
  // expander's listing and the packing's own files.
  std::vector<std::string> FilesOutsideCatalogue() const;

 private:
  Platform& platform_;
  std::string folder_;
  std::vector<std::string> names_;  // as stored
  // Lower-case name: the name as stored and the size.
  std::map<std::string, std::pair<std::string, uint64_t>> by_lower_;
  std::set<std::string> all_;        // lower case
  std::set<std::string> non_empty_;  // lower case
};

}  // namespace kv

#endif  // KVINTA_RESULTS_RESULT_CONTENTS_H_
