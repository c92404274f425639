// The null back end (a virtual screen, scripted input, a call log), the
// choice of back end, and the OpenGL seam's forwarders.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "evplat/win32/key_script.h"
#include "evplat/win32/user_null.h"
#include "user_internal.h"

namespace evplat {
namespace {

const char* PictureName(HCURSOR cursor) {
  if (!cursor) return "none";
  if (cursor == LoadCursorA(nullptr, IDC_ARROW)) return "arrow";
  return "picture";
}

class NullBackend : public UserBackend {
 public:
  NullBackend() { ResetDisplays(); }

  const char* Name() const override { return "null"; }

  bool CreateNative(EvPlatWindow* w) override {
    Log("create %dx%d at %d,%d \"%s\"", int(w->client.right - w->client.left),
        int(w->client.bottom - w->client.top), int(w->client.left), int(w->client.top),
        Utf16ToUtf8(w->title).c_str());
    w->native = this;
    return true;
  }
  void DestroyNative(EvPlatWindow*) override { Log("destroy"); }
  void SetTitle(EvPlatWindow* w) override { Log("title \"%s\"", Utf16ToUtf8(w->title).c_str()); }
  void SetClientRect(EvPlatWindow* w) override {
    Log("move %d,%d %dx%d", int(w->client.left), int(w->client.top), int(w->client.right - w->client.left),
        int(w->client.bottom - w->client.top));
  }
  void Show(EvPlatWindow*, int how) override {
    static const char* kHow[4] = {"hide", "show", "minimize", "restore"};
    Log("%s", kHow[how & 3]);
  }
  void SetStyle(EvPlatWindow* w) override { Log("style %08X", unsigned(w->style)); }
  void SetTopmost(EvPlatWindow*, bool topmost) override { Log("topmost %d", topmost ? 1 : 0); }
  void Focus(EvPlatWindow*) override { Log("focus"); }
  void SetIcon(EvPlatWindow*, HICON icon) override { Log("icon %s", icon ? "set" : "none"); }
  void SetCursorShape(HCURSOR cursor, bool visible) override {
    Log("cursor %s%s", PictureName(cursor), visible ? "" : " hidden");
  }
  void ForgetPicture(HICON) override {}
  void SetCursorPos(int x, int y) override { Log("cursorpos %d,%d", x, y); }
  // The key script plays into the first shown top-level window; the one
  // EVPLAT_KEY_SCRIPT names is loaded on the first pump.
  void Pump() override {
    if (!m_scriptTried) {
      m_scriptTried = true;
      const char* path = getenv("EVPLAT_KEY_SCRIPT");
      if (path && *path) EvPlatKeyScriptLoad(path);
    }
    if (!EvPlatKeyScriptRunning()) return;
    for (HWND hwnd : LiveWindows()) {
      EvPlatWindow* w = LiveWindow(hwnd);
      if (w && w->native && w->visible && !w->parent) {
        EvPlatKeyScriptStep(hwnd);
        return;
      }
    }
  }
  void Wait(DWORD milliseconds) override { Sleep(milliseconds); }
  DWORD Now() override { return m_time; }
  std::vector<DisplayDevice>& Displays() override { return m_displays; }
  bool ChangeMode(const DisplayMode* mode) override {
    DisplayDevice& d = m_displays[0];
    d.current = mode ? *mode : d.desktop;
    Log("display %dx%dx%d@%d", d.current.width, d.current.height, d.current.bits, d.current.refresh);
    return true;
  }
  bool GetClipboard(std::string* utf8) override {
    *utf8 = m_clipboard;
    return true;
  }
  void SetClipboard(const std::string& utf8) override { m_clipboard = utf8; }
  bool GlMakeCurrent(EvPlatWindow*) override { return false; }
  void GlSwap(EvPlatWindow*) override {}
  void* GlProc(const char*) override { return nullptr; }
  bool GlDrawableSize(EvPlatWindow*, int*, int*) override { return false; }
  void Note(const char* what) override { Log("%s", what); }

  void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(m_lock);
    m_log.push_back(line);
  }

