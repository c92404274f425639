// Shared by the Direct3D 8 layer's tests: a device on the chosen back end
// and the lines the layer logged.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "evplat/d3d8/d3d8.h"
#include "evplat/d3d8/d3d8_record.h"

namespace d3d8test {

inline std::vector<std::string>& LogLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void CaptureLog(EvD3D8LogLevel, const char* text) { LogLines().push_back(text); }

// Whether a logged line contains the text.
inline bool Logged(const std::string& text) {
  for (const std::string& l : LogLines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

inline D3DPRESENT_PARAMETERS Windowed(UINT w, UINT h, bool depth = true) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = w;
  pp.BackBufferHeight = h;
  pp.BackBufferFormat = D3DFMT_A8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = depth ? TRUE : FALSE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  return pp;
}

class DeviceTest : public ::testing::Test {
 protected:
  explicit DeviceTest(const char* backend) : m_backend(backend) {}

  void SetUp() override {
    setenv("EVPLAT_D3D8", m_backend, 1);
    EvD3D8RecordReset();
    LogLines().clear();
    EvD3D8SetLogHook(CaptureLog);
    m_live = EvD3D8LiveObjects();
    m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = Windowed(kWidth, kHeight);
    ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_dev),
              D3D_OK);
  }

  void TearDown() override {
    // What the layer said helps to read a failure.
    if (HasFailure())
      for (const std::string& l : LogLines()) std::printf("d3d8 log: %s\n", l.c_str());
    if (m_dev) {
      EXPECT_EQ(m_dev->Release(), 0u);
    }
    if (m_d3d) {
      EXPECT_EQ(m_d3d->Release(), 0u);
    }
    // Every object the test made is gone again.
    EXPECT_EQ(EvD3D8LiveObjects(), m_live);
    EvD3D8SetLogHook(nullptr);
  }

  static constexpr UINT kWidth = 64;
  static constexpr UINT kHeight = 48;
  const char* m_backend;
  UINT m_live = 0;
  IDirect3D8* m_d3d = nullptr;
  IDirect3DDevice8* m_dev = nullptr;
};

}  // namespace d3d8test
