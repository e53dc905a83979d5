/*
 * Turns a typed node name into one catalogue index, or into one error line that helps the user
 * retype it.
 */
#include "cli/node_argument.h"

#include <vector>

#include "viewer/node_lookup.h"

namespace kv::cli {
namespace {

std::string QuotedPaths(const std::vector<size_t>& nodes) {
  std::string list;
  // The first path gets no comma: A and B give "A", "B", and no nodes give an empty string.
  for (size_t node : nodes) list += (list.empty() ? "\"" : ", \"") + CatalogueNodePath(node) + "\"";
  return list;
}

}  // namespace

std::optional<size_t> ResolveNodeArgument(const std::string& typed, std::ostream& err) {
  const NodeLookup lookup = LookUpCatalogueNode(typed);
  // Only a sole match is accepted; taking the first of several could act on the wrong node.
  if (lookup.matches.size() == 1) return lookup.matches.front();
  if (lookup.matches.size() > 1) {
    err << "kvinta-cli: \"" << typed << "\" names " << lookup.matches.size()
        << " catalogue nodes; give one of their paths: " << QuotedPaths(lookup.matches) << '\n';
  } else if (lookup.closest.empty()) {
    err << "kvinta-cli: no catalogue node is called \"" << typed
        << "\" (kvinta-cli nodes lists them)\n";
  } else {
    err << "kvinta-cli: no catalogue node is called \"" << typed
        << "\"; the closest: " << QuotedPaths(lookup.closest) << '\n';
  }
  return std::nullopt;
}

}  // namespace kv::cli
