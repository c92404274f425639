#include "gs_npc/creature_operator_clt.h"

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "local_user.h"
#include "world_creature.h"
#include "present/user_operation.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"

EV_OBJECT_IMPLEMENT(CCreatureOperator_Clt, CGameObject, 0, nullptr)

bool CCreatureOperator_Clt::RegisterEvents() {
  // The broadcast drops every subscription when the engine stops, so a client
  // started again in the same program subscribes again.
  if (!m_subscriptions.IsEmptyList()) return true;
  ev_base::EvEventBroadcast* events = ev_base::EvEventBroadcast::GetGlobal();
  if (!events) return true;
  events->Subscribe(&g_evCreEnterWorld, this, EV_HANDLER(&CCreatureOperator_Clt::OnCreEnterWorld));
  events->Subscribe(&g_evCreDie, this, EV_HANDLER(&CCreatureOperator_Clt::OnCreDie));
  events->Subscribe(&g_evCreKill, this, EV_HANDLER(&CCreatureOperator_Clt::OnCreKill));
  return true;
}

void CCreatureOperator_Clt::OnCreEnterWorld(CGameCreature* creature) {
  if (creature) creature->SetCreatureOperator(this);
}

void CCreatureOperator_Clt::OnCreDie(CGameCreature* victim, CGameCreature* killer, int32_t kind) {
  (void)killer, (void)kind;
  CGameUser* user = GetUser();
  if (user && victim == static_cast<CGameCreature*>(user))
    if (CUserOperation* op = GetUserOperation()) op->ClearActionCache();
}

void CCreatureOperator_Clt::OnCreKill(CGameCreature* killer, CGameCreature* victim) {
  (void)victim;
  CGameUser* user = GetUser();
  if (user && killer == static_cast<CGameCreature*>(user))
    if (CUserOperation* op = GetUserOperation()) op->ClearActionCache();
}

void CCreatureOperator_Clt::OnTick(CGameCreature* creature) { RecordPathNodeOnTick(creature); }

CCreatureOperator_Clt* GetCreatureOperatorClt() {
  static CCreatureOperator_Clt s_operator;
  return &s_operator;
}
