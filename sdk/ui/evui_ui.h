// The UI engine: created by the engine base from its engine list as "EvUi",
// named "Ui", started from the ini section "ui", ticked every frame and shut
// down at exit. It makes the engine back ends on the graphics device, starts
// the global desktop with them and answers the console command "ui" (show,
// hide, debug, alpha). It can start further (over-run) desktops on the same
// device, which it ticks and shuts down with the main one. Every start-up
// failure answers false with one line on the root log; a setting that is
// missing or cannot be used keeps its default and says so in one line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/ev_command.h"
#include "base/core/ev_engine.h"

namespace ui {

class EvUiDesktop;

class EvUi : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(EvUi)

 public:
  EvUi();
  ~EvUi() override;

  const char* GetName() const override { return "Ui"; }
  bool Init(ev_base::EvIni& ini) override;
  void Shutdown() override;
  void Tick(int elapsedMs) override;
  bool WantsTick() override { return true; }
  virtual bool Reserved2(int a, int b) {
    (void)a;
    (void)b;
    return false;
  }

  // driver 0 is the engine driver; anything else fails.
  EvUiDesktop* CreateOverRunDesktop(int driver, const char* path, const char* texturePath, const char* themePath,
                                    const char* startFile);
  bool IsRunning() const { return Running; }
  // The console command "ui" on the main desktop; always reports success.
  static bool CommandUi(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> log);
  int GetOverRunCount() const { return static_cast<int>(m_extraDesktops.size()); }

  bool Running;

 private:
  std::vector<EvUiDesktop*> m_extraDesktops;
};

// The engine that last ran Init, or null.
EvUi* EvUiGetRunning();
// The configured sleep at the end of each tick, in milliseconds.
uint32_t EvUiGetSleepMs();

}  // namespace ui
