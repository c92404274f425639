// The creature side of the present scene tests.
#include "game_client/present/present_scene_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"

namespace presenttest {

CGameCreature* NewControlledUser(float x, float y) {
  CGameUser* user = GetGameWorld() ? GetGameWorld()->CreateUser() : nullptr;
  if (!user) return nullptr;
  user->m_position = EvVector3(x, y, 0);
  SetUser(user);
  return user;
}

void DropUser(CGameCreature* user) {
  if (GetUser2() == user) SetUser(nullptr);
  if (user && GetGameWorld()) GetGameWorld()->DestroyObject(user, true);
}

void TakeControl(CGameCreature* user) { SetUser(static_cast<CGameUser*>(user)); }

void MoveCreature(CGameCreature* creature, float x, float y) { creature->m_position = EvVector3(x, y, 0); }

void SetCreatureModel(CGameCreature* creature, const SModel* row) { creature->m_pModel = row; }

void SetCreatureInstance(CGameCreature* creature, int32_t instance) { creature->SetInstance(instance); }

int32_t PkAreaKindOf(const CGameCreature* creature) { return creature->m_pkAreaKind; }

void SetPkAreaKind(CGameCreature* creature, int32_t kind) { creature->m_pkAreaKind = kind; }

}  // namespace presenttest
