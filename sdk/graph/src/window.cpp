// The window interface (event raisers, the window list) and the window engine.
#include "graph/window.h"

#include <cstdio>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/data/ev_ini.h"
#include "graph/evg_device.h"
#include "graph/evg_framework.h"
#include "graph/evg_graph.h"
#include "graph/window_win32.h"

EvEvent g_evWindowCreate("WindowCreate", "p", ED_LOCAL);
EvEvent g_evWindowDestroy("WindowDestroy", "p", ED_LOCAL);
EvEvent g_evWindowShowWindow("WindowShowWindow", "pb", ED_LOCAL);
EvEvent g_evWindowActivate("WindowActivate", "pb", ED_LOCAL);
EvEvent g_evWindowSetFocus("WindowSetFocus", "pp", ED_LOCAL);
EvEvent g_evWindowKillFocus("WindowKillFocus", "pp", ED_LOCAL);
EvEvent g_evWindowSize("WindowSize", "pii", ED_LOCAL);
EvEvent g_evWindowCopyData("WindowCopyData", "ppi", ED_LOCAL);
EvEvent g_evWindowChar("WindowChar", "pc", ED_LOCAL);
EvEvent g_evWindowKeyDown("WindowKeyDown", "pc", ED_LOCAL);
EvEvent g_evWindowKeyUp("WindowKeyUp", "pc", ED_LOCAL);
EvEvent g_evWindowMouseMove("WindowMouseMove", "piiii", ED_LOCAL);
EvEvent g_evWindowLeftButtonDown("WindowLeftButtonDown", "pii", ED_LOCAL);
EvEvent g_evWindowLeftButtonUp("WindowLeftButtonUp", "pii", ED_LOCAL);
EvEvent g_evWindowMiddleButtonDown("WindowMiddleButtonDown", "pii", ED_LOCAL);
EvEvent g_evWindowMiddleButtonUp("WindowMiddleButtonUp", "pii", ED_LOCAL);
EvEvent g_evWindowRightButtonDown("WindowRightButtonDown", "pii", ED_LOCAL);
EvEvent g_evWindowRightButtonUp("WindowRightButtonUp", "pii", ED_LOCAL);
EvEvent g_evWindowMouseWheel("WindowMouseWheel", "piii", ED_LOCAL);
EvEvent g_evWindowMouseLDrag("EV_WindowMouseLDrag", "piiii", ED_LOCAL);
EvEvent g_evWindowMouseMDrag("EV_WindowMouseMDrag", "piiii", ED_LOCAL);
EvEvent g_evWindowMouseRDrag("EV_WindowMouseRDrag", "piiii", ED_LOCAL);
EvEvent g_evWindowMouseEnter("WindowMouseEnter", "p", ED_LOCAL);
EvEvent g_evWindowMouseLeave("WindowMouseLeave", "p", ED_LOCAL);
EvEvent g_evWindowMouseHover("WindowMouseHover", "p", ED_LOCAL);
EvEvent g_evWindowSetCursor("WindowSetCursor", "p", ED_LOCAL);
EvEvent g_evWindowPaint("WindowPaint", "p", ED_LOCAL);
EvEvent g_evWindowTimer("WindowTimer", "p", ED_LOCAL);
EvEvent g_evWindowEnterIdle("WindowEnterIdle", "p", ED_LOCAL);
EvEvent g_evWindowTick("WindowTick", "p", ED_LOCAL);
EvEvent g_evWindowReleaseCapture("WindowReleaseCapture", "p", ED_LOCAL);
EvEvent g_evWndClose("wnd_close", "", ED_LOCAL);

