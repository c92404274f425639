#include "present/present_user.h"

#include <evplat/win32/kernel.h>

#include "actor/actor_sys.h"
#include "base/core/ev_process.h"
#include "local_user.h"
#include "present/present_equip.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/npc_kinds.h"
#include "present/present_tables.h"
#include "present/path_weapon.h"
#include "present/present_action.h"
#include "present/present_soulflash.h"
#include "present/present_weapon.h"
#include "present/hud.h"

namespace {

const char kCorpseEffect[] = "eff_corpse";

const EvClassHandlerEntry kPresentNpcHandlers[] = {
    {&g_evProcTimerStart, EV_HANDLER(&CPresentNpc::OnProcTimerStart)},
    {&g_evProcTimerTick, EV_HANDLER(&CPresentCreature::OnProcTimerTick)},
    {&g_evProcTimerEnd, EV_HANDLER(&CPresentNpc::OnProcTimerEnd)},
    {nullptr, EvEventHandler{}},
};

void DestroyHud(CHud*& hud, bool initialised) {
  if (!hud) return;
  if (initialised) hud->Shutdown(0);
  delete hud;
  hud = nullptr;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CPresentUser, CPresentCreature, 0, nullptr)
EV_OBJECT_IMPLEMENT(CPresentNpc, CPresentCreature, 0, kPresentNpcHandlers)

// ---- the present NPC ---------------------------------------------------------------

CPresentNpc::CPresentNpc() : m_nCreType(0), m_pNpcInfo(nullptr), m_dwLootTimer(0), m_nCorpseEffFlag(0) {
  m_nPresentType = 2;
}

CPresentNpc::~CPresentNpc() {
  if (m_dwLootTimer) EvKillTimer(m_dwLootTimer);
}

int32_t CPresentNpc::Init(CPresent* present, CPresentScene* scene, CGameCreature* gameCre) {
  static const char* const kOp = "CPresentNpc::Init";
  if (!PRESENT_CHECK(present, "pPresent", kOp) || !PRESENT_CHECK(scene, "pScene", kOp) ||
      !PRESENT_CHECK(gameCre, "pGameCre", kOp))
    return 0;
  m_nCreType = gameCre->GetCreType();
  m_pNpcInfo = gameCre->GetNpcRes();
  if (!PRESENT_CHECK(m_pNpcInfo, "m_pNpcInfo", kOp)) return 0;
  if (!CPresentCreature::Init(present, scene, gameCre)) {
    PresentLogError("nPresentNpcInitFlag", __LINE__, kOp);
    return 0;
  }
  bool hudInitialised = false;
  if (gameCre->IsNpc())
    m_pHud = new CHudNpc();
  else if (gameCre->IsUserPet())
    m_pHud = new CHudPet();
  if (m_pHud) {
    hudInitialised = m_pHud->Init(this, 0);
    if (!hudInitialised) {
      PresentLogError("nHudIniFlag", __LINE__, kOp);
      goto Fail;
    }
  }
  _CheckCanLoot();
  m_dwLootTimer = EvSetTimer(LOOT_TIMER_MS, -1, this, LOOT_TIMER);
  if (!m_dwLootTimer) {
    PresentLogError("m_dwLootTimer", __LINE__, kOp);
    goto Fail;
  }
  return 1;

Fail:
  DestroyHud(m_pHud, hudInitialised);
  CPresentCreature::Shutdown(0);
  return 0;
}

void CPresentNpc::RemoveCorpseMark() {
  if (!m_nCorpseEffFlag) return;
  const int32_t id = m_nCorpseEffFlag;
  m_nCorpseEffFlag = 0;
  ShutdownEffect(kCorpseEffect, id);
}

int32_t CPresentNpc::Shutdown(int32_t flag) {
  RemoveCorpseMark();
  if (m_dwLootTimer) EvKillTimer(m_dwLootTimer);
  m_dwLootTimer = 0;
  DestroyHud(m_pHud, true);
  CPresentCreature::Shutdown(flag);
  return 1;
}

int32_t CPresentNpc::Tick(uint32_t dt) {
  if (CPresentCreature::Tick(dt)) return 1;
  PresentLogError("nRetCode", __LINE__, "CPresentNpc::Tick");
  return 0;
}

int32_t CPresentNpc::OnDataChange() {
  static const char* const kOp = "CPresentNpc::OnDataChange";
  if (!CPresentCreature::OnDataChange()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    return 0;
  }
  if (!PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp)) return 0;
  if (m_nCreType == CRE_DOOR && m_pGameCre->IsOpened()) PlayPose("opened", 1, 1.0f, false);
  CGameFlagNpc* flag = AsFlagNpc(m_pGameCre);
  if (m_nCreType == CRE_FLAG && flag && flag->IsStuck()) PlayPose("flap", 1, 1.0f, false);
  return 1;
}

