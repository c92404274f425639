// Shared by the graph tests: a device class of our own ("TestDevice") that
// writes what is asked of it, a framework ("TestFramework") that writes every
// handler it gets with its arguments, an engine that taps the root log from
// the start of the engine list, and a fixture that starts the base from an
// inline ini.
#pragma once

#include <evplat/win32/user.h>
#include <evplat/win32/user_null.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_engine.h"
#include "base/core/ev_log.h"
#include "graph/evg_device.h"
#include "graph/evg_framework.h"
#include "graph/evg_graph.h"
#include "../../support/graph/no_platform_textures.h"
#include "graph/evg_texture.h"
#include "graph/window.h"
#include "graph/window_win32.h"
#include "record_device_base.h"

namespace graphtest {

// Everything the test classes do, in order.
std::vector<std::string>& Calls();
// Every root-log message since the tap engine started.
std::vector<std::string>& LogLines();
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

class TestTextures : public NoPlatformTextures {
 public:
  void ReleaseAll() override { Calls().push_back("textures.ReleaseAll"); }
  void Dump(bool toFile) override { Calls().push_back(Fmt("textures.Dump %d", toFile ? 1 : 0)); }
  bool ReleaseTexture(uint32_t id) override {
    Calls().push_back(Fmt("textures.Release %u", id));
    return true;
  }
  bool UseTexture(int32_t stage, uint32_t id) override {
    Calls().push_back(Fmt("textures.Use %d %u", stage, id));
    return true;
  }
  // Sizes a test gives to ids it makes up; other ids ask the manager.
  const int32_t* GetTextureSize(uint32_t id) override {
    auto it = sizes.find(id);
    return it != sizes.end() ? it->second.data() : ev_graph::EvgTextureImp::GetTextureSize(id);
  }
  std::map<uint32_t, std::array<int32_t, 2>> sizes;
  // Locks of lockId hand out lockPixels (lockWidth x lockHeight, rows
  // lockPitch bytes apart); other ids ask the manager.
  bool LockTexture(uint32_t id, ev_graph::EvgTextureLock& lock) override {
    if (id != lockId || !lockPixels) return ev_graph::EvgTextureImp::LockTexture(id, lock);
    ++locks;
    lock.listIndex = 0;
    lock.width = lockWidth;
    lock.height = lockHeight;
    lock.pitch = lockPitch;
    lock.bits = lockPixels;
    return true;
  }
  void UnlockTexture(ev_graph::EvgTextureLock& lock) override {
    if (lock.bits && lock.bits == lockPixels) {
      ++unlocks;
      return;
    }
    ev_graph::EvgTextureImp::UnlockTexture(lock);
  }
  uint32_t lockId = 0;
  void* lockPixels = nullptr;
  int32_t lockWidth = 0, lockHeight = 0, lockPitch = 0;
  int locks = 0, unlocks = 0;
};

// The do-nothing device with what the graph tests watch written to Calls().
class TestDevice : public RecordDeviceBase {
  EV_OBJECT_DECLARE(TestDevice)

 public:
  static bool s_createResult;

  TestDevice();
  ~TestDevice() override;

  int Tick() override;
  int RenderScene() override;
  bool Clear(bool, bool, bool, uint32_t, float, uint32_t) override;
  bool ApplyVertexFormat() override;
  bool SetRenderTarget(void* colour, void* depth) override {
    Calls().push_back(Fmt("SetRenderTarget %u %s", colour ? static_cast<ev_graph::EvgTextureRecord*>(colour)->id : 0u,
                          depth == reinterpret_cast<void*>(-1) ? "backbuffer-depth" : depth ? "texture" : "none"));
    return m_setRenderTargetResult;
  }
  uint32_t GetAvailableTextureMem() override { return m_availableTextureMem; }
  bool ResetRenderTarget() override {
    Calls().push_back("ResetRenderTarget");
    return true;
  }
  bool SetRenderState(int32_t state, uint32_t value) override;
  uint32_t GetRenderState(int32_t state) override { return state >= 0 && state < 24 ? m_states[state] : 0; }
  int32_t SetTransform(ev_graph::EvgTransformMode mode, const EvMatrix4& m) override;
  int32_t GetTransform(ev_graph::EvgTransformMode mode, EvMatrix4& m) override;
  bool SetMaterial(const ev_graph::EvgMaterial& m) override {
    m_material = m;
    Calls().push_back(Fmt("SetMaterial %08X %08X %08X %08X", m.diffuse, m.ambient, m.specular, m.emissive));
    return true;
  }
  int32_t BeginRenderParam(ev_graph::EvRenderParam& param) override;
  // Keeps the vertex format and the floats of the last unbuffered draw.
  bool DrawPrimitive(ev_graph::EvgPrimitiveType type, const void* vertices, int32_t count,
                     int32_t primitives) override;
  int32_t OnWindowResized() override {
    Calls().push_back("OnWindowResized");
    return 0;
  }
  bool ToggleFullscreen() override {
    Calls().push_back("ToggleFullscreen");
    return true;
  }
  bool SetFullscreenMode(int32_t width, int32_t height, int32_t bits) override {
    Calls().push_back(Fmt("SetFullscreenMode %d %d %d", width, height, bits));
    return true;
  }
  bool ResetDevice(bool fullscreen, int32_t width, int32_t height, int32_t bits) override {
    Calls().push_back(Fmt("ResetDevice %d %d %d %d", fullscreen ? 1 : 0, width, height, bits));
    return true;
  }
  bool EnableStat(const char* name, bool on) override;
  bool CreateDevice() override;
  bool DestroyDevice() override;

