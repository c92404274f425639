// Rectangles, moves and offsets, hit testing, anchors and automatic scrolling.
#include <algorithm>

#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/evui_widget_classes.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"

namespace ui {

namespace {

bool IsLayer(const EvUiWidget* w) { return w && w->GetType() == UITYPE_LAYER; }

// Each child listed when the move starts, first to last, still listed when
// its turn comes: a handler fired by a move may change the child list.
template <class Fn>
void ForEachChild(EvUiWidgetContainer* children, Fn&& fn) {
  if (children) children->ForEachListed(fn);
}

}  // namespace

void EvUiWidget::ParentScrollUpdate(bool updateScroll) {
  if (!updateScroll || !m_bScrollWithParent) return;
  EvUiWidget* parent = m_pParent;
  if (!parent || IsLayer(parent)) return;
  if (parent->m_pVScrollBar || parent->m_pHScrollBar) parent->UpdateAutoScroll();
}

void EvUiWidget::SetRect(const SUiRect& r, bool absolute, bool fire, bool updateScroll) {
  const SUiRect previous = m_rcRect;
  const bool translate = !absolute && m_pParent && !IsLayer(m_pParent);
  // The exact sizes: two rectangles longer than the int range have the same
  // saturated Width but are not the same size.
  if (int64_t(r.right) - r.left == int64_t(previous.right) - previous.left &&
      int64_t(r.bottom) - r.top == int64_t(previous.bottom) - previous.top) {
    int64_t dx = int64_t(r.left) - previous.left;
    int64_t dy = int64_t(r.top) - previous.top;
    if (translate) {
      dx += m_pParent->m_rcRect.left;
      dy += m_pParent->m_rcRect.top;
    }
    UiOffsetInSteps(dx, dy, [&](const SUiPoint& d) { Offset(d, fire, updateScroll); });
    return;
  }
  m_rcRect = r;
  if (translate) m_rcRect.Offset(m_pParent->m_rcRect.left, m_pParent->m_rcRect.top);
  NoteChange();
  const int64_t dx = int64_t(m_rcRect.left) - previous.left;
  const int64_t dy = int64_t(m_rcRect.top) - previous.top;
  ForEachChild(m_pChildren, [&](EvUiWidget* child) {
    if (child->m_anchors.empty())
      UiOffsetInSteps(dx, dy, [&](const SUiPoint& d) { child->Offset(d, fire, updateScroll); });
  });
  OnRectChanged(previous);
  if (fire && !m_OnMove.IsEmpty()) {
    SUiEvent event(UIEVENT_MOVE);
    event.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(previous.left));
    event.Arg2 = static_cast<uintptr_t>(static_cast<intptr_t>(previous.right));
    event.Arg3 = static_cast<uintptr_t>(static_cast<intptr_t>(previous.top));
    event.Arg4 = static_cast<uintptr_t>(static_cast<intptr_t>(previous.bottom));
    m_OnMove.Fire(this, &event);
  }
  ParentScrollUpdate(updateScroll);
}

void EvUiWidget::Offset(const SUiPoint& d, bool fire, bool updateScroll) {
  if (d.x == 0 && d.y == 0) return;
  m_rcRect.Offset(d.x, d.y);
  m_rcRemembered.Offset(d.x, d.y);
  NoteChange();
  // A list moves each shown cell on every scroll: a widget without children,
  // events or scroll update is done here, the rest out of line.
  if ((!m_pChildren || m_pChildren->GetCount() == 0) && !fire && !updateScroll) {
    OnOffsetChanged(d);
    return;
  }
  OffsetRest(d, fire, updateScroll);
}

void EvUiWidget::OffsetRest(const SUiPoint& d, bool fire, bool updateScroll) {
  ForEachChild(m_pChildren, [&](EvUiWidget* child) {
    if (child->m_anchors.empty()) child->Offset(d, fire, updateScroll);
  });
  OnOffsetChanged(d);
  if (fire && !m_OnOffset.IsEmpty()) {
    SUiEvent event(UIEVENT_OFFSET);
    event.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(d.x));
    event.Arg2 = static_cast<uintptr_t>(static_cast<intptr_t>(d.y));
    m_OnOffset.Fire(this, &event);
  }
  // A list moves each shown cell on every scroll, with no update asked.
  if (updateScroll) ParentScrollUpdate(updateScroll);
}