void CPresentNpc::OnTimer(uintptr_t source, uint32_t timerId, uint32_t elapsed) {
  CPresentCreature::OnTimer(source, timerId, elapsed);
  if (timerId == LOOT_TIMER) _CheckCanLoot();
}

void CPresentNpc::OnProcTimerStart(int32_t, int32_t) {}
void CPresentNpc::OnProcTimerEnd(int32_t, int32_t) {}

int32_t CPresentNpc::_CheckCanLoot() {
  if (!m_pGameCre) return 1;
  if (!m_pGameCre->IsDead() && m_nCorpseEffFlag) {
    RemoveCorpseMark();
    return 1;
  }
  const SLootBody* loot = GetCorpseLoot(m_pGameCre);
  if (!loot) return 1;
  CGameUser* user = GetUser();
  const bool mayTake = loot->CanLoot(user);
  if (mayTake && !m_nCorpseEffFlag) {
    m_nCorpseEffFlag = AddEffect(kCorpseEffect, 1, "root", 0, true, nullptr, 1.0f);
    if (!m_nCorpseEffFlag) {
      PresentLogError("m_nCorpseEffFlag", __LINE__, "CPresentNpc::_CheckCanLoot");
      return 0;
    }
  } else if (!mayTake && m_nCorpseEffFlag) {
    RemoveCorpseMark();
  }
  return 1;
}

int32_t CPresentNpc::_OnModelChange() {
  static const char* const kOp = "CPresentNpc::_OnModelChange";
  if (!CPresentCreature::_OnModelChange()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    return 0;
  }
  // A rebuilt model lost its effects: the corpse keeps its mark.
  if (m_nCorpseEffFlag) {
    m_nCorpseEffFlag = AddEffect(kCorpseEffect, 1, "root", 0, true, nullptr, 1.0f);
    if (!m_nCorpseEffFlag) {
      PresentLogError("m_nCorpseEffFlag", __LINE__, kOp);
      return 0;
    }
  }
  return 1;
}

bool CPresentNpc::IsNeedHitTest() {
  static const char* const kOp = "CPresentNpc::IsNeedHitTest";
  if (!CPresentCreature::IsNeedHitTest()) return false;
  if (!PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp) || !PRESENT_CHECK(m_pNpcInfo, "m_pNpcInfo", kOp)) return false;
  if (!(m_pNpcInfo->Select & 1)) return false;
  return !(m_nCreType == CRE_DOOR && m_pGameCre->IsOpened());
}

void CPresentNpc::OnPoseEnd(const SPose* pose) {
  CPresentCreature::OnPoseEnd(pose);
  if (m_nCreType == CRE_FLAG && pose && pose->m_name == "stick") PlayPose("flap", 1, 1.0f, false);
}

// ---- the present user --------------------------------------------------------------

CPresentUser::CPresentUser() { m_nPresentType = 1; }

CPresentUser::~CPresentUser() {}