namespace ev_graph {
namespace {

// Classes that are only ever made by name come into the program with the
// window engine, or the class registry would not know them.
__attribute__((used)) EvClassType* const kClassesMadeByName[] = {
    &EvWin32Window::ms_classType, &EvGraph::ms_classType, &EvFramework::ms_classType, &EvgDevice::ms_classType};

EvWindowList g_windowList = {nullptr, nullptr};
EvWindowMgr* g_pWindowMgr = nullptr;

void Unlink(EvWindowLink& link) {
  EvWindowList* list = link.pList;
  if (!list) return;
  if (link.pPrev)
    link.pPrev->pNext = link.pNext;
  else
    list->pFirst = link.pNext;
  if (link.pNext)
    link.pNext->pPrev = link.pPrev;
  else
    list->pLast = link.pPrev;
  link.pList = nullptr;
  link.pNext = link.pPrev = nullptr;
}

}  // namespace

EvWindowMgr* GetWindowMgr() { return g_pWindowMgr; }

EvWindow* GetFirstWindow() { return g_windowList.pFirst ? g_windowList.pFirst->pOwner : nullptr; }

// ---- EvWindow ---------------------------------------------------------------------

EV_OBJECT_IMPLEMENT_ABSTRACT(EvWindow, ev_base::EvObject, 0, nullptr)

EvWindow::EvWindow()
    : m_pBroadcast(nullptr),
      m_rcClient{0, 0, 0, 0},
      m_rcWindow{0, 0, 0, 0},
      m_dwFrameInterval(0),
      m_bSysCommand(true),
      m_bCaptureMouse(false),
      m_bMouseMoveEvent(false),
      m_bCursorEvent(false),
      m_bCloseEvent(false),
      m_bActive(false),
      m_bDoubleClick(true),
      m_abKeyDown{},
      m_bLButton(false),
      m_bMButton(false),
      m_bRButton(false),
      m_iLastMouseX(0),
      m_iLastMouseY(0) {
  m_link.pList = nullptr;
  m_link.pNext = m_link.pPrev = nullptr;
  m_link.pOwner = this;
}

EvWindow::~EvWindow() { Unlink(m_link); }

void EvWindow::LinkToList() {
  if (m_link.pList) return;
  m_link.pList = &g_windowList;
  m_link.pNext = nullptr;
  m_link.pPrev = g_windowList.pLast;
  if (g_windowList.pLast)
    g_windowList.pLast->pNext = &m_link;
  else
    g_windowList.pFirst = &m_link;
  g_windowList.pLast = &m_link;
}

// A window without a broadcast has nobody to tell.
#define EV_RAISE(n, ...) (m_pBroadcast ? m_pBroadcast->BroadcastEvent##n(__VA_ARGS__) : false)

bool EvWindow::OnCreate() { return EV_RAISE(1, &g_evWindowCreate, EvArg('p', this)); }
bool EvWindow::OnDestroy() { return EV_RAISE(1, &g_evWindowDestroy, EvArg('p', this)); }
bool EvWindow::OnShowWindow(bool shown) {
  return EV_RAISE(2, &g_evWindowShowWindow, EvArg('p', this), EvArg('b', shown));
}
bool EvWindow::OnActivate(bool active) {
  return EV_RAISE(2, &g_evWindowActivate, EvArg('p', this), EvArg('b', active));
}
bool EvWindow::OnSetFocus(EvWindow* lost) {
  return EV_RAISE(2, &g_evWindowSetFocus, EvArg('p', this), EvArg('p', static_cast<const void*>(lost)));
}
bool EvWindow::OnKillFocus(EvWindow* gets) {
  return EV_RAISE(2, &g_evWindowKillFocus, EvArg('p', this), EvArg('p', static_cast<const void*>(gets)));
}
bool EvWindow::OnSize(int32_t width, int32_t height) {
  return EV_RAISE(3, &g_evWindowSize, EvArg('p', this), EvArg('i', width), EvArg('i', height));
}
bool EvWindow::OnCopyData(const void* data, int32_t bytes) {
  return EV_RAISE(3, &g_evWindowCopyData, EvArg('p', this), EvArg('p', data), EvArg('i', bytes));
}
bool EvWindow::OnChar(uint8_t byte) {
  return EV_RAISE(2, &g_evWindowChar, EvArg('p', this), EvArg('c', static_cast<uint32_t>(byte)));
}
bool EvWindow::OnKeyDown(uint8_t vk) {
  return EV_RAISE(2, &g_evWindowKeyDown, EvArg('p', this), EvArg('c', static_cast<uint32_t>(vk)));
}
bool EvWindow::OnKeyUp(uint8_t vk) {
  return EV_RAISE(2, &g_evWindowKeyUp, EvArg('p', this), EvArg('c', static_cast<uint32_t>(vk)));
}
bool EvWindow::OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  return EV_RAISE(5, &g_evWindowMouseMove, EvArg('p', this), EvArg('i', x), EvArg('i', y), EvArg('i', dx),
                  EvArg('i', dy));
}
bool EvWindow::OnLeftButtonDown(int32_t x, int32_t y) {
  return EV_RAISE(3, &g_evWindowLeftButtonDown, EvArg('p', this), EvArg('i', x), EvArg('i', y));
}
bool EvWindow::OnLeftButtonUp(int32_t x, int32_t y) {
  return EV_RAISE(3, &g_evWindowLeftButtonUp, EvArg('p', this), EvArg('i', x), EvArg('i', y));
}
bool EvWindow::OnMiddleButtonDown(int32_t x, int32_t y) {
  return EV_RAISE(3, &g_evWindowMiddleButtonDown, EvArg('p', this), EvArg('i', x), EvArg('i', y));
}
bool EvWindow::OnMiddleButtonUp(int32_t x, int32_t y) {
  return EV_RAISE(3, &g_evWindowMiddleButtonUp, EvArg('p', this), EvArg('i', x), EvArg('i', y));
}
bool EvWindow::OnRightButtonDown(int32_t x, int32_t y) {
  return EV_RAISE(3, &g_evWindowRightButtonDown, EvArg('p', this), EvArg('i', x), EvArg('i', y));
}
bool EvWindow::OnRightButtonUp(int32_t x, int32_t y) {
  return EV_RAISE(3, &g_evWindowRightButtonUp, EvArg('p', this), EvArg('i', x), EvArg('i', y));
}
bool EvWindow::OnMouseWheel(int32_t delta, int32_t x, int32_t y) {
  return EV_RAISE(4, &g_evWindowMouseWheel, EvArg('p', this), EvArg('i', delta), EvArg('i', x), EvArg('i', y));
}
bool EvWindow::OnMouseLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  return EV_RAISE(5, &g_evWindowMouseLDrag, EvArg('p', this), EvArg('i', x), EvArg('i', y), EvArg('i', dx),
                  EvArg('i', dy));
}
bool EvWindow::OnMouseMDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  return EV_RAISE(5, &g_evWindowMouseMDrag, EvArg('p', this), EvArg('i', x), EvArg('i', y), EvArg('i', dx),
                  EvArg('i', dy));
}
bool EvWindow::OnMouseRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  return EV_RAISE(5, &g_evWindowMouseRDrag, EvArg('p', this), EvArg('i', x), EvArg('i', y), EvArg('i', dx),
                  EvArg('i', dy));
}
bool EvWindow::OnMouseEnter() { return EV_RAISE(1, &g_evWindowMouseEnter, EvArg('p', this)); }
bool EvWindow::OnMouseLeave() { return EV_RAISE(1, &g_evWindowMouseLeave, EvArg('p', this)); }
bool EvWindow::OnMouseHover() { return EV_RAISE(1, &g_evWindowMouseHover, EvArg('p', this)); }
int EvWindow::OnSetCursor() {
  EV_RAISE(1, &g_evWindowSetCursor, EvArg('p', this));
  return 0;
}
bool EvWindow::OnPaint() { return EV_RAISE(1, &g_evWindowPaint, EvArg('p', this)); }
bool EvWindow::OnTimer() { return EV_RAISE(1, &g_evWindowTimer, EvArg('p', this)); }
bool EvWindow::OnEnterIdle() { return EV_RAISE(1, &g_evWindowEnterIdle, EvArg('p', this)); }

