#include "ui/widgets/evui_tree.h"

#include <algorithm>
#include <cstring>

#include "evui_widget_paint.h"
#include "ui/evui_desktop.h"
#include "ui/evui_font_evimpl.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widgetfactory.h"
#include "ui/widgets/evui_scrollbar.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiTree, EvUiWidget, 0, nullptr)

namespace {

void Join(SUiRect& into, const SUiRect& r) {
  into.left = std::min(into.left, r.left);
  into.top = std::min(into.top, r.top);
  into.right = std::max(into.right, r.right);
  into.bottom = std::max(into.bottom, r.bottom);
}

// Calls fn for every item below first (siblings and their children).
template <class Fn>
void ForEach(SUiTreeItem* first, Fn fn) {
  for (SUiTreeItem* item = first; item; item = item->Next) {
    fn(item);
    ForEach(item->FirstChild, fn);
  }
}

}  // namespace

EvUiTree::EvUiTree()
    : ColorSelectedText(false),
      SelectedTextColor(0xFFFFFFFF),
      SelectImage(nullptr),
      Root(nullptr),
      ExpandImage(nullptr),
      ShrinkImage(nullptr),
      SelectedItem(nullptr) {}

EvUiTree::~EvUiTree() {
  if (Root) FreeItem(Root);
  Root = nullptr;
  UiSafeRelease(SelectImage);
  UiSafeRelease(ExpandImage);
  UiSafeRelease(ShrinkImage);
}

void EvUiTree::ResetTree() {
  m_iType = UITYPE_TREE;
  m_dwFlag = 0x41A3;
  m_dwTextAlign = 0;
  ColorSelectedText = false;
  SelectedTextColor = 0xFFFFFFFF;
}

void EvUiTree::Reset() {
  EvUiWidget::Reset();
  ResetTree();
}

bool EvUiTree::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetTree();
  EnsureRoot();
  m_OnMouseLDown.Add(UiHandler(&EvUiTree::OnPress, this));
  m_OnMouseRDown.Add(UiHandler(&EvUiTree::OnPress, this));
  return true;
}

void EvUiTree::Destroy() {
  ResetTree();
  if (Root) FreeItem(Root);
  Root = nullptr;
  SelectedItem = nullptr;
  UiSafeRelease(SelectImage);
  UiSafeRelease(ExpandImage);
  UiSafeRelease(ShrinkImage);
  EvUiWidget::Destroy();
}

// ---- items ----------------------------------------------------------------------------------

void EvUiTree::EnsureRoot() {
  if (Root) return;
  Root = new SUiTreeItem();
  Root->Text = "$Root";
}

void EvUiTree::FreeItem(SUiTreeItem* item) {
  // Children first, iteratively along each chain so a long list costs no stack.
  SUiTreeItem* child = item->FirstChild;
  while (child) {
    SUiTreeItem* next = child->Next;
    FreeItem(child);
    child = next;
  }
  if (item == SelectedItem) SelectedItem = nullptr;
  delete item;
}

SUiTreeItem* EvUiTree::InsertItem(const std::string& text, SUiTreeItem* parent, SUiTreeItem* after) {
  EnsureRoot();
  SUiTreeItem* item = new SUiTreeItem();
  item->Text = text;
  if (after) {
    item->Parent = after->Parent;
    item->Next = after->Next;
    after->Next = item;
    return item;
  }
  if (!parent) parent = Root;
  item->Parent = parent;
  SUiTreeItem** link = &parent->FirstChild;
  while (*link) link = &(*link)->Next;
  *link = item;
  return item;
}

bool EvUiTree::DeleteItem(SUiTreeItem*& item) {
  if (!item) return false;
  SUiTreeItem* doomed = item;
  if (doomed == Root) {
    DeleteAllItems();
    item = nullptr;
    return true;
  }
  if (SUiTreeItem* parent = doomed->Parent) {
    for (SUiTreeItem** link = &parent->FirstChild; *link; link = &(*link)->Next) {
      if (*link == doomed) {
        *link = doomed->Next;
        break;
      }
    }
  }
  FreeItem(doomed);
  item = nullptr;
  return true;
}

