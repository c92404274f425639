// The glfw back end: real windows on X11 through GLFW 3.3, each with an
// OpenGL compatibility-profile context. GLFW's callbacks only queue work;
// window procedures run later, in message order, outside GLFW's own calls.
// GLFW is opened when this back end starts (evplat/win32/glfw_lib.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "evplat/win32/glfw_lib.h"
#include "user_internal.h"

namespace evplat {
namespace {

// GLFW key numbers to virtual keys; 0 where Windows has no key for it.
int VirtualKeyOf(int key) {
  if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return '0' + (key - GLFW_KEY_0);
  if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return 'A' + (key - GLFW_KEY_A);
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F24) return VK_F1 + (key - GLFW_KEY_F1);
  if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) return VK_NUMPAD0 + (key - GLFW_KEY_KP_0);
  switch (key) {
    case GLFW_KEY_SPACE: return VK_SPACE;
    case GLFW_KEY_APOSTROPHE: return VK_OEM_7;
    case GLFW_KEY_COMMA: return VK_OEM_COMMA;
    case GLFW_KEY_MINUS: return VK_OEM_MINUS;
    case GLFW_KEY_PERIOD: return VK_OEM_PERIOD;
    case GLFW_KEY_SLASH: return VK_OEM_2;
    case GLFW_KEY_SEMICOLON: return VK_OEM_1;
    case GLFW_KEY_EQUAL: return VK_OEM_PLUS;
    case GLFW_KEY_LEFT_BRACKET: return VK_OEM_4;
    case GLFW_KEY_BACKSLASH: return VK_OEM_5;
    case GLFW_KEY_RIGHT_BRACKET: return VK_OEM_6;
    case GLFW_KEY_GRAVE_ACCENT: return VK_OEM_3;
    case GLFW_KEY_WORLD_1: return VK_OEM_102;
    case GLFW_KEY_ESCAPE: return VK_ESCAPE;
    case GLFW_KEY_ENTER: return VK_RETURN;
    case GLFW_KEY_TAB: return VK_TAB;
    case GLFW_KEY_BACKSPACE: return VK_BACK;
    case GLFW_KEY_INSERT: return VK_INSERT;
    case GLFW_KEY_DELETE: return VK_DELETE;
    case GLFW_KEY_RIGHT: return VK_RIGHT;
    case GLFW_KEY_LEFT: return VK_LEFT;
    case GLFW_KEY_DOWN: return VK_DOWN;
    case GLFW_KEY_UP: return VK_UP;
    case GLFW_KEY_PAGE_UP: return VK_PRIOR;
    case GLFW_KEY_PAGE_DOWN: return VK_NEXT;
    case GLFW_KEY_HOME: return VK_HOME;
    case GLFW_KEY_END: return VK_END;
    case GLFW_KEY_CAPS_LOCK: return VK_CAPITAL;
    case GLFW_KEY_SCROLL_LOCK: return VK_SCROLL;
    case GLFW_KEY_NUM_LOCK: return VK_NUMLOCK;
    case GLFW_KEY_PRINT_SCREEN: return VK_SNAPSHOT;
    case GLFW_KEY_PAUSE: return VK_PAUSE;
    case GLFW_KEY_KP_DECIMAL: return VK_DECIMAL;
    case GLFW_KEY_KP_DIVIDE: return VK_DIVIDE;
    case GLFW_KEY_KP_MULTIPLY: return VK_MULTIPLY;
    case GLFW_KEY_KP_SUBTRACT: return VK_SUBTRACT;
    case GLFW_KEY_KP_ADD: return VK_ADD;
    case GLFW_KEY_KP_ENTER: return VK_RETURN;
    case GLFW_KEY_LEFT_SHIFT: return VK_LSHIFT;
    case GLFW_KEY_LEFT_CONTROL: return VK_LCONTROL;
    case GLFW_KEY_LEFT_ALT: return VK_LMENU;
    case GLFW_KEY_LEFT_SUPER: return VK_LWIN;
    case GLFW_KEY_RIGHT_SHIFT: return VK_RSHIFT;
    case GLFW_KEY_RIGHT_CONTROL: return VK_RCONTROL;
    case GLFW_KEY_RIGHT_ALT: return VK_RMENU;
    case GLFW_KEY_RIGHT_SUPER: return VK_RWIN;
    case GLFW_KEY_MENU: return VK_APPS;
  }
  return 0;
}

