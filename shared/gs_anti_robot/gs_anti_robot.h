// The anti-bot quiz's shared half: the quiz settings of
// "config/anti_robot.lua" and the question record with its network form. The
// class is abstract: the registry knows it by name but refuses to make it;
// the client lists its own subclass, which shows the quiz window. Its lines
// go to the log category "gs_anti_robot".
//
// Failure rule: an anti_robot.lua that cannot be run makes Init answer false,
// which stops the start-up. A question that fails to read keeps the texts
// read before the fault and answers false, with one line. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "shared/misc/game_system.h"

namespace ev_base {
class EvMemPacket;
class EvLog;
}  // namespace ev_base
class EvLuaBase;

enum { ANTI_ROBOT_TEXTS = 5 };

struct SAntiRobotQuestion {
  bool Serialize(ev_base::EvMemPacket* packet);
  uint32_t id = 0;
  std::string local;  // never travels
  // The question, then the four texts the quiz window shows beside it.
  std::string texts[ANTI_ROBOT_TEXTS];
};

class CGSAntiRobot : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGSAntiRobot)

 public:
  CGSAntiRobot();
  ~CGSAntiRobot() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, -1; }

  bool _LoadCfg();

  int32_t m_nOpenFlag;
  int32_t m_nAutoAskFlag;
  int32_t m_nMaxAskCount;
  int32_t m_nAskInterval;
  int32_t m_nAnswerTimeLimit;
  int32_t m_nLockDuration;
  int32_t m_nLockAskInterval;

 protected:
  EvLuaBase* m_pScript;  // owned until Exit
};

// The log category "gs_anti_robot", made with its banner on first use.
ev_base::EvLog* GetAntiRobotLog();
void AntiRobotLogProcessError(const char* expression, int line, const char* place);