#undef EV_RAISE

// ---- EvWindowMgr ------------------------------------------------------------------

EV_OBJECT_IMPLEMENT(EvWindowMgr, ev_base::EvEngine, 0, nullptr)

EvWindowMgr::EvWindowMgr() : m_bDynamic(false), m_szClassName{}, m_pMainWnd(nullptr), m_pfnCreateWnd(nullptr) {
  strcpy(m_szName, "WindowMgr");
  strcpy(m_szClassName, "EvWindowInst");
}

EvWindowMgr::~EvWindowMgr() {
  while (g_windowList.pFirst) Unlink(*g_windowList.pFirst);
  if (g_pWindowMgr == this) g_pWindowMgr = nullptr;
  m_library.Free();
}

bool EvWindowMgr::Init(ev_base::EvIni& ini) {
  m_bDynamic = false;
  ini.GetBool("window.device", "IsDynamic", m_bDynamic);
  if (m_bDynamic) {
    const char* lib = ini.GetString("window.device", "DynamicLib");
    const char* func = ini.GetString("window.device", "CreateFunc");
    if (!lib) lib = "window.dll";
    if (!func) func = "CreateWndInst";
    if (!m_library.Load(lib)) return false;
    m_pfnCreateWnd = reinterpret_cast<EvCreateWindowFn>(m_library.GetProc(func));
    if (!m_pfnCreateWnd) {
      m_library.Free();
      return false;
    }
  } else {
    const char* cls = ini.GetString("window.device", "ClassName");
    // A longer name cannot name a registered class: it is kept cut, and the
    // window then fails to be made by that name.
    snprintf(m_szClassName, sizeof m_szClassName, "%s", cls ? cls : "EvWindowInst");
  }
  if (const char* section = ini.GetString("window.device", "CreateWnd")) {
    m_pMainWnd = NewWindowFromIni(ini, section);
    if (!m_pMainWnd) {
      if (ev_base::EvLog* log = GetRootLog()) log->Error("The main window create failure。\n");
      return false;
    }
  }
  g_pWindowMgr = this;
  return true;
}

