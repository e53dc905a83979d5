/*
 * Answers which files a result holds from one listing taken in the constructor, so files that
 * appear in the folder later are not seen. Names are lower-cased both when stored and when asked
 * for, which makes lookups ignore case. The catalogue queries at the end compare those names with
 * the files the nodes declare.
 */
#include "results/result_contents.h"

#include "resultfile/result_file.h"
#include "viewer/catalogue.h"

namespace kv {
namespace {

constexpr char kExpanderListing[] = "Kvinta_ex.txt";

}  // namespace

ResultContents::ResultContents(Platform& platform, const std::string& folder)
    : platform_(platform) {
  std::vector<DirEntry> entries;
  (void)platform.files.ListDirectory(folder, &entries);
  for (const DirEntry& entry : entries) {
    if (entry.is_directory()) continue;
    names_.push_back(entry.name);
    all_.insert(platform.text.ToLower(entry.name));
    // An exact name wins over one that differs in case, as the viewer finds it.
    auto [at, added] =
        by_lower_.try_emplace(platform.text.ToLower(entry.name), entry.name, entry.size);
    if (!added && entry.name == platform.text.ToLower(entry.name))
      at->second = {entry.name, entry.size};
    // With two names differing only in case, one non-empty copy is enough for Has to be true.
    if (entry.size > 0) non_empty_.insert(platform.text.ToLower(entry.name));
  }
}

bool ResultContents::Contains(const std::string& file) const {
  return !file.empty() && all_.contains(platform_.text.ToLower(file));
}

bool ResultContents::Find(const std::string& file, std::string* path, uint64_t* size) const {
  const auto found = by_lower_.find(platform_.text.ToLower(file));
  if (file.empty() || found == by_lower_.end()) return false;
  *path = folder_ + "\\" + found->second.first;
  *size = found->second.second;
  return true;
}

bool ResultContents::Has(const std::string& file) const {
  return !file.empty() && non_empty_.contains(platform_.text.ToLower(file));
}

std::vector<bool> ResultContents::NodesWithContent() const {
  const auto nodes = CatalogueNodes();
  std::vector<bool> flags(nodes.size(), false);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!Has(nodes[i].file)) continue;
    flags[i] = true;
    // Climbs through all ancestors, so content three levels down flags each group above it; a
    // parent that is not a group is passed over and keeps the flag of its own file.
    for (auto parent = CatalogueParent(i); parent; parent = CatalogueParent(*parent)) {
      if (nodes[*parent].kind == NodeKind::kGroup) flags[*parent] = true;
    }
  }
  return flags;
}

std::vector<std::string> ResultContents::FilesOutsideCatalogue() const {
  std::set<std::string> shown;
  for (const CatalogueNode& node : CatalogueNodes()) {
    if (node.file[0] != '\0') shown.insert(platform_.text.ToLower(node.file));
  }
  shown.insert(platform_.text.ToLower(kExpanderListing));
  for (const std::string& name : kNotPackedNames) shown.insert(platform_.text.ToLower(name));
  std::vector<std::string> others;
  // Walks names_ rather than all_ to keep the listing order and the stored letter case.
  for (const std::string& name : names_) {
    if (!shown.contains(platform_.text.ToLower(name))) others.push_back(name);
  }
  return others;
}

}  // namespace kv