void EvUiTree::DeleteAllItems() {
  if (Root) FreeItem(Root);
  Root = nullptr;
  SelectedItem = nullptr;
  EnsureRoot();
}

SUiTreeItem* EvUiTree::GetNextItem(SUiTreeItem* item) const {
  if (!item) return nullptr;
  if (item->FirstChild) return item->FirstChild;
  for (SUiTreeItem* at = item; at && at != Root; at = at->Parent)
    if (at->Next) return at->Next;
  return nullptr;
}

void EvUiTree::Expand(SUiTreeItem* item) {
  if (item && item->FirstChild) item->Expanded = true;
}

void EvUiTree::Collapse(SUiTreeItem* item) {
  if (item) item->Expanded = false;
}

void EvUiTree::MoveUp(SUiTreeItem* item) {
  if (!item || !item->Parent || item->Parent->FirstChild == item) return;
  SUiTreeItem** link = &item->Parent->FirstChild;
  while (*link && (*link)->Next != item) link = &(*link)->Next;
  if (!*link) return;
  SUiTreeItem* previous = *link;
  previous->Next = item->Next;
  item->Next = previous;
  *link = item;
  Refresh();
}

void EvUiTree::MoveDown(SUiTreeItem* item) {
  if (!item || !item->Parent || !item->Next) return;
  SUiTreeItem** link = &item->Parent->FirstChild;
  while (*link && *link != item) link = &(*link)->Next;
  if (!*link) return;
  SUiTreeItem* next = item->Next;
  item->Next = next->Next;
  next->Next = item;
  *link = next;
  Refresh();
}

void EvUiTree::DumpTree() {
  ev_base::EvLog* log = UiLog();
  if (!log || !Root) return;
  for (SUiTreeItem* item = Root->FirstChild; item; item = GetNextItem(item)) {
    int depth = 0;
    for (SUiTreeItem* p = item->Parent; p && p != Root; p = p->Parent) ++depth;
    log->Info("%s%s\n", std::string(4 * depth, ' ').c_str(), item->Text.c_str());
  }
}

// ---- layout ---------------------------------------------------------------------------------

int32_t EvUiTree::LineHeight() const {
  IUiFontManager* fonts = EvUiGetDesktop().GetFontManager();
  if (!fonts) return 0;
  return paint::CellHeight(fonts, m_strFontName.c_str(), fonts->GetFontHeight(m_strFontName.c_str()));
}

void EvUiTree::LayoutChain(SUiTreeItem* first, int64_t x, int64_t& y, int32_t lh, int32_t step) {
  const SUiRect& source = ExpandImage->m_rcSource;
  const int64_t iw = int64_t(source.right) - source.left;
  const int64_t ih = int64_t(source.bottom) - source.top + 1;
  for (SUiTreeItem* item = first; item; item = item->Next) {
    item->Visible = true;
    item->LabelRect =
        SUiRect(UiSaturate(x + iw + 5), UiSaturate(y), UiSub(m_rcRemembered.right, 1), UiSaturate(y + lh - 1));
    const int64_t top = (lh + 2 * y) / 2 - ih / 2;
    item->ImageRect = SUiRect(UiSaturate(x), UiSaturate(top), UiSaturate(x + iw), UiSaturate(top + ih - 1));
    y += std::max<int64_t>(ih, step);
    if (item->FirstChild && item->Expanded) LayoutChain(item->FirstChild, x + iw + 3, y, lh, step);
  }
}

void EvUiTree::Refresh() {
  m_rcRemembered = m_rcRect;
  if (Root && Root->FirstChild) {
    ForEach(Root->FirstChild, [](SUiTreeItem* item) { item->Visible = false; });
    if (ExpandImage) {
      IUiFontManager* fonts = EvUiGetDesktop().GetFontManager();
      const int32_t step = fonts ? fonts->GetFontHeight(m_strFontName.c_str()) : 0;
      int64_t y = int64_t(m_rcRemembered.top) + m_iVScrollOffset;
      LayoutChain(Root->FirstChild, int64_t(m_rcRemembered.left) + m_iHScrollOffset, y, LineHeight(), step);
    }
  }
  if (m_pVScrollBar || m_pHScrollBar) UpdateAutoScroll();
}