void EvWindowMgr::Shutdown() {
  if (m_pMainWnd) {
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
  }
  if (g_windowList.pFirst) {
    if (ev_base::EvLog* log = GetRootLog()) log->Error("EvWindowMgr::Shutdown: 尚有窗口未被删除\n");
  }
  if (m_bDynamic) {
    m_library.Free();
    m_pfnCreateWnd = nullptr;
  }
  if (g_pWindowMgr == this) g_pWindowMgr = nullptr;
}

void EvWindowMgr::Tick(int) {}

bool EvWindowMgr::WantsTick() { return false; }

EvWindow* EvWindowMgr::MakeWindowObject(const char* title, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (m_bDynamic) return m_pfnCreateWnd ? m_pfnCreateWnd(title, x, y, width, height, GetEventBroadcast()) : nullptr;
  ev_base::EvObject* object = EvClassType::CreateInstanceByName(m_szClassName);
  if (object && !object->IsKindOf(&EvWindow::ms_classType)) {
    // A class of another kind is no window.
    delete object;
    object = nullptr;
  }
  return static_cast<EvWindow*>(object);
}

EvWindow* EvWindowMgr::NewWindow(const char* title, int32_t x, int32_t y, int32_t width, int32_t height,
                                 bool doubleClick) {
  ev_base::EvLog* log = GetRootLog();
  EvWindow* window = MakeWindowObject(title, x, y, width, height);
  if (!window) {
    if (log) {
      if (m_bDynamic)
        log->Info("Create window '%s' failed from DLL\n", title ? title : "");
      else
        log->Info("Create window '%s' failed\n", m_szClassName);
    }
    return nullptr;
  }
  window->m_bDoubleClick = doubleClick;
  window->m_pBroadcast = GetEventBroadcast();
  // A library's window that exists already is not created twice.
  if (!window->GetHandle() && !window->Create(title, x, y, width, height)) {
    if (log) log->Info("Create window '%s' failed\n", title ? title : "");
    delete window;
    return nullptr;
  }
  if (!EvGetBase()->GetMainWindow()) EvGetBase()->SetMainWindow(window->GetHandle());
  window->LinkToList();
  if (log) log->Info("Create window '%s' succeed\n", title ? title : "");
  return window;
}

EvWindow* EvWindowMgr::NewWindowFromIni(ev_base::EvIni& ini, const char* section) {
  const char* title = ini.GetString(section, "Title");
  if (!title) title = "Window";
  int x = 0, y = 0, w = 640, h = 480;
  bool doubleClick = true;
  ini.GetInt(section, "x", x);
  ini.GetInt(section, "y", y);
  ini.GetInt(section, "w", w);
  ini.GetInt(section, "h", h);
  ini.GetBool(section, "DoubleClick", doubleClick);
  if (const char* image = ini.GetString(section, "Image")) {
    char* scratch = GetTempTextBuffer();
    if (scratch) {
      snprintf(scratch, EV_TEMP_TEXT_SIZE, "?title=\"%s\";image=\"%s\"", title, image);
      title = scratch;
    }
  }
  return NewWindow(title, x, y, w, h, doubleClick);
}

EvWindow* EvWindowMgr::AttachWindow(HWND hwnd, bool subclass) {
  EvWindow* window = MakeWindowObject(nullptr, 0, 0, 0, 0);
  if (!window) return nullptr;
  window->m_pBroadcast = GetEventBroadcast();
  window->Attach(hwnd, subclass);
  if (!EvGetBase()->GetMainWindow()) EvGetBase()->SetMainWindow(window->GetHandle());
  window->LinkToList();
  return window;
}

}  // namespace ev_graph
