// Input routing: raw mouse and keyboard input becomes UI events for the
// right widgets, with focus, capture, hover, hints, drag and drop, and the
// fan-out of named game events. Every widget used after a call that may run
// handlers is held by a local reference, so a handler that destroys its own
// widget never leaves routing with a dangling pointer.
#include <cstdarg>
#include <vector>

#include "base/core/ev_unicode.h"
#include "script/ev_script_var.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_layer.h"
#include "ui/evui_widget.h"
#include "ui/evui_widget_classes.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"

namespace ui {

namespace {

// A held reference for the length of a scope.
class Hold {
 public:
  explicit Hold(EvUiWidget* w) : m_w(w) {
    if (m_w) m_w->AddRef();
  }
  ~Hold() {
    if (m_w) m_w->Release();
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  EvUiWidget* get() const { return m_w; }

 private:
  EvUiWidget* m_w;
};

bool Own(const EvUiWidget* w, uint32_t bit) { return w && (w->getFlag() & bit) == bit; }

SUiEvent MouseEvent(int32_t type, int32_t button, int32_t x, int32_t y) {
  SUiEvent event(type);
  event.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(button));
  event.Arg2 = static_cast<uintptr_t>(static_cast<intptr_t>(x));
  event.Arg3 = static_cast<uintptr_t>(static_cast<intptr_t>(y));
  return event;
}

}  // namespace

// ---- hit testing ------------------------------------------------------------------------

bool EvUiDesktop::TestSubtree(EvUiWidget* root, const SUiPoint& p, EvUiWidget** out, uint32_t flags,
                              const std::vector<EvUiLayer*>* excludedLayers, EvUiWidgetContainer* excluded) {
  if (!root) return false;
  EvUiWidget* hit = nullptr;
  if (!root->HitTest(p, &hit, flags, excluded)) return false;
  if (excludedLayers) {
    EvUiLayer* layer = hit->GetLayer();
    for (EvUiLayer* l : *excludedLayers) {
      if (l == layer) {
        hit->Release();
        return false;
      }
    }
  }
  if (out) {
    if (*out) (*out)->Release();
    *out = hit;
  } else {
    hit->Release();
  }
  return true;
}

bool EvUiDesktop::HitTest(EvUiWidget** out, EvUiLayer** outLayer, uint32_t flags,
                          const std::vector<EvUiLayer*>* excludedLayers, EvUiWidgetContainer* excluded) {
  const SUiPoint p(m_iMouseX, m_iMouseY);
  if (m_pPopupMenu && m_pPopupMenu->getVisible() && TestSubtree(m_pPopupMenu, p, out, flags, nullptr, excluded))
    return true;
  if (m_pTopRenderWidgets) {
    for (int i = m_pTopRenderWidgets->GetCount() - 1; i >= 0; --i) {
      EvUiWidget* w = m_pTopRenderWidgets->GetAt(i);
      if (!w->getVisible() || !Own(w, flags)) continue;
      if (TestSubtree(w, p, out, flags, excludedLayers, excluded)) return true;
    }
  }
  if (m_pFocusWidget) {
    if (TestSubtree(m_pFocusWidget, p, out, flags, excludedLayers, excluded)) return true;
    if (TestSubtree(m_pFocusWidget->GetTopLevelWindow(), p, out, flags, excludedLayers, excluded)) return true;
  }
  if (m_pFocusHistory) {
    for (int i = m_pFocusHistory->GetCount() - 1; i >= 0; --i)
      if (TestSubtree(m_pFocusHistory->GetAt(i), p, out, flags, excludedLayers, excluded)) return true;
  }
  for (EvUiLayer* layer : m_layers) {
    bool skip = false;
    if (excludedLayers)
      for (EvUiLayer* l : *excludedLayers) skip = skip || l == layer;
    if (skip) continue;
    if (layer->HitTest(p, out, flags, excluded)) {
      if (outLayer) UiAssign(*outLayer, layer);
      return true;
    }
  }
  return m_pWidgets && m_pWidgets->HitTest(p, out, flags, excluded);
}

bool EvUiDesktop::PickWidget(EvUiWidget** out, EvUiLayer** outLayer, uint32_t flags,
                             const std::vector<EvUiLayer*>* excludedLayers, EvUiWidgetContainer* excluded) {
  flags |= UIFLAG_PICK;
  if (m_pModalWidgets && m_pModalWidgets->GetCount() > 0)
    return m_pModalWidgets->HitTest(SUiPoint(m_iMouseX, m_iMouseY), out, flags, excluded);
  return HitTest(out, outLayer, flags, excludedLayers, excluded);
}

bool EvUiDesktop::HitTestModal(EvUiWidget** out, uint32_t flags, EvUiWidgetContainer* excluded) {
  if (!m_pModalWidgets || m_pModalWidgets->GetCount() == 0) return false;
  return m_pModalWidgets->HitTest(SUiPoint(m_iMouseX, m_iMouseY), out, flags, excluded);
}

// ---- mouse ------------------------------------------------------------------------------

bool EvUiDesktop::OnMouseMove(int32_t x, int32_t y) {
  AtWork atWork(this);
  // A step from one end of the int range to the other is the longest an int
  // holds.
  m_iMouseDX = UiSub(x, m_iMouseX);
  m_iMouseDY = UiSub(y, m_iMouseY);
  m_iMouseX = x;
  m_iMouseY = y;
  m_bInputConsumed = true;
  SUiEvent event(UIEVENT_MOUSEMOVE);
  event.Arg2 = static_cast<uintptr_t>(static_cast<intptr_t>(x));
  event.Arg3 = static_cast<uintptr_t>(static_cast<intptr_t>(y));
  {
    std::vector<EvUiLayer*> layers(m_layers);
    for (EvUiLayer* l : layers) l->AddRef();
    for (EvUiLayer* l : layers) {
      l->OnMouseMove(&event);
      l->Release();
    }
  }
  bool handled = m_pDragWidget != nullptr;
  const bool modal = m_pModalWidgets && m_pModalWidgets->GetCount() > 0;
  EvUiWidget* hover = nullptr;
  if (modal)
    m_pModalWidgets->HitTest(SUiPoint(x, y), &hover, UIFLAG_PICK | UIFLAG_MOUSEEVENT, nullptr);
  else
    HitTest(&hover, nullptr, UIFLAG_PICK | UIFLAG_MOUSEEVENT, nullptr, nullptr);
  if (hover && !Own(hover, UIFLAG_PICK)) UiSafeRelease(hover);
  if (hover != m_pHighlightWidget) {
    if (EvUiWidget* old = m_pHighlightWidget) {
      m_pHighlightWidget = nullptr;  // our reference moves to old
      old->OnMouseLeave();
      old->Release();
    }
    if (hover) {
      UiAssign(m_pHighlightWidget, hover);
      Hold held(hover);
      hover->OnMouseEnter();
    }
    handled = true;
  }
  if (!hover && modal) {
    EvUiWidget* any = nullptr;
    if (HitTest(&any, nullptr, UIFLAG_MOUSEEVENT, nullptr, nullptr)) handled = true;
    UiSafeRelease(any);
  }
  UiSafeRelease(hover);
  {
    Hold target(m_pCaptureWidget ? m_pCaptureWidget : m_pHighlightWidget);
    if (target.get() && target.get()->TestFlag(UIFLAG_MOUSEEVENT, true)) target.get()->OnMouseMove(&event);
  }
  if (m_pHighlightWidget != m_pHintOwner) {
    if (m_pHighlightWidget) {
      if (EvUiWidget* owner = m_pHintOwner) {
        m_pHintOwner = nullptr;
        if (EvUiWidget* form = owner->GetHintForm()) form->Hide();
        owner->Release();
      }
      if (Own(m_pHighlightWidget, UIFLAG_HINT)) {
        UiAssign(m_pHintOwner, m_pHighlightWidget);
        Hold owner(m_pHintOwner);
        owner.get()->ShowHint();
      }
    } else if (EvUiWidget* owner = m_pHintOwner) {
      m_pHintOwner = nullptr;
      if (EvUiWidget* form = owner->GetHintForm()) form->Hide();
      owner->Release();
    }
  }
  if (m_pCaptureWidget && Own(m_pCaptureWidget, UIFLAG_DRAGOUT_MOVE) && m_pCaptureWidget != m_pHighlightWidget &&
      m_pCaptureWidget != m_pDragWidget) {
    SetDragWidget(m_pCaptureWidget);
    m_bDragByMove = true;
  }
  if (!m_pHighlightWidget && m_pDefaultHint) m_pDefaultHint->Hide();
  return handled && m_bInputConsumed;
}

bool EvUiDesktop::OnMouseDown(int32_t button) {
  AtWork atWork(this);
  m_bInputConsumed = true;
  SUiEvent event = MouseEvent(UIEVENT_MOUSEDOWN, button, m_iMouseX, m_iMouseY);
  {
    std::vector<EvUiLayer*> layers(m_layers);
    for (EvUiLayer* l : layers) l->AddRef();
    for (EvUiLayer* l : layers) {
      l->OnMouseDown(&event);
      l->Release();
    }
  }
  m_bDragByMove = false;
  bool handled = m_pDragWidget != nullptr && button == UIMB_RIGHT;
  UiSafeRelease(m_pCaptureWidget);
  if (m_pHighlightWidget && Own(m_pHighlightWidget, UIFLAG_PICK)) UiAssign(m_pCaptureWidget, m_pHighlightWidget);
  if (m_pCaptureWidget) {
    Hold capture(m_pCaptureWidget);
    EvUiWidget* cap = capture.get();
    if (m_pPopupMenu && m_pPopupMenu->getVisible() && m_pPopupMenu != cap && !cap->IsChildOf(m_pPopupMenu))
      m_pPopupMenu->Hide();
    handled = true;
    if (cap->getEnable()) {
      if (Own(cap, UIFLAG_ACTIVE)) {
        SetFocusWidget(cap);
      } else {
        for (EvUiWidget* w = cap->GetParent(); w && w->GetType() != UITYPE_LAYER; w = w->GetParent()) {
          if (Own(w, UIFLAG_ACTIVE)) {
            SetFocusWidget(w);
            break;
          }
        }
      }
      if (cap->TestFlag(UIFLAG_MOUSEEVENT, true)) cap->OnMouseDown(&event);
      if (m_pSound && !cap->GetSound().empty()) m_pSound->Play(cap->GetSound().c_str());
    }
  } else if (!m_pModalWidgets || m_pModalWidgets->GetCount() == 0) {
    HidePopupMenu();
  } else {
    EvUiWidget* any = nullptr;
    if (HitTest(&any, nullptr, UIFLAG_MOUSEEVENT, nullptr, nullptr)) handled = true;
    UiSafeRelease(any);
  }
  if (!m_pFocusWidget && m_pDefaultFocusWidget && m_pDefaultFocusWidget->getVisible())
    SetFocusWidget(m_pDefaultFocusWidget);
  return handled && m_bInputConsumed;
}

bool EvUiDesktop::OnMouseUp(int32_t button) {
  AtWork atWork(this);
  m_bInputConsumed = true;
  SUiEvent event = MouseEvent(UIEVENT_MOUSEUP, button, m_iMouseX, m_iMouseY);
  {
    std::vector<EvUiLayer*> layers(m_layers);
    for (EvUiLayer* l : layers) l->AddRef();
    for (EvUiLayer* l : layers) {
      l->OnMouseUp(&event);
      l->Release();
    }
  }
  Hold hoverHold(m_pHighlightWidget && Own(m_pHighlightWidget, UIFLAG_PICK) ? m_pHighlightWidget : nullptr);
  EvUiWidget* hover = hoverHold.get();
  bool handled = false;
  if (button == UIMB_RIGHT) {
    if (m_pDragWidget && !m_bDragByMove) {
      Hold dragged(m_pDragWidget);
      if (!DragNullHandlers.IsEmpty()) {
        SUiEvent null(UIEVENT_DRAGNULL);
        DragNullHandlers.Fire(dragged.get(), &null);
      }
      if (m_pDragWidget == dragged.get()) UiSafeRelease(m_pDragWidget);
      handled = true;
    } else if (m_pCaptureWidget && m_pCaptureWidget->getEnable()) {
      Hold capture(m_pCaptureWidget);
      capture.get()->OnMouseUp(&event);
      handled = true;
      if (hover == capture.get()) {
        event.Type = UIEVENT_CLICK;
        hover->OnClick(&event);
      }
    }
    UiSafeRelease(m_pCaptureWidget);
  } else if (button == UIMB_LEFT) {
    if (!m_pDragWidget) {
      if (m_pHighlightWidget && Own(m_pHighlightWidget, UIFLAG_DRAGOUT_CLICK) && m_pHighlightWidget->getEnable())
        SetDragWidget(m_pHighlightWidget);
    } else if (!m_bDragByMove) {
      if (m_pHighlightWidget) {
        if (Own(m_pHighlightWidget, UIFLAG_DRAGIN) && m_pHighlightWidget->getEnable()) {
          handled = true;
          Hold dragged(m_pDragWidget);
          Hold target(m_pHighlightWidget);
          SUiEvent in(UIEVENT_DRAGIN);
          in.Arg1 = reinterpret_cast<uintptr_t>(dragged.get());
          UiSafeRelease(m_pDragWidget);
          target.get()->OnDragIn(&in);
        }
      } else {
        Hold dragged(m_pDragWidget);
        SUiEvent null(UIEVENT_DRAGNULL);
        dragged.get()->OnDragNull(&null);
        if (m_pDragWidget == dragged.get()) UiSafeRelease(m_pDragWidget);
        handled = true;
      }
    }
    if (m_pCaptureWidget && !handled) {
      handled = true;
      Hold capture(m_pCaptureWidget);
      if (capture.get()->getEnable()) {
        capture.get()->OnMouseUp(&event);
        if (hover == capture.get()) {
          event.Type = UIEVENT_CLICK;
          hover->OnClick(&event);
        }
      }
    }
    UiSafeRelease(m_pCaptureWidget);
    if (m_pHyperLinkFrame) {
      EvUiMediaFrame* frame = m_pHyperLinkFrame;
      m_pHyperLinkFrame = nullptr;  // our reference moves to frame
      frame->ProcessLink();
      frame->Release();
    }
  }
  if (!hover && m_pModalWidgets && m_pModalWidgets->GetCount() > 0) {
    EvUiWidget* any = nullptr;
    if (HitTest(&any, nullptr, UIFLAG_MOUSEEVENT, nullptr, nullptr)) handled = true;
    UiSafeRelease(any);
  }
  m_bDragByMove = false;
  return handled && m_bInputConsumed;
}

bool EvUiDesktop::OnMouseDoubleClick(int32_t button) {
  AtWork atWork(this);
  m_bInputConsumed = true;
  SUiEvent event = MouseEvent(UIEVENT_DBLCLICK, button, m_iMouseX, m_iMouseY);
  {
    std::vector<EvUiLayer*> layers(m_layers);
    for (EvUiLayer* l : layers) l->AddRef();
    for (EvUiLayer* l : layers) {
      l->OnDoubleClick(&event);
      l->Release();
    }
  }
  if (m_pHighlightWidget) {
    Hold hover(m_pHighlightWidget);
    if (Own(hover.get(), UIFLAG_DBLCLICK)) {
      hover.get()->OnDoubleClick(&event);
      return m_bInputConsumed;
    }
    if (hover.get()->TestFlag(UIFLAG_MOUSEEVENT, true)) {
      event.Type = UIEVENT_MOUSEDOWN;
      hover.get()->OnMouseDown(&event);
      return m_bInputConsumed;
    }
  }
  return m_pDragWidget != nullptr && m_bInputConsumed;
}

bool EvUiDesktop::OnMouseWheel(int32_t delta, int32_t value2, int32_t value3) {
  AtWork atWork(this);
  SUiEvent event(UIEVENT_MOUSEWHEEL);
  event.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(delta));
  event.Arg2 = static_cast<uintptr_t>(static_cast<intptr_t>(value2));
  event.Arg3 = static_cast<uintptr_t>(static_cast<intptr_t>(value3));
  {
    std::vector<EvUiLayer*> layers(m_layers);
    for (EvUiLayer* l : layers) l->AddRef();
    for (EvUiLayer* l : layers) {
      l->OnMouseWheel(&event);
      l->Release();
    }
  }
  Hold hover(m_pHighlightWidget);
  for (EvUiWidget* w = hover.get(); w && w->GetType() != UITYPE_LAYER; w = w->GetParent()) {
    if (Own(w, UIFLAG_WHEEL)) {
      Hold target(w);
      w->OnMouseWheel(&event);
      break;
    }
  }
  return hover.get() != nullptr;
}

