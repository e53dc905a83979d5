/*
 * Tracks selection and expansion over the catalogue's flat node table, with one expansion flag per
 * node index. Children are recognised by comparing neighbouring levels, ancestors by following
 * CatalogueParent. The search goes through Select, so a hit reaches the observer just as a direct
 * selection does.
 */
#include "viewer/catalogue_view.h"

#include <string>

namespace kv {
namespace {

// Blanks as the input box's text is trimmed: control characters and spaces.
bool IsBlankOnly(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

}  // namespace

CatalogueView::CatalogueView() : expanded_(CatalogueNodes().size(), false) {}

bool CatalogueView::HasChildren(size_t index) const {
  // A node's first child follows it directly, so one look ahead is enough; the last node has none.
  return index + 1 < size() && node(index + 1).level > node(index).level;
}

void CatalogueView::Select(size_t index) {
  selected_ = index;
  if (observer_) observer_(index);
}

void CatalogueView::ExpandAll() { expanded_.assign(size(), true); }

void CatalogueView::CollapseAll() { expanded_.assign(size(), false); }

bool CatalogueView::IsShown(size_t index) const {
  for (auto parent = CatalogueParent(index); parent; parent = CatalogueParent(*parent)) {
    if (!expanded_[*parent]) return false;
  }
  return true;
}

bool CatalogueView::FindInTree(std::string_view search_text, bool continue_search, Text& text) {
  if (IsBlankOnly(search_text)) return false;
  std::string needle = text.ToLower(search_text);
  auto matches = [&](size_t index) {
    return text.ToLower(node(index).caption).find(needle) != std::string::npos;
  };
  size_t start = selected_.value_or(0);
  if (continue_search && matches(start)) ++start;
  for (size_t i = start; i < size(); ++i) {
    if (!matches(i)) continue;
    Select(i);
    // Runs after Select, so the observer is called before the ancestors are open; the match's own
    // flag stays as it was.
    for (auto parent = CatalogueParent(i); parent; parent = CatalogueParent(*parent)) {
      expanded_[*parent] = true;
    }
    return true;
  }
  return false;
}

}  // namespace kv
