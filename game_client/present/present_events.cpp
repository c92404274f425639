// The present system's handlers of the world's events: HUD refreshes, deaths
// and revivals, data changes, buffs, the target mark, the minimap's notes and
// the only-NPC mode. Each looks the creature's present creature up by object
// id; a creature without one is not an error (it is not shown), except for a
// death shown at once.
#include "base/core/ev_log.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_damage.h"
#include "present/present_internal.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "present/hud.h"
#include "present/scene_minimap.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"

using present_detail::LogProcessError;

namespace {

const char kPitchEffect[] = "eff_pitch";

uint32_t CreatureIdOf(const CGameCreature* gameCre) { return static_cast<uint32_t>(gameCre->GetObjectId()); }

}  // namespace

// ---- HUD refresh -------------------------------------------------------------------

void CPresent::Event_CreShowAttribChanged(CGameCreature* pGameCre, int32_t) {
  static const char kMethod[] = "CPresent::Event_CreShowAttribChanged";
  if (!pGameCre) return LogProcessError("pGameCre", __LINE__, kMethod);
  CPresentCreature* pPresentCre = FindPresentCreature(CreatureIdOf(pGameCre));
  if (!pPresentCre || !pPresentCre->m_pHud) return;
  if (!pPresentCre->m_pHud->RefreshBlood()) LogProcessError("nRetCode", __LINE__, kMethod);
}

void CPresent::Event_PresentBloodRefresh(uint32_t dwCreatureId) {
  static const char kMethod[] = "CPresent::Event_PresentBloodRefresh";
  if (!dwCreatureId) return LogProcessError("dwCreatureId", __LINE__, kMethod);
  CPresentCreature* pPresentCre = FindPresentCreature(dwCreatureId);
  if (!pPresentCre || !pPresentCre->m_bActive || !pPresentCre->m_pHud) return;
  if (!pPresentCre->m_pHud->RefreshBlood()) LogProcessError("nRetCode", __LINE__, kMethod);
}

// ---- death and revival ---------------------------------------------------------------

void CPresent::Event_CreatureDie(CGameCreature* pGameCre, CGameCreature* pKiller, int32_t nImmediate) {
  static const char kMethod[] = "CPresent::Event_CreatureDie";
  if (!pGameCre) return LogProcessError("pGameCre", __LINE__, kMethod);
  // A killer casting a lead action shows its own hits as they land, so its
  // victim falls now; any other killer's hit is still on its way.
  CObjectAction* killerAction = pKiller ? pKiller->GetObjectAction() : nullptr;
  const bool leading = killerAction && killerAction->GetActionType() == ACT_Lead;
  if (nImmediate || !pKiller || leading) {
    CPresentCreature* pPresentCre = FindPresentCreature(CreatureIdOf(pGameCre));
    if (!pPresentCre) return LogProcessError("pPresentCre", __LINE__, kMethod);
    pPresentCre->OnDie();
    return;
  }
  // The first record of a victim stands until its hit or its time comes.
  const SDelayedDie record = {CreatureIdOf(pKiller), PresentNow()};
  m_mapDelayedDie.insert(std::make_pair(CreatureIdOf(pGameCre), record));
}

void CPresent::Event_CreatureRevive(CGameCreature* pGameCre, CGameCreature*, int32_t) {
  static const char kMethod[] = "CPresent::Event_CreatureRevive";
  if (!pGameCre) return LogProcessError("pGameCre", __LINE__, kMethod);
  CPresentCreature* pPresentCre = FindPresentCreature(CreatureIdOf(pGameCre));
  if (!pPresentCre) return;
  if (!pPresentCre->OnRevive()) LogProcessError("nRetCode", __LINE__, kMethod);
}

// ---- data change ----------------------------------------------------------------------

void CPresent::Event_CreatureModelChanged(CGameCreature* pGameCre) {
  if (pGameCre) _OnCreatureDataChange(CreatureIdOf(pGameCre));
}

void CPresent::Event_CreatureDataChange(CGameCreature* pGameCre) {
  if (pGameCre) _OnCreatureDataChange(CreatureIdOf(pGameCre));
}

int32_t CPresent::_OnCreatureDataChange(uint32_t dwCreatureId) {
  static const char kMethod[] = "CPresent::_OnCreatureDataChange";
  if (!dwCreatureId) {
    LogProcessError("dwCreatureId", __LINE__, kMethod);
    return 0;
  }
  auto it = m_mapPresentCre.find(dwCreatureId);
  if (it == m_mapPresentCre.end()) return 0;
  CPresentCreature* pPresentCre = it->second;
  if (pPresentCre->OnDataChange()) return 1;
  LogProcessError("nRetCode", __LINE__, kMethod);
  // A model that cannot be built is dropped at once; the creature comes back
  // with its next scene entry. The hover pointer must not outlive it.
  m_mapPresentCre.erase(it);
  if (m_pMouseOnCre == pPresentCre) m_pMouseOnCre = nullptr;
  pPresentCre->Shutdown(0);
  delete pPresentCre;
  return 0;
}

