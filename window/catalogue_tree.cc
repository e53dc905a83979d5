/*
 * Shows the nodes of view_ in a Win32 tree control and keeps the two in step in both directions.
 * Create() has to come first, since everything else talks to the control it makes. An item carries
 * its node's index as its parameter, and items_ leads from the index back to the item. Render()
 * brings the view's state into the control, OnNotify() carries the user's actions back, and
 * rendering_ keeps changes made by the former from being taken for the latter.
 */
#include "window/catalogue_tree.h"

#include <string>

#include "viewer/catalogue.h"
#include "window/catalogue_icons.h"
#include "window/text.h"

namespace kv::win {

CatalogueTree::~CatalogueTree() {
  if (images_ != nullptr) ImageList_Destroy(images_);
}

void CatalogueTree::Create(HWND parent, int id, int icon_size) {
  tree_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                              TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                          0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          GetModuleHandleW(nullptr), nullptr);
  SetIconSize(icon_size);
  Fill();
  Render();
}

// Item pictures stay right after a change of size, because they are positions and each list is
// built in the same order. The indentation grows with the icons: 16 gives 19, 24 gives 29 after
// rounding.
void CatalogueTree::SetIconSize(int icon_size) {
  HIMAGELIST old = images_;
  images_ = MakeCatalogueImages(icon_size);
  SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));
  // The indentation per level is 19 pixels at 96 dpi.
  SendMessageW(tree_, TVM_SETINDENT, MulDiv(19, icon_size, 16), 0);
  // Destroyed only now that the control uses the new list.
  if (old != nullptr) ImageList_Destroy(old);
}

void CatalogueTree::Fill() {
  std::vector<HTREEITEM> parents;
  items_.clear();
  for (size_t index = 0; index < view_.size(); ++index) {
    const CatalogueNode& node = view_.node(index);
    const std::wstring caption = W(node.caption);
    TVINSERTSTRUCTW insert{};
    // Cuts the path of open ancestors to the node's level, leaving its parent last. For levels 0,
    // 1, 1 the third node drops the second and hangs under the first. Nodes must therefore come
    // parent first, without skipping a level on the way down.
    parents.resize(static_cast<size_t>(node.level));
    insert.hParent = parents.empty() ? TVI_ROOT : parents.back();
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // The control copies the text during the insertion, so caption need not live longer.
    insert.item.pszText = const_cast<wchar_t*>(caption.c_str());
    insert.item.lParam = static_cast<LPARAM>(index);
    // The same picture whether the node is selected or not.
    insert.item.iImage = CatalogueImageOf(node.icon);
    insert.item.iSelectedImage = insert.item.iImage;
    HTREEITEM item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    items_.push_back(item);
    parents.push_back(item);
  }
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

void CatalogueTree::Render() {
  rendering_ = true;
  applied_.resize(items_.size(), false);
  for (size_t index = 0; index < items_.size(); ++index) {
    if (!view_.HasChildren(index)) continue;
    const UINT state = static_cast<UINT>(SendMessageW(
        tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(items_[index]), TVIS_EXPANDED));
    const bool shown = (state & TVIS_EXPANDED) != 0;
    const bool wanted = view_.expanded(index);
    // applied_ holds the state last agreed on and shows which side has moved. If the view differs
    // from it, the control follows; otherwise a difference comes from the control, for example
    // when selecting a hidden node opened its ancestors, and the view follows.
    if (wanted != applied_[index]) {
      if (shown != wanted) {
        SendMessageW(tree_, TVM_EXPAND, wanted ? TVE_EXPAND : TVE_COLLAPSE,
                     reinterpret_cast<LPARAM>(items_[index]));
      }
      applied_[index] = wanted;
    } else if (shown != wanted) {
      view_.SetExpanded(index, shown);
      applied_[index] = shown;
    }
  }
  const std::optional<size_t> selected = view_.selected();
  if (selected && SelectedNode() != selected) {
    SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(items_[*selected]));
  }
  // Scrolls only for a newly selected node, so that later renders do not undo the user's
  // scrolling.
  if (selected && selected != ensured_) {
    // The newly selected node scrolled into view, but the captions kept
    // readable from their start rather than scrolled sideways to a long
    // caption's end; posted, since the control scrolls to the item it
    // selects after telling of the change.
    SendMessageW(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(items_[*selected]));
    PostMessageW(tree_, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  }
  ensured_ = selected;
  if (view_.focused()) {
    SetFocus(tree_);
    // A request for focus is served once; left set, each render would pull the focus back here.
    view_.SetFocused(false);
  }
  rendering_ = false;
}

LRESULT CatalogueTree::OnCustomDraw(NMTVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // Without this answer the control would not report the single items.
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      // The selection stays in sight while the focus is elsewhere (in a
      // pane or a table): a grey half-way between the window and the
      // shadow colour.
      if ((draw->nmcd.uItemState & CDIS_SELECTED) != 0 && GetFocus() != tree_) {
        const COLORREF window = GetSysColor(COLOR_WINDOW);
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        draw->clrTextBk = RGB((GetRValue(window) + GetRValue(shadow)) / 2,
                              (GetGValue(window) + GetGValue(shadow)) / 2,
                              (GetBValue(window) + GetBValue(shadow)) / 2);
        draw->clrText = GetSysColor(COLOR_WINDOWTEXT);
      }
      return CDRF_DODEFAULT;
    default:
      return CDRF_DODEFAULT;
  }
}

bool CatalogueTree::OnNotify(NMHDR* header, LRESULT* result) {
  if (header->hwndFrom != tree_) return false;
  *result = 0;
  // Handled before the rendering_ test, as the control may paint while Render() is changing it.
  if (header->code == NM_CUSTOMDRAW) {
    *result = OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
    return true;
  }
  if (rendering_) return true;
  switch (header->code) {
    case TVN_SELCHANGEDW: {
      const auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
      if (change->itemNew.hItem != nullptr) {
        view_.Select(static_cast<size_t>(change->itemNew.lParam));
      }
      break;
    }
    case TVN_ITEMEXPANDEDW: {
      const auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
      const UINT state = static_cast<UINT>(SendMessageW(
          tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(change->itemNew.hItem), TVIS_EXPANDED));
      const auto index = static_cast<size_t>(change->itemNew.lParam);
      view_.SetExpanded(index, (state & TVIS_EXPANDED) != 0);
      // Recorded as agreed, so the next Render() does not see the user's click as a change to
      // apply.
      if (index < applied_.size()) applied_[index] = view_.expanded(index);
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace kv::win