  uint32_t m_states[24] = {};
  TestTextures m_textures;
  uint32_t m_availableTextureMem = 0;
  bool m_setRenderTargetResult = true;
  ev_graph::EvgPrimitiveType m_lastDrawType = ev_graph::EvgPrimitiveType(0);
  uint32_t m_lastDrawFormat = 0;
  int32_t m_lastDrawPrimitives = 0;
  std::vector<float> m_lastDrawVertices;
};

// Writes what it gets into Calls().
class TestFramework : public ev_graph::EvFramework {
  EV_OBJECT_DECLARE(TestFramework)

 public:
  static bool s_initResult;

  bool OnInit() override;
  void OnExit() override;
  void OnShutdown() override;
  void OnKeyDown(uint8_t vk) override { Calls().push_back(Fmt("OnKeyDown %02X", vk)); }
  void OnKeyUp(uint8_t vk) override { Calls().push_back(Fmt("OnKeyUp %02X", vk)); }
  void OnChar(uint8_t c) override { Calls().push_back(Fmt("OnChar %02X", c)); }
  void OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) override {
    Calls().push_back(Fmt("OnMouseMove %d %d %d %d", x, y, dx, dy));
  }
  void OnMouseWheel(int32_t d, int32_t x, int32_t y) override {
    Calls().push_back(Fmt("OnMouseWheel %d %d %d", d, x, y));
  }
  void OnLButtonDown(int32_t x, int32_t y) override { Calls().push_back(Fmt("OnLButtonDown %d %d", x, y)); }
  void OnLButtonUp(int32_t x, int32_t y) override { Calls().push_back(Fmt("OnLButtonUp %d %d", x, y)); }
  void OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override {
    Calls().push_back(Fmt("OnLDrag %d %d %d %d", x, y, dx, dy));
  }
  void OnMButtonDown(int32_t x, int32_t y) override { Calls().push_back(Fmt("OnMButtonDown %d %d", x, y)); }
  void OnMButtonUp(int32_t x, int32_t y) override { Calls().push_back(Fmt("OnMButtonUp %d %d", x, y)); }
  void OnMDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override {
    Calls().push_back(Fmt("OnMDrag %d %d %d %d", x, y, dx, dy));
  }
  void OnRButtonDown(int32_t x, int32_t y) override { Calls().push_back(Fmt("OnRButtonDown %d %d", x, y)); }
  void OnRButtonUp(int32_t x, int32_t y) override { Calls().push_back(Fmt("OnRButtonUp %d %d", x, y)); }
  void OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override {
    Calls().push_back(Fmt("OnRDrag %d %d %d %d", x, y, dx, dy));
  }
  void OnWindowDestroy() override { Calls().push_back("OnWindowDestroy"); }
  void OnActivate(bool a) override { Calls().push_back(Fmt("OnActivate %d", a ? 1 : 0)); }
  void OnWindowSize(int32_t w, int32_t h) override { Calls().push_back(Fmt("OnWindowSize %d %d", w, h)); }
  void OnSetCursor() override { Calls().push_back("OnSetCursor"); }
  void OnDeviceInit() override { Calls().push_back("OnDeviceInit"); }
  void OnDeviceShutdown() override { Calls().push_back("OnDeviceShutdown"); }
  void OnDeviceCreate() override { Calls().push_back("OnDeviceCreate"); }
  void OnDeviceReset() override { Calls().push_back("OnDeviceReset"); }
  void OnDeviceLost() override { Calls().push_back("OnDeviceLost"); }
  void OnDeviceDestroy() override { Calls().push_back("OnDeviceDestroy"); }
  void OnRenderBegin() override { Calls().push_back("OnRenderBegin"); }
  void OnRenderEnd() override { Calls().push_back("OnRenderEnd"); }
  void OnRenderScene() override { Calls().push_back("OnRenderScene"); }
  void OnRenderClearZ() override { Calls().push_back("OnRenderClearZ"); }
  void OnFrameMove(float t) override { Calls().push_back(Fmt("OnFrameMove %.3f", t)); }
};

// The root log's messages from the start of the engine list on; stands first
// in [base.engine].
class GraphLogTap : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(GraphLogTap)

 public:
  GraphLogTap();
  bool Init(ev_base::EvIni& ini) override;
  void Shutdown() override {}
};

// Starts the base from an inline ini (no "+" needed) and stops it after the test.
class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  bool Start(const std::string& ini);
  // Takes and dispatches what waits, without running frames.
  void Pump();

  bool m_started = false;
};

// The section text of the usual window engine with a main window.
std::string WindowEngineIni(const char* windowSection = "[main]\nTitle=test\nw=320\nh=200\n");

}  // namespace graphtest
