// The result catalogue: the fixed tree of every result file the program
// knows, held as one table of nodes in tree order (each node followed by its
// children), with the binding of each caption to a display kind and a result
// file name. Collectors write their files under exactly these names; the
// viewer finds them only by these names.

#ifndef KVINTA_VIEWER_CATALOGUE_H_
#define KVINTA_VIEWER_CATALOGUE_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace kv {

// What selecting a node shows.
enum class NodeKind {
  kGroup,     // the prompt to choose a subcategory
  kDocument,  // the file as RTF or plain text
  kConsole,   // a console output, OEM code page
  kTable,     // a tab-separated table
};

struct CatalogueNode {
  int level;            // 0 is the top
  const char* caption;  // exactly as shown; also the binding's key
  int icon;             // index into the catalogue's image list
  NodeKind kind;
  const char* file;  // result file name in the slot folder; "" for groups
};

// Every node, in tree order.
std::span<const CatalogueNode> CatalogueNodes();

// Index of the parent of node index; nullopt for top-level nodes.
// REQUIRES: index < CatalogueNodes().size().
std::optional<size_t> CatalogueParent(size_t index);

// The node bound to caption, compared exactly (letter case and trailing
// blanks count); the first one where two nodes share a caption. nullopt for
// a caption that is not in the catalogue.
std::optional<size_t> FindCatalogueNode(std::string_view caption);

}  // namespace kv

#endif  // KVINTA_VIEWER_CATALOGUE_H_