// ---- keys ---------------------------------------------------------------------------------

namespace {

typedef void (EvUiWidget::*KeyMethod)(SUiEvent*);

}  // namespace

static bool RouteKey(EvUiDesktop& desktop, std::vector<EvUiLayer*> layers, int32_t type, int32_t value,
                     KeyMethod method) {
  SUiEvent event(type);
  event.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(value));
  for (EvUiLayer* l : layers) l->AddRef();
  for (EvUiLayer* l : layers) {
    (l->*method)(&event);
    l->Release();
  }
  Hold key(desktop.GetKeyInputWidget());
  if (!key.get() || !key.get()->getVisible()) return false;
  (key.get()->*method)(&event);
  return true;
}

bool EvUiDesktop::OnKeyDown(int32_t key) {
  AtWork atWork(this);
  return RouteKey(*this, m_layers, UIEVENT_KEYDOWN, key, &EvUiWidget::OnKeyDown);
}

bool EvUiDesktop::OnKeyUp(int32_t key) {
  AtWork atWork(this);
  return RouteKey(*this, m_layers, UIEVENT_KEYUP, key, &EvUiWidget::OnKeyUp);
}

bool EvUiDesktop::OnKeyChar(int32_t character) {
  AtWork atWork(this);
  return RouteKey(*this, m_layers, UIEVENT_CHAR, character, &EvUiWidget::OnKeyChar);
}