// ---- buffs --------------------------------------------------------------------------

void CPresent::Event_SkillBuffAdded(CGameCreature* pGameCre, void* pEffectInstance, int32_t, bool bFlag) {
  static const char kMethod[] = "CPresent::Event_SkillBuffAdded";
  if (!pGameCre) return LogProcessError("pGameCre", __LINE__, kMethod);
  if (!pEffectInstance) return LogProcessError("pEffectInstance", __LINE__, kMethod);
  if (bFlag) return;
  CPresentCreature* pPresentCre = FindPresentCreature(CreatureIdOf(pGameCre));
  if (!pPresentCre) return;
  const CBuffClass* pBuffClass = static_cast<const CBuffInstance*>(pEffectInstance)->GetClass();
  if (!pBuffClass) return LogProcessError("pBuffClass", __LINE__, kMethod);
  pPresentCre->OnBuffer(pBuffClass, 1);
}

void CPresent::Event_SkillBuffRemoved(CGameCreature* pGameCre, uint32_t dwEffectId) {
  static const char kMethod[] = "CPresent::Event_SkillBuffRemoved";
  if (!pGameCre) return LogProcessError("pGameCre", __LINE__, kMethod);
  if (!dwEffectId) return LogProcessError("dwEffectId", __LINE__, kMethod);
  CPresentCreature* pPresentCre = FindPresentCreature(CreatureIdOf(pGameCre));
  if (!pPresentCre) return;
  const CBuffClass* pBuffClass = GetGsSkill()->GetBuffClass(static_cast<int32_t>(dwEffectId));
  if (!pBuffClass) return LogProcessError("pBuffClass", __LINE__, kMethod);
  if (pBuffClass->HasEffect()) pPresentCre->ShutdownEffect(pBuffClass->m_graph_Eff.c_str(), 0);
  if (pBuffClass->m_Type == CBuffClass::BUFF_TYPE_RIDER && pPresentCre->IsRiding()) pPresentCre->UnRide();
  if (pBuffClass->m_Type == CBuffClass::BUFF_TYPE_FLIGHT) pPresentCre->Dismount();
}

// ---- target mark ----------------------------------------------------------------------

void CPresent::Event_TargetCreature(uint32_t dwCreatureId) {
  static const char kMethod[] = "CPresent::Event_TargetCreature";
  if (!dwCreatureId) return LogProcessError("dwCreatureId", __LINE__, kMethod);
  CGameUser* pUser = GetUser();
  if (!pUser) return LogProcessError("pUser", __LINE__, kMethod);
  CPresentCreature* pTarget = FindPresentCreature(dwCreatureId);
  if (!pTarget || !pTarget->m_pGameCre || !pTarget->m_pGameCre->IsAttackable()) return;

  uint32_t& mark = present_detail::g_dwTargetMark;
  if (CPresentCreature* pOld = FindPresentCreature(mark)) pOld->RemoveEffect(kPitchEffect, 0);
  // The player's own mark is only remembered, never shown.
  if (pTarget->m_pGameCre == static_cast<CGameCreature*>(pUser)) {
    mark = dwCreatureId;
    return;
  }
  pTarget->AddEffect(kPitchEffect, 1, "root", 0, true, nullptr, 1.0f);
  if (!present_detail::ScaleMarkToModel(pTarget, kPitchEffect)) LogProcessError("pModel", __LINE__, kMethod);
  mark = dwCreatureId;
}

void CPresent::Event_ClearTarget(int32_t nReason) {
  // A key binding sends 1 when the key goes down and 2 when it comes up:
  // only the press clears.
  if (nReason == 2) return;
  uint32_t& mark = present_detail::g_dwTargetMark;
  if (!mark) return;
  CPresentCreature* pMarked = FindPresentCreature(mark);
  if (!pMarked) return;
  pMarked->RemoveEffect(kPitchEffect, 0);
  mark = 0;
}

// ---- minimap notes and the only-NPC mode -------------------------------------------------

void CPresent::Event_AddMapNote(int32_t nValue1, int32_t nValue2, const char* pszText) {
  if (m_pSceneMinimap) m_pSceneMinimap->AddMapNote(nValue1, nValue2, pszText);
}

void CPresent::Event_ClearAllMapNote() {
  if (m_pSceneMinimap) m_pSceneMinimap->ClearMapNotes();
}

// On while its key is held (trigger value 1), off with anything else.
void CPresent::Event_OnlyShowNpc(int32_t nMode) { present_detail::g_nOnlyShowNpc = nMode == 1 ? 1 : 0; }
