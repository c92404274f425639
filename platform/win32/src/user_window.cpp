// Window classes and window records: creation and destruction with the
// messages Windows sends on the way, window longs, titles, geometry,
// placement and showing.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "user_internal.h"

namespace evplat {
namespace {

// Frame metrics of our windows (the classic values).
enum { FRAME_THICK = 4, FRAME_DIALOG = 3, FRAME_THIN = 1, CAPTION_HEIGHT = 19, MENU_HEIGHT = 19 };

std::recursive_mutex& Registry() {
  static std::recursive_mutex m;
  return m;
}
std::vector<UserClass>& Classes() {
  static std::vector<UserClass> classes;
  return classes;
}
std::set<EvPlatWindow*>& LiveSet() {
  static std::set<EvPlatWindow*> live;
  return live;
}
std::vector<EvPlatWindow*>& Graveyard() {
  static std::vector<EvPlatWindow*> dead;
  return dead;
}

UserClass* FindClass(const char16_t* name) {
  if (!name) return nullptr;
  for (UserClass& c : Classes())
    if (c.name == name) return &c;
  return nullptr;
}

// Sends the activation and focus messages of a window that becomes visible.
void ActivateShown(HWND hwnd) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w || w->parent || (w->style & WS_CHILD)) return;
  SetActiveWindow(hwnd);
  if (IsLive(hwnd)) SetFocus(hwnd);
}

}  // namespace

int& DispatchDepth() {
  static thread_local int depth = 0;
  return depth;
}

EvPlatWindow* LiveWindow(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> guard(Registry());
  if (hwnd && LiveSet().count(hwnd)) return hwnd;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

bool IsLive(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> guard(Registry());
  return hwnd && LiveSet().count(hwnd) != 0;
}

HWND TopLevelOf(HWND hwnd) {
  EvPlatWindow* w = LiveWindow(hwnd);
  // Parent chains are short; the bound guards against a cycle.
  for (int i = 0; w && w->parent && i < 64; ++i) {
    EvPlatWindow* p = LiveWindow(w->parent);
    if (!p) break;
    w = p;
  }
  return w;
}

void FrameInsets(DWORD style, DWORD exStyle, bool menu, RECT* insets) {
  (void)exStyle;
  int side = 0;
  if (style & WS_THICKFRAME)
    side = FRAME_THICK;
  else if (style & WS_DLGFRAME)
    side = FRAME_DIALOG;
  else if (style & WS_BORDER)
    side = FRAME_THIN;
  int top = side;
  if ((style & WS_CAPTION) == WS_CAPTION) top += CAPTION_HEIGHT;
  if (menu) top += MENU_HEIGHT;
  insets->left = side;
  insets->top = top;
  insets->right = side;
  insets->bottom = side;
}

RECT ScreenClientRect(const EvPlatWindow* w) {
  RECT r = w->client;
  HWND parent = w->parent;
  for (int i = 0; parent && i < 64; ++i) {
    EvPlatWindow* p = LiveWindow(parent);
    if (!p) break;
    r.left += p->client.left;
    r.right += p->client.left;
    r.top += p->client.top;
    r.bottom += p->client.top;
    parent = p->parent;
  }
  return r;
}

void SetClientRectAndNotify(HWND hwnd, const RECT& client, bool fromBackend) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w) return;
  RECT old = w->client;
  w->client = client;
  if (!fromBackend && w->native) Backend()->SetClientRect(w);
  bool moved = old.left != client.left || old.top != client.top;
  bool sized = (old.right - old.left) != (client.right - client.left) ||
               (old.bottom - old.top) != (client.bottom - client.top);
  if (moved) CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  if (sized && IsLive(hwnd))
    CallProc(hwnd, WM_SIZE, w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
             MAKELPARAM(client.right - client.left, client.bottom - client.top));
}

void CollectDestroyedWindows() {
  if (DispatchDepth() != 0) return;
  std::vector<EvPlatWindow*> dead;
  {
    std::lock_guard<std::recursive_mutex> guard(Registry());
    dead.swap(Graveyard());
  }
  for (EvPlatWindow* w : dead) delete w;
}

