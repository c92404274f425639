#include "shared/gs_creature/game_user.h"

#include "shared/gs_creature/game_world.h"

EV_OBJECT_IMPLEMENT(CGameUser, CGameCreature, 1005, nullptr)

CGameUser::CGameUser() : m_dbid(0), m_petId(0), m_pet2Id(0), m_healthyState(0) {}

void CGameUser::OnEnterWorld() {
  if (CGameWorld* world = GetGameWorld()) world->AddUser(this);
  CGameCreature::OnEnterWorld();
}

void CGameUser::OnLeaveWorld(int32_t reason) {
  if (CGameWorld* world = GetGameWorld()) world->RemoveUser(this);
  CGameCreature::OnLeaveWorld(reason);
}