int32_t CPresentUser::Init(CPresent* present, CPresentScene* scene, CGameCreature* gameCre) {
  static const char* const kOp = "CPresentUser::Init";
  bool hudInitialised = false;
  if (!CPresentCreature::Init(present, scene, gameCre)) {
    PresentLogError("nPresentNpcInitFlag", __LINE__, kOp);
    return 0;
  }
  m_pHud = new CHudUser();
  hudInitialised = m_pHud->Init(this, 0);
  if (!hudInitialised) {
    PresentLogError("nHudInitFlag", __LINE__, kOp);
    goto Fail;
  }
  if (!PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp)) goto Fail;
  {
    const CGameUser* user =
        m_pGameCre->IsKindOf(&CGameUser::ms_classType) ? static_cast<const CGameUser*>(m_pGameCre) : nullptr;
    const bool hiddenGm = user && user->m_privLevel != 0 && !user->m_bGmShow;
    SetVisible(hiddenGm ? 0.5f : 1.0f);
  }
  return 1;

Fail:
  DestroyHud(m_pHud, hudInitialised);
  CPresentCreature::Shutdown(0);
  return 0;
}

int32_t CPresentUser::Shutdown(int32_t flag) {
  DestroyHud(m_pHud, true);
  CPresentCreature::Shutdown(flag);
  return 1;
}

int32_t CPresentUser::_OnModelChange() {
  static const char* const kOp = "CPresentUser::_OnModelChange";
  if (!CPresentCreature::_OnModelChange() || !_LoadAppearance()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    return 0;
  }
  return 1;
}

namespace {

// Detaches what the slot holds and puts the wanted skin there, or the row's
// fallback when the wanted one cannot be attached.
void DressSlot(EV_ActorInstance* body, std::string& slot, const std::string& wanted, const std::string& fallback) {
  if (wanted.empty()) return;
  if (!slot.empty()) body->RemoveSkin(slot.c_str());
  slot.clear();
  if (body->AddSkin(wanted.c_str()))
    slot = wanted;
  else if (!fallback.empty() && body->AddSkin(fallback.c_str()))
    slot = fallback;
}

}  // namespace

int32_t CPresentUser::_LoadAppearance() {
  static const char* const kOp = "CPresentUser::_LoadAppearance";
  if (!PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp) || !PRESENT_CHECK(m_pModel, "m_pModel", kOp) ||
      !PRESENT_CHECK(m_pGraph, "m_pGraph", kOp))
    return 0;
  const SCreData& data = m_pGameCre->GetData();
  const int32_t party = static_cast<int8_t>(data.m_party);
  const int32_t sex = data.m_sex, hair = data.m_hair, head = data.m_head;
  if (!PRESENT_CHECK(party < MAX_PARTY && party >= 0, "(cParty < MAX_PARTY) && (cParty >= 0)", kOp) ||
      !PRESENT_CHECK(sex < MAX_SEX && sex >= 0, "(cSex < MAX_SEX) && (cSex >= 0)", kOp) ||
      !PRESENT_CHECK(hair < MAX_HAIR && hair >= 0, "(cHair < MAX_HAIR) && (cHair >= 0)", kOp) ||
      !PRESENT_CHECK(head < MAX_HEAD && head >= 0, "(cHead < MAX_HEAD) && (cHead >= 0)", kOp))
    return 0;
  const SActor* actor = GetActorRes(static_cast<int8_t>(party), static_cast<int8_t>(sex));
  if (!PRESENT_CHECK(actor, "pActor", kOp)) return 0;
  // Another model (a transformation) keeps its own look.
  if (actor->modelId != m_pModel->id) return 1;
  const SHairInfo* hairRow = GetPresentTables().GetHair(party, sex, hair);
  const SHeadInfo* headRow = GetPresentTables().GetHead(party, sex, head);
  DressSlot(m_pGraph, m_astrPartSkin[SKIN_HAIR], hairRow ? hairRow->strSkin : std::string(), m_pModel->hairSkin);
  DressSlot(m_pGraph, m_astrPartSkin[SKIN_HEAD], headRow ? headRow->strSkin : std::string(), m_pModel->headSkin);
  return 1;
}