bool EvUiDesktop::OnChar(uint8_t byte) {
  AtWork atWork(this);
  if (m_iPendingLeadByte != 0) {
    const char pair[2] = {static_cast<char>(m_iPendingLeadByte), static_cast<char>(byte)};
    m_iPendingLeadByte = 0;
    bool result = false;
    for (char c : pair) {
      if (c == 0) break;
      result = OnKeyChar(static_cast<int32_t>(static_cast<signed char>(c)));
    }
    return result;
  }
  if (EvIsDBCSLeadByte(byte)) {
    m_iPendingLeadByte = byte;
    return false;
  }
  return OnKeyChar(static_cast<int32_t>(static_cast<signed char>(byte)));
}

// ---- focus, key input, drag ------------------------------------------------------------------

void EvUiDesktop::SetFocusWidget(EvUiWidget* widget) {
  if (widget == m_pFocusWidget) return;
  Hold next(widget);
  if (EvUiWidget* old = m_pFocusWidget) {
    m_pFocusWidget = nullptr;  // our reference moves to old
    if (!old->m_OnLoseFocus.IsEmpty()) {
      SUiEvent lose(UIEVENT_LOSEFOCUS);
      lose.Arg1 = reinterpret_cast<uintptr_t>(widget);
      old->m_OnLoseFocus.Fire(old, &lose);
    }
    old->Release();
  }
  if (!widget) return;
  UiAssign(m_pFocusWidget, widget);
  AddToFocusHistory(widget);
  if (Own(widget, UIFLAG_ACTIVE) && !widget->m_OnGetFocus.IsEmpty()) {
    SUiEvent get(UIEVENT_GETFOCUS);
    widget->m_OnGetFocus.Fire(widget, &get);
  }
  if (Own(widget, UIFLAG_KEYBOARDEVENT)) SetKeyInputWidget(widget);
}

