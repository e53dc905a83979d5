#include "viewer/catalogue.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace kv {
namespace {

struct Index {
  std::vector<std::optional<size_t>> parents;
  std::unordered_map<std::string_view, size_t> by_caption;
};

const Index& CatalogueIndex() {
  static const Index* index = [] {
    auto* built = new Index;
    std::span<const CatalogueNode> nodes = CatalogueNodes();
    // The last node seen at each level is the parent of the next deeper one.
    std::vector<size_t> last_at_level;
    for (size_t i = 0; i < nodes.size(); ++i) {
      auto level = static_cast<size_t>(nodes[i].level);
      last_at_level.resize(level + 1);
      last_at_level[level] = i;
      built->parents.push_back(level == 0 ? std::nullopt
                                          : std::optional<size_t>(last_at_level[level - 1]));
      built->by_caption.emplace(nodes[i].caption, i);  // keeps the first of equal captions
    }
    return built;
  }();
  return *index;
}

}  // namespace

std::optional<size_t> CatalogueParent(size_t index) { return CatalogueIndex().parents[index]; }

std::optional<size_t> FindCatalogueNode(std::string_view caption) {
  const auto& by_caption = CatalogueIndex().by_caption;
  auto found = by_caption.find(caption);
  if (found == by_caption.end()) return std::nullopt;
  return found->second;
}

}  // namespace kv
