// The NPC dialogue entries of the task and travel code: the task entry lists
// what a user can hand in to the NPC, what it offers (alone and from its
// task groups) and what the user is still doing for it; the travel entry
// lists the stations reachable from the NPC's own, with fare and level
// range. Both answer false without a user viewer or the NPC's row.
#pragma once

#include <string>

#include "shared/misc/interactive.h"

class CTaskEntry : public CInteractive::CEntry {
 public:
  CTaskEntry();
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override;
  bool IsAutoRun() override { return true; }

  // The markup of the last build.
  std::string m_strText;
};

class CNpcTrafficEntry : public CInteractive::CEntry {
 public:
  CNpcTrafficEntry();
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override;
};
