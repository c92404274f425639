// Shared by the Direct3D 8 device tests: a started engine base with the
// window engine and the graph engine making an "EvgDeviceD3D8" on a 320x240
// main window (record or gl back end), a framework that writes every device
// and render event it gets, the root log's lines, and pixel read-back.
#pragma once

#include <evplat/d3d8/d3d8.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/dx8/evg_device_d3d8.h"
#include "graph/evg_framework.h"

namespace dx8test {

// Every event the framework got, in order ("DeviceCreate", "FrameMove", ...).
std::vector<std::string>& Events();
// Every root-log message since the base started.
std::vector<std::string>& LogLines();
bool Logged(const std::string& line);
// The events from the first that equals `first` on.
std::vector<std::string> EventsFrom(const std::string& first);

class EventFramework : public ev_graph::EvFramework {
  EV_OBJECT_DECLARE(EventFramework)

 public:
  void OnDeviceCreate() override { Events().push_back("DeviceCreate"); }
  void OnDeviceReset() override { Events().push_back("DeviceReset"); }
  void OnDeviceLost() override { Events().push_back("DeviceLost"); }
  void OnDeviceDestroy() override { Events().push_back("DeviceDestroy"); }
  void OnRenderBegin() override { Events().push_back("RenderBegin"); }
  void OnRenderScene() override;
  void OnRenderEnd() override { Events().push_back("RenderEnd"); }
  void OnRenderClearZ() override { Events().push_back("RenderClearZ"); }
  void OnFrameMove(float) override { Events().push_back("FrameMove"); }

  // Drawn inside "RenderScene" when set.
  static void (*s_renderScene)(ev_graph_dx8::EvgDeviceD3D8* device);
};

class Dx8Test : public ::testing::Test {
 protected:
  // backend: "record" or "gl". extraIni is added to the configuration.
  explicit Dx8Test(const char* backend = "record") : m_backend(backend) {}
  void SetUp() override;
  void TearDown() override;
  // Starts the base with a window of that size; false when the engines did
  // not start.
  bool Start(const std::string& extraIni = "", int width = 320, int height = 240);
  void Stop();

  ev_graph_dx8::EvgDeviceD3D8* Device() const { return m_device; }
  IDirect3DDevice8* Platform() const {
    return m_device ? static_cast<IDirect3DDevice8*>(m_device->GetPlatformDevice()) : nullptr;
  }
  // The back buffer's pixel as packed ARGB (gl back end).
  DWORD Pixel(UINT x, UINT y);
  // The whole back buffer row by row as packed ARGB, its size in width and
  // height; empty when it cannot be read.
  std::vector<DWORD> BackBuffer(UINT* width, UINT* height);

  const char* m_backend;
  bool m_started = false;
  ev_graph_dx8::EvgDeviceD3D8* m_device = nullptr;
};

// Asserts throw their text; the text thrown by f, or "" when nothing was.
template <typename F>
std::string Thrown(F f) {
  try {
    f();
  } catch (const char* text) {
    return text;
  }
  return "";
}

}  // namespace dx8test