void EvUiWidget::MoveTo(const SUiPoint& p, bool fire, bool updateScroll) {
  UiOffsetInSteps(int64_t(p.x) - m_rcRect.left, int64_t(p.y) - m_rcRect.top,
                  [&](const SUiPoint& d) { Offset(d, fire, updateScroll); });
}

void EvUiWidget::Move(int32_t x, int32_t y, int32_t width, int32_t height, EvUiWidget* parent) {
  // A parent inside this widget (or the widget itself) would make the tree a
  // ring; the widget then only moves.
  if (parent && parent->IsSelfOrAncestor(this)) {
    if (ev_base::EvLog* log = UiLog())
      log->Warn("[UI] Move: '%s' cannot become a child of '%s', which lies inside it\n", m_strFullName.c_str(),
                parent->m_strFullName.c_str());
    parent = nullptr;
  }
  if (parent) {
    SetParent(parent);
    parent->AddChild(this);
  }
  SetRect(SUiRect(x, y, UiAdd(x, width), UiAdd(y, height)), false, true, true);
}

void EvUiWidget::Refresh() {
  m_rcRemembered = m_rcRect;
  NoteChange();
  UpdateAutoScroll();
}

void EvUiWidget::OnRectChanged(const SUiRect&) { Refresh(); }
void EvUiWidget::OnOffsetChanged(const SUiPoint&) {}