  void ResetDisplays() {
    DisplayDevice d;
    d.name = "\\\\.\\DISPLAY1";
    d.description = "Null Display Adapter";
    d.primary = true;
    static const int kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}};
    for (const auto& s : kSizes)
      for (int bits : {16, 32})
        for (int refresh : {60, 75}) d.modes.push_back(DisplayMode{s[0], s[1], bits, refresh});
    d.current = d.desktop = DisplayMode{EVPLAT_NULL_SCREEN_WIDTH, EVPLAT_NULL_SCREEN_HEIGHT, 32, 60};
    m_displays.assign(1, d);
  }

  std::mutex m_lock;
  std::vector<std::string> m_log;
  std::vector<DisplayDevice> m_displays;
  std::string m_clipboard;
  DWORD m_time = 1000;
  bool m_scriptTried = false;
};

NullBackend* g_null = nullptr;

UserBackend* Choose() {
  const char* want = getenv("EVPLAT_WINDOW");
  bool glfw = want && *want ? strcmp(want, "glfw") == 0 : (getenv("DISPLAY") && *getenv("DISPLAY"));
  if (want && *want && strcmp(want, "glfw") != 0 && strcmp(want, "null") != 0)
    fprintf(stderr, "evplat: EVPLAT_WINDOW=%s is not a window back end; using null\n", want);
  if (glfw) {
    if (UserBackend* b = MakeGlfwBackend()) return b;
    fprintf(stderr, "evplat: the glfw window back end cannot start; using null\n");
  }
  g_null = new NullBackend();
  return g_null;
}

// Script calls act only on the null back end and on live windows.
NullBackend* Script(HWND hwnd) {
  if (!NullBackendInUse() || (hwnd && !IsLive(hwnd))) return nullptr;
  return g_null;
}

}  // namespace

UserBackend* Backend() {
  static UserBackend* backend = Choose();
  return backend;
}

UserBackend* NullBackendInUse() { return Backend() == g_null ? g_null : nullptr; }

UserBackend* MakeNullBackend() { return new NullBackend(); }

}  // namespace evplat

using namespace evplat;

const char* EvPlatWindowBackend() { return Backend()->Name(); }

bool EvPlatGlMakeCurrent(HWND hwnd) {
  EvPlatWindow* w = LiveWindow(hwnd);
  return w && w->native && Backend()->GlMakeCurrent(w);
}

void EvPlatGlSwapBuffers(HWND hwnd) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (w && w->native) Backend()->GlSwap(w);
}

void* EvPlatGlGetProcAddress(const char* name) { return name ? Backend()->GlProc(name) : nullptr; }

bool EvPlatGlGetDrawableSize(HWND hwnd, int* width, int* height) {
  EvPlatWindow* w = LiveWindow(hwnd);
  if (!w || !w->native || !width || !height) return false;
  return Backend()->GlDrawableSize(w, width, height);
}

// ---- scripted input -----------------------------------------------------------------

bool EvPlatNullKey(HWND hwnd, int vk, bool down) {
  NullBackend* b = Script(hwnd);
  if (!b || !hwnd || vk <= 0 || vk > 255) return false;
  InputKey(hwnd, vk, down, b->Now());
  return true;
}

bool EvPlatNullKeyPress(HWND hwnd, int vk, char16_t character) {
  if (!EvPlatNullKey(hwnd, vk, true)) return false;
  if (character) InputChar(hwnd, character, g_null->Now());
  return EvPlatNullKey(hwnd, vk, false);
}

bool EvPlatNullType(HWND hwnd, const char16_t* text) {
  NullBackend* b = Script(hwnd);
  if (!b || !hwnd || !text) return false;
  for (; *text; ++text) InputChar(hwnd, *text, b->Now());
  return true;
}

bool EvPlatNullMouseMove(HWND hwnd, int x, int y) {
  NullBackend* b = Script(hwnd);
  if (!b || !hwnd) return false;
  InputMouseMove(hwnd, x, y, b->Now());
  return true;
}

bool EvPlatNullMouseButton(HWND hwnd, int button, bool down, int x, int y) {
  NullBackend* b = Script(hwnd);
  if (!b || !hwnd || button < 0 || button > 2) return false;
  InputMouseButton(hwnd, button, down, x, y, b->Now());
  return true;
}

