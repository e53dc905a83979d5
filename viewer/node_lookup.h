// Finding a catalogue node from what a person typed: a caption or a path of
// captions, forgiving about surrounding blanks, letter case and the Latin and
// Cyrillic letters that look alike (a caption written with a Cyrillic "х"
// is found when typed with a Latin "x"). Front ends print node paths in the
// same form, so a path they print is always found again.

#ifndef KVINTA_VIEWER_NODE_LOOKUP_H_
#define KVINTA_VIEWER_NODE_LOOKUP_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Joins the captions of a node path. No caption holds a "|", so a path
// splits back into its captions unambiguously.
inline constexpr std::string_view kNodePathSeparator = " | ";

// The captions from the top down to node index, joined by the separator.
// REQUIRES: index < CatalogueNodes().size().
std::string CatalogueNodePath(size_t index);

// The form two captions are compared in: blanks around it removed, runs of
// blanks inside made one blank, letters in lower case, and each Cyrillic
// letter that looks like a Latin one replaced by it (ё as е).
std::string FoldCaption(std::string_view text);

struct NodeLookup {
  // The nodes whose path ends with the typed captions, in tree order.
  // Exactly one: found; more: ambiguous (print their paths); none: use
  // closest.
  std::vector<size_t> matches;
  // Without a match: up to five nodes whose captions come closest to the
  // last typed caption, closest first.
  std::vector<size_t> closest;
};

// Looks typed up: one caption ("События") or a path of captions joined by
// "|" from the top or from any node down ("ВЕЛМАР-3D | Журналы"), each
// caption compared folded.
NodeLookup LookUpCatalogueNode(std::string_view typed);

}  // namespace kv

#endif  // KVINTA_VIEWER_NODE_LOOKUP_H_