SUiRect EvUiTree::GetChildrenBounds() {
  SUiRect bounds = m_rcRemembered;
  if (Root)
    ForEach(Root->FirstChild, [&bounds](SUiTreeItem* item) {
      if (!item->Visible) return;
      Join(bounds, item->LabelRect);
      Join(bounds, item->ImageRect);
    });
  return bounds;
}

void EvUiTree::MoveItems(int32_t dx, int32_t dy) {
  if (!Root) return;
  ForEach(Root->FirstChild, [dx, dy](SUiTreeItem* item) {
    item->LabelRect.Offset(dx, dy);
    item->ImageRect.Offset(dx, dy);
  });
}

void EvUiTree::OnVScroll(int32_t previous) {
  if (!m_pVScrollBar) return;
  const bool was = m_bAutoScrollEnabled;
  m_bAutoScrollEnabled = false;
  MoveItems(0, UiSub(previous, m_pVScrollBar->GetScrollPos()));
  m_bAutoScrollEnabled = was;
}

void EvUiTree::OnHScroll(int32_t previous) {
  if (!m_pHScrollBar) return;
  const bool was = m_bAutoScrollEnabled;
  m_bAutoScrollEnabled = false;
  MoveItems(UiSub(previous, m_pHScrollBar->GetScrollPos()), 0);
  m_bAutoScrollEnabled = was;
}

void EvUiTree::OnOffsetChanged(const SUiPoint& distance) {
  EvUiWidget::OnOffsetChanged(distance);
  MoveItems(distance.x, distance.y);
}

// ---- input ----------------------------------------------------------------------------------

bool EvUiTree::HitTest(const SUiPoint& p, SUiTreeItem** out, bool* onImage) const {
  SUiTreeItem* item = Root ? Root->FirstChild : nullptr;
  // Walked without recursion: into the first child, else along the chain,
  // climbing back up when a chain ends.
  while (item) {
    if (item->Visible) {
      if (item->ImageRect.PtInRect(p)) {
        if (out) *out = item;
        if (onImage) *onImage = true;
        return true;
      }
      if (p.x >= item->LabelRect.left && p.x <= item->LabelRect.right && p.y >= item->ImageRect.top &&
          p.y <= item->ImageRect.bottom) {
        if (out) *out = item;
        if (onImage) *onImage = false;
        return true;
      }
    }
    if (item->FirstChild && item->FirstChild->Visible) {
      item = item->FirstChild;
      continue;
    }
    while (item && item != Root && !(item->Next && item->Next->Visible)) item = item->Parent;
    item = item && item != Root ? item->Next : nullptr;
  }
  return false;
}

void EvUiTree::OnPress(EvUiWidget*, SUiEvent* event) {
  if (!event) return;
  const SUiPoint p(static_cast<int32_t>(static_cast<intptr_t>(event->Arg2)),
                   static_cast<int32_t>(static_cast<intptr_t>(event->Arg3)));
  SUiTreeItem* item = nullptr;
  bool onImage = false;
  if (!HitTest(p, &item, &onImage)) return;
  if (onImage) {
    item->Expanded = !item->Expanded;
    Refresh();
    return;
  }
  SelectedItem = item;
  SUiEvent select(UIEVENT_SELECT);
  FireList(OnSelect, &select);
}

bool EvUiTree::BindScriptEvent(const char* name) {
  const bool own = name && strcmp(name, "OnSelect") == 0;
  if (own) OnSelect.Add(UiHandler(&EvUiTree::ScriptOnSelect, this));
  return EvUiWidget::BindScriptEvent(name) || own;
}

void EvUiTree::ScriptOnSelect(EvUiWidget* sender, SUiEvent* event) { CallScriptEvent("OnSelect", sender, event); }