SUiRect EvUiWidget::GetChildrenBounds() {
  SUiRect bounds;
  bool any = false;
  if (!m_pChildren) return bounds;
  for (EvUiWidget* child : *m_pChildren) {
    if (!child->m_bScrollWithParent || !child->getVisible()) continue;
    const SUiRect& r = child->m_rcRect;
    if (r.right < r.left || r.bottom < r.top) continue;
    if (!any) {
      bounds = r;
      any = true;
    } else {
      bounds.left = std::min(bounds.left, r.left);
      bounds.top = std::min(bounds.top, r.top);
      bounds.right = std::max(bounds.right, r.right);
      bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
  }
  return bounds;
}

bool EvUiWidget::HitTest(const SUiPoint& p, EvUiWidget** out, uint32_t mask, EvUiWidgetContainer* excluded) {
  if (!getVisible()) return false;
  return HitTestShown(p, out, mask, excluded);
}

// The hit test below a widget already known to be visible: each child only
// needs its own shown flag, not another walk up the tree.
bool EvUiWidget::HitTestShown(const SUiPoint& p, EvUiWidget** out, uint32_t mask, EvUiWidgetContainer* excluded) {
  const bool inside = m_rcRect.PtInRect(p);
  if (!inside && m_bClipChildren) return false;
  if (m_pChildren) {
    for (int i = m_pChildren->GetCount() - 1; i >= 0; --i) {
      EvUiWidget* child = m_pChildren->GetAt(i);
      if (child && (child->m_dwFlag & UIFLAG_SHOW) && child->HitTestShown(p, out, mask, excluded)) return true;
    }
  }
  if (m_pfnHitTest) {
    if (!m_pfnHitTest(this, p, mask)) return false;
  } else if ((m_dwFlag & mask) != mask) {
    return false;
  }
  if (!inside || m_iType == UITYPE_LAYER) return false;
  if (excluded && excluded->IndexOfId(m_iId) >= 0) return false;
  if (out) UiAssign(*out, this);
  return true;
}

// ---- anchors ------------------------------------------------------------------------

void EvUiWidget::AddAnchor(const EvUiAnchor& anchor, EvUiWidget* relative) {
  m_anchors.push_back(anchor);
  SUiEvent event(UIEVENT_MOVE);
  ApplyAnchors(relative, &event);
  const SUiEventHandler entry = UiHandler(&EvUiWidget::ApplyAnchors, this);
  if (!relative) {
    EvUiDesktop& desktop = EvUiGetDesktop();
    desktop.ResizeHandlers.Add(entry);
    // Tracked too, so the desktop's list never keeps a widget that has died.
    TrackHandler(nullptr, &desktop.ResizeHandlers, entry);
  } else {
    relative->m_OnMove.Add(entry);
    relative->m_OnOffset.Add(entry);
    TrackHandler(relative, &relative->m_OnMove, entry);
    TrackHandler(relative, &relative->m_OnOffset, entry);
  }
}

void EvUiWidget::ApplyAnchors(EvUiWidget* changed, SUiEvent*) {
  if (m_bApplyingAnchors) {
    // The anchors led back here: the placement in progress stands.
    if (!m_bAnchorLoopLogged) {
      m_bAnchorLoopLogged = true;
      if (ev_base::EvLog* log = UiLog())
        log->Warn("[UI] the anchors of '%s' lead back to it; it is placed once per move\n", m_strFullName.c_str());
    }
    return;
  }
  m_bApplyingAnchors = true;
  AddRef();  // a handler fired by the move may let the widget go
  const int32_t width = m_iSizeW;
  const int32_t height = m_iSizeH;
  // Worked in 64 bits: a widget or an anchor at the end of the int range
  // places this one at that end, not past it.
  const int64_t w = width;
  const int64_t h = height;
  SUiRect rect(m_rcRect.left, m_rcRect.top, UiSaturate(m_rcRect.left + w - 1), UiSaturate(m_rcRect.top + h - 1));
  EvUiDesktop& desktop = EvUiGetDesktop();
  for (size_t i = 0; i < m_anchors.size(); ++i) {
    const EvUiAnchor anchor = m_anchors[i];
    SUiRect other;
    if (anchor.relativeTo.empty()) {
      desktop.GetScreenRect(other);
    } else if (changed && anchor.relativeTo == changed->m_strFullName) {
      other = changed->m_rcRect;
    } else {
      EvUiWidget* found = nullptr;
      if (desktop.FindWidget(anchor.relativeTo, &found)) {
        other = found->m_rcRect;
        found->Release();
      } else {
        desktop.GetScreenRect(other);
      }
    }
    int64_t x = 0;
    int64_t y = 0;
    switch (anchor.relativePoint) {
      case UIANCHOR_LEFT: x = other.left; break;
      case UIANCHOR_RIGHT: x = other.right; break;
      case UIANCHOR_TOP: y = other.top; break;
      case UIANCHOR_BOTTOM: y = other.bottom; break;
      case UIANCHOR_CENTERV: y = (int64_t(other.top) + other.bottom + 1) / 2; break;
      case UIANCHOR_CENTERH: x = (int64_t(other.left) + other.right + 1) / 2; break;
      default: break;
    }
    x = UiSaturate(x + anchor.offsetX);
    y = UiSaturate(y + anchor.offsetY);
    switch (anchor.point) {
      case UIANCHOR_LEFT:
        rect.left = UiSaturate(x);
        if (w != 0) rect.right = UiSaturate(x + w - 1);
        break;
      case UIANCHOR_RIGHT:
        rect.right = UiSaturate(x);
        if (w != 0) rect.left = UiSaturate(x - w + 1);
        break;
      case UIANCHOR_TOP:
        rect.top = UiSaturate(y);
        if (h != 0) rect.bottom = UiSaturate(y + h - 1);
        break;
      case UIANCHOR_BOTTOM:
        rect.bottom = UiSaturate(y);
        if (h != 0) rect.top = UiSaturate(y - h + 1);
        break;
      case UIANCHOR_CENTERV:
        rect.top = UiSaturate(y - h / 2);
        if (h != 0) rect.bottom = UiSaturate(y - h / 2 + h - 1);
        break;
      case UIANCHOR_CENTERH:
        rect.left = UiSaturate(x - w / 2);
        if (w != 0) rect.right = UiSaturate(x - w / 2 + w - 1);
        break;
      default:
        break;
    }
    switch (anchor.point) {
      case UIANCHOR_LEFT:
      case UIANCHOR_RIGHT:
      case UIANCHOR_CENTERH:
        if (y != 0) {
          rect.top = UiSaturate(y);
          rect.bottom = UiSaturate(y + h - 1);
        }
        break;
      case UIANCHOR_TOP:
      case UIANCHOR_BOTTOM:
      case UIANCHOR_CENTERV:
        if (x != 0) {
          rect.left = UiSaturate(x);
          rect.right = UiSaturate(x + w - 1);
        }
        break;
      default:
        break;
    }
  }
  SetRect(rect, true, true, true);
  m_bApplyingAnchors = false;
  Release();
}

// ---- automatic scrolling ---------------------------------------------------------------

void EvUiWidget::SetAutoScrollV(bool on) {
  if (on == m_bWantAutoScrollV) return;
  m_bWantAutoScrollV = on;
  if (!on) {
    if (m_pVScrollBar) {
      EvUiScrollBarV* bar = m_pVScrollBar;
      bar->AddRef();
      RemoveChild(bar->getId(), false);
      UiSafeRelease(m_pVScrollBar);
      bar->Release();
    }
    return;
  }
  if (m_pVScrollBar) return;
  EvUiDesktop& desktop = EvUiGetDesktop();
  EvUiWidget* templ = nullptr;
  if (!desktop.FindWidget("$laySystem.$AutoSbv", &templ)) return;
  EvUiWidgetFactory* factory = desktop.GetWidgetFactory();
  EvUiWidget* made = factory ? factory->CreateWidget(UITYPE_SCROLLBARV, "$Sbv") : nullptr;
  if (!made || !made->CopyFrom(templ)) {
    if (made) made->Release();
    templ->Release();
    return;
  }
  templ->Release();
  EvUiScrollBarV* bar = static_cast<EvUiScrollBarV*>(made);
  m_pVScrollBar = bar;  // the creation reference
  bar->Show();
  bar->SetScrollRange(0, 0, 0, -1.0);
  bar->SetScrollWithParent(false);
  AddChild(bar);
  bar->m_OnScroll.Add(UiHandler(&EvUiWidget::OnVScrollEvent, this));
  bar->SetSize(AUTO_SCROLL_SIZE, 0);
  const int32_t h = m_pHScrollBar ? m_pHScrollBar->GetRect().Height() : 0;
  EvUiAnchor a;
  a.relativeTo = m_strFullName;
  a.point = a.relativePoint = UIANCHOR_TOP;
  bar->AddAnchor(a, this);
  a.point = a.relativePoint = UIANCHOR_RIGHT;
  bar->AddAnchor(a, this);
  a.point = a.relativePoint = UIANCHOR_BOTTOM;
  a.offsetY = -h;
  bar->AddAnchor(a, this);
}

void EvUiWidget::SetAutoScrollH(bool on) {
  if (on == m_bWantAutoScrollH) return;
  m_bWantAutoScrollH = on;
  if (!on) {
    if (m_pHScrollBar) {
      EvUiScrollBarH* bar = m_pHScrollBar;
      bar->AddRef();
      RemoveChild(bar->getId(), false);
      UiSafeRelease(m_pHScrollBar);
      bar->Release();
    }
    return;
  }
  if (m_pHScrollBar) return;
  EvUiDesktop& desktop = EvUiGetDesktop();
  EvUiWidget* templ = nullptr;
  if (!desktop.FindWidget("$laySystem.$AutoSbh", &templ)) return;
  EvUiWidgetFactory* factory = desktop.GetWidgetFactory();
  EvUiWidget* made = factory ? factory->CreateWidget(UITYPE_SCROLLBARH, "$Sbh") : nullptr;
  if (!made || !made->CopyFrom(templ)) {
    if (made) made->Release();
    templ->Release();
    return;
  }
  templ->Release();
  EvUiScrollBarH* bar = static_cast<EvUiScrollBarH*>(made);
  m_pHScrollBar = bar;
  bar->Show();
  bar->SetScrollRange(0, 0, 0, -1.0);
  bar->SetScrollWithParent(false);
  AddChild(bar);
  bar->m_OnScroll.Add(UiHandler(&EvUiWidget::OnHScrollEvent, this));
  bar->SetSize(0, AUTO_SCROLL_SIZE);
  const int32_t w = m_pVScrollBar ? m_pVScrollBar->GetRect().Width() : 0;
  EvUiAnchor a;
  a.relativeTo = m_strFullName;
  a.point = a.relativePoint = UIANCHOR_LEFT;
  bar->AddAnchor(a, this);
  a.point = a.relativePoint = UIANCHOR_RIGHT;
  a.offsetX = -w;
  bar->AddAnchor(a, this);
  a.point = a.relativePoint = UIANCHOR_BOTTOM;
  a.offsetX = 0;
  bar->AddAnchor(a, this);
}

void EvUiWidget::UpdateAutoScroll() {
  if (!m_bAutoScrollEnabled || (!m_pVScrollBar && !m_pHScrollBar)) return;
  const SUiRect b = GetChildrenBounds();
  const int64_t extentX = int64_t(AUTO_SCROLL_SIZE) + b.right - std::min(m_rcRect.left, b.left) - 1;
  const int64_t extentY = int64_t(AUTO_SCROLL_SIZE) + b.bottom - std::min(m_rcRect.top, b.top) - 1;
  if (m_pVScrollBar) {
    const int32_t maximum = UiSaturate(std::max<int64_t>(0, m_rcRect.top + extentY - m_rcRect.bottom));
    const int32_t position = std::clamp(m_pVScrollBar->GetScrollPos(), 0, maximum);
    m_pVScrollBar->SetScrollRange(0, maximum, position, 0.0);
  }
  if (m_pHScrollBar) {
    const int32_t maximum = UiSaturate(std::max<int64_t>(0, m_rcRect.left + extentX - m_rcRect.right));
    const int32_t position = std::clamp(m_pHScrollBar->GetScrollPos(), 0, maximum);
    m_pHScrollBar->SetScrollRange(0, maximum, position, 0.0);
  }
}

void EvUiWidget::OnVScrollEvent(EvUiWidget*, SUiEvent* event) {
  if (!m_pVScrollBar || !event) return;
  const int32_t previous = static_cast<int32_t>(event->Arg1);
  m_iVScrollOffset = UiAdd(m_iVScrollOffset, int64_t(previous) - m_pVScrollBar->GetScrollPos());
  OnVScroll(previous);
}

void EvUiWidget::OnHScrollEvent(EvUiWidget*, SUiEvent* event) {
  if (!m_pHScrollBar || !event) return;
  const int32_t previous = static_cast<int32_t>(event->Arg1);
  m_iHScrollOffset = UiAdd(m_iHScrollOffset, int64_t(previous) - m_pHScrollBar->GetScrollPos());
  OnHScroll(previous);
}

void EvUiWidget::OnVScroll(int32_t previous) {
  if (!m_pVScrollBar || !m_pChildren) return;
  const int32_t d = UiSub(previous, m_pVScrollBar->GetScrollPos());
  const bool was = m_bAutoScrollEnabled;
  m_bAutoScrollEnabled = false;
  ForEachChild(m_pChildren, [&](EvUiWidget* child) {
    if (child != static_cast<EvUiWidget*>(m_pVScrollBar) && child->m_bScrollWithParent)
      child->Offset(SUiPoint(0, d), false, false);
  });
  m_bAutoScrollEnabled = was;
}

void EvUiWidget::OnHScroll(int32_t previous) {
  if (!m_pHScrollBar || !m_pChildren) return;
  const int32_t d = UiSub(previous, m_pHScrollBar->GetScrollPos());
  const bool was = m_bAutoScrollEnabled;
  m_bAutoScrollEnabled = false;
  ForEachChild(m_pChildren, [&](EvUiWidget* child) {
    if (child != static_cast<EvUiWidget*>(m_pHScrollBar) && child->m_bScrollWithParent)
      child->Offset(SUiPoint(d, 0), false, false);
  });
  m_bAutoScrollEnabled = was;
}

}  // namespace ui
