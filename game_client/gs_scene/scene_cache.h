// The scene client's NPC index and block precache. It holds nothing yet: the
// NPC placement scripts it would index are not read by this client, so Init
// succeeds, Tick and ReleaseAll have nothing to do.
#pragma once

#include "shared/misc/game_object.h"

class CSceneCache : public CGameObject {
 public:
  bool Init() { return true; }
  void Tick() { ++m_ticks; }
  void ReleaseAll() {}
  int GetTickCount() const { return m_ticks; }

 private:
  int m_ticks = 0;
};
