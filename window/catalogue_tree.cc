#include "window/catalogue_tree.h"

#include <string>
#include <vector>

#include "viewer/catalogue.h"
#include "window/text.h"

namespace kv::win {

void CatalogueTree::Create(HWND parent, int id) {
  tree_ = CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
      WS_CHILD | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
      0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      GetModuleHandleW(nullptr), nullptr);
  Fill();
}

void CatalogueTree::Fill() {
  std::vector<HTREEITEM> parents;
  for (const CatalogueNode& node : CatalogueNodes()) {
    const std::wstring caption = W(node.caption);
    TVINSERTSTRUCTW insert{};
    parents.resize(static_cast<size_t>(node.level));
    insert.hParent = parents.empty() ? TVI_ROOT : parents.back();
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(caption.c_str());
    insert.item.lParam = static_cast<LPARAM>(&node - CatalogueNodes().data());
    HTREEITEM item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    parents.push_back(item);
  }
  HTREEITEM first = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (HTREEITEM top = first; top != nullptr;
       top = reinterpret_cast<HTREEITEM>(
           SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(top)))) {
    SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(top));
  }
  SendMessageW(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(first));
}

std::optional<size_t> CatalogueTree::SelectedNode() const {
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (item == nullptr) return std::nullopt;
  TVITEMW tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  return static_cast<size_t>(tv.lParam);
}

}  // namespace kv::win
