// The widget's life cycle, names, children, visibility and focus.
#include <string>
#include <vector>

#include "ui/evui_desktop.h"
#include "ui/evui_layer.h"
#include "ui/evui_widget.h"
#include "ui/evui_widget_classes.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"

namespace ui {

bool EvUiWidget::Create(int32_t id) {
  Reset();
  m_iId = id;
  m_strFullName += std::to_string(id);
  UiSafeRelease(m_pChildren);
  m_pChildren = UiNewContainer();
  NoteChange();
  return true;
}

void EvUiWidget::Destroy() {
  if (m_pParent) {
    RemoveNamePrefix(m_pParent->m_strFullName);
    m_pParent = nullptr;
  }
  if (m_pChildren) {
    for (EvUiWidget* child : *m_pChildren) {
      child->RemoveNamePrefix(m_strFullName);
      child->m_pParent = nullptr;
      child->NoteChange();
    }
    UiSafeRelease(m_pChildren);
  }
  UiSafeRelease(m_pHintForm);
  UiSafeRelease(m_pVScrollBar);
  UiSafeRelease(m_pHScrollBar);
  Reset();
  IUiObject::Destroy();
}

void EvUiWidget::NotifyCreate() {
  SUiEvent event(UIEVENT_CREATE);
  FireList(m_OnCreate, &event);
  OnRectChanged(SUiRect());
}

// ---- names -----------------------------------------------------------------------

void EvUiWidget::SetName(const std::string& newName, const std::string& oldPart) {
  std::string old;
  if (oldPart.empty()) {
    const size_t dot = m_strFullName.rfind('.');
    if (dot == std::string::npos) {
      old = m_strFullName;
      m_strFullName = newName;
    } else {
      // In place: a widget is named once per load, with no copies of its path.
      old.assign(m_strFullName, dot + 1, std::string::npos);
      m_strFullName.replace(dot + 1, std::string::npos, newName);
    }
  } else {
    old = oldPart;
    const size_t at = m_strFullName.find(old);
    if (at != std::string::npos) m_strFullName.replace(at, old.size(), newName);
  }
  if (old.empty() || !m_pChildren) return;
  for (EvUiWidget* child : *m_pChildren) child->SetName(newName, old);
}

void EvUiWidget::AddNamePrefix(const std::string& prefix) {
  m_strFullName.insert(0, prefix);
  if (!m_pChildren) return;
  for (EvUiWidget* child : *m_pChildren) child->AddNamePrefix(prefix);
}

void EvUiWidget::RemoveNamePrefix(const std::string& prefix) {
  const size_t at = m_strFullName.find(prefix);
  if (at == std::string::npos) return;
  size_t end = at + prefix.size() + 1;
  if (end > m_strFullName.size()) end = m_strFullName.size();
  m_strFullName.erase(0, end);
  if (!m_pChildren) return;
  for (EvUiWidget* child : *m_pChildren) child->RemoveNamePrefix(prefix);
}

void EvUiWidget::SetParent(EvUiWidget* parent) {
  if (m_pParent) RemoveNamePrefix(m_pParent->m_strFullName);
  m_pParent = parent;
  NoteChange();
  if (parent) AddNamePrefix(parent->m_strFullName + ".");
}

// ---- children ----------------------------------------------------------------------

bool EvUiWidget::FindChild(const std::string& fullName, EvUiWidget** out, bool recursive) {
  return m_pChildren && m_pChildren->FindByName(fullName, out, recursive);
}

bool EvUiWidget::FindChildById(int32_t id, EvUiWidget** out, bool recursive) {
  return m_pChildren && m_pChildren->FindById(id, out, recursive);
}

bool EvUiWidget::IsSelfOrAncestor(const EvUiWidget* widget) const {
  for (const EvUiWidget* w = this; w; w = w->m_pParent)
    if (w == widget) return true;
  return false;
}

bool EvUiWidget::AddChild(EvUiWidget* child) {
  if (!child || !m_pChildren) return false;
  if (IsSelfOrAncestor(child)) {
    if (ev_base::EvLog* log = UiLog())
      log->Warn("[UI] '%s' cannot become a child of '%s', which lies inside it\n", child->m_strFullName.c_str(),
                m_strFullName.c_str());
    return false;
  }
  if (!m_pChildren->AddWidget(child)) return false;
  child->SetParent(this);
  // ClearResortMark notes the change of the child list too.
  ClearResortMark();
  // In 64 bits: a handler run by a move may add the child while its rectangle
  // is already at one end of the int range and its remembered one at the other.
  UiOffsetInSteps(int64_t(child->m_rcRemembered.left) - child->m_rcRect.left,
                  int64_t(child->m_rcRemembered.top) - child->m_rcRect.top,
                  [child](const SUiPoint& d) { child->Offset(d, true, true); });
  OnAddChild(child);
  return true;
}

bool EvUiWidget::AddChildren(EvUiWidgetContainer* container) {
  if (!container) return false;
  bool all = true;
  for (EvUiWidget* w : std::vector<EvUiWidget*>(container->begin(), container->end()))
    if (!AddChild(w)) all = false;
  return all;
}

void EvUiWidget::OnAddChild(EvUiWidget*) {}

bool EvUiWidget::RemoveChild(int32_t id, bool recursive) {
  if (IsSubWidgetId(id) || !m_pChildren) return false;
  const int index = m_pChildren->IndexOfId(id);
  // Deeper down, the child's own parent removes it (and holds no search
  // reference of ours that would make it look kept).
  if (index < 0) return recursive && m_pChildren->RemoveById(id, true);
  EvUiWidget* child = m_pChildren->GetAt(index);
  child->AddRef();
  m_pChildren->RemoveWidget(index);
  NoteChange();
  OnRemoveChild(child);
  child->RemoveNamePrefix(m_strFullName);
  child->m_pParent = nullptr;
  child->NoteChange();
  // Our reference is one; any other holder keeps it out of the tree.
  if (child->GetRefCount() > 1) EvUiGetDesktop().AddGarbage(child);
  child->Release();
  return true;
}

bool EvUiWidget::RemoveChildByName(const std::string& fullName, bool recursive) {
  EvUiWidget* child = nullptr;
  if (!FindChild(fullName, &child, recursive)) return false;
  const int32_t id = child->getId();
  child->Release();
  return RemoveChild(id, recursive);
}

void EvUiWidget::RemoveAllChildren(EvUiWidgetContainer* keep) {
  if (!m_pChildren) return;
  std::vector<int32_t> ids;
  for (EvUiWidget* child : *m_pChildren) {
    if (child == static_cast<EvUiWidget*>(m_pVScrollBar) || child == static_cast<EvUiWidget*>(m_pHScrollBar))
      continue;
    if (keep && keep->IndexOfId(child->getId()) >= 0) continue;
    if (IsSubWidgetId(child->getId())) continue;
    ids.push_back(child->getId());
  }
  for (int32_t id : ids) RemoveChild(id, false);
}

void EvUiWidget::OnRemoveChild(EvUiWidget* child) {
  if (child && child == static_cast<EvUiWidget*>(m_pVScrollBar)) {
    UiSafeRelease(m_pVScrollBar);
    m_bWantAutoScrollV = false;
  }
  if (child && child == static_cast<EvUiWidget*>(m_pHScrollBar)) {
    UiSafeRelease(m_pHScrollBar);
    m_bWantAutoScrollH = false;
  }
}

bool EvUiWidget::IsSubWidgetId(int32_t) const { return false; }

bool EvUiWidget::BringChildToTop(int32_t id) {
  NoteChange();
  return m_pChildren && m_pChildren->BringToTop(id);
}
bool EvUiWidget::SendChildToBottom(int32_t id) {
  NoteChange();
  return m_pChildren && m_pChildren->SendToBottom(id);
}

bool EvUiWidget::IsChildOf(const EvUiWidget* widget) const {
  if (!widget) return false;
  for (const EvUiWidget* p = m_pParent; p && p->m_iType != UITYPE_LAYER; p = p->m_pParent)
    if (p == widget) return true;
  return false;
}

EvUiLayer* EvUiWidget::GetLayer() const {
  for (EvUiWidget* p = m_pParent; p; p = p->m_pParent)
    if (p->m_iType == UITYPE_LAYER) return static_cast<EvUiLayer*>(p);
  return nullptr;
}

EvUiMediaFrame* EvUiWidget::GetMediaFrame() const {
  for (EvUiWidget* p = m_pParent; p; p = p->m_pParent)
    if (p->m_iType == UITYPE_MEDIAFRAME) return static_cast<EvUiMediaFrame*>(p);
  return nullptr;
}

EvUiWidget* EvUiWidget::GetTopLevelWindow() {
  EvUiWidget* w = this;
  while (w->m_pParent && w->m_pParent->m_iType != UITYPE_LAYER) w = w->m_pParent;
  return w;
}

void EvUiWidget::DumpTree(const std::string& indent) {
  if (ev_base::EvLog* log = UiLog()) {
    const char* prefix = UiGetTypePrefix(m_iType);
    log->Info("%s[%s] %s(0x%x)\n", indent.c_str(), prefix ? prefix : "???", m_strFullName.c_str(), m_dwFlag);
  }
  if (!m_pChildren) return;
  for (EvUiWidget* child : *m_pChildren) child->DumpTree(indent + "    ");
}

void EvUiWidget::ResortChildren() {
  if (m_pChildren) m_pChildren->SortMouseFirst();
  m_bResortChildren = false;
  NoteChange();
}

// ---- visibility and focus -------------------------------------------------------------

void EvUiWidget::Show() {
  if (m_dwFlag & UIFLAG_SHOW) {
    if (!m_bFadingOut) return;
    m_bFadingOut = false;
    NoteChange();
    if (m_fFadeInTime > 0.0f)
      m_bFadingIn = true;
    else
      m_fAlpha = 1.0f;
  } else {
    m_dwFlag |= UIFLAG_SHOW;
    NoteChange();
    if (m_fFadeInTime > 0.0f) {
      m_bFadingIn = true;
      m_fAlpha = 0.0f;
    } else if (m_fFadeOutTime > 0.0f) {
      m_fAlpha = m_fTransparency;
    }
  }
  NotifyShow();
}

void EvUiWidget::Hide() {
  if (!(m_dwFlag & UIFLAG_SHOW)) return;
  if (!(m_fFadeOutTime > 0.0f)) {
    HideNow();
    return;
  }
  m_bFadingOut = true;
  m_fAlpha = m_fTransparency;
  NoteChange();
}

void EvUiWidget::HideNow() {
  if (!(m_dwFlag & UIFLAG_SHOW)) return;
  m_dwFlag &= ~static_cast<uint32_t>(UIFLAG_SHOW);
  NoteChange();
  EvUiDesktop& desktop = EvUiGetDesktop();
  if (EvUiWidget* focus = desktop.GetFocusWidget()) {
    if (m_iType == UITYPE_LAYER) {
      desktop.SetFocusWidget(nullptr);
    } else {
      for (EvUiWidget* w = focus; w && w->m_iType != UITYPE_LAYER; w = w->m_pParent) {
        if (w == this) {
          desktop.SetFocusWidget(nullptr);
          break;
        }
      }
    }
  }
  desktop.RemoveModalWidget(m_iId);
  // The hint of a widget no longer shown goes with it: nothing else would
  // take it down before the pointer moves again.
  for (EvUiWidget* w = desktop.GetHintOwner(); w; w = w->m_pParent) {
    if (w != this) continue;
    desktop.HideHint();
    break;
  }
  NotifyHide();
}

void EvUiWidget::ShowModal() {
  if (m_dwFlag & UIFLAG_SHOW) return;
  Show();
  EvUiGetDesktop().AddModalWidget(this);
  SetFocus();
}

void EvUiWidget::ShowAndFocus() {
  Show();
  SetFocus();
}

void EvUiWidget::SetFocus() { EvUiGetDesktop().SetFocusWidget(this); }

void EvUiWidget::Close() {
  SUiEvent event(UIEVENT_CLOSE);
  FireList(m_OnClose, &event);
}

void EvUiWidget::NotifyShow() {
  SUiEvent event(UIEVENT_SHOW);
  FireList(m_OnShow, &event);
}

void EvUiWidget::NotifyHide() {
  SUiEvent event(UIEVENT_HIDE);
  FireList(m_OnHide, &event);
}

}  // namespace ui