HWND Owner(GLFWwindow* native) {
  HWND hwnd = static_cast<HWND>(g_glfw.glfwGetWindowUserPointer(native));
  return IsLive(hwnd) ? hwnd : nullptr;
}

void OnKey(GLFWwindow* native, int key, int, int action, int) {
  HWND hwnd = Owner(native);
  int vk = VirtualKeyOf(key);
  if (hwnd && vk) InputKey(hwnd, vk, action != GLFW_RELEASE, timeGetTime());
}

void OnChar(GLFWwindow* native, unsigned int codepoint) {
  HWND hwnd = Owner(native);
  if (!hwnd) return;
  DWORD now = timeGetTime();
  if (codepoint >= 0x10000 && codepoint <= 0x10FFFF) {
    codepoint -= 0x10000;
    InputChar(hwnd, static_cast<char16_t>(0xD800 + (codepoint >> 10)), now);
    InputChar(hwnd, static_cast<char16_t>(0xDC00 + (codepoint & 0x3FF)), now);
  } else if (codepoint < 0x10000) {
    InputChar(hwnd, static_cast<char16_t>(codepoint), now);
  }
}

void CursorOf(GLFWwindow* native, int* x, int* y) {
  double dx = 0, dy = 0;
  g_glfw.glfwGetCursorPos(native, &dx, &dy);
  *x = static_cast<int>(std::floor(dx));
  *y = static_cast<int>(std::floor(dy));
}

void OnMouseButton(GLFWwindow* native, int button, int action, int) {
  HWND hwnd = Owner(native);
  // GLFW numbers left, right, middle as our input path does.
  if (!hwnd || button > GLFW_MOUSE_BUTTON_MIDDLE) return;
  int x, y;
  CursorOf(native, &x, &y);
  InputMouseButton(hwnd, button, action == GLFW_PRESS, x, y, timeGetTime());
}

void OnCursorPos(GLFWwindow* native, double x, double y) {
  if (HWND hwnd = Owner(native))
    InputMouseMove(hwnd, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), timeGetTime());
}

void OnCursorEnter(GLFWwindow* native, int entered) {
  HWND hwnd = Owner(native);
  if (hwnd && !entered) InputMouseLeave(hwnd, timeGetTime());
}

void OnScroll(GLFWwindow* native, double, double yoffset) {
  HWND hwnd = Owner(native);
  if (!hwnd) return;
  int x, y;
  CursorOf(native, &x, &y);
  // One notch is one wheel delta.
  InputWheel(hwnd, static_cast<int>(std::lround(yoffset * WHEEL_DELTA)), x, y, timeGetTime());
}

void OnPos(GLFWwindow* native, int x, int y) {
  HWND hwnd = Owner(native);
  if (!hwnd) return;
  EvPlatWindow* w = LiveWindow(hwnd);
  if (w->client.left != x || w->client.top != y) InputMoved(hwnd, x, y);
}

void OnSize(GLFWwindow* native, int width, int height) {
  HWND hwnd = Owner(native);
  if (!hwnd) return;
  EvPlatWindow* w = LiveWindow(hwnd);
  // Minimising reports a zero size; the iconify callback says it instead.
  if (w->minimized || g_glfw.glfwGetWindowAttrib(native, GLFW_ICONIFIED) || width == 0 || height == 0) return;
  // Sizes the program asked for come back here too; only others are a drag.
  if (w->client.right - w->client.left == width && w->client.bottom - w->client.top == height) return;
  InputResize(hwnd, width, height, timeGetTime());
}

void OnIconify(GLFWwindow* native, int iconified) {
  if (HWND hwnd = Owner(native)) InputMinimize(hwnd, iconified != 0);
}

