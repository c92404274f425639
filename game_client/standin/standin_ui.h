// Stand-in of the UI desktop, the main UI and the login layer until the UI
// toolkit and the in-world UI replace them: the calls the shell makes. The
// desktop consumes input only where a test tells it to.
#pragma once

#include <cstdint>

namespace ev_graph {
class EvgDevice;
}

namespace ui {

class EvUiDesktop {
 public:
  EvUiDesktop() : m_bConsume(false) {}
  // Buttons: 1 left, 2 right, 4 middle.
  bool OnMouseDown(int32_t button, int32_t x, int32_t y);
  bool OnMouseUp(int32_t button, int32_t x, int32_t y);
  void OnMouseMove(int32_t x, int32_t y);
  bool OnMouseWheel(int32_t delta, int32_t x, int32_t y);
  bool OnKeyDown(uint8_t key);
  bool OnKeyUp(uint8_t key);
  bool OnChar(uint8_t code);
  void Render(ev_graph::EvgDevice* device);
  void OnDeviceReset();

  // Whether the stand-in reports its input as consumed.
  bool m_bConsume;
};

}  // namespace ui

ui::EvUiDesktop* GetUiDesktop();

class UiMain {
 public:
  void Tick(uint32_t elapsedMs);
  void Render(ev_graph::EvgDevice* device);
};

// The main UI, made by the login-session system; none in the stand-in world.
extern UiMain* g_pUiMain;

class UiLayerLogin {
 public:
  static void SetGuideMode(bool on);
  static void SetPlatformUrl(const char* url);
};
