// The login screen's platform page: a child window of the main window named
// "Platform" (class "PlatformWnd") hosting the browser control at the
// screen rectangle the login layer gives. When a loaded page has elements
// "account" and "token" with texts, both go to the login layer in the ANSI
// code page (login mode 1, then the credentials-ready flag, which makes the
// layer log in). The page's script may call "cb_Agree" and "cb_Refuse".
//
// Failure rule: without a window or a browser control (never one here)
// Create answers false, leaves no window and says so on the root log; a
// page without both texts, or with texts that do not convert, changes
// nothing. Main thread only.
#pragma once

#include <cstdint>

#include "evplat/web/web.h"

class CWebChild : public WebBrowser {
 public:
  enum { DISPID_AGREE = 1, DISPID_REFUSE = 2, BUFFER_SIZE = 512 };

  CWebChild();
  ~CWebChild() override;

  bool Create(const char* address, int32_t x, int32_t y, int32_t width, int32_t height);
  // Destroys the window and gives the keyboard focus back to the main window.
  void DestroyWindow();
  HWND GetWindow() const { return m_hWnd; }

  void OnDocumentComplete(const IWebDocument& document) override;
  int32_t GetIDOfName(const char* name) const override;
  bool Invoke(int32_t id) override;

 protected:
  HWND GetHostWindow() const override { return m_hWnd; }

 private:
  HWND m_hWnd;
  char m_buffer[BUFFER_SIZE];
};