void OnFocus(GLFWwindow* native, int focused) {
  if (HWND hwnd = Owner(native)) InputActivate(hwnd, focused != 0);
}

void OnClose(GLFWwindow* native) {
  // The program decides: the close button becomes SC_CLOSE.
  g_glfw.glfwSetWindowShouldClose(native, GLFW_FALSE);
  if (HWND hwnd = Owner(native)) InputClose(hwnd);
}

void OnError(int code, const char* text) { fprintf(stderr, "evplat: glfw error 0x%X: %s\n", code, text); }

int BitsOf(const GLFWvidmode& m) {
  int bits = m.redBits + m.greenBits + m.blueBits;
  return bits > 16 ? 32 : 16;
}

class GlfwBackend : public UserBackend {
 public:
  const char* Name() const override { return "glfw"; }

  bool CreateNative(EvPlatWindow* w) override {
    g_glfw.glfwDefaultWindowHints();
    g_glfw.glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    g_glfw.glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    g_glfw.glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    g_glfw.glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    g_glfw.glfwWindowHint(GLFW_RESIZABLE, (w->style & WS_THICKFRAME) ? GLFW_TRUE : GLFW_FALSE);
    g_glfw.glfwWindowHint(GLFW_DECORATED, Decorated(w->style) ? GLFW_TRUE : GLFW_FALSE);
    g_glfw.glfwWindowHint(GLFW_FLOATING, w->topmost ? GLFW_TRUE : GLFW_FALSE);
    int width = std::max<int>(1, w->client.right - w->client.left);
    int height = std::max<int>(1, w->client.bottom - w->client.top);
    GLFWwindow* native = g_glfw.glfwCreateWindow(width, height, Utf16ToUtf8(w->title).c_str(), nullptr, nullptr);
    if (!native) return false;
    g_glfw.glfwSetWindowPos(native, w->client.left, w->client.top);
    g_glfw.glfwSetWindowUserPointer(native, w);
    g_glfw.glfwSetKeyCallback(native, OnKey);
    g_glfw.glfwSetCharCallback(native, OnChar);
    g_glfw.glfwSetMouseButtonCallback(native, OnMouseButton);
    g_glfw.glfwSetCursorPosCallback(native, OnCursorPos);
    g_glfw.glfwSetCursorEnterCallback(native, OnCursorEnter);
    g_glfw.glfwSetScrollCallback(native, OnScroll);
    g_glfw.glfwSetWindowPosCallback(native, OnPos);
    g_glfw.glfwSetWindowSizeCallback(native, OnSize);
    g_glfw.glfwSetWindowIconifyCallback(native, OnIconify);
    g_glfw.glfwSetWindowFocusCallback(native, OnFocus);
    g_glfw.glfwSetWindowCloseCallback(native, OnClose);
    w->native = native;
    if (w->icon) SetIcon(w, w->icon);
    return true;
  }

  void DestroyNative(EvPlatWindow* w) override {
    GLFWwindow* native = Native(w);
    g_glfw.glfwSetWindowUserPointer(native, nullptr);
    if (g_glfw.glfwGetCurrentContext() == native) g_glfw.glfwMakeContextCurrent(nullptr);
    g_glfw.glfwDestroyWindow(native);
  }

  void SetTitle(EvPlatWindow* w) override { g_glfw.glfwSetWindowTitle(Native(w), Utf16ToUtf8(w->title).c_str()); }

  void SetClientRect(EvPlatWindow* w) override {
    g_glfw.glfwSetWindowPos(Native(w), w->client.left, w->client.top);
    g_glfw.glfwSetWindowSize(Native(w), std::max<int>(1, w->client.right - w->client.left),
                             std::max<int>(1, w->client.bottom - w->client.top));
  }

  void Show(EvPlatWindow* w, int how) override {
    switch (how) {
      case 0: g_glfw.glfwHideWindow(Native(w)); break;
      case 1: g_glfw.glfwShowWindow(Native(w)); break;
      case 2: g_glfw.glfwIconifyWindow(Native(w)); break;
      default: g_glfw.glfwRestoreWindow(Native(w)); break;
    }
  }

