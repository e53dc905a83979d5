// The catalogue tree: a tree-view control holding every catalogue node in
// tree order, each item's parameter the node's index.

#ifndef KVINTA_WINDOW_CATALOGUE_TREE_H_
#define KVINTA_WINDOW_CATALOGUE_TREE_H_

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include <cstddef>
#include <optional>

namespace kv::win {

class CatalogueTree {
 public:
  // Creates the control as a hidden child of parent and fills it.
  void Create(HWND parent, int id);
  HWND hwnd() const { return tree_; }

  // The index of the selected node; nullopt when none is selected.
  std::optional<size_t> SelectedNode() const;

 private:
  void Fill();

  HWND tree_ = nullptr;
};

}  // namespace kv::win

#endif  // KVINTA_WINDOW_CATALOGUE_TREE_H_