void EvUiDesktop::SetKeyInputWidget(EvUiWidget* widget) {
  if (widget != m_pKeyInputWidget) UiAssign(m_pKeyInputWidget, widget);
}

void EvUiDesktop::SetDragWidget(EvUiWidget* widget) {
  UiAssign(m_pDragWidget, widget);
  if (!widget) return;
  Hold held(widget);
  SUiEvent out(UIEVENT_DRAGOUT);
  widget->OnDragOut(&out);
}

// ---- game events ----------------------------------------------------------------------------

void EvUiDesktop::CollectGameEventWidgets(EvUiWidget* parent, const char* name, std::vector<EvUiWidget*>& out) {
  EvUiWidgetContainer* children = parent->GetChildren();
  if (!children) return;
  for (EvUiWidget* child : *children) {
    if (Own(child, UIFLAG_GAMEEVENT)) {
      const SUiScriptEvent* entry = child->FindScriptEvent(name);
      if (entry && entry->kind == SUiScriptEvent::KIND_GAME) out.push_back(child);
    }
    if (child->HasGameEventBelow()) CollectGameEventWidgets(child, name, out);
  }
}

bool EvUiDesktop::FireGameEvent(const char* name, ...) {
  EvScriptVar* args[GAME_EVENT_ARGS_MAX];
  int count = 0;
  va_list list;
  va_start(list, name);
  while (count < GAME_EVENT_ARGS_MAX) {
    EvScriptVar* arg = va_arg(list, EvScriptVar*);
    if (!arg) break;
    args[count++] = arg;
  }
  va_end(list);
  return FireGameEventArgs(name, args, count);
}