// ---- drawing --------------------------------------------------------------------------------

int32_t EvUiTree::ScrollBarInset() const {
  if (!m_pVScrollBar || !m_pVScrollBar->getVisible()) return 0;
  return UiAdd(m_pVScrollBar->GetRect().Width(), 1);
}

void EvUiTree::DrawItems(SUiTreeItem* first, float alpha, const SUiRect& clip, int32_t narrow) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  IUiRenderDevice* device = desktop.GetRenderDevice();
  IUiFontManager* fonts = desktop.GetFontManager();
  for (SUiTreeItem* item = first; item; item = item->Next) {
    if (item->Visible) {
      IUiImage* image = (!item->FirstChild || item->Expanded) ? ExpandImage : ShrinkImage;
      if (device && image)
        if (IUiImage* frame = image->GetCurrentImage()) device->DrawImage(frame, item->ImageRect, 0, &clip, alpha);
      SUiRect area = item->LabelRect;
      area.right = UiSub(area.right, narrow);
      std::string text = item->Text;
      const char* font = m_strFontName.c_str();
      if (fonts && text.find('\n') == std::string::npos &&
          fonts->GetTextWidth(text.c_str(), -1, m_iTextSize, font) > area.Width()) {
        const int64_t budget = int64_t(area.Width()) - fonts->GetTextWidth("...", -1, m_iTextSize, font);
        // Longest prefix that fits; a double-byte character is never split.
        size_t keep = 0;
        for (size_t i = 0; i < text.size();) {
          const size_t stepBytes = (static_cast<uint8_t>(text[i]) >= 0x81 && i + 1 < text.size()) ? 2 : 1;
          if (fonts->GetTextWidth(text.c_str(), static_cast<int32_t>(i + stepBytes), m_iTextSize, font) > budget)
            break;
          i += stepBytes;
          keep = i;
        }
        text = text.substr(0, keep) + "...";
      }
      uint32_t colour = paint::ScaleAlpha(item->TextColor, alpha);
      if (item == SelectedItem && ColorSelectedText) colour = (colour & 0xFF000000) | (SelectedTextColor & 0x00FFFFFF);
      if (fonts) fonts->DrawText(text.c_str(), area, &colour, false, m_dwTextAlign, false, &clip, m_iTextSize, font);
    }
    DrawItems(item->FirstChild, alpha, clip, narrow);
  }
}

void EvUiTree::DrawText(float parentAlpha, const SUiRect* clip) {
  const float alpha = parentAlpha * m_fAlpha;
  SUiRect work = m_rcRemembered;
  if (clip) work.Intersect(*clip);
  const int32_t narrow = ScrollBarInset();
  IUiRenderDevice* device = EvUiGetDesktop().GetRenderDevice();
  if (SelectedItem && SelectedItem->Visible && device) {
    SUiRect highlight = SelectedItem->LabelRect;
    highlight.Intersect(work);
    highlight.right = UiSub(highlight.right, narrow);
    if (SelectImage) {
      if (ColorSelectedText) {
        SelectImage->m_dwColor = (SelectImage->m_dwColor & 0xFF000000) | (SelectedItem->TextColor & 0x00FFFFFF);
        SelectImage->m_iColorMode = 1;
      }
      if (IUiImage* frame = SelectImage->GetCurrentImage()) device->DrawImage(frame, highlight, 0x10000, clip, alpha);
    } else {
      const uint32_t fill = FALLBACK_HIGHLIGHT;
      device->FillRect(highlight, &fill);
    }
  }
  if (Root) DrawItems(Root->FirstChild, alpha, work, narrow);
  EvUiWidget::DrawText(alpha, clip);
}

void EvUiTree::DrawBackground(float alpha, const SUiRect* clip) { EvUiWidget::DrawBackground(alpha * m_fAlpha, clip); }

bool EvUiTree::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  return EvUiWidget::CopyFrom(source);
}

void EvUiTree::OnRemoveChild(EvUiWidget*) {}

}  // namespace ui
