// The world-event system's shared half: the switch of
// "config/world_event/world_event.lua", whose script stays loaded until
// Exit. The class is abstract: the registry knows it by name but refuses to
// make it; the client lists its own subclass. Its lines go to the log
// category "gs_worldevent".
//
// Failure rule: a world_event.lua that cannot be run makes Init answer false,
// which stops the start-up. Main thread only.
#pragma once

#include <cstdint>

#include "shared/misc/game_system.h"

namespace ev_base {
class EvLog;
}
class EvLuaBase;

class CGSWorldEvent : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGSWorldEvent)

 public:
  CGSWorldEvent();
  ~CGSWorldEvent() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, -1; }
  // The shared Exit, without the virtual call.
  void ExitShared() { CGSWorldEvent::Exit(); }

  int32_t m_nOpenFlag;
  EvLuaBase* m_pScript;  // owned until Exit
};

// The one world-event system, or null.
CGSWorldEvent* GetGsWorldEvent();

ev_base::EvLog* GetWorldEventLog();
void WorldEventLogProcessError(const char* expression, int line, const char* place);