std::vector<HWND> LiveWindows() {
  std::lock_guard<std::recursive_mutex> guard(Registry());
  return std::vector<HWND>(LiveSet().begin(), LiveSet().end());
}

void ResetClasses() {
  std::lock_guard<std::recursive_mutex> guard(Registry());
  Classes().clear();
}

std::string Utf16ToUtf8(const std::u16string& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                              nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

}  // namespace evplat

using namespace evplat;

// ---- classes --------------------------------------------------------------------

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->lpszClassName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> guard(Registry());
  if (FindClass(wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  UserClass c;
  c.name = wc->lpszClassName;
  c.style = wc->style;
  c.proc = wc->lpfnWndProc;
  c.instance = wc->hInstance;
  c.icon = wc->hIcon;
  c.cursor = wc->hCursor;
  c.background = wc->hbrBackground;
  Classes().push_back(c);
  // Atoms of registered classes start where Windows starts them.
  return static_cast<ATOM>(0xC000 + Classes().size() - 1);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  std::lock_guard<std::recursive_mutex> guard(Registry());
  std::vector<UserClass>& classes = Classes();
  for (size_t i = 0; className && i < classes.size(); ++i) {
    if (classes[i].name == className) {
      classes.erase(classes.begin() + static_cast<long>(i));
      return TRUE;
    }
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

HINSTANCE GetModuleHandleA(LPCSTR name) {
  if (name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The program's own module: a fixed non-null token.
  static int self;
  return reinterpret_cast<HINSTANCE>(&self);
}

// ---- windows ----------------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE, LPVOID) {
  UserClass cls;
  {
    std::lock_guard<std::recursive_mutex> guard(Registry());
    UserClass* found = FindClass(className);
    if (!found) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    cls = *found;
  }
  if (parent && !IsLive(parent)) return nullptr;
  if ((style & WS_CHILD) && !parent) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Sizes beyond any screen are a caller's mistake, not a window.
  const int kLimit = 1 << 15;
  if (x != CW_USEDEFAULT && (x <= -kLimit || x >= kLimit)) x = 0;
  if (y != CW_USEDEFAULT && (y <= -kLimit || y >= kLimit)) y = 0;
  if (width == CW_USEDEFAULT) width = 640;
  if (height == CW_USEDEFAULT) height = 480;
  if (width < 0 || height < 0 || width >= kLimit || height >= kLimit) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (x == CW_USEDEFAULT) x = 0;
  if (y == CW_USEDEFAULT) y = 0;

  EvPlatWindow* w = new EvPlatWindow();
  w->cls = cls;
  w->proc = cls.proc;
  w->style = style & ~(WS_VISIBLE | WS_MINIMIZE);
  w->exStyle = exStyle;
  w->title = title ? title : u"";
  w->parent = parent;
  w->icon = cls.icon;
  w->topmost = (exStyle & WS_EX_TOPMOST) != 0;
  w->queue = CurrentQueue();
  RECT insets;
  FrameInsets(w->style, exStyle, menu != nullptr, &insets);
  if (w->style & WS_CHILD) insets = RECT{0, 0, 0, 0};
  w->client.left = x + insets.left;
  w->client.top = y + insets.top;
  w->client.right = std::max<LONG>(w->client.left, x + width - insets.right);
  w->client.bottom = std::max<LONG>(w->client.top, y + height - insets.bottom);

  if (!parent && !Backend()->CreateNative(w)) {
    delete w;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::lock_guard<std::recursive_mutex> guard(Registry());
    LiveSet().insert(w);
  }
  HWND hwnd = w;
  if (CallProc(hwnd, WM_NCCREATE, 0, 0) == 0 || !IsLive(hwnd) ||
      CallProc(hwnd, WM_CREATE, 0, 0) == -1) {
    if (IsLive(hwnd)) DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsLive(hwnd)) return nullptr;
  if (style & WS_VISIBLE) {
    ShowWindow(hwnd, SW_SHOW);
    if (!IsLive(hwnd)) return nullptr;
    RECT c = w->client;
    CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    if (IsLive(hwnd)) CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
  }
  return IsLive(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w) return FALSE;
  // Children go first, as their parent's messages may still name them.
  std::vector<EvPlatWindow*> children;
  {
    std::lock_guard<std::recursive_mutex> guard(Registry());
    for (EvPlatWindow* c : LiveSet())
      if (c->parent == hwnd) children.push_back(c);
  }
  if (w->visible) {
    w->visible = false;
    if (w->native) Backend()->Show(w, 0);
  }
  CallProc(hwnd, WM_DESTROY, 0, 0);
  for (EvPlatWindow* c : children)
    if (IsLive(c)) DestroyWindow(c);
  if (!IsLive(hwnd)) return TRUE;
  CallProc(hwnd, WM_NCDESTROY, 0, 0);
  if (!IsLive(hwnd)) return TRUE;
  ForgetWindowState(hwnd);
  RemoveWindowEntries(hwnd);
  if (w->native) Backend()->DestroyNative(w);
  w->native = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(Registry());
    LiveSet().erase(w);
    Graveyard().push_back(w);
  }
  CollectDestroyedWindows();
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return IsLive(hwnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) {
  EvPlatWindow* w = LiveWindow(hwnd);
  return w && w->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  EvPlatWindow* w = LiveWindow(hwnd);
  return w && w->minimized ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int command) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w) return FALSE;
  BOOL wasVisible = w->visible ? TRUE : FALSE;
  switch (command) {
    case SW_HIDE:
      if (!w->visible) break;
      w->visible = false;
      if (w->native) Backend()->Show(w, 0);
      CallProc(hwnd, WM_SHOWWINDOW, FALSE, 0);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      if (w->minimized) break;
      if (!w->visible) {
        w->visible = true;
        CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!IsLive(hwnd)) break;
      }
      w->minimized = true;
      if (w->native) Backend()->Show(w, 2);
      CallProc(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    default:  // SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_SHOWMAXIMIZED
      if (!w->visible) {
        w->visible = true;
        if (w->native) Backend()->Show(w, 1);
        CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!IsLive(hwnd)) break;
        ActivateShown(hwnd);
      }
      if (IsLive(hwnd) && w->minimized && command != SW_SHOW) {
        w->minimized = false;
        if (w->native) Backend()->Show(w, 3);
        RECT c = w->client;
        CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
      }
      break;
  }
  return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) { return IsLive(hwnd) ? TRUE : FALSE; }

