// Stand-ins of the main UI and the login layer until the in-world UI and the
// login road replace them: the calls the shell makes.
#pragma once

#include <cstdint>

namespace ev_graph {
class EvgDevice;
}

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