  void SetStyle(EvPlatWindow* w) override {
    g_glfw.glfwSetWindowAttrib(Native(w), GLFW_DECORATED, Decorated(w->style) ? GLFW_TRUE : GLFW_FALSE);
    g_glfw.glfwSetWindowAttrib(Native(w), GLFW_RESIZABLE, (w->style & WS_THICKFRAME) ? GLFW_TRUE : GLFW_FALSE);
  }

  void SetTopmost(EvPlatWindow* w, bool topmost) override {
    g_glfw.glfwSetWindowAttrib(Native(w), GLFW_FLOATING, topmost ? GLFW_TRUE : GLFW_FALSE);
  }

  void Focus(EvPlatWindow* w) override {
    if (w->visible && !g_glfw.glfwGetWindowAttrib(Native(w), GLFW_FOCUSED)) g_glfw.glfwFocusWindow(Native(w));
  }

  void SetIcon(EvPlatWindow* w, HICON icon) override {
    int width = 0, height = 0;
    const uint32_t* argb = EvPlatGetIconPixels(icon);
    if (!argb || !EvPlatGetIconInfo(icon, &width, &height, nullptr, nullptr)) {
      g_glfw.glfwSetWindowIcon(Native(w), 0, nullptr);
      return;
    }
    std::vector<unsigned char> rgba = Rgba(argb, width, height);
    GLFWimage image = {width, height, rgba.data()};
    g_glfw.glfwSetWindowIcon(Native(w), 1, &image);
  }

  void SetCursorShape(HCURSOR cursor, bool visible) override {
    GLFWcursor* shape = cursor ? CursorFor(cursor) : nullptr;
    for (HWND hwnd : LiveWindows()) {
      EvPlatWindow* w = LiveWindow(hwnd);
      if (!w || !w->native) continue;
      // A null cursor takes the pointer off the screen, as on Windows.
      g_glfw.glfwSetInputMode(Native(w), GLFW_CURSOR, visible && cursor ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
      g_glfw.glfwSetCursor(Native(w), shape);
    }
  }

  void ForgetPicture(HICON icon) override {
    auto it = m_cursors.find(icon);
    if (it == m_cursors.end()) return;
    g_glfw.glfwDestroyCursor(it->second);
    m_cursors.erase(it);
  }

  void SetCursorPos(int x, int y) override {
    EvPlatWindow* w = LiveWindow(GetActiveWindow());
    if (w && w->native) g_glfw.glfwSetCursorPos(Native(w), x - w->client.left, y - w->client.top);
  }

  void Pump() override {
    g_glfw.glfwPollEvents();
    CheckResizeSettled(timeGetTime());
  }

  void Wait(DWORD milliseconds) override { g_glfw.glfwWaitEventsTimeout(milliseconds / 1000.0); }

  DWORD Now() override { return timeGetTime(); }

  std::vector<DisplayDevice>& Displays() override {
    if (!m_displaysRead) ReadDisplays();
    return m_displays;
  }

  bool ChangeMode(const DisplayMode* mode) override {
    // An X11 desktop keeps its mode: only the one in force is accepted.
    if (!mode) return true;
    std::vector<DisplayDevice>& d = Displays();
    for (const DisplayDevice& dev : d)
      if (dev.primary)
        return dev.current.width == mode->width && dev.current.height == mode->height &&
               dev.current.bits == mode->bits;
    return false;
  }

  bool GetClipboard(std::string* utf8) override {
    const char* text = g_glfw.glfwGetClipboardString(nullptr);
    if (!text) return false;
    *utf8 = text;
    return true;
  }

  void SetClipboard(const std::string& utf8) override { g_glfw.glfwSetClipboardString(nullptr, utf8.c_str()); }

  bool GlMakeCurrent(EvPlatWindow* w) override {
    g_glfw.glfwMakeContextCurrent(Native(w));
    return g_glfw.glfwGetCurrentContext() == Native(w);
  }

  void GlSwap(EvPlatWindow* w) override { g_glfw.glfwSwapBuffers(Native(w)); }

  void* GlProc(const char* name) override {
    // GLFW looks procedures up in the current context only.
    if (!g_glfw.glfwGetCurrentContext()) return nullptr;
    return reinterpret_cast<void*>(g_glfw.glfwGetProcAddress(name));
  }

  bool GlDrawableSize(EvPlatWindow* w, int* width, int* height) override {
    g_glfw.glfwGetFramebufferSize(Native(w), width, height);
    return true;
  }

 private:
  static GLFWwindow* Native(EvPlatWindow* w) { return static_cast<GLFWwindow*>(w->native); }
  static bool Decorated(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME); }

