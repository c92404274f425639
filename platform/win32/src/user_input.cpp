// Focus, activation and capture, and the input path both back ends feed:
// each act of the user becomes the messages Windows would give for it, with
// its time, cursor position, key flags and double-click rule.
#include <cstdlib>
#include <cstring>

#include "user_internal.h"

namespace evplat {
namespace {

HWND g_focus = nullptr;
HWND g_active = nullptr;
HWND g_capture = nullptr;

// How long the size must rest before a resize drag counts as over.
const DWORD kResizeSettleMs = 250;

WPARAM MouseKeyFlags() {
  const BYTE* a = Input().async;
  WPARAM f = 0;
  if (a[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (a[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (a[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (a[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (a[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD time) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w) return;
  QueueEntry e;
  e.msg = MSG{hwnd, message, wParam, lParam, time, Input().cursor};
  PostEntry(w->queue, e);
}

// Mouse messages go to the capture window while there is one, in its client
// coordinates; the position given is in the client coordinates of hwnd.
HWND MouseTarget(HWND hwnd, int* x, int* y) {
  POINT p = {*x, *y};
  ClientToScreen(hwnd, &p);
  InputState& in = Input();
  if (in.clipped) {
    // A pointer kept in a rectangle goes back to its edge, on the screen too.
    const POINT wanted = p;
    if (p.x < in.clip.left) p.x = in.clip.left;
    if (p.x >= in.clip.right) p.x = in.clip.right - 1;
    if (p.y < in.clip.top) p.y = in.clip.top;
    if (p.y >= in.clip.bottom) p.y = in.clip.bottom - 1;
    if (p.x != wanted.x || p.y != wanted.y) Backend()->SetCursorPos(p.x, p.y);
  }
  in.cursor = p;
  HWND target = IsLive(g_capture) ? g_capture : hwnd;
  ScreenToClient(target, &p);
  *x = p.x;
  *y = p.y;
  return target;
}

}  // namespace

InputState& Input() {
  static InputState state;
  return state;
}

void ResetInput() {
  Input() = InputState();
  g_focus = g_active = g_capture = nullptr;
  ThreadQueue* q = CurrentQueue();
  std::lock_guard<std::mutex> guard(q->lock);
  q->entries.clear();
  q->quit = false;
  q->exitCode = 0;
  memset(q->keys, 0, sizeof q->keys);
}

void ForgetWindowState(HWND hwnd) {
  ForgetImmContext(hwnd);
  if (g_focus == hwnd) g_focus = nullptr;
  if (g_active == hwnd) g_active = nullptr;
  if (g_capture == hwnd) g_capture = nullptr;
  if (Input().lastDownWindow == hwnd) Input().lastDownWindow = nullptr;
  if (Input().sizingWindow == hwnd) {
    Input().sizingWindow = nullptr;
    Input().sizing = false;
  }
}

// ---- the input path ---------------------------------------------------------------

void InputKey(HWND hwnd, int vk, bool down, DWORD time) {
  if (!IsLive(hwnd) || vk <= 0 || vk > 255) return;
  BYTE* a = Input().async;
  bool wasDown = (a[vk] & 0x80) != 0;
  // Scan codes matter only where they tell left from right.
  int scan = 0;
  bool extended = false;
  int generic = vk;
  switch (vk) {
    case VK_LSHIFT: generic = VK_SHIFT; scan = 0x2A; break;
    case VK_RSHIFT: generic = VK_SHIFT; scan = 0x36; break;
    case VK_LCONTROL: generic = VK_CONTROL; scan = 0x1D; break;
    case VK_RCONTROL: generic = VK_CONTROL; scan = 0x1D; extended = true; break;
    case VK_LMENU: generic = VK_MENU; scan = 0x38; break;
    case VK_RMENU: generic = VK_MENU; scan = 0x38; extended = true; break;
  }
  if (down) {
    a[vk] |= 0x80;
    a[generic] |= 0x80;
  } else {
    a[vk] &= 0x7F;
    // The generic key stays down while the other side is held.
    bool other = false;
    if (generic == VK_SHIFT) other = (a[VK_LSHIFT] | a[VK_RSHIFT]) & 0x80;
    if (generic == VK_CONTROL) other = (a[VK_LCONTROL] | a[VK_RCONTROL]) & 0x80;
    if (generic == VK_MENU) other = (a[VK_LMENU] | a[VK_RMENU]) & 0x80;
    if (!other) a[generic] &= 0x7F;
  }
  bool alt = (a[VK_MENU] & 0x80) != 0;
  bool sys = alt || generic == VK_MENU || generic == VK_F10;
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  LPARAM lParam = 1 | (static_cast<LPARAM>(scan) << 16) | (extended ? (1 << 24) : 0) |
                  (alt ? (1 << 29) : 0) | ((down ? wasDown : true) ? (1 << 30) : 0) |
                  (down ? 0 : (static_cast<LPARAM>(1) << 31));
  // Keyboard input goes to the focus window, wherever the back end saw it.
  HWND target = IsLive(g_focus) ? g_focus : hwnd;
  PostInput(target, message, static_cast<WPARAM>(generic), lParam, time);
}

void InputChar(HWND hwnd, char16_t unit, DWORD time) {
  if (!IsLive(hwnd) || unit == 0) return;
  // Keyboard input goes to the focus window, wherever the back end saw it.
  HWND target = IsLive(g_focus) ? g_focus : hwnd;
  PostInput(target, WM_CHAR, unit, 1, time);
}

void InputMouseMove(HWND hwnd, int x, int y, DWORD time) {
  if (!IsLive(hwnd)) return;
  HWND target = MouseTarget(hwnd, &x, &y);
  // The cursor is asked for before each move outside a capture.
  if (!IsLive(g_capture)) {
    PostWork(target, [target]() {
      if (IsLive(target)) CallProc(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                                   MAKELPARAM(1 /* HTCLIENT */, WM_MOUSEMOVE));
    });
  }
  PostInput(target, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(x, y), time);
}

void InputMouseButton(HWND hwnd, int button, bool down, int x, int y, DWORD time) {
  if (!IsLive(hwnd) || button < 0 || button > 2) return;
  static const int kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const UINT kDouble[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
  HWND target = MouseTarget(hwnd, &x, &y);
  InputState& in = Input();
  if (down)
    in.async[kVk[button]] |= 0x80;
  else
    in.async[kVk[button]] &= 0x7F;
  UINT message = down ? kDown[button] : kUp[button];
  if (down) {
    EvPlatWindow* w = LiveWindow(target);
    bool dbl = w && (w->cls.style & CS_DBLCLKS) && in.lastDownWindow == target &&
               in.lastDownButton == button && time - in.lastDownTime <= GetDoubleClickTime() &&
               std::abs(in.cursor.x - in.lastDownPos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(in.cursor.y - in.lastDownPos.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (dbl) {
      message = kDouble[button];
      // A third press starts a new pair.
      in.lastDownWindow = nullptr;
    } else {
      in.lastDownWindow = target;
      in.lastDownButton = button;
      in.lastDownTime = time;
      in.lastDownPos = in.cursor;
    }
    if (!IsLive(g_capture)) {
      PostWork(target, [target, message]() {
        if (IsLive(target)) CallProc(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                                     MAKELPARAM(1 /* HTCLIENT */, message));
      });
    }
  }
  PostInput(target, message, MouseKeyFlags(), MAKELPARAM(x, y), time);
}

void InputWheel(HWND hwnd, int delta, int x, int y, DWORD time) {
  if (!IsLive(hwnd) || delta == 0) return;
  POINT p = {x, y};
  ClientToScreen(hwnd, &p);
  Input().cursor = p;
  // Deltas beyond one signed word are cut to it, as the message can hold no more.
  if (delta > 32767) delta = 32767;
  if (delta < -32768) delta = -32768;
  // Keyboard input goes to the focus window, wherever the back end saw it.
  HWND target = IsLive(g_focus) ? g_focus : hwnd;
  PostInput(target, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyFlags(), delta), MAKELPARAM(p.x, p.y), time);
}

void InputMouseLeave(HWND hwnd, DWORD time) {
  if (!IsLive(hwnd)) return;
  PostInput(hwnd, WM_MOUSELEAVE, 0, 0, time);
}

void InputClose(HWND hwnd) {
  PostWork(hwnd, [hwnd]() {
    if (IsLive(hwnd)) CallProc(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  });
}

void InputActivate(HWND hwnd, bool active) {
  PostWork(hwnd, [hwnd, active]() {
    if (!IsLive(hwnd)) return;
    if (active) {
      SetActiveWindow(hwnd);
      if (IsLive(hwnd) && TopLevelOf(GetFocus()) != hwnd) SetFocus(hwnd);
    } else if (g_active == hwnd) {
      SetActiveWindow(nullptr);
      if (TopLevelOf(GetFocus()) == hwnd) SetFocus(nullptr);
    }
  });
}

void InputMinimize(HWND hwnd, bool minimized) {
  PostWork(hwnd, [hwnd, minimized]() {
    EvPlatWindow* w = LiveWindow(hwnd);
    if (!w || w->minimized == minimized) return;
    w->minimized = minimized;
    RECT c = w->client;
    CallProc(hwnd, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
             minimized ? 0 : MAKELPARAM(c.right - c.left, c.bottom - c.top));
  });
}

void InputResize(HWND hwnd, int width, int height, DWORD time) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w || width < 0 || height < 0) return;
  InputState& in = Input();
  if (!in.sizing || in.sizingWindow != hwnd) {
    if (in.sizing && IsLive(in.sizingWindow)) InputEndResize();
    in.sizing = true;
    in.sizingWindow = hwnd;
    PostWork(hwnd, [hwnd]() {
      if (IsLive(hwnd)) CallProc(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    });
  }
  in.lastSizeTime = time;
  PostWork(hwnd, [hwnd, width, height]() {
    EvPlatWindow* win = LiveWindow(hwnd);
    if (!win) return;
    RECT c = win->client;
    c.right = c.left + width;
    c.bottom = c.top + height;
    SetClientRectAndNotify(hwnd, c, true);
  });
}

void InputEndResize() {
  InputState& in = Input();
  if (!in.sizing) return;
  HWND hwnd = in.sizingWindow;
  in.sizing = false;
  in.sizingWindow = nullptr;
  PostWork(hwnd, [hwnd]() {
    if (IsLive(hwnd)) CallProc(hwnd, WM_EXITSIZEMOVE, 0, 0);
  });
}

void InputMoved(HWND hwnd, int clientX, int clientY) {
  PostWork(hwnd, [hwnd, clientX, clientY]() {
    EvPlatWindow* w = LiveWindow(hwnd);
    if (!w) return;
    RECT c = w->client;
    c.right += clientX - c.left;
    c.bottom += clientY - c.top;
    c.left = clientX;
    c.top = clientY;
    SetClientRectAndNotify(hwnd, c, true);
  });
}

// The end of a resize drag is the moment its sizes stop coming.
void CheckResizeSettled(DWORD now) {
  InputState& in = Input();
  if (in.sizing && now - in.lastSizeTime >= kResizeSettleMs) InputEndResize();
}

}  // namespace evplat

using namespace evplat;

// ---- focus, activation, capture --------------------------------------------------

HWND SetFocus(HWND hwnd) {
  if (hwnd && !IsLive(hwnd)) return nullptr;
  HWND old = IsLive(g_focus) ? g_focus : nullptr;
  if (old == hwnd) return old;
  g_focus = hwnd;
  if (old) CallProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && IsLive(hwnd) && g_focus == hwnd) {
    CallProc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    EvPlatWindow* top = LiveWindow(TopLevelOf(hwnd));
    if (top && top->native) Backend()->Focus(top);
  }
  return old;
}

HWND GetFocus() { return IsLive(g_focus) ? g_focus : nullptr; }

HWND GetActiveWindow() { return IsLive(g_active) ? g_active : nullptr; }

HWND GetLastActivePopup(HWND hwnd) { return LiveWindow(hwnd) ? hwnd : nullptr; }

HWND SetActiveWindow(HWND hwnd) {
  if (hwnd && !IsLive(hwnd)) return nullptr;
  if (hwnd) hwnd = TopLevelOf(hwnd);
  HWND old = IsLive(g_active) ? g_active : nullptr;
  if (old == hwnd) return old;
  g_active = hwnd;
  if (old) CallProc(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  if (hwnd && IsLive(hwnd) && g_active == hwnd) {
    EvPlatWindow* w = LiveWindow(hwnd);
    WPARAM state = WA_ACTIVE | ((w && w->minimized) ? (1u << 16) : 0);
    CallProc(hwnd, WM_ACTIVATE, state, reinterpret_cast<LPARAM>(old));
  }
  return old;
}

HWND SetCapture(HWND hwnd) {
  HWND old = IsLive(g_capture) ? g_capture : nullptr;
  if (!IsLive(hwnd)) return old;
  if (old == hwnd) return old;
  g_capture = hwnd;
  if (old) CallProc(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = IsLive(g_capture) ? g_capture : nullptr;
  g_capture = nullptr;
  if (old) CallProc(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return IsLive(g_capture) ? g_capture : nullptr; }

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = Input().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  Input().cursor = POINT{x, y};
  Backend()->SetCursorPos(x, y);
  return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
  InputState& in = Input();
  if (!rect) {
    in.clipped = false;
    return TRUE;
  }
  // An empty rectangle would leave the pointer nowhere to be.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return FALSE;
  in.clipped = true;
  in.clip = *rect;
  return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
  if (!rect) return FALSE;
  const InputState& in = Input();
  if (in.clipped)
    *rect = in.clip;
  else
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return TRUE;
}