HWND GetParent(HWND hwnd) {
  EvPlatWindow* w = LiveWindow(hwnd);
  return w ? w->parent : nullptr;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w) return FALSE;
  w->title = text ? text : u"";
  if (w->native) Backend()->SetTitle(w);
  return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!LiveWindow(hwnd)) return FALSE;
  if (!text || !*text) return SetWindowTextW(hwnd, u"");
  const int bytes = static_cast<int>(strlen(text));
  std::u16string wide(static_cast<size_t>(bytes) + 1, u'\0');
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, bytes, &wide[0], bytes + 1);
  if (n <= 0) return FALSE;
  wide.resize(static_cast<size_t>(n));
  return SetWindowTextW(hwnd, wide.c_str());
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  int n = std::min<int>(static_cast<int>(w->title.size()), size - 1);
  memcpy(buffer, w->title.data(), sizeof(char16_t) * static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->cls.instance);
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0) |
                                   (w->minimized ? WS_MINIMIZE : 0));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->exStyle | (w->topmost ? WS_EX_TOPMOST : 0));
    case GWL_USERDATA:
      return w->userData;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  switch (index) {
    case GWL_WNDPROC:
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWL_STYLE: {
      DWORD style = static_cast<DWORD>(value);
      w->style = style & ~(WS_VISIBLE | WS_MINIMIZE);
      if (w->native) Backend()->SetStyle(w);
      // The visible bit shows or hides, as the style change would.
      bool wantVisible = (style & WS_VISIBLE) != 0;
      if (wantVisible != w->visible) ShowWindow(hwnd, wantVisible ? SW_SHOW : SW_HIDE);
      return old;
    }
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value) & ~WS_EX_TOPMOST;
      return old;
    case GWL_USERDATA:
      w->userData = value;
      return old;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LONG GetWindowLongW(HWND hwnd, int index) {
  if (index == GWL_WNDPROC || index == GWL_HINSTANCE) {
    // A pointer does not fit the 32-bit form here.
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  if (index == GWL_WNDPROC || index == GWL_HINSTANCE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG_PTR v = index == GWL_STYLE || index == GWL_EXSTYLE
                   ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                   : static_cast<LONG_PTR>(value);
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, v));
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, message, wParam, lParam);
}

