// The window engine and the window interface. EvWindowMgr is the engine that
// opens the main window named in [window.device], keeps every window it made
// or attached in one list (order of making; the first is the main window) and
// drops the main window object at shut-down. An EvWindow turns what happens to
// its native window into named engine events, raised at once through its
// broadcast with the window itself as first argument.
//
// Failure rule: start-up failures return false from Init after one log line
// (the library's own lines in dynamic mode); a window that cannot be made
// yields null with one info line. Nothing here throws on bad configuration.
#pragma once

#include <evplat/win32/user_defs.h>

#include <cstdint>

#include "base/core/ev_engine.h"
#include "base/math/ev_dynamic_lib.h"

namespace ev_base {
class EvEventBroadcast;
class EvIni;
}  // namespace ev_base

namespace ev_graph {

class EvWindow;

// A window's place in the window list.
struct EvWindowLink {
  struct EvWindowList* pList;
  EvWindowLink* pNext;
  EvWindowLink* pPrev;
  EvWindow* pOwner;
};

struct EvWindowList {
  EvWindowLink* pFirst;
  EvWindowLink* pLast;
};

class EvWindow : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EvWindow)

 public:
  EvWindow();
  // Leaves the window list.
  ~EvWindow() override;

  virtual HWND GetHandle() const = 0;
  // Takes over an existing native window; with subclass, its procedure too.
  virtual EvWindow* Attach(HWND hwnd, bool subclass) = 0;
  virtual bool Create(const char* title, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // Runs until the quit message or, with a limit (ms, 0 none), past it.
  virtual int MessageLoop(uint32_t limitMs) = 0;
  virtual LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  // Event raisers: each broadcasts its event at once and returns the result.
  virtual bool OnCreate();
  virtual bool OnDestroy();
  virtual bool OnShowWindow(bool shown);
  virtual bool OnActivate(bool active);
  virtual bool OnSetFocus(EvWindow* lost);
  virtual bool OnKillFocus(EvWindow* gets);
  virtual bool OnSize(int32_t width, int32_t height);
  virtual bool OnCopyData(const void* data, int32_t bytes);
  virtual bool OnChar(uint8_t byte);
  virtual bool OnKeyDown(uint8_t vk);
  virtual bool OnKeyUp(uint8_t vk);
  virtual bool OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy);
  virtual bool OnLeftButtonDown(int32_t x, int32_t y);
  virtual bool OnLeftButtonUp(int32_t x, int32_t y);
  virtual bool OnMiddleButtonDown(int32_t x, int32_t y);
  virtual bool OnMiddleButtonUp(int32_t x, int32_t y);
  virtual bool OnRightButtonDown(int32_t x, int32_t y);
  virtual bool OnRightButtonUp(int32_t x, int32_t y);
  virtual bool OnMouseWheel(int32_t delta, int32_t x, int32_t y);
  virtual bool OnMouseLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy);
  virtual bool OnMouseMDrag(int32_t x, int32_t y, int32_t dx, int32_t dy);
  virtual bool OnMouseRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy);
  virtual bool OnMouseEnter();
  virtual bool OnMouseLeave();
  virtual bool OnMouseHover();
  // Answers 0 whatever the listeners say.
  virtual int OnSetCursor();
  virtual bool OnPaint();
  virtual bool OnTimer();
  virtual bool OnEnterIdle();

  // Puts the window at the tail of the window list (the window engine does).
  void LinkToList();
  bool IsLinked() const { return m_link.pList != nullptr; }

  EvWindowLink m_link;
  ev_base::EvEventBroadcast* m_pBroadcast;
  RECT m_rcClient;
  RECT m_rcWindow;
  uint32_t m_dwFrameInterval;
  bool m_bSysCommand;
  bool m_bCaptureMouse;
  bool m_bMouseMoveEvent;
  bool m_bCursorEvent;
  bool m_bCloseEvent;
  bool m_bActive;
  bool m_bDoubleClick;
  bool m_abKeyDown[256];
  bool m_bLButton, m_bMButton, m_bRButton;
  int32_t m_iLastMouseX, m_iLastMouseY;
};

// A window library's creation function. Our contract: with a title the
// function makes and creates the window; with a null title it makes the
// object only (for attaching). The window engine creates a returned window
// only when it has no native window yet.
typedef EvWindow* (*EvCreateWindowFn)(const char* title, int32_t x, int32_t y, int32_t width, int32_t height,
                                      ev_base::EvEventBroadcast* broadcast);