bool CPresentUser::GetRealPoseName(std::string& name) {
  static const char* const kOp = "CPresentUser::GetRealPoseName";
  if (name.empty() || !m_pModel || !m_pModel->dynamic || !m_pGameCre) return true;
  if (!PRESENT_CHECK(m_pGameCre->GetEquipments(), "m_pGameCre->m_pEquipments", kOp) ||
      !PRESENT_CHECK(m_pModel, "m_pModel", kOp) || !PRESENT_CHECK(m_pGraph, "m_pGraph", kOp))
    return false;
  const CItemInstance* weaponItem = m_pGameCre->GetEquipments()->GetEquip(0);
  const CItemClass* weaponClass = PresentItemClass(weaponItem);
  const int32_t T = weaponClass ? weaponClass->m_WeaponType : 0;
  const int32_t P = static_cast<int8_t>(m_pGameCre->GetData().m_party);
  CPresentWeapon* W = m_apWeapon[weapon_equip_main_hand];
  const bool drawn = W && W->IsDrawOut();
  auto pick = [&](std::initializer_list<std::pair<int32_t, const char*>> byType) {
    for (const auto& entry : byType)
      if (entry.first == T) name = entry.second;
  };

  if (name == "walk") {
    if (!W || (W->GetType() == CSceneObject::TYPE_NORMAL_WEAPON && !drawn)) name = "walk_non";
    if (P == 2 || P == 3 || P == 4) {
      if (drawn)
        pick({{5, "walk_s"}, {6, "walk_q"}, {7, "walk_dao"}, {8, "walk_ci"}, {9, "walk_gong"}, {10, "walk_pao"}});
      else if (!weaponItem)
        name = "walk_non";
      else
        pick({{7, "walk_non_dao"}, {8, "walk_non_ci"}, {5, "walk_non_s"}, {6, "walk_non_q"}});
    }
  }
  if (name == "attack") {
    if (!W)
      name = "attack_non";
    else if (P == 2)
      pick({{5, "attack_s"}, {6, "attack_q"}});
  }
  if (name == "die") {
    if (!W) name = "die_non";
    if (P == 3) name = T == 7 ? "die_dao" : (T == 8 ? "die_ci" : "die_non");
    if (P == 2) name = T == 5 ? "die_s" : (T == 6 ? "die_q" : "die_non");
    if (P == 4) name = T == 9 ? "die_gong" : (T == 10 ? "die_pao" : "die_non");
  }
  if (name == "hurt") {
    if (!W)
      name = "hurt_non";
    else if (P == 4)
      pick({{9, "hurt_gong"}, {10, "hurt_pao"}});
  }
  if (name == "dead") {
    if (!W)
      name = "dead_non";
    else if (P == 4)
      pick({{9, "dead_gong"}, {10, "dead_pao"}});
    if (!m_pGraph->FindPose(name.c_str())) name = "dead_non";
  }
  if (name.compare(0, 4, "wait") == 0) {
    const bool battle = m_pGameCre->m_bInBattle != 0;
    if (!W) {
      if (battle) name = "wait_fight_non";
    } else if (m_bPeaceStance || (!m_bFightStance && !battle)) {
      if (P == 3)
        pick({{7, "wait_dao"}, {8, "wait_ci"}});
      else
        name = "wait";
      _DrawInWeapon(weapon_equip_part_total);
    } else {
      if (P == 3)
        pick({{7, "wait_fight_dao"}, {8, "wait_fight_ci"}});
      else if (P == 2)
        pick({{5, "wait_fight_s"}, {6, "wait_fight_q"}});
      else if (P == 4)
        pick({{9, "wait_fight_gong"}, {10, "wait_fight_pao"}});
      else
        name = "wait_fight";
      _DrawOutWeapon(weapon_equip_part_total, T);
    }
  }
  return true;
}