// ---- geometry ---------------------------------------------------------------------

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w || !rect) return FALSE;
  RECT r = ScreenClientRect(w);
  if (!(w->style & WS_CHILD)) AdjustWindowRectEx(&r, w->style, FALSE, w->exStyle);
  *rect = r;
  return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECT insets;
  FrameInsets(style, exStyle, menu != FALSE, &insets);
  rect->left -= insets.left;
  rect->top -= insets.top;
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

namespace {

// The outer rectangle (x, y, width, height), in the parent's client
// coordinates for a child, becomes the client rectangle.
RECT ClientFromOuter(const EvPlatWindow* w, int x, int y, int width, int height) {
  RECT insets = {0, 0, 0, 0};
  if (!(w->style & WS_CHILD)) FrameInsets(w->style, w->exStyle, false, &insets);
  RECT c;
  c.left = x + insets.left;
  c.top = y + insets.top;
  c.right = std::max<LONG>(c.left, x + width - insets.right);
  c.bottom = std::max<LONG>(c.top, y + height - insets.bottom);
  return c;
}

bool SaneGeometry(int x, int y, int width, int height) {
  const int kLimit = 1 << 15;
  return x > -kLimit && x < kLimit && y > -kLimit && y < kLimit && width >= 0 && height >= 0 &&
         width < kLimit && height < kLimit;
}

}  // namespace

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w) return FALSE;
  if (!SaneGeometry(x, y, width, height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetClientRectAndNotify(hwnd, ClientFromOuter(w, x, y, width, height), false);
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w) return FALSE;
  if (!(flags & SWP_NOZORDER) && (after == HWND_TOPMOST || after == HWND_NOTOPMOST)) {
    w->topmost = after == HWND_TOPMOST;
    if (w->native) Backend()->SetTopmost(w, w->topmost);
  }
  RECT outer;
  GetWindowRect(hwnd, &outer);
  if (w->parent) {
    EvPlatWindow* p = LiveWindow(w->parent);
    RECT pc = p ? ScreenClientRect(p) : RECT{0, 0, 0, 0};
    outer.left -= pc.left, outer.right -= pc.left, outer.top -= pc.top, outer.bottom -= pc.top;
  }
  int nx = (flags & SWP_NOMOVE) ? outer.left : x;
  int ny = (flags & SWP_NOMOVE) ? outer.top : y;
  int nw = (flags & SWP_NOSIZE) ? outer.right - outer.left : width;
  int nh = (flags & SWP_NOSIZE) ? outer.bottom - outer.top : height;
  if (!SaneGeometry(nx, ny, nw, nh)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED))
    SetClientRectAndNotify(hwnd, ClientFromOuter(w, nx, ny, nw, nh), false);
  if (!IsLive(hwnd)) return TRUE;
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w || !point) return FALSE;
  RECT r = ScreenClientRect(w);
  point->x += r.left;
  point->y += r.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w || !point) return FALSE;
  RECT r = ScreenClientRect(w);
  point->x -= r.left;
  point->y -= r.top;
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) { return hwnd == nullptr || IsLive(hwnd) ? TRUE : FALSE; }
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) { return hwnd == nullptr || IsLive(hwnd) ? TRUE : FALSE; }

UINT GetDoubleClickTime() { return 500; }

HGDIOBJ GetStockObject(int index) {
  // Stock objects are tokens: nothing draws with them here.
  static int stock[32];
  if (index < 0 || index >= 32) return nullptr;
  return reinterpret_cast<HGDIOBJ>(&stock[index]);
}