  static std::vector<unsigned char> Rgba(const uint32_t* argb, int width, int height) {
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
      rgba[4 * i + 0] = static_cast<unsigned char>(argb[i] >> 16);
      rgba[4 * i + 1] = static_cast<unsigned char>(argb[i] >> 8);
      rgba[4 * i + 2] = static_cast<unsigned char>(argb[i]);
      rgba[4 * i + 3] = static_cast<unsigned char>(argb[i] >> 24);
    }
    return rgba;
  }

  GLFWcursor* CursorFor(HCURSOR cursor) {
    auto it = m_cursors.find(cursor);
    if (it != m_cursors.end()) return it->second;
    int width = 0, height = 0, hotX = 0, hotY = 0;
    const uint32_t* argb = EvPlatGetIconPixels(cursor);
    if (!argb || !EvPlatGetIconInfo(cursor, &width, &height, &hotX, &hotY)) return nullptr;
    std::vector<unsigned char> rgba = Rgba(argb, width, height);
    GLFWimage image = {width, height, rgba.data()};
    GLFWcursor* shape = g_glfw.glfwCreateCursor(&image, hotX, hotY);
    if (shape) m_cursors[cursor] = shape;
    return shape;
  }

  void ReadDisplays() {
    m_displaysRead = true;
    int count = 0;
    GLFWmonitor** monitors = g_glfw.glfwGetMonitors(&count);
    GLFWmonitor* primary = g_glfw.glfwGetPrimaryMonitor();
    for (int i = 0; i < count; ++i) {
      DisplayDevice d;
      d.name = "\\\\.\\DISPLAY" + std::to_string(i + 1);
      const char* name = g_glfw.glfwGetMonitorName(monitors[i]);
      d.description = name ? name : "Monitor";
      d.primary = monitors[i] == primary;
      int modeCount = 0;
      const GLFWvidmode* modes = g_glfw.glfwGetVideoModes(monitors[i], &modeCount);
      for (int k = 0; k < modeCount; ++k) {
        DisplayMode m = {modes[k].width, modes[k].height, BitsOf(modes[k]), modes[k].refreshRate};
        bool seen = false;
        for (const DisplayMode& o : d.modes)
          seen = seen || (o.width == m.width && o.height == m.height && o.bits == m.bits && o.refresh == m.refresh);
        if (!seen) d.modes.push_back(m);
      }
      if (const GLFWvidmode* cur = g_glfw.glfwGetVideoMode(monitors[i]))
        d.current = d.desktop = DisplayMode{cur->width, cur->height, BitsOf(*cur), cur->refreshRate};
      m_displays.push_back(d);
    }
  }

  std::map<HCURSOR, GLFWcursor*> m_cursors;
  std::vector<DisplayDevice> m_displays;
  bool m_displaysRead = false;
};

}  // namespace

UserBackend* MakeGlfwBackend() {
  std::string why;
  if (!LoadGlfw(&why)) {
    fprintf(stderr, "evplat: no glfw: %s\n", why.c_str());
    return nullptr;
  }
  g_glfw.glfwSetErrorCallback(OnError);
  if (!g_glfw.glfwInit()) return nullptr;
  return new GlfwBackend();
}

}  // namespace evplat
