#include "standin/standin_game_world.h"

#include "standin/standin_calls.h"

namespace {
CGameWorld* g_pWorld = nullptr;
}

bool CGameWorld::s_bFailInit = false;

bool CGameWorld::Init(ev_base::EvIni* gameConfig) {
  (void)gameConfig;
  StandInCall("CGameWorld::Init");
  return !s_bFailInit;
}

void CGameWorld::Exit() { StandInCall("CGameWorld::Exit"); }

CGameWorld* GetGameWorld() { return g_pWorld; }
void SetGameWorld(CGameWorld* world) { g_pWorld = world; }
CGameUser* GetUser() { return nullptr; }
