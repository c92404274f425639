// The widget's input entry points, script events, hyperlink, tracked
// handlers and tab order.
#include <lua.hpp>

#include <algorithm>
#include <cstring>

#include "script/ev_lua.h"
#include "script/ev_script_var.h"
#include "ui/evui_desktop.h"
#include "ui/evui_script.h"
#include "ui/evui_widget.h"
#include "ui/evui_widget_classes.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"

namespace ui {

// ---- entry points -----------------------------------------------------------------

void EvUiWidget::MoveWithMouse() {
  EvUiDesktop& desktop = EvUiGetDesktop();
  Offset(SUiPoint(desktop.GetMouseDX(), desktop.GetMouseDY()), true, true);
  SUiRect screen;
  desktop.GetScreenRect(screen);
  // In 64 bits: the widget may lie at the end of the int range, and the way
  // back onto the screen from there is longer than an int.
  const SUiRect& r = m_rcRect;
  int64_t cx = 0;
  int64_t cy = 0;
  if (r.right <= 9)
    cx = 10 - int64_t(r.right);
  else if (r.left > int64_t(screen.right) - 10)
    cx = int64_t(screen.right) - 10 - r.left;
  if (r.top < -5)
    cy = -int64_t(r.top) - 5;
  else if (r.top > int64_t(screen.bottom) - 10)
    cy = int64_t(screen.bottom) - 10 - r.top;
  if (cx != 0 || cy != 0) UiOffsetInSteps(cx, cy, [this](const SUiPoint& d) { Offset(d, true, true); });
}

void EvUiWidget::OnMouseMove(SUiEvent* event) {
  if (m_bMovable && EvUiGetDesktop().GetCaptureWidget() == this) MoveWithMouse();
  FireList(m_OnMouseMoveList, event);
}

void EvUiWidget::OnMouseWheel(SUiEvent* event) {
  if (m_pVScrollBar) {
    m_pVScrollBar->OnMouseWheel(event);
    return;
  }
  FireList(m_OnMouseWheelList, event);
}

void EvUiWidget::OnMouseEnter() {
  SUiEvent event(UIEVENT_MOUSEENTER);
  FireList(m_OnMouseEnterList, &event);
}

void EvUiWidget::OnMouseLeave() {
  SUiEvent event(UIEVENT_MOUSELEAVE);
  FireList(m_OnMouseLeaveList, &event);
}

void EvUiWidget::OnMouseDown(SUiEvent* event) {
  if (event->Arg1 == UIMB_LEFT)
    FireList(m_OnMouseLDown, event);
  else if (event->Arg1 == UIMB_RIGHT)
    FireList(m_OnMouseRDown, event);
}

void EvUiWidget::OnMouseUp(SUiEvent* event) {
  if (event->Arg1 == UIMB_LEFT)
    FireList(m_OnMouseLUp, event);
  else if (event->Arg1 == UIMB_RIGHT)
    FireList(m_OnMouseRUp, event);
}

void EvUiWidget::OnClick(SUiEvent* event) {
  if (event->Arg1 == UIMB_RIGHT) {
    FireList(m_OnRClick, event);
  } else if (event->Arg1 == UIMB_LEFT) {
    AddRef();  // a click handler may close the widget for good
    FireList(m_OnLClick, event);
    if (m_link.kind != 0) {
      if (EvUiMediaFrame* frame = GetMediaFrame()) frame->SetLink(&m_link);
    }
    Release();
  }
}

void EvUiWidget::OnDoubleClick(SUiEvent* event) {
  if (event->Arg1 == UIMB_LEFT) FireList(m_OnLDClick, event);
}

void EvUiWidget::OnDraw() {
  if (m_OnDrawList.IsEmpty()) return;
  SUiEvent event(UIEVENT_DRAW);
  FireList(m_OnDrawList, &event);
}

void EvUiWidget::OnKeyDown(SUiEvent* event) { FireList(m_OnKeyDownList, event); }
void EvUiWidget::OnKeyUp(SUiEvent* event) { FireList(m_OnKeyUpList, event); }

void EvUiWidget::OnKeyChar(SUiEvent* event) {
  AddRef();
  FireList(m_OnKeyCharList, event);
  const int32_t ch = static_cast<int32_t>(event->Arg1);
  EvUiDesktop& desktop = EvUiGetDesktop();
  if (ch == 27) {
    for (EvUiWidget* w = this; w && w->m_iType != UITYPE_LAYER; w = w->m_pParent) {
      if (w->m_iType == UITYPE_FORM && static_cast<EvUiForm*>(w)->m_bEscapeHide) {
        w->Hide();
        break;
      }
    }
  } else if (ch == 9 && !m_tabWidgets.empty()) {
    EvUiWidget* current = nullptr;
    EvUiWidget* key = desktop.GetKeyInputWidget();
    EvUiWidget* focus = desktop.GetFocusWidget();
    if (key && key->IsChildOf(this))
      current = key;
    else if (focus && focus->IsChildOf(this))
      current = focus;
    if (current) {
      const int at = FindTabWidget(current);
      if (at >= static_cast<int>(m_tabWidgets.size()))
        desktop.SetFocusWidget(m_tabWidgets.front());
      else if (at + 1 < static_cast<int>(m_tabWidgets.size()))
        desktop.SetFocusWidget(m_tabWidgets[static_cast<size_t>(at + 1)]);
    }
  }
  Release();
}

void EvUiWidget::OnDragIn(SUiEvent* event) {
  AddRef();
  FireList(m_OnDragInList, event);
  EvUiDesktop& desktop = EvUiGetDesktop();
  if (!desktop.DragInHandlers.IsEmpty()) desktop.DragInHandlers.Fire(this, event);
  Release();
}

void EvUiWidget::OnDragOut(SUiEvent* event) {
  AddRef();
  FireList(m_OnDragOutList, event);
  EvUiDesktop& desktop = EvUiGetDesktop();
  if (!desktop.DragOutHandlers.IsEmpty()) desktop.DragOutHandlers.Fire(this, event);
  Release();
}

void EvUiWidget::OnDragNull(SUiEvent* event) {
  AddRef();
  FireList(m_OnDragNullList, event);
  EvUiDesktop& desktop = EvUiGetDesktop();
  if (!desktop.DragNullHandlers.IsEmpty()) desktop.DragNullHandlers.Fire(this, event);
  Release();
}

void EvUiWidget::OnGameEvent(SUiEvent* event) { FireList(m_OnGameEvent, event); }

// ---- script events ------------------------------------------------------------------

namespace {

typedef void (EvUiWidget::*ScriptMethod)(EvUiWidget*, SUiEvent*);

struct ScriptBinding {
  const char* name;
  EvUiEventHandlers EvUiWidget::*list;
  ScriptMethod method;
};

// In the order names are compared.
const ScriptBinding kBindings[] = {
    {"OnCreate", &EvUiWidget::m_OnCreate, &EvUiWidget::ScriptOnCreate},
    {"OnLoad", &EvUiWidget::m_OnLoad, &EvUiWidget::ScriptOnLoad},
    {"OnClose", &EvUiWidget::m_OnClose, &EvUiWidget::ScriptOnClose},
    {"OnShow", &EvUiWidget::m_OnShow, &EvUiWidget::ScriptOnShow},
    {"OnHide", &EvUiWidget::m_OnHide, &EvUiWidget::ScriptOnHide},
    {"OnMouseLDown", &EvUiWidget::m_OnMouseLDown, &EvUiWidget::ScriptOnMouseLDown},
    {"OnMouseLUp", &EvUiWidget::m_OnMouseLUp, &EvUiWidget::ScriptOnMouseLUp},
    {"OnMouseRDown", &EvUiWidget::m_OnMouseRDown, &EvUiWidget::ScriptOnMouseRDown},
    {"OnMouseRUp", &EvUiWidget::m_OnMouseRUp, &EvUiWidget::ScriptOnMouseRUp},
    {"OnLClick", &EvUiWidget::m_OnLClick, &EvUiWidget::ScriptOnLClick},
    {"OnRClick", &EvUiWidget::m_OnRClick, &EvUiWidget::ScriptOnRClick},
    {"OnLDClick", &EvUiWidget::m_OnLDClick, &EvUiWidget::ScriptOnLDClick},
    {"OnMouseMove", &EvUiWidget::m_OnMouseMoveList, &EvUiWidget::ScriptOnMouseMove},
    {"OnMouseWheel", &EvUiWidget::m_OnMouseWheelList, &EvUiWidget::ScriptOnMouseWheel},
    {"OnKeyDown", &EvUiWidget::m_OnKeyDownList, &EvUiWidget::ScriptOnKeyDown},
    {"OnKeyUp", &EvUiWidget::m_OnKeyUpList, &EvUiWidget::ScriptOnKeyUp},
    {"OnKeyChar", &EvUiWidget::m_OnKeyCharList, &EvUiWidget::ScriptOnKeyChar},
    {"OnDragIn", &EvUiWidget::m_OnDragInList, &EvUiWidget::ScriptOnDragIn},
    {"OnDragOut", &EvUiWidget::m_OnDragOutList, &EvUiWidget::ScriptOnDragOut},
    {"OnDragNull", &EvUiWidget::m_OnDragNullList, &EvUiWidget::ScriptOnDragNull},
    {"OnHint", &EvUiWidget::m_OnHint, &EvUiWidget::ScriptOnHint},
    {"OnDraw", &EvUiWidget::m_OnDrawList, &EvUiWidget::ScriptOnDraw},
    {"OnMove", &EvUiWidget::m_OnMove, &EvUiWidget::ScriptOnMove},
    {"OnOffset", &EvUiWidget::m_OnOffset, &EvUiWidget::ScriptOnOffset},
    {"OnMouseEnter", &EvUiWidget::m_OnMouseEnterList, &EvUiWidget::ScriptOnMouseEnter},
    {"OnMouseLeave", &EvUiWidget::m_OnMouseLeaveList, &EvUiWidget::ScriptOnMouseLeave},
    {"OnGameEvent", &EvUiWidget::m_OnGameEvent, &EvUiWidget::ScriptOnGameEvent},
};

}  // namespace

bool EvUiWidget::BindScriptEvent(const char* name) {
  if (!name) return true;
  for (const ScriptBinding& b : kBindings) {
    if (strcmp(name, b.name) == 0) {
      (this->*b.list).Add(UiHandler(b.method, this));
      break;
    }
  }
  return true;
}

void EvUiWidget::SetScriptEvent(const char* name, const char* function, EvLuaBase* script, const char*) {
  if (!name) return;
  BindScriptEvent(name);
  SUiScriptEvent entry;
  entry.kind = SUiScriptEvent::KIND_UI;
  entry.name = name;
  entry.function = function ? function : "";
  entry.word = -1;
  entry.script = script;
  m_scriptEvents[name] = entry;
  if (!m_pScript) m_pScript = script;
  if (strcmp(name, "OnLoad") == 0) ScriptOnLoad(this, nullptr);
  if (strcmp(name, "OnGameEvent") == 0) {
    for (auto& item : m_scriptEvents) {
      if (item.second.kind != SUiScriptEvent::KIND_GAME) continue;
      item.second.function = entry.function;
      item.second.script = script;
    }
  }
}

void EvUiWidget::RegisterEvent(const char* name) {
  if (!name) return;
  SUiScriptEvent entry;
  entry.kind = SUiScriptEvent::KIND_GAME;
  entry.name = name;
  m_scriptEvents[name] = entry;
  m_dwFlag |= UIFLAG_GAMEEVENT;
  NoteChange();
  if (m_pParent && m_pParent->m_iType != UITYPE_LAYER) m_pParent->MarkGameEventPath();
}

void EvUiWidget::MarkGameEventPath() {
  for (EvUiWidget* w = this; w && w->m_iType != UITYPE_LAYER; w = w->m_pParent) w->m_bGameEventBelow = true;
}

bool EvUiWidget::HasScriptEvent(const char* name) const { return name && m_scriptEvents.count(name) != 0; }

const SUiScriptEvent* EvUiWidget::FindScriptEvent(const char* name) const {
  if (!name) return nullptr;
  auto found = m_scriptEvents.find(name);
  return found == m_scriptEvents.end() ? nullptr : &found->second;
}

EvLuaBase* EvUiWidget::GetScript() const {
  for (const EvUiWidget* w = this; w; w = w->m_pParent)
    if (w->m_pScript) return w->m_pScript;
  return nullptr;
}

void EvUiWidget::CallScriptEvent(const char* name, EvUiWidget*, SUiEvent* event) {
  auto found = m_scriptEvents.find(name);
  if (found == m_scriptEvents.end()) return;
  if (strcmp(name, "OnGameEvent") != 0) {
    const SUiScriptEvent& entry = found->second;
    if (!entry.script || entry.function.empty()) return;
    // The function's own errors stay in the script; the firing goes on.
    CallUiScriptFunc(entry.script, entry.function.c_str(), "pp:", this, event);
    return;
  }
  if (!event || event->Type != UIEVENT_GAMEEVENT) return;
  const char* eventName = reinterpret_cast<const char*>(event->Arg1);
  if (!eventName || m_scriptEvents.find(eventName) == m_scriptEvents.end()) return;
  const SUiScriptEvent& handler = found->second;
  if (!handler.script || handler.function.empty()) return;
  lua_State* L = handler.script->GetLuaState();
  if (!L) return;
  const int top = lua_gettop(L);
  lua_getglobal(L, handler.function.c_str());
  PushUiObject(L, this);
  lua_pushstring(L, eventName);
  int nargs = 2;
  const int count = static_cast<int>(event->Arg2);
  EvScriptVar* const* args = reinterpret_cast<EvScriptVar* const*>(event->Arg3);
  for (int i = 0; args && i < count; ++i) {
    const EvScriptVar* v = args[i];
    if (!v) continue;
    switch (v->GetKind()) {
      case EV_SCRIPTVAR_NUMBER: lua_pushnumber(L, v->GetNumber()); ++nargs; break;
      case EV_SCRIPTVAR_BOOL: lua_pushboolean(L, v->GetBool() ? 1 : 0); ++nargs; break;
      case EV_SCRIPTVAR_STRING: lua_pushstring(L, v->GetString().c_str()); ++nargs; break;
      default: break;
    }
  }
  {
    EvUiScriptGuard guard(L);
    if (lua_pcall(L, nargs, 0, 0) != 0) lua_pop(L, 1);
  }
  lua_settop(L, top);
}

#define EVUI_SCRIPT_HANDLER(Method, Name) \
  void EvUiWidget::Method(EvUiWidget* sender, SUiEvent* event) { CallScriptEvent(Name, sender, event); }
EVUI_SCRIPT_HANDLER(ScriptOnGameEvent, "OnGameEvent")
EVUI_SCRIPT_HANDLER(ScriptOnLoad, "OnLoad")
EVUI_SCRIPT_HANDLER(ScriptOnCreate, "OnCreate")
EVUI_SCRIPT_HANDLER(ScriptOnClose, "OnClose")
EVUI_SCRIPT_HANDLER(ScriptOnShow, "OnShow")
EVUI_SCRIPT_HANDLER(ScriptOnHide, "OnHide")
EVUI_SCRIPT_HANDLER(ScriptOnMove, "OnMove")
EVUI_SCRIPT_HANDLER(ScriptOnOffset, "OnOffset")
EVUI_SCRIPT_HANDLER(ScriptOnHint, "OnHint")
EVUI_SCRIPT_HANDLER(ScriptOnMouseMove, "OnMouseMove")
EVUI_SCRIPT_HANDLER(ScriptOnMouseWheel, "OnMouseWheel")
EVUI_SCRIPT_HANDLER(ScriptOnMouseEnter, "OnMouseEnter")
EVUI_SCRIPT_HANDLER(ScriptOnMouseLeave, "OnMouseLeave")
EVUI_SCRIPT_HANDLER(ScriptOnMouseLDown, "OnMouseLDown")
EVUI_SCRIPT_HANDLER(ScriptOnMouseLUp, "OnMouseLUp")
EVUI_SCRIPT_HANDLER(ScriptOnMouseRDown, "OnMouseRDown")
EVUI_SCRIPT_HANDLER(ScriptOnMouseRUp, "OnMouseRUp")
EVUI_SCRIPT_HANDLER(ScriptOnLClick, "OnLClick")
EVUI_SCRIPT_HANDLER(ScriptOnRClick, "OnRClick")
EVUI_SCRIPT_HANDLER(ScriptOnLDClick, "OnLDClick")
EVUI_SCRIPT_HANDLER(ScriptOnDraw, "OnDraw")
EVUI_SCRIPT_HANDLER(ScriptOnKeyDown, "OnKeyDown")
EVUI_SCRIPT_HANDLER(ScriptOnKeyUp, "OnKeyUp")
EVUI_SCRIPT_HANDLER(ScriptOnKeyChar, "OnKeyChar")
EVUI_SCRIPT_HANDLER(ScriptOnDragIn, "OnDragIn")
EVUI_SCRIPT_HANDLER(ScriptOnDragOut, "OnDragOut")
EVUI_SCRIPT_HANDLER(ScriptOnDragNull, "OnDragNull")
EVUI_SCRIPT_HANDLER(ScriptOnAddChild, "OnAddChild")
#undef EVUI_SCRIPT_HANDLER

// ---- hyperlink, tracked handlers, tab order ------------------------------------------------

void EvUiWidget::SetHyperLink(const UiRichLink* link) {
  if (link) {
    m_link.kind = link->kind;
    m_link.text = link->text;
    m_link.byte = link->byte;
    m_dwFlag |= UIFLAG_MOUSEEVENT;
  } else {
    m_dwFlag &= ~static_cast<uint32_t>(UIFLAG_MOUSEEVENT);
    m_link.kind = 0;
  }
  NoteChange();
  NoteTextOverlays();
  if (m_pParent) m_pParent->SetResortMark();
}

void EvUiWidget::TrackHandler(EvUiWidget* other, EvUiEventHandlers* list, const SUiEventHandler& entry) {
  const int32_t ownerId = other ? other->getId() : 0;
  for (const SUiTrackedHandler& t : m_tracked)
    if (t.ownerId == ownerId && t.list == list && t.entry == entry) return;
  m_tracked.push_back(SUiTrackedHandler{ownerId, list, entry});
}

void EvUiWidget::RemoveTrackedHandlers() {
  if (m_tracked.empty()) return;
  EvUiWidgetFactory* factory = EvUiGetDesktop().GetWidgetFactory();
  std::vector<SUiTrackedHandler> tracked;
  tracked.swap(m_tracked);
  for (const SUiTrackedHandler& t : tracked) {
    if (!t.list) continue;
    // Owner 0 is one of the desktop's own lists, which outlive every widget.
    if (t.ownerId != 0 && !(factory && factory->Lookup(t.ownerId))) continue;
    t.list->Remove(t.entry);
  }
}

void EvUiWidget::AddTabWidget(EvUiWidget* widget) {
  if (!widget || !widget->IsChildOf(this)) return;
  widget->AddRef();
  m_tabWidgets.push_back(widget);
}

int EvUiWidget::FindTabWidget(EvUiWidget* widget) const {
  auto at = std::find(m_tabWidgets.begin(), m_tabWidgets.end(), widget);
  return static_cast<int>(at - m_tabWidgets.begin());
}

void EvUiWidget::ClearTabWidgets() {
  std::vector<EvUiWidget*> widgets;
  widgets.swap(m_tabWidgets);
  for (EvUiWidget* w : widgets) w->Release();
}

}  // namespace ui
