// The corpse-dragging system's shared half: the feature switch of
// "config/insult.lua". The class is abstract: the registry knows it by name
// but refuses to make it; the client lists its own subclass, which shows the
// dragging effect. Its lines go to the log category "gs_insult".
//
// Failure rule: an insult.lua that cannot be run makes Init answer false,
// which stops the start-up. Main thread only.
#pragma once

#include <cstdint>

#include "shared/misc/game_system.h"

namespace ev_base {
class EvLog;
}
class EvLuaBase;

class CGSInsult : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGSInsult)

 public:
  CGSInsult();
  ~CGSInsult() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, -1; }

  int32_t m_nOpenFlag;

 protected:
  EvLuaBase* m_pScript;  // owned until Exit
};

ev_base::EvLog* GetInsultLog();
