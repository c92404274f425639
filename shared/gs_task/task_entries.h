// The NPC dialogue entries of the task and travel code: the task entry lists
// what a user can hand in to the NPC, what it offers (alone and from its
// task groups) and what the user is still doing for it; the travel entry
// lists the stations reachable from the NPC's own, with fare and level
// range. Both answer false without a user viewer or the NPC's row.
#pragma once

#include <string>

#include "shared/misc/interactive.h"

// BuildLine and IsAutoRun are the menu's names of BuildMarkup and ActsAlone.
class CTaskEntry : public CInteractive::CEntry {
 public:
  CTaskEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return true; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }

  // The markup of the last build.
  std::string m_strText;
};

class CNpcTrafficEntry : public CInteractive::CEntry {
 public:
  CNpcTrafficEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  // The base's answer: a menu of the travel entry alone still opens.
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
};
