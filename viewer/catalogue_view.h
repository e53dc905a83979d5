// The state of the catalogue tree: the selected node, which nodes are
// expanded, and whether the tree should hold the focus. Selecting a node
// (by the user, by the program or by the search) notifies the selection
// observer, which shows the node's binding.

#ifndef KVINTA_VIEWER_CATALOGUE_VIEW_H_
#define KVINTA_VIEWER_CATALOGUE_VIEW_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "viewer/catalogue.h"

namespace kv {

class CatalogueView {
 public:
  // Every node collapsed, none selected.
  CatalogueView();

  size_t size() const { return expanded_.size(); }
  const CatalogueNode& node(size_t index) const { return CatalogueNodes()[index]; }
  bool HasChildren(size_t index) const;

  std::optional<size_t> selected() const { return selected_; }
  // Selects node index and notifies the observer (also when it was already
  // selected). REQUIRES: index < size().
  void Select(size_t index);
  void SetSelectionObserver(std::function<void(size_t)> observer) {
    observer_ = std::move(observer);
  }

  bool expanded(size_t index) const { return expanded_[index]; }
  void SetExpanded(size_t index, bool on) { expanded_[index] = on; }
  // "Развернуть" / "Свернуть": every node at once.
  void ExpandAll();
  void CollapseAll();
  // True when every ancestor of index is expanded, so the node shows.
  bool IsShown(size_t index) const;

  // Whether the window should give the tree the focus.
  bool focused() const { return focused_; }
  void SetFocused(bool on) { focused_ = on; }

  // Walks the nodes in tree order, collapsed ones included, from the
  // selected node (the first node when none is) to the last, for a caption
  // containing search_text with letters compared without regard to case.
  // With continue_search a match at the start node itself is passed over.
  // The first match is selected and its ancestors expanded: true. A search
  // text of blanks only, or no match before the end: false, selection kept.
  // The search never wraps to the top.
  bool FindInTree(std::string_view search_text, bool continue_search, Text& text);

 private:
  std::vector<bool> expanded_;
  std::optional<size_t> selected_;
  bool focused_ = false;
  std::function<void(size_t)> observer_;
};

}  // namespace kv

#endif  // KVINTA_VIEWER_CATALOGUE_VIEW_H_
