// The per-thread message queue: posting, taking, translating and dispatching
// messages, the default window procedure and the key state as of the
// messages taken.
#include <algorithm>
#include <cstring>

#include "user_internal.h"

namespace evplat {

ThreadQueue* CurrentQueue() {
  // Queues live as long as the process: a window may outlive its thread's
  // last call, and posting to it must still find a queue.
  static thread_local ThreadQueue* queue = new ThreadQueue();
  return queue;
}

void PostEntry(ThreadQueue* queue, const QueueEntry& entry, bool front) {
  std::lock_guard<std::mutex> guard(queue->lock);
  if (front)
    queue->entries.push_front(entry);
  else
    queue->entries.push_back(entry);
}

void PostWork(HWND hwnd, std::function<void()> action) {
  EvPlatWindow* w = LiveWindow(hwnd);
  QueueEntry e;
  memset(&e.msg, 0, sizeof e.msg);
  e.msg.hwnd = hwnd;
  e.action = std::move(action);
  PostEntry(w ? w->queue : CurrentQueue(), e);
}

void RemoveWindowEntries(HWND hwnd) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w) return;
  std::lock_guard<std::mutex> guard(w->queue->lock);
  std::deque<QueueEntry>& q = w->queue->entries;
  q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const QueueEntry& e) { return e.msg.hwnd == hwnd; }),
          q.end());
}

LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w || !w->proc) return 0;
  WNDPROC proc = w->proc;
  ++DispatchDepth();
  LRESULT r;
  try {
    r = proc(hwnd, message, wParam, lParam);
  } catch (...) {
    --DispatchDepth();
    throw;
  }
  --DispatchDepth();
  return r;
}

namespace {

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

void SetKey(ThreadQueue* q, int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  if (down) {
    if (!(q->keys[vk] & 0x80)) q->keys[vk] ^= 0x01;
    q->keys[vk] |= 0x80;
  } else {
    q->keys[vk] &= static_cast<BYTE>(~0x80);
  }
}

// The left/right key behind a generic modifier, from the scan code and the
// extended bit of the message.
int SideKey(int vk, LPARAM lParam) {
  int scan = static_cast<int>((lParam >> 16) & 0xFF);
  bool extended = (lParam >> 24) & 1;
  switch (vk) {
    case VK_SHIFT:
      return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
      return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
      return extended ? VK_RMENU : VK_LMENU;
  }
  return 0;
}

// What taking a message does to this thread's key state.
void TrackTaken(ThreadQueue* q, const MSG& m) {
  q->lastTime = m.time;
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
      int vk = static_cast<int>(m.wParam & 0xFF);
      SetKey(q, vk, down);
      if (int side = SideKey(vk, m.lParam)) SetKey(q, side, down);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetKey(q, VK_LBUTTON, true);
      break;
    case WM_LBUTTONUP:
      SetKey(q, VK_LBUTTON, false);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      SetKey(q, VK_RBUTTON, true);
      break;
    case WM_RBUTTONUP:
      SetKey(q, VK_RBUTTON, false);
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      SetKey(q, VK_MBUTTON, true);
      break;
    case WM_MBUTTONUP:
      SetKey(q, VK_MBUTTON, false);
      break;
  }
}

}  // namespace

}  // namespace evplat

using namespace evplat;

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hwnd && !IsLive(hwnd)) return FALSE;
  CollectDestroyedWindows();
  Backend()->Pump();
  ThreadQueue* q = CurrentQueue();
  bool remove = (removeFlags & PM_REMOVE) != 0;
  // Work entries run first, in order, up to the first matching message.
  for (;;) {
    QueueEntry work;
    bool haveWork = false;
    bool found = false;
    {
      std::lock_guard<std::mutex> guard(q->lock);
      for (auto it = q->entries.begin(); it != q->entries.end(); ++it) {
        if (it->action) {
          work = std::move(*it);
          q->entries.erase(it);
          haveWork = true;
          break;
        }
        if (Matches(it->msg, hwnd, filterMin, filterMax)) {
          *msg = it->msg;
          if (remove) q->entries.erase(it);
          found = true;
          break;
        }
      }
    }
    if (haveWork) {
      ++DispatchDepth();
      try {
        work.action();
      } catch (...) {
        --DispatchDepth();
        throw;
      }
      --DispatchDepth();
      continue;
    }
    if (found) {
      if (remove) TrackTaken(q, *msg);
      return TRUE;
    }
    break;
  }
  // The quit message comes when nothing else waits.
  if (q->quit && Matches(MSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}}, nullptr, filterMin, filterMax) &&
      hwnd == nullptr) {
    memset(msg, 0, sizeof *msg);
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(q->exitCode);
    msg->time = Backend()->Now();
    if (remove) q->quit = false;
    return TRUE;
  }
  return FALSE;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (hwnd && !IsLive(hwnd)) return -1;
  while (!PeekMessageW(msg, hwnd, filterMin, filterMax, PM_REMOVE)) Backend()->Wait(10);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_KEYUP &&
      msg->message != WM_SYSKEYUP)
    return FALSE;
  if (msg->message != WM_KEYDOWN) return TRUE;
  int vk = static_cast<int>(msg->wParam & 0xFF);
  char16_t ch = 0;
  switch (vk) {
    case VK_RETURN:
      ch = u'\r';
      break;
    case VK_BACK:
      ch = 8;
      break;
    case VK_TAB:
      ch = u'\t';
      break;
    case VK_ESCAPE:
      ch = 27;
      break;
    default:
      if (vk >= 'A' && vk <= 'Z' && (GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_MENU) & 0x8000))
        ch = static_cast<char16_t>(vk - 'A' + 1);
      break;
  }
  if (ch) {
    // Ahead of everything that waits, so the character follows its key-down.
    QueueEntry e;
    e.msg = *msg;
    e.msg.message = WM_CHAR;
    e.msg.wParam = ch;
    EvPlatWindow* w = LiveWindow(msg->hwnd);
    PostEntry(w ? w->queue : CurrentQueue(), e, true);
  }
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  QueueEntry e;
  e.msg = MSG{hwnd, message, wParam, lParam, Backend()->Now(), Input().cursor};
  if (!hwnd) {
    PostEntry(CurrentQueue(), e);
    return TRUE;
  }
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w) return FALSE;
  PostEntry(w->queue, e);
  return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsLive(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CallProc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  ThreadQueue* q = CurrentQueue();
  q->quit = true;
  q->exitCode = exitCode;
}

DWORD GetMessageTime() { return CurrentQueue()->lastTime; }

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          return SendMessageW(hwnd, WM_CLOSE, 0, 0);
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          return 0;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes, as the frame's menu would.
      if ((wParam & 0xFF) == VK_F4) return SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SETCURSOR:
      if (w->cls.cursor) {
        SetCursor(w->cls.cursor);
        return TRUE;
      }
      return FALSE;
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      ValidateRect(hwnd, nullptr);
      return 0;
  }
  return 0;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

SHORT GetKeyState(int vk) {
  if (vk <= 0 || vk > 255) return 0;
  BYTE k = CurrentQueue()->keys[vk];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
  if (vk <= 0 || vk > 255) return 0;
  return (Input().async[vk] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetKeyboardState(BYTE* keys) {
  if (!keys) return FALSE;
  memcpy(keys, CurrentQueue()->keys, 256);
  return TRUE;
}