bool EvPlatNullClick(HWND hwnd, int button, int x, int y) {
  return EvPlatNullMouseButton(hwnd, button, true, x, y) && EvPlatNullMouseButton(hwnd, button, false, x, y);
}

bool EvPlatNullWheel(HWND hwnd, int notches, int x, int y) {
  NullBackend* b = Script(hwnd);
  if (!b || !hwnd || notches == 0) return false;
  InputWheel(hwnd, notches * WHEEL_DELTA, x, y, b->Now());
  return true;
}

bool EvPlatNullClose(HWND hwnd) {
  NullBackend* b = Script(hwnd);
  if (!b || !hwnd) return false;
  b->Log("close button");
  InputClose(hwnd);
  return true;
}

bool EvPlatNullResizeDrag(HWND hwnd, const std::vector<SIZE>& steps) {
  NullBackend* b = Script(hwnd);
  if (!b || !hwnd || steps.empty()) return false;
  for (const SIZE& s : steps) InputResize(hwnd, s.cx, s.cy, b->Now());
  InputEndResize();
  return true;
}

bool EvPlatNullActivate(HWND hwnd, bool active) {
  NullBackend* b = Script(hwnd);
  if (!b || !hwnd) return false;
  InputActivate(hwnd, active);
  return true;
}

bool EvPlatNullMinimize(HWND hwnd, bool minimized) {
  NullBackend* b = Script(hwnd);
  if (!b || !hwnd) return false;
  InputMinimize(hwnd, minimized);
  return true;
}

namespace {
std::atomic<unsigned long> g_presents{0};
}  // namespace

unsigned long EvPlatNullPresentCount() { return g_presents.load(); }

void EvPlatNullPresented(HWND hwnd) {
  ++g_presents;
  static const bool paced = [] {
    const char* want = getenv("EVPLAT_NULL_VSYNC");
    return want && strcmp(want, "1") == 0;
  }();
  NullBackend* b = paced ? Script(hwnd) : nullptr;
  if (!b || !hwnd) return;
  const int refresh = b->m_displays[0].current.refresh > 0 ? b->m_displays[0].current.refresh : 60;
  using Clock = std::chrono::steady_clock;
  const Clock::duration period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / refresh;
  // The refresh after the last present; a frame that took longer than a
  // refresh waits for none and starts the count anew, as a late swap does.
  static Clock::time_point next;
  const Clock::time_point now = Clock::now();
  if (now < next) {
    std::this_thread::sleep_until(next);
    next += period;
  } else {
    next = now + period;
  }
}

void EvPlatNullAdvanceTime(DWORD milliseconds) {
  if (NullBackend* b = Script(nullptr)) b->m_time += milliseconds;
}

std::string EvPlatNullClipboardUtf8() {
  NullBackend* b = Script(nullptr);
  return b ? b->m_clipboard : std::string();
}

void EvPlatNullSetClipboardUtf8(const std::string& text) {
  if (NullBackend* b = Script(nullptr)) b->m_clipboard = text;
}

std::vector<std::string> EvPlatNullCallLog() {
  NullBackend* b = Script(nullptr);
  if (!b) return {};
  std::lock_guard<std::mutex> guard(b->m_lock);
  return b->m_log;
}

void EvPlatNullClearCallLog() {
  NullBackend* b = Script(nullptr);
  if (!b) return;
  std::lock_guard<std::mutex> guard(b->m_lock);
  b->m_log.clear();
}

void EvPlatNullReset() {
  NullBackend* b = Script(nullptr);
  if (!b) return;
  // Windows go quietly: their procedures may belong to objects already gone.
  for (HWND hwnd : LiveWindows())
    if (EvPlatWindow* w = LiveWindow(hwnd)) w->proc = DefWindowProcW;
  for (HWND hwnd : LiveWindows())
    if (IsLive(hwnd)) DestroyWindow(hwnd);
  CollectDestroyedWindows();
  ResetClasses();
  ResetInput();
  ResetCursorState();
  b->ResetDisplays();
  b->m_clipboard.clear();
  b->m_time = 1000;
  std::lock_guard<std::mutex> guard(b->m_lock);
  b->m_log.clear();
}