class EvWindowMgr : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(EvWindowMgr)

 public:
  enum { CLASS_NAME_SIZE = 64 };

  EvWindowMgr();
  // Unlinks every window still listed; the windows themselves stay.
  ~EvWindowMgr() override;

  bool Init(ev_base::EvIni& ini) override;
  void Shutdown() override;
  void Tick(int elapsedMs) override;
  bool WantsTick() override;

  EvWindow* NewWindow(const char* title, int32_t x, int32_t y, int32_t width, int32_t height, bool doubleClick);
  EvWindow* NewWindowFromIni(ev_base::EvIni& ini, const char* section);
  EvWindow* AttachWindow(HWND hwnd, bool subclass);

  EvWindow* GetMainWindow() const { return m_pMainWnd; }
  bool IsDynamic() const { return m_bDynamic; }
  const char* GetWindowClassName() const { return m_szClassName; }

 private:
  EvWindow* MakeWindowObject(const char* title, int32_t x, int32_t y, int32_t width, int32_t height);

  bool m_bDynamic;
  ev_base::EvDynamicLib m_library;
  char m_szClassName[CLASS_NAME_SIZE];
  EvWindow* m_pMainWnd;
  EvCreateWindowFn m_pfnCreateWnd;
};

// The window engine after a successful Init, or null.
EvWindowMgr* GetWindowMgr();
// The first window of the window list, or null.
EvWindow* GetFirstWindow();

}  // namespace ev_graph

// The window events (local, fixed argument formats).
extern EvEvent g_evWindowCreate;           // "WindowCreate" p
extern EvEvent g_evWindowDestroy;          // "WindowDestroy" p
extern EvEvent g_evWindowShowWindow;       // "WindowShowWindow" pb
extern EvEvent g_evWindowActivate;         // "WindowActivate" pb
extern EvEvent g_evWindowSetFocus;         // "WindowSetFocus" pp
extern EvEvent g_evWindowKillFocus;        // "WindowKillFocus" pp
extern EvEvent g_evWindowSize;             // "WindowSize" pii
extern EvEvent g_evWindowCopyData;         // "WindowCopyData" ppi
extern EvEvent g_evWindowChar;             // "WindowChar" pc
extern EvEvent g_evWindowKeyDown;          // "WindowKeyDown" pc
extern EvEvent g_evWindowKeyUp;            // "WindowKeyUp" pc
extern EvEvent g_evWindowMouseMove;        // "WindowMouseMove" piiii
extern EvEvent g_evWindowLeftButtonDown;   // "WindowLeftButtonDown" pii
extern EvEvent g_evWindowLeftButtonUp;     // "WindowLeftButtonUp" pii
extern EvEvent g_evWindowMiddleButtonDown; // "WindowMiddleButtonDown" pii
extern EvEvent g_evWindowMiddleButtonUp;   // "WindowMiddleButtonUp" pii
extern EvEvent g_evWindowRightButtonDown;  // "WindowRightButtonDown" pii
extern EvEvent g_evWindowRightButtonUp;    // "WindowRightButtonUp" pii
extern EvEvent g_evWindowMouseWheel;       // "WindowMouseWheel" piii
extern EvEvent g_evWindowMouseLDrag;       // "EV_WindowMouseLDrag" piiii
extern EvEvent g_evWindowMouseMDrag;       // "EV_WindowMouseMDrag" piiii
extern EvEvent g_evWindowMouseRDrag;       // "EV_WindowMouseRDrag" piiii
extern EvEvent g_evWindowMouseEnter;       // "WindowMouseEnter" p
extern EvEvent g_evWindowMouseLeave;       // "WindowMouseLeave" p
extern EvEvent g_evWindowMouseHover;       // "WindowMouseHover" p
extern EvEvent g_evWindowSetCursor;        // "WindowSetCursor" p
extern EvEvent g_evWindowPaint;            // "WindowPaint" p
extern EvEvent g_evWindowTimer;            // "WindowTimer" p
extern EvEvent g_evWindowEnterIdle;        // "WindowEnterIdle" p
extern EvEvent g_evWindowTick;             // "WindowTick" p
extern EvEvent g_evWindowReleaseCapture;   // "WindowReleaseCapture" p
extern EvEvent g_evWndClose;               // "wnd_close"
