// The creature side of the present scene tests.
#include "game_client/present/present_scene_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"

namespace presenttest {

namespace {

// An actor table whose rows the test adds.
class CTestActorTable : public CGameResTableActor {
 public:
  SActor& Add(int32_t id) {
    SActor*& slot = m_idIndex[id];
    if (!slot) slot = new SActor();
    slot->id = id;
    return *slot;
  }
};

CGameResTableActor* s_pOwnActors = nullptr;

}  // namespace

void PutTestActorRow(int16_t modelId) {
  if (g_creTables.pActor) return;
  CTestActorTable* actors = new CTestActorTable();
  actors->Add(1).modelId = modelId;
  s_ActorId[0][0] = 1;
  g_creTables.pActor = s_pOwnActors = actors;
}

void DropTestActorRows() {
  if (s_pOwnActors && g_creTables.pActor == s_pOwnActors) g_creTables.pActor = nullptr;
  delete s_pOwnActors;
  s_pOwnActors = nullptr;
}

CGameCreature* NewControlledUser(float x, float y) {
  CGameUser* user = GetGameWorld() ? GetGameWorld()->CreateUser() : nullptr;
  if (!user) return nullptr;
  user->m_position = EvVector3(x, y, 0);
  user->GetData().m_party = 0;
  user->GetData().m_sex = 0;
  PutTestActorRow(1);
  SetUser(user);
  return user;
}

void DropUser(CGameCreature* user) {
  if (GetUser2() == user) SetUser(nullptr);
  if (user && GetGameWorld()) GetGameWorld()->DestroyObject(user, true);
  DropTestActorRows();
}

void TakeControl(CGameCreature* user) { SetUser(static_cast<CGameUser*>(user)); }

void MoveCreature(CGameCreature* creature, float x, float y) { creature->m_position = EvVector3(x, y, 0); }

void SetCreatureModel(CGameCreature* creature, const SModel* row) { creature->m_pModel = row; }

void SetCreatureInstance(CGameCreature* creature, int32_t instance) { creature->SetInstance(instance); }

int32_t PkAreaKindOf(const CGameCreature* creature) { return creature->m_pkAreaKind; }

void SetPkAreaKind(CGameCreature* creature, int32_t kind) { creature->m_pkAreaKind = kind; }

}  // namespace presenttest
