// Shared pieces of the window system: the window and class records, the
// per-thread message queue, the input path both back ends feed, and the back
// end interface itself.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "evplat/win32/user.h"

struct EvPlatWindow;

namespace evplat {

struct UserClass {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
};

class ThreadQueue;

}  // namespace evplat

// A window. The handle is the record's address; a handle is checked against
// the set of live windows before it is used.
struct EvPlatWindow {
  evplat::UserClass cls;         // a copy: unregistering the class leaves live windows alone
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string title;
  HWND parent = nullptr;
  // Client area: screen coordinates for a top-level window, the parent's
  // client coordinates for a child.
  RECT client = {0, 0, 0, 0};
  bool visible = false;
  bool minimized = false;
  bool topmost = false;
  LONG_PTR userData = 0;
  HICON icon = nullptr;
  evplat::ThreadQueue* queue = nullptr;  // the creating thread's queue
  void* native = nullptr;                // the back end's window, top-level windows only
};

namespace evplat {

// One queue entry: a posted message the caller takes, or work the queue does
// itself when it reaches it (messages that Windows sends rather than posts,
// and state changes from the back end that must happen in message order).
struct QueueEntry {
  MSG msg;
  std::function<void()> action;  // set for work entries
};

class ThreadQueue {
 public:
  std::mutex lock;
  std::deque<QueueEntry> entries;
  bool quit = false;
  int exitCode = 0;
  DWORD lastTime = 0;
  // Key state as of the messages taken: bit 0x80 down, bit 0x01 toggled.
  BYTE keys[256] = {};
};

ThreadQueue* CurrentQueue();

// ---- windows ----
// The live window of a handle, or null (last error set).
EvPlatWindow* LiveWindow(HWND hwnd);
bool IsLive(HWND hwnd);
HWND TopLevelOf(HWND hwnd);
// Frame thickness that the style adds around the client area.
void FrameInsets(DWORD style, DWORD exStyle, bool menu, RECT* insets);
// Client rectangle in screen coordinates.
RECT ScreenClientRect(const EvPlatWindow* w);
// Moves the client area (screen coordinates for a top-level) without telling
// the back end, and sends WM_MOVE / WM_SIZE for what changed.
void SetClientRectAndNotify(HWND hwnd, const RECT& client, bool fromBackend);
// Frees records of destroyed windows once no message of theirs is running.
void CollectDestroyedWindows();
int& DispatchDepth();

// ---- queues ----
void PostEntry(ThreadQueue* queue, const QueueEntry& entry, bool front = false);
void PostWork(HWND hwnd, std::function<void()> action);
void RemoveWindowEntries(HWND hwnd);
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- the input path (both back ends) ----
struct InputState {
  BYTE async[256] = {};        // the keys and buttons as they are now
  POINT cursor = {0, 0};       // screen position
  HWND lastDownWindow = nullptr;
  int lastDownButton = -1;
  DWORD lastDownTime = 0;
  POINT lastDownPos = {0, 0};
  bool sizing = false;
  DWORD lastSizeTime = 0;
  HWND sizingWindow = nullptr;
  bool clipped = false;        // the pointer is kept inside clip
  RECT clip = {0, 0, 0, 0};
};
InputState& Input();
void ResetInput();

void InputKey(HWND hwnd, int vk, bool down, DWORD time);
void InputChar(HWND hwnd, char16_t unit, DWORD time);
void InputMouseMove(HWND hwnd, int x, int y, DWORD time);
void InputMouseButton(HWND hwnd, int button, bool down, int x, int y, DWORD time);
void InputWheel(HWND hwnd, int delta, int x, int y, DWORD time);
void InputMouseLeave(HWND hwnd, DWORD time);
void InputClose(HWND hwnd);
void InputActivate(HWND hwnd, bool active);
void InputMinimize(HWND hwnd, bool minimized);
// A size reported by the back end; a change the program did not ask for is
// part of a resize drag (WM_ENTERSIZEMOVE first, WM_EXITSIZEMOVE once it ends).
void InputResize(HWND hwnd, int width, int height, DWORD time);
void InputEndResize();
void InputMoved(HWND hwnd, int clientX, int clientY);

// ---- focus and activation, shared with the window code ----
void ForgetWindowState(HWND hwnd);
// The input-method association of a window that goes.
void ForgetImmContext(HWND hwnd);

// ---- cursors and icons ----
struct Picture;
void ApplyCursor();
void ResetCursorState();

// ---- display ----
struct DisplayMode {
  int width, height, bits, refresh;
};
struct DisplayDevice {
  std::string name;         // "\\.\DISPLAY1"
  std::string description;  // adapter or monitor name
  bool primary = false;
  std::vector<DisplayMode> modes;
  DisplayMode current = {0, 0, 0, 0};
  DisplayMode desktop = {0, 0, 0, 0};  // the mode the session started with
};

// ---- the back end ----
class UserBackend {
 public:
  virtual ~UserBackend() {}
  virtual const char* Name() const = 0;
  virtual bool CreateNative(EvPlatWindow* w) = 0;
  virtual void DestroyNative(EvPlatWindow* w) = 0;
  virtual void SetTitle(EvPlatWindow* w) = 0;
  virtual void SetClientRect(EvPlatWindow* w) = 0;
  // 0 hide, 1 show, 2 minimise, 3 restore.
  virtual void Show(EvPlatWindow* w, int how) = 0;
  virtual void SetStyle(EvPlatWindow* w) = 0;
  virtual void SetTopmost(EvPlatWindow* w, bool topmost) = 0;
  virtual void Focus(EvPlatWindow* w) = 0;
  virtual void SetIcon(EvPlatWindow* w, HICON icon) = 0;
  virtual void SetCursorShape(HCURSOR cursor, bool visible) = 0;
  // The picture is about to be freed: drop whatever was made from it.
  virtual void ForgetPicture(HICON icon) = 0;
  virtual void SetCursorPos(int x, int y) = 0;
  // Turns waiting native events into queue entries.
  virtual void Pump() = 0;
  virtual void Wait(DWORD milliseconds) = 0;
  // Time stamp of input.
  virtual DWORD Now() = 0;
  virtual std::vector<DisplayDevice>& Displays() = 0;
  // Makes the mode current on the primary display (null: the desktop mode).
  virtual bool ChangeMode(const DisplayMode* mode) = 0;
  virtual bool GetClipboard(std::string* utf8) = 0;
  virtual void SetClipboard(const std::string& utf8) = 0;
  virtual bool GlMakeCurrent(EvPlatWindow* w) = 0;
  virtual void GlSwap(EvPlatWindow* w) = 0;
  virtual void* GlProc(const char* name) = 0;
  virtual bool GlDrawableSize(EvPlatWindow* w, int* width, int* height) = 0;
  // A call that has no effect on this back end, for its call log.
  virtual void Note(const char* what) { (void)what; }
};

UserBackend* Backend();
UserBackend* MakeNullBackend();
// Null when GLFW cannot start (no display).
UserBackend* MakeGlfwBackend();
// The null back end when it is the one in use, else null.
UserBackend* NullBackendInUse();

// Stock picture files.
std::string ResourcePath(const char* fileName);

}  // namespace evplat

namespace evplat {
// Every live window, oldest first.
std::vector<HWND> LiveWindows();
// Forgets every registered class.
void ResetClasses();
// Ends a resize drag whose sizes have stopped coming for a while.
void CheckResizeSettled(DWORD now);
// UTF-16 to UTF-8 (for titles at the native boundary and the call log).
std::string Utf16ToUtf8(const std::u16string& text);
}  // namespace evplat
