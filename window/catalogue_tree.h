// The catalogue tree: a tree-view control rendering the catalogue model.
// Every catalogue node is one item (its parameter the node's index), with
// the picture of its icon from the catalogue's image list. The model holds
// the selection and the expanded nodes; the control reports the user's
// clicks and keys to it, and Render brings the control in line with it.

#ifndef KVINTA_WINDOW_CATALOGUE_TREE_H_
#define KVINTA_WINDOW_CATALOGUE_TREE_H_

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "viewer/catalogue_view.h"

namespace kv::win {

class CatalogueTree {
 public:
  explicit CatalogueTree(CatalogueView& view) : view_(view) {}
  ~CatalogueTree();
  CatalogueTree(const CatalogueTree&) = delete;
  CatalogueTree& operator=(const CatalogueTree&) = delete;

  // Creates the control as a child of parent and fills it; icon_size is
  // the pictures' size in pixels.
  void Create(HWND parent, int id, int icon_size);
  HWND hwnd() const { return tree_; }
  // New pictures for another screen resolution.
  void SetIconSize(int icon_size);

  // The index of the node the control has selected; nullopt for none.
  std::optional<size_t> SelectedNode() const;
  // The item of node index.
  HTREEITEM Item(size_t index) const { return items_[index]; }

  // Selection, expansion and focus of the control made to match the model.
  void Render();
  // The control's notifications: the user's selection and expansion go to
  // the model. True when header was the tree's.
  bool OnNotify(NMHDR* header, LRESULT* result);

 private:
  void Fill();
  LRESULT OnCustomDraw(NMTVCUSTOMDRAW* draw);

  CatalogueView& view_;
  HWND tree_ = nullptr;
  HIMAGELIST images_ = nullptr;
  std::vector<HTREEITEM> items_;
  // The expansion last given to the control from the model: a model
  // change since is rendered, a control change since (the control expands
  // the ancestors of the item it selects) is taken into the model.
  std::vector<bool> applied_;
  // The node last scrolled into view.
  std::optional<size_t> ensured_;
  // Set while Render changes the control, so that its notifications are
  // not taken for the user's.
  bool rendering_ = false;
};

}  // namespace kv::win

#endif  // KVINTA_WINDOW_CATALOGUE_TREE_H_
