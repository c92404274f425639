// The player's requests, bound to the user object as event handlers.
#include <cstdlib>
#include <cstring>

#include "base/core/ev_log.h"
#include "cre_internal.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"

using namespace cre_internal;

namespace {
constexpr float kResyncDistance = 256.0f;
constexpr float kGmHelpSlack = 100.0f;
constexpr int32_t kNoDeathItemAtReborn = 90;
constexpr int32_t kNoDeathItemInPlace = 87;
}  // namespace

void CGameUser::OnTestRemote(const char* text, void* block) {
  (void)block;
  if (ev_base::EvLog* log = RootLog()) log->Info("收到客户端RemoteTest : %s\n", text ? text : "");
}

void CGameUser::OnInteractRequest(int32_t objectId) { Interact(objectId); }

void CGameUser::OnCancelAuto() {
  if (m_pAi) {
    m_pAi->ChangeState(&m_pAi->m_stIdle);
    m_pAi->SetAIControl(2);
  }
  if (m_bAutoPlay) {
    m_bAutoPlay = false;
    NotifyRareShowAttribChanged(0x1000);
  }
}

void CGameUser::OnMoveTo(float x, float y, uint8_t serial, float reportedX, float reportedY) {
  if (GetDistance2D(reportedX, reportedY) > kResyncDistance)
    m_pObjectAction->SetPos(m_position.x, m_position.y, 0);
  if (IsStateOn(SS_TRANSFER)) {
    m_pObjectAi->Clear();
    m_pObjectAction->SetMoveTo(x, y, serial);
    Fire(g_evUserMove, P(this), F(x), F(y));
  }
}

void CGameUser::OnPlayPose(uint16_t poseId, bool hold, uint8_t serial) {
  m_pObjectAction->SetPlayPose(poseId, hold ? 1 : 0, serial);
}

void CGameUser::OnSit(uint8_t serial) {
  if (m_lockedPose == 0 && m_airRouteId == 0 && !IsRide()) m_pObjectAction->Set(ACT_Sit, serial);
}

void CGameUser::OnClearAction(uint8_t serial) {
  if (m_airRouteId == 0) m_pObjectAction->Set(ACT_Clear, serial);
}

int32_t CGameUser::OnGmHelp(int32_t mode, const char* text) {
  if (mode != 1 || m_airRouteId != 0) return 0;
  if (!text || !*text) {
    EvVector3 position(0, 0, 0), direction(0, 0, 0);
    GetRebornPos(&position, &direction);
    if (position.x != 0 || position.y != 0 || position.z != 0) {
      m_pObjectAction->SetPos(position.x, position.y, 0);
      if (direction.x != 0 || direction.y != 0 || direction.z != 0) SetDirection(direction);
    }
    return 0;
  }
  // "x;y" as the client believes them; anything unreadable counts as 0.
  const float x = static_cast<float>(atof(text));
  const char* semicolon = strchr(text, ';');
  const float y = semicolon ? static_cast<float>(atof(semicolon + 1)) : 0.0f;
  if (std::abs(m_position.x - x) > kGmHelpSlack || std::abs(m_position.y - y) > kGmHelpSlack)
    m_pObjectAction->SetPos(m_position.x, m_position.y, 0);
  return 0;
}

void CGameUser::OnConvertMoney(int32_t amount, int32_t kind) {
  if (!CanTradeNow()) {
    char text[512];
    FormatBufInt(text, sizeof text, LanFind("msg_trade_forbid_self"), g_nForbidTradeInterval);
    SendChatMsg(this, text, 7, nullptr, nullptr, 17);
    return;
  }
  if (kind == 1 && ConvertMoney(amount, 1) <= 0)
    SendChatMsg(this, LanFind("msg_toconvetmoney_fail"), 7, nullptr, nullptr, 18);
}

void CGameUser::OnPetCommand(int32_t command, int32_t targetId) {
  CGameCreature* pet = GetPet();
  if (!pet || !pet->m_pAi) return;
  if (command == 1) {
    pet->SetTarget(nullptr);
    pet->m_pAi->ChangeState(&pet->m_pAi->m_stFollow);
    return;
  }
  if (command != 0) return;
  CGameCreature* target = m_pScene ? m_pScene->FindCreature(targetId) : nullptr;
  if (!target || GetRelation(targetId) != 1) return;
  const int32_t protect = GetBattleSettings().pkProtectLevel;
  if (target->IsUser() && target != m_pDuelOpponent &&
      (m_data.m_level < protect || target->GetData().m_level < protect)) {
    char text[512];
    FormatBufInt(text, sizeof text, LanFind("MSG_PK_LEVEL_PROTECT"), protect);
    SendSysMsg(text);
    return;
  }
  CGameWorld* world = GetGameWorld();
  CGameUser* controller = nullptr;
  if (target->IsUser()) {
    controller = static_cast<CGameUser*>(target);
  } else if (world) {
    const int32_t id = target->IsUserPet() ? target->GetOwnerId() : target->m_masterId;
    controller = id ? world->FindUser(static_cast<uint32_t>(id)) : nullptr;
  }
  if (controller && controller != m_pDuelOpponent && !IsInDungeonEctype()) {
    if (m_relationOverride == 1 && (target->IsUser() || target->IsUserPet())) return;
    if (controller->m_relationOverride == 1) return;
  }
  Fire(g_evUserPetAttack, P(this), P(target), EvArg('b', 0));
}

