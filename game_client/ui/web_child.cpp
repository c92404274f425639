#include "ui/web_child.h"

#include <cstring>
#include <string>
#include <vector>

#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "ui/ui_layer_login.h"

namespace {

LRESULT PlatformWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return 0;
  if (message == WM_PAINT) {
    ValidateRect(hwnd, nullptr);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MainWindow() { return g_pEvBase ? reinterpret_cast<HWND>(g_pEvBase->GetMainWindow()) : nullptr; }

// The page's text in the ANSI code page; false when it does not convert.
bool ToAnsi(const std::u16string& text, std::string* out) {
  if (text.empty()) return false;
  const int chars = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), chars, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  out->assign(static_cast<size_t>(bytes), '\0');
  return WideCharToMultiByte(CP_ACP, 0, text.data(), chars, &(*out)[0], bytes, nullptr, nullptr) == bytes;
}

}  // namespace

CWebChild::CWebChild() : m_hWnd(nullptr) { std::memset(m_buffer, 0, sizeof m_buffer); }

CWebChild::~CWebChild() { DestroyWindow(); }

bool CWebChild::Create(const char* address, int32_t x, int32_t y, int32_t width, int32_t height) {
  WNDCLASSEXW wc;
  std::memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &PlatformWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = u"PlatformWnd";
  // A second registration fails harmlessly: the class is there.
  RegisterClassExW(&wc);
  m_hWnd = CreateWindowExW(0, u"PlatformWnd", u"Platform", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width,
                           height, MainWindow(), nullptr, wc.hInstance, nullptr);
  // A window without the control would stand empty over the login screen
  // and could never log in: no page then, and the layer keeps its form.
  if (!m_hWnd || !EmbedBrowserObject() || !DisplayHTMLPage(address)) {
    if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
      log->Warn("[CWebChild] no browser control to show %s at %d,%d %dx%d\n", address ? address : "", x, y, width,
                height);
    DestroyWindow();
    return false;
  }
  return true;
}

void CWebChild::DestroyWindow() {
  UnEmbedBrowserObject();
  if (!m_hWnd) return;
  ::DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  if (HWND main = MainWindow()) SetFocus(main);
}

void CWebChild::OnDocumentComplete(const IWebDocument& document) {
  std::u16string account, token;
  if (!document.GetElementText("account", &account) || !document.GetElementText("token", &token)) return;
  std::string ansiAccount, ansiToken;
  if (!ToAnsi(account, &ansiAccount) || !ToAnsi(token, &ansiToken)) return;
  UiLayerLogin* layer = UiLayerLogin::GetInstance();
  if (!layer) return;
  layer->SetLoginMode(UiLayerLogin::LOGIN_PLATFORM);
  layer->SetPlatformAccount(ansiAccount.c_str());
  layer->SetPlatformToken(ansiToken.c_str());
  layer->SetPlatformCredentialsReady(true);
}

int32_t CWebChild::GetIDOfName(const char* name) const {
  if (!name) return DISPID_NONE;
  if (std::strcmp(name, "cb_Agree") == 0) return DISPID_AGREE;
  if (std::strcmp(name, "cb_Refuse") == 0) return DISPID_REFUSE;
  return DISPID_NONE;
}

bool CWebChild::Invoke(int32_t id) { return id == DISPID_AGREE || id == DISPID_REFUSE; }