bool EvUiDesktop::FireGameEventArgs(const char* name, EvScriptVar* const* args, int count) {
  AtWork atWork(this);
  if (!name) return true;
  if (count > GAME_EVENT_ARGS_MAX) count = GAME_EVENT_ARGS_MAX;
  if (count < 0) count = 0;
  EvScriptVar* copy[GAME_EVENT_ARGS_MAX] = {};
  for (int i = 0; i < count; ++i) copy[i] = args[i];
  SUiEvent event(UIEVENT_GAMEEVENT);
  event.Arg1 = reinterpret_cast<uintptr_t>(name);
  event.Arg2 = static_cast<uintptr_t>(count);
  event.Arg3 = reinterpret_cast<uintptr_t>(copy);
  std::vector<EvUiWidget*> subscribers;
  for (EvUiLayer* layer : m_layers) CollectGameEventWidgets(layer, name, subscribers);
  if (subscribers.size() > GAME_EVENT_WARN_COUNT)
    if (ev_base::EvLog* log = UiLog()) log->Warn("PickGameEventWidget: count>200\n");
  // Held for the whole fan-out: a handler may close another subscriber.
  for (EvUiWidget* w : subscribers) w->AddRef();
  for (EvUiWidget* w : subscribers) w->OnGameEvent(&event);
  for (EvUiWidget* w : subscribers) w->Release();
  return true;
}

}  // namespace ui