namespace {
CPetList* PetList(CGameUser* user) {
  CGameSystemPet* pets = GetGameSystemPet();
  return pets ? pets->GetPetList(user) : nullptr;
}
}  // namespace

void CGameUser::OnPetState(int32_t state) {
  CGameCreature* pet = GetPet();
  if (!pet || !pet->m_pAi || (state != 0 && state != 1)) return;
  CPetList* list = PetList(this);
  SPetInfo* record = list ? (GetCreaturePetKind(pet) == 4 ? list->GetSpecialPet() : list->GetActivePet()) : nullptr;
  if (!record) return;
  record->state = static_cast<uint8_t>(state);
  if (pet->IsKindOf(&CGameNpc::ms_classType)) static_cast<CGameNpc*>(pet)->SetPetValueC(state);
  if (state == 0) pet->SetTarget(nullptr);
  GetGameSystemPet()->OnPetRecordChanged(this, record->key);
}

void CGameUser::OnPetUseSkill(int32_t skillId, int32_t targetId) {
  CGameCreature* pet = GetPet();
  if (!pet || !pet->m_pAi) return;
  if (!pet->GetSkills() || !pet->GetSkills()->FindSkill(skillId)) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("CGameUser::Event_UserPetUseSkill error: cannot find skill\n");
    return;
  }
  // The pet rule's "special flag" is the release's benefit class and its
  // "area rule" the release's target count.
  const CSkillClass* def = GetGsSkill()->GetSkillClass(skillId);
  const int32_t t = def ? def->Release.TargetType : 0;
  const int32_t f = def ? def->Release.Benefit : 0;
  const int32_t area = def ? def->Release.GetTargetCount(pet) : 0;
  STargetInfo info;
  if (f == 1) {
    if (t != 0) return;
    info.kind = TARGET_CREATURE;
    info.object = pet;
    if (CanUseSkillFor(pet, skillId, info, 30)) ReleaseSkillFor(pet, skillId, 1, info);
    return;
  }
  if (f != 0) return;
  CGameCreature* target = FindWorldCreature(static_cast<uint32_t>(targetId));
  if (t == 0) {
    if (area < 2) return;
    info.kind = TARGET_POINT;
    info.x = pet->m_position.x;
    info.y = pet->m_position.y;
    if (CanUseSkillFor(pet, skillId, info, 30)) ReleaseSkillFor(pet, skillId, 1, info);
    return;
  }
  if (!target) return;
  bool ok = false;
  if (t == 1) {
    info.kind = TARGET_CREATURE;
    info.object = target;
    ok = CanUseSkillFor(pet, skillId, info, 3000);
  } else if (t == 2) {
    if (area < 2) return;
    info.kind = TARGET_POINT;
    info.x = target->m_position.x;
    info.y = target->m_position.y;
    ok = CanUseSkillFor(pet, skillId, info, 30);
  }
  if (!ok) return;
  // The ordered skill: the pet's AI releases it at its next combat step.
  pet->m_pAi->m_skillId = skillId;
  pet->m_pAi->m_pSkillTarget = target;
  Fire(g_evUserPetAttack, P(this), P(target), EvArg('b', 1));
}

void CGameUser::OnPetSkillAutoChanged(int32_t skillId) {
  CGameCreature* pet = GetPet();
  ev_base::EvLog* log = RootLog();
  if (!pet || !pet->GetSkills() || !pet->GetSkills()->FindSkill(skillId)) {
    if (log) log->Error("error: cannot find skill\n");
    return;
  }
  CPetList* list = PetList(this);
  if (!list) {
    if (log) log->Error("fatal error: system data pet cannot find\n");
    return;
  }
  SPetInfo* active = list->GetActivePet();
  if (!active) {
    if (log) log->Error("error: cannot find current carrying pet\n");
    return;
  }
  if (active->npcId != pet->GetNpcResId()) {
    if (log) log->Error("error: current carrying pet data error\n");
    return;
  }
  // The record's entry of the skill; a record without one has no switch.
  SPetSkill* entry = nullptr;
  for (SPetSkill& s : active->skills)
    if (s.id == skillId) entry = entry ? entry : &s;
  if (!entry) return;
  entry->autoUse = entry->autoUse ? 0 : 1;
  GetGameSystemPet()->OnPetSkillAutoChanged(this, skillId, entry->autoUse != 0);
}

void CGameUser::OnShadowDieResponse(bool accepted, int32_t kind) {
  if (!accepted || (kind != 0 && kind != 1) || !m_pBag) return;
  const SItemPos pos = m_pBag->FindItemPosByType(kind == 0 ? kNoDeathItemAtReborn : kNoDeathItemInPlace);
  if (!m_pBag->IsValidPos(pos) || !CanRevive()) return;
  m_pBag->DecreaseCount(pos.bag, pos.row, pos.column, 100);
  Revive(this, kind == 0 ? 3 : 4);
  SendChatMsg(this, LanFind("msg_no_dead_used"), 7, nullptr, nullptr, 18);
}
