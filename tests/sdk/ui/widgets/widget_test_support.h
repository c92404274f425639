// Shared by the widget tests: a started desktop with one layer "L", images
// made by name, the test font's record of drawn texts, and the Control key
// held through the null window back end.
#pragma once

#include <evplat/win32/user.h>
#include <evplat/win32/user_null.h>

#include <string>

#include "../ui_test_support.h"

namespace uitest {

class WidgetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
    m_layer = MakeLayer("L");
  }
  void TearDown() override {
    if (m_hwnd) {
      HoldControl(false);
      DestroyWindow(m_hwnd);
      EvPlatNullReset();
    }
    if (m_layer) m_layer->Release();
    for (IUiImage* image : m_madeImages) image->Release();
    UiTest::TearDown();
  }
  // An image that remembers its file name; the test keeps one reference.
  IUiImage* Img(const std::string& name) {
    IUiImage* image = m_images->CreateImage(name.c_str());
    m_madeImages.push_back(image);
    return image;
  }
  TestFont* Font() { return static_cast<TestFont*>(m_fonts->FindFont("normal")); }
  // The device's calls since the last look, then forgotten.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    calls.swap(m_device->calls);
    return calls;
  }
  // The Control key as the window's key state says, through taken messages.
  void HoldControl(bool down) {
    if (!m_hwnd) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = u"widgettest";
      RegisterClassExW(&wc);
      m_hwnd = CreateWindowExW(0, u"widgettest", u"w", WS_VISIBLE, 0, 0, 320, 200, nullptr, nullptr, nullptr,
                               nullptr);
      ASSERT_NE(m_hwnd, nullptr);
    }
    ASSERT_TRUE(EvPlatNullKey(m_hwnd, VK_LCONTROL, down));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  EvUiLayer* m_layer = nullptr;
  HWND m_hwnd = nullptr;
  std::vector<IUiImage*> m_madeImages;
};

}  // namespace uitest
