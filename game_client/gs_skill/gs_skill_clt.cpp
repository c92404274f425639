#include "gs_skill/gs_skill_clt.h"

#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>

#include <deque>
#include <vector>

#include "gs_battle/gs_battle_clt.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "local_user.h"
#include "gs_ectype/gs_ectype_clt.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/gs_util.h"
#include "game_cursor.h"
#include "present/input_monitor.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "present/user_operation.h"
#include "shared/gs_scene/scene_area.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_shortcut.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "gs_skill/gs_skill_talent_clt_ui.h"
#include "gs_skill/gs_skill_talent_clt_ui_study.h"
#include "gs_skill/gs_skill_talent_clt_ui_talent.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "gs_item/gs_item_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui_hint.h"
#include "gs_item/gs_item_compose_ui.h"
#include "gs_item/item_operator_clt.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_scene/walk_grid.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/treasure_record.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_item/item_bags.h"
#include "shared/gs_skill/skill_records.h"
#include "ui/ui_message_box.h"
#include "ui/ui_main.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_battle/gs_battle.h"

namespace {

const EvClassHandlerEntry kSkillHandlers[] = {
    {&g_evSevSkillUseBegin, EV_HANDLER(&CGsSkillClt::Event_SkillUseBegin)},
    {&g_evSevSkillUseEnd, EV_HANDLER(&CGsSkillClt::Event_SkillUseEnd)},
    {&g_evSevSkillCdTimeUpdate, EV_HANDLER(&CGsSkillClt::Event_SkillCdTimeUpdate)},
    {&g_evSevSkillAdded, EV_HANDLER(&CGsSkillClt::Event_SkillAdded)},
    {&g_evSevSkillRemoved, EV_HANDLER(&CGsSkillClt::Event_SkillRemoved)},
    {&g_evSevSkillUpdate, EV_HANDLER(&CGsSkillClt::Event_SkillUpdate)},
    {&g_evSevTalentRefresh, EV_HANDLER(&CGsSkillClt::Event_TalentRefresh)},
    {&g_evSevTalentClear, EV_HANDLER(&CGsSkillClt::Event_TalentRefresh)},
    {&g_evSevSkillStudyOpenUi, EV_HANDLER(&CGsSkillClt::Event_SkillStudyOpenUi)},
    {&g_evSevReleasePreactBegin, EV_HANDLER(&CGsSkillClt::Event_ReleasePreactBegin)},
    {&g_evSevReleasePreactEnd, EV_HANDLER(&CGsSkillClt::Event_ReleasePreactEnd)},
    {&g_evSevReleaseLoadingBegin, EV_HANDLER(&CGsSkillClt::Event_ReleaseLoadingBegin)},
    {&g_evSevReleaseLoadingEnd, EV_HANDLER(&CGsSkillClt::Event_ReleaseLoadingEnd)},
    {&g_evSevReleaseLaunchBegin, EV_HANDLER(&CGsSkillClt::Event_ReleaseLaunchBegin)},
    {&g_evSevReleaseLaunchEnd, EV_HANDLER(&CGsSkillClt::Event_ReleaseLaunchEnd)},
    {&g_evSevReleasePrePlayback, EV_HANDLER(&CGsSkillClt::Event_ReleasePrePlayback)},
    {&g_evSevSkillGamblingEnd, EV_HANDLER(&CGsSkillClt::Event_SkillGamblingEnd)},
    {&g_evSevSkillGamblingBegin, EV_HANDLER(&CGsSkillClt::Event_SkillGamblingBegin)},
    {&g_evSevSkillLifeSkillConfirm, EV_HANDLER(&CGsSkillClt::Event_SkillLifeSkillConfirm)},
    {&g_evSevSkillUltraUpdate, EV_HANDLER(&CGsSkillClt::Event_SkillUltraUpdate)},
    {&g_evSevSkillBuffAdded, EV_HANDLER(&CGsSkillClt::Event_SkillBuffAdded)},
    {&g_evSevSkillBuffUpdate, EV_HANDLER(&CGsSkillClt::Event_SkillBuffUpdate)},
    {&g_evSevSkillBuffRemoved, EV_HANDLER(&CGsSkillClt::Event_SkillBuffRemoved)},
    {&g_evSevForDebugRunCd, EV_HANDLER(&CGsSkillClt::Event_ForDebugRunCd)},
    {&g_evSevForDebugRunTalent, EV_HANDLER(&CGsSkillClt::Event_ForDebugRunTalent)},
    {&g_evSevPetUseSkillBegin, EV_HANDLER(&CGsSkillClt::Event_PetUseSkillBegin)},
    {&g_evSevPetUseSkillEnd, EV_HANDLER(&CGsSkillClt::Event_PetUseSkillEnd)},
    {&g_evSevUserReviveRequest, EV_HANDLER(&CGsSkillClt::Event_UserReviveRequest)},
    {nullptr, EvEventHandler()},
};

uint32_t SystemClock() { return timeGetTime(); }

void SkillNotice(const std::string& text) {
  if (!text.empty()) ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr);
}

// A creature's camp in a camp battle: its member record's, 0 without one.
uint8_t CampOf(CGameCreature* creature) {
  CGsEctypeClt* ectype = GetGsEctypeClt();
  if (!ectype || !creature) return 0;
  auto found = ectype->GetMembers().find(static_cast<uint32_t>(creature->GetObjectId()));
  return found == ectype->GetMembers().end() ? 0 : found->second.camp;
}

CSkillContainer* UserSkills() {
  CGameUser* user = GetUser();
  return user ? user->GetSkills() : nullptr;
}

// The user's release in a stage (1..3), else null.
CReleaseAction* UserStageRelease() {
  CSkillContainer* skills = UserSkills();
  CReleaseAction* r = skills ? skills->GetRunningRelease() : nullptr;
  return r && r->IsRunning() ? r : nullptr;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGsSkillClt, CGsSkill, 0, kSkillHandlers)
EV_OBJECT_IMPLEMENT(CSkillOperator_Clt, CGameObject, 0, nullptr)

CSkillOperator_Clt* CreateSkillOperator() {
  ev_base::EvObject* made = EvClassType::CreateInstanceByName("CSkillOperator_Clt");
  if (made && made->IsKindOf(&CSkillOperator_Clt::ms_classType)) return static_cast<CSkillOperator_Clt*>(made);
  delete made;
  return nullptr;
}

// A key command: the key bindings raise it with the key phase, the panels with 4.
EvEvent g_evAttackTarget("AttackTarget", "i", ED_KEY_COMMAND);
EvEvent g_evUserSkillRefresh("UserSkillRefresh", "", ED_LOCAL);

uint32_t g_dwLastItemUseRequest = 0;
uint32_t (*CSkillOperator_Clt::s_pfnClock)() = &SystemClock;

namespace {
uint32_t SelectedId() { return GetSelectedObjectId(); }
bool SelfCastWanted() { return (GetKeyState(VK_MENU) & 0xFF00) != 0 || CUiShortcut::IsSelfCast(); }
int32_t s_groundRadius = 0;  // the cursor reads the radius through its pointer

// A creature kind (1, 3 to 9) must name its creature.
bool TargetIsValid(const SReleaseTarget& t) { return !((t.kind == 1 || (t.kind >= 3 && t.kind <= 9)) && !t.creature); }

// The creature is the player's duel opponent or one the opponent controls.
bool IsDuelSide(CGameCreature* user, CGameCreature* c) {
  const int32_t duel = user->GetDuelTar();
  if (duel == 0 || !c) return false;
  CGameCreature* controller = c->GetController();
  return c->GetObjectId() == duel || (controller && controller->GetObjectId() == duel);
}

CGameCreature* SelectedCreature() {
  CGameWorld* world = GetGameWorld();
  CGameObject* o = world ? world->FindObject(CSkillOperator_Clt::s_pfnSelectedId()) : nullptr;
  return o && o->IsKindOf(&CGameCreature::ms_classType) ? static_cast<CGameCreature*>(o) : nullptr;
}

// A use the user operation keeps for later: on the creature (kind 2) or
// the point (kind 3).
void QueueUse(int32_t skillId, int32_t level, const SReleaseTarget& target) {
  SActionCache record;
  record.nSkillId = skillId;
  record.nSkillLevel = level;
  if (target.kind == 2) {
    record.eType = action_cache_skill_pos;
    record.fX = target.x;
    record.fY = target.y;
  } else {
    record.eType = action_cache_skill_target;
    record.dwTargetId = target.GetCreature() ? static_cast<uint32_t>(target.GetCreature()->GetObjectId()) : 0;
  }
  GetUserOperation()->PushAction(record);
}

void QueueBasicAttack(int32_t skillId, uint32_t targetId) {
  SActionCache record;
  record.eType = action_cache_skill_target;
  record.nSkillId = skillId;
  record.nSkillLevel = 0;
  record.dwTargetId = targetId;
  GetUserOperation()->PushAction(record);
}
}  // namespace

uint32_t (*CSkillOperator_Clt::s_pfnSelectedId)() = &SelectedId;
bool (*CSkillOperator_Clt::s_pfnSelfCast)() = &SelfCastWanted;

int32_t CSkillOperator_Clt::UseSkill(int32_t skillId, int32_t level, const SReleaseTarget& target, int32_t check) {
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  if (CSkillInstance* skill = skills ? skills->FindSkill(skillId) : nullptr)
    UseSkillInstance(skill, level, target, check);
  return 0;
}

bool CSkillOperator_Clt::CheckTargetingStart(CSkillInstance* skill, int32_t level) {
  (void)level;
  CGameUser* user = GetUser();
  if (!user || !skill || GetDuelCountdown() > 0 || user->IsRide() || user->m_airRouteId != 0) return false;
  CSkillClass* c = skill->GetClass();
  CGameCreature* selected = SelectedCreature();
  if (c && !user->IsInEctype() && selected && !IsDuelSide(user, selected) && !CheckPkProtection(c->Release, selected))
    return false;
  if (!c || !GetGameExpression()) return c != nullptr;
  for (SkillExpr* e : c->ReleaseCondition) {
    SExprContent ctx(user);
    ExprValue* v = GetGameExpression()->Execute(e, &ctx, 0, false);
    if (!v || ExprValue_GetFloat(*v) == 0.0f) return false;
  }
  return true;
}

bool CSkillOperator_Clt::CanUseSkill(CSkillInstance* skill, int32_t flag) {
  (void)flag;
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  if (!skills || !c || c->IsPassive || user->IsDead() || user->IsRide()) return false;
  if (!skills->CanUseSkillClass(c->ID)) return false;
  // A harmful skill aimed at the selection needs a selection it may harm.
  CGameCreature* selected = SelectedCreature();
  if (selected && c->Release.TargetType == 1 && c->Release.Benefit == 0 &&
      !CheckBenefit(user, selected, c->Release.Benefit))
    return false;
  if (!GetGameExpression()) return true;
  for (SkillExpr* e : c->ReleaseCondition) {
    SExprContent ctx(user);
    ExprValue* v = GetGameExpression()->Execute(e, &ctx, 0, false);
    if (!v || ExprValue_GetFloat(*v) == 0.0f) return false;
  }
  return true;
}

bool CSkillOperator_Clt::CheckUseSkill(CSkillInstance* skill, int32_t level, const SReleaseTarget& target,
                                       int32_t slack) {
  (void)level;
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  if (!skills || !skill) return false;
  if (user->IsRide()) {
    skills->SetMessage(LanFind("MSG_RIDE_OPERROR"));
    return false;
  }
  if (!skills->CanUseSkill(skill, &target, slack, 0)) return false;
  if (GetDuelCountdown() > 0) return false;
  CGameCreature* aim = target.GetCreature();
  if (!user->IsInEctype() && aim && !IsDuelSide(user, aim) && skill->GetClass() &&
      !CheckPkProtection(skill->GetClass()->Release, aim))
    return false;
  if (!CheckLineOfSight(user, target)) {
    skills->SetMessage(LanFind("MSG_ISLINE_FAIL"));
    return false;
  }
  return true;
}

bool CSkillOperator_Clt::CheckLineOfSight(CGameCreature* user, const SReleaseTarget& target) {
  CGameScene* scene = user ? user->GetScene() : nullptr;
  IWalkGrid* grid = scene ? scene->GetWalkGrid() : nullptr;
  // A player outside any scene (or in one without a grid) has no line to
  // test: it passes.
  if (!grid) return true;
  float x = 0.0f, y = 0.0f;
  switch (target.kind) {
    case 2:
      x = target.x;
      y = target.y;
      break;
    case 1: case 3: case 4: case 5: case 6: case 8: case 9: {
      CGameCreature* c = target.GetCreature();
      if (!c) return true;
      x = c->m_position.x;
      y = c->m_position.y;
      break;
    }
    default:
      return true;
  }
  int ux = 0, uy = 0, tx = 0, ty = 0;
  grid->WorldToTile(user->m_position.x, user->m_position.y, &ux, &uy);
  grid->WorldToTile(x, y, &tx, &ty);
  // The target's own tile does not hide it.
  return grid->IsLineClear(ux, uy, tx, ty, LINE_OF_SIGHT_MASK, true);
}

bool CSkillOperator_Clt::CheckPkProtection(const SReleaseParam& param, CGameCreature* creature) {
  CGameUser* user = GetUser();
  if (!creature || !user) return true;
  if (param.TargetType != 1 || param.Benefit != 0) return true;
  CGameCreature* owner = creature->GetController();
  if (!owner) owner = creature;
  const bool ownerIsUser = owner->IsKindOf(&CGameUser::ms_classType);
  // Whoever attacked the player may be answered, and another camp fought,
  // whatever the mode.
  if (GetUserPkAttackers().names.count(owner->GetData().m_name)) return true;
  if (CampOf(user) != CampOf(creature)) return true;
  switch (user->m_pkMode) {
    case 0:  // peace: never another player
      return !ownerIsUser;
    case 1:  // only players marked by their PK value
      if (!creature->IsKindOf(&CGameUser::ms_classType)) return true;
      return owner->GetData().m_pk >= GetBattleSettings().pkYellow;
    case 2: {  // everyone but the own team
      CTeamBase* group = nullptr;
      if (!ownerIsUser || GetCreatureTeam(user, &group) == 0 || !group) return true;
      return !group->HasMember(CTeamMbr::CTeamMbr_FromCreature(owner));
    }
    case 3: {  // everyone but the own guild
      CGsGuild* guilds = FindGsGuild();
      CGuild* guild = guilds && user->m_guildId ? guilds->FindGuild(user->m_guildId) : nullptr;
      return !(guild && guild->FindMemberByName(creature->GetData().m_name));
    }
    default:
      return true;
  }
}

void CSkillOperator_Clt::UseSkillInstance(CSkillInstance* skill, int32_t level, SReleaseTarget target,
                                          int32_t check) {
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  CGsSkillClt* system = FindGsSkillClt();
  if (!skills || !c || !system) return;
  while (level > 1 && user->GetData().m_level < c->GetStudyNeedLevel(level)) --level;
  if (user->IsRide()) {
    SkillNotice(LanFind("MSG_RIDE_OPERROR"));
    return;
  }
  if (c->ID == 25) {
    SetSkillCursor(game_cursor_order, nullptr);
    return;
  }
  CGameWorld* world = GetGameWorld();
  CGameObject* selectedObject = world ? world->FindObject(s_pfnSelectedId()) : nullptr;
  CGameCreature* selected = selectedObject && selectedObject->IsKindOf(&CGameCreature::ms_classType)
                                ? static_cast<CGameCreature*>(selectedObject)
                                : nullptr;
  const int32_t type = c->Release.TargetType;
  auto creatureTargeting = [&]() {
    m_nCreatureSkillId = c->ID;
    m_nCreatureLevel = level;
    SetSkillCursor(game_cursor_skilloncre, nullptr);
  };
  if (type == 0) {
    target = SReleaseTarget();
  } else if (type == 1 && target.kind != 1) {
    if (s_pfnSelfCast()) {
      target = SReleaseTarget();
      target.kind = 1;
      target.creature = user;
    } else if (selectedObject) {
      if (c->Release.Benefit == 1 && selected && user->GetRelation(selected->GetObjectId()) == 1) {
        creatureTargeting();
        return;
      }
      target = SReleaseTarget();
      target.kind = 1;
      target.creature = selected;
    } else if (c->Release.Benefit == 0) {
      target = SReleaseTarget();
      target.kind = 1;
    } else {
      creatureTargeting();
      return;
    }
  } else if (type == 2 && target.kind != 2) {
    if (!CheckTargetingStart(skill, level) || skills->GetSkillCdEndTime(c->ID) >= EvNowTick) return;
    s_groundRadius = c->Release.SearchStyle != 0 ? 0 : skills->GetSkillTargetRadius(skill);
    SetSkillCursor(game_cursor_aoe, &s_groundRadius);
    m_nGroundSkillId = c->ID;
    m_nGroundLevel = level;
    return;
  } else if (type >= 3 && type <= 9 && target.kind != type) {
    target = SReleaseTarget();
    target.kind = type;
    target.creature = selected;
  } else if (type == 10 || type == 11) {
    target = SReleaseTarget();
    target.kind = type;
    target.creature = type == 10 ? user->GetOwner() : user->GetPet();
  } else if (type > 11) {
    return;
  }
  const bool ok = CheckUseSkill(skill, level, target, CHECK_RANGE_SLACK);
  if (ok && !system->m_nSkillInUse) {
    const int party = user->GetData().m_party;
    if ((party == 0 || party == 3 || party == 4) && c->Release.Benefit == 0 && target.GetCreature())
      system->SetPendingTarget(static_cast<uint32_t>(target.GetCreature()->GetObjectId()));
    CObjectAi* ai = user->GetObjectAi();
    SACAttack* command = ai ? static_cast<SACAttack*>(ai->AddCommand(AI_Attack)) : nullptr;
    if (!command) return;
    command->id = static_cast<uint16_t>(c->ID);
    command->skillLevel = static_cast<uint16_t>(level);
    if (type == 2) {
      command->targetKind = 1;
      command->targetX = target.x;
      command->targetY = target.y;
      command->targetRadius = 0.0f;
    } else {
      CGameCreature* aim = target.GetCreature() ? target.GetCreature() : user;
      command->targetKind = 0;
      command->targetId = aim->GetObjectId();
      command->targetRadius = aim->GetRadius();
    }
    command->range = static_cast<uint32_t>(skills->GetSkillMaxRange(skill));
    command->repeat = c->SkillType == 1 || c->SkillType == 2;
    return;
  }
  const std::string message = skills->GetMessage();
  if (c->SkillType >= 3 && c->SkillType <= 5) {
    SkillNotice(message);
    return;
  }
  if (c->SkillType != 1 && c->SkillType != 2) return;
  // Refused, or a use still running. An idle player who may attack falls
  // back on the basic attack; otherwise the use waits in the user
  // operation, which walks into range (a refusal for the attack state is
  // not shown).
  CObjectAction* action = user->GetObjectAction();
  const int current = action ? action->GetActionType() : ACT_None;
  const bool busy = current == ACT_Melee || current == ACT_Range;
  const bool fallback = !skills->GetSkillInUse() && !busy && user->IsStateOn(4);
  CGameCreature* aim = target.GetCreature();
  const uint32_t aimId = aim ? static_cast<uint32_t>(aim->GetObjectId()) : 0;
  if (check && fallback) {
    SkillNotice(message);
    if (!system->GetPendingTarget()) return;
    CSkillInstance* basic = skills->FindSkill(user->GetNormalAttackSkill());
    if (!basic || !CheckUseSkill(basic, 0, target, CHECK_RANGE_SLACK)) return;
    QueueBasicAttack(basic->GetResId(), aimId);
    return;
  }
  if (!check && fallback) {
    if (aim) QueueBasicAttack(user->GetNormalAttackSkill(), aimId);
    return;
  }
  if (!check && aim && aim->IsDead()) return;
  if (message != LanFind("MSG_USESKILL_ERROR4")) SkillNotice(message);
  QueueUse(c->ID, level, target);
}

// ---- release control ----

void CReleaseCtrl_Clt::OnPreactEnd() {
  if (CGsSkillClt* system = FindGsSkillClt()) system->GetCastBar()->SyncStageEnd(m_nMode);
}

void CReleaseCtrl_Clt::OnLoadingEnd() {
  if (m_nMode != MODE_SKILL && m_nMode != MODE_ITEM) return;
  if (CGsSkillClt* system = FindGsSkillClt()) system->GetCastBar()->SyncStageEnd(m_nMode);
}

// ---- operator ----

bool CSkillOperator_Clt::ReleaseSkill(CGameCreature* caster, int32_t skillId, int32_t level,
                                      const SReleaseTarget& given, int32_t check, int32_t unused) {
  (void)unused;
  CSkillContainer* skills = caster ? caster->GetSkills() : nullptr;
  if (!skills || !TargetIsValid(given)) return false;
  if (g_dwLastItemUseRequest != 0 && s_pfnClock() - g_dwLastItemUseRequest < ITEM_USE_GUARD_MS) return false;
  CSkillInstance* skill = skills->FindSkill(skillId);
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  if (!c) return false;
  while (level > 1 && caster->GetData().m_level < c->GetStudyNeedLevel(level)) --level;
  if (skillId == 25) {
    SetSkillCursor(game_cursor_order, nullptr);
    return true;
  }
  SReleaseTarget target = given;
  const int32_t type = c->Release.TargetType;
  if (type == 12 || type > 13) return true;  // nothing to release here
  if (type == 2 && target.kind != 2) {
    if (!CheckTargetingStart(skill, level)) return true;
    s_groundRadius = c->Release.SearchStyle != 0 ? 0 : skills->GetSkillTargetRadius(skill);
    SetSkillCursor(game_cursor_aoe, &s_groundRadius);
    m_nGroundSkillId = skillId;
    m_nGroundLevel = level;
    return true;
  }
  if (type == 0) {
    target = SReleaseTarget();
  } else if (type == 13) {
    target.kind = 13;
  } else if (type == 10 || type == 11) {
    target = SReleaseTarget();
    target.kind = type;
    target.creature = type == 10 ? caster->GetOwner() : caster->GetPet();
  } else if (type >= 1 && type <= 9 && type != 2 && target.kind != type) {
    target = SReleaseTarget();
    target.kind = type;
    target.creature = SelectedCreature();
  }
  if (check && !CheckUseSkill(skill, level, target, CHECK_RANGE_SLACK)) {
    SkillNotice(skills->GetMessage());
    return true;
  }
  CReleaseAction* release = skills->CreateRelease(new CReleaseCtrl_Clt(CReleaseCtrl_Clt::MODE_SKILL));
  if (!release->Begin(RELEASE_SKILL, skillId, &c->Release, caster, target, false)) return false;
  skills->BeginSkillUse(skillId, nullptr, &target);
  release->FinishNow();
  // A skill use breaks a run of repeated own actions.
  InputMonitor_ResetRepeat(GetInputMonitor());
  // The basic attack follows a harmful skill on its creature.
  CGsSkillClt* system = FindGsSkillClt();
  if (system && system->GetPendingTarget() && !c->IsStopAttack)
    QueueBasicAttack(caster->GetNormalAttackSkill(), system->GetPendingTarget());
  return true;
}

void CSkillOperator_Clt::RequestStopSkill() {
  CSkillContainer* skills = UserSkills();
  CGsSkillClt* system = FindGsSkillClt();
  if (skills && system && skills->GetSkillInUse())
    system->ProcessRemoteEvent1(0, &g_evCevStopUseASkill, EvArg('d', skills->GetSkillInUse()));
}

bool CSkillOperator_Clt::StopSkill(CGameCreature* creature, int32_t reason) {
  (void)creature;
  CSkillContainer* skills = UserSkills();
  if (!skills || !skills->GetSkillInUse()) return false;
  CReleaseAction* release = UserStageRelease();
  return release ? release->Stop(reason) : false;
}

// ---- the system ----

CGsSkillClt::CGsSkillClt() : m_Sender(this) { m_pRemoteSender = &m_Sender; }

CGsSkillClt::~CGsSkillClt() {
  m_pRemoteSender = nullptr;
  delete m_pUiSkill;
  delete m_pUiSkillStudy;
  delete m_pUiTalent;
  delete m_pCastBar;
  delete m_pOperator;
}

CSkillOperator_Clt* CGsSkillClt::GetOperator() {
  if (!m_pOperator) m_pOperator = CreateSkillOperator();
  return m_pOperator;
}

CUiProgress* CGsSkillClt::GetCastBar() {
  if (!m_pCastBar) m_pCastBar = new CUiProgress();
  return m_pCastBar;
}

bool CGsSkillClt::Init(ev_base::EvIni* ini) {
  if (!CGsSkill::Init(ini)) return false;
  delete m_pOperator;
  m_pOperator = CreateSkillOperator();
  delete m_pCastBar;
  m_pCastBar = nullptr;
  Connect();
  return true;
}

void CGsSkillClt::Connect() {
  if (m_bConnected) return;
  m_bConnected = true;
  if (!GetCastBar()->Init())
    if (ev_base::EvLog* log = RootLog()) log->Error("[CGsSkillClt::Init] Init UiProgress Error!\n");
  if (g_pEvBase && GetEventBroadcast()) {
    GetEventBroadcast()->Subscribe(&g_evSetUser, this, EV_HANDLER(&CGsSkillClt::OnSetUser));
    ev_base::EvEventBroadcast* events = GetEventBroadcast();
    events->Subscribe(&g_evCreEnterWorld, this, EV_HANDLER(&CGsSkillClt::OnCreEnterWorld));
    events->Subscribe(&g_evCreActionBegin, this, EV_HANDLER(&CGsSkillClt::OnCreActionBegin));
    events->Subscribe(&g_evCreLeaveBattle, this, EV_HANDLER(&CGsSkillClt::OnCreLeaveBattle));
    events->Subscribe(&g_evSkillBuffRemoved, this, EV_HANDLER(&CGsSkillClt::OnBuffRemoved));
    events->Subscribe(&g_evSkillBuffAdded, this, EV_HANDLER(&CGsSkillClt::OnBuffAdded));
    events->Subscribe(&g_evOnShortcut, this, EV_HANDLER(&CGsSkillClt::OnShortcut));
  }
  RegisterCmd(CMD_DAMAGE_LIST, this, &CGsSkillClt::OnDamageList, "s2c_dmglist", "");
  SetTimer(TIMER_AREA, TIMER_MS);
  MakeWindows();
}

void CGsSkillClt::OnTimer(int32_t id) {
  CGsSkill::OnTimer(id);
  if (id == TIMER_AREA) RefreshAreaKinds();
}

void CGsSkillClt::RefreshAreaKinds() {
  CPresent* present = GetPresent();
  CPresentScene* shown = present ? present->GetScene() : nullptr;
  RefreshAreaKinds(shown ? shown->GetPkAreaMgr() : nullptr);
}

void CGsSkillClt::RefreshAreaKinds(const CPkAreaMgr* areas) {
  // The client's world holds the creatures of the one scene it shows.
  CGameWorld* world = GetGameWorld();
  if (!areas || !areas->IsLoaded() || !world) return;
  areas->UpdatePkAttrs(world);
}

void CGsSkillClt::MakeWindows() {
  // Without the world layout (a client without a screen, a test) there are
  // no windows to bind.
  ui::EvUiWidget* world = nullptr;
  if (ui::EvUiGetDesktop().GetState() != ui::EvUiDesktop::dsRun ||
      !ui::EvUiGetDesktop().FindWidget("layWorld", &world) || !world)
    return;
  ui::UiSafeRelease(world);
  if (!m_pUiSkill) {
    m_pUiSkill = new CUiSkill();
    if (!m_pUiSkill->Init()) {
      if (ev_base::EvLog* log = RootLog()) log->Error("[CGsSkillClt::Init] Init UiSkill Error!\n");
      delete m_pUiSkill;
      m_pUiSkill = nullptr;
    }
  }
  if (!m_pUiTalent) {
    m_pUiTalent = new CUiTalent();
    if (!m_pUiTalent->Init()) {
      if (ev_base::EvLog* log = RootLog()) log->Error("[CGsSkillClt::Init] Init UiTalent Error!\n");
      delete m_pUiTalent;
      m_pUiTalent = nullptr;
    }
  }
  if (!m_pUiSkillStudy) {
    m_pUiSkillStudy = new CUiSkillStudy();
    if (!m_pUiSkillStudy->Init()) {
      if (ev_base::EvLog* log = RootLog()) log->Error("[CGsSkillClt::Init] Init UiSkillStudy Error!\n");
      delete m_pUiSkillStudy;
      m_pUiSkillStudy = nullptr;
    }
  }
}

void CGsSkillClt::RefreshWindows() {
  if (m_pUiSkill && m_pUiSkill->IsShown()) m_pUiSkill->Refresh();
  if (m_pUiSkillStudy && m_pUiSkillStudy->IsShown()) m_pUiSkillStudy->Refresh();
  if (m_pUiTalent) m_pUiTalent->Refresh();
}

void CGsSkillClt::Exit() {
  delete m_pOperator;
  m_pOperator = nullptr;
  CGsSkill::Exit();
}

void CGsSkillClt::Update(int32_t elapsed) {
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  if (!skills) return;
  // The bar follows the user's release through all three stages: the
  // launch, too, moves its mode on (so the next pre-action shows afresh)
  // and keeps a box's candidates cycling.
  if (CReleaseAction* release = UserStageRelease()) {
    CSkillInstance* using_ = skills->GetUsingSkill();
    CSkillClass* c = using_ ? using_->GetClass() : nullptr;
    GetCastBar()->SetStage(release->state, c ? c->Name.c_str() : "");
    GetCastBar()->SetProgress(release->GetProgress());
  }
  if (m_pUiSkill) m_pUiSkill->Update(static_cast<uint32_t>(elapsed));
  if (m_pUiTalent) m_pUiTalent->Update(static_cast<uint32_t>(elapsed));
  const uint32_t step = static_cast<uint32_t>(elapsed);
  for (CBuffInstance* buff : skills->GetBuffs())
    buff->m_remainTime = buff->m_remainTime > step ? buff->m_remainTime - step : 0;
}

// ---- damage list ----

int32_t CGsSkillClt::OnDamageList(ev_base::EvMemPacket* packet) {
  uint32_t attackerId = 0;
  uint8_t listKind = 0;
  int8_t count = 0;
  if (!packet || !packet->ReadBytes(&attackerId, 4) || !packet->ReadBytes(&listKind, 1) ||
      !packet->ReadBytes(&count, 1))
    return 1;
  CGameUser* user = GetUser();
  CGameScene* scene = user ? user->GetScene() : nullptr;
  CGameObject* attackerObject = scene ? scene->FindObject(attackerId) : nullptr;
  CGameCreature* attacker = attackerObject && attackerObject->IsKindOf(&CGameCreature::ms_classType)
                                ? static_cast<CGameCreature*>(attackerObject)
                                : nullptr;
  // The damage display's list type: the presentation reads the event's
  // list as this.
  std::deque<SDamageInfo> list;
  for (int i = 0; i < count; ++i) {
    uint32_t targetId = 0, flags = 0;
    int32_t damage = 0;
    if (!packet->ReadBytes(&targetId, 4) || !packet->ReadBytes(&flags, 4) || !packet->ReadBytes(&damage, 4))
      return 1;  // a short or lying list: what was read is dropped
    SDamageInfo entry;
    entry.objectId = targetId;
    entry.flags = static_cast<uint16_t>(flags & 0xFFFF);
    entry.hpPercent = static_cast<uint8_t>((flags >> 16) & 0xFF);
    entry.reserved = static_cast<uint8_t>(flags >> 24);
    entry.amount = damage;
    list.push_back(entry);
    CGameObject* found = scene ? scene->FindObject(targetId) : nullptr;
    CGameCreature* target =
        found && found->IsKindOf(&CGameCreature::ms_classType) ? static_cast<CGameCreature*>(found) : nullptr;
    if (!target) continue;
    if (target == user || target->GetObjectId() == user->GetPetId()) {
      target->GetData().AddHp(-damage);
    } else {
      // Others' life is known only as a percentage.
      SCreData& data = target->GetData();
      data.m_maxHp.base = 100;
      data.m_maxHp.bonus = 0;
      data.m_maxHp.percent = 100;
      data.m_hp = entry.hpPercent;
      data.UpdateMaxHp();
    }
    const int32_t combo = static_cast<int32_t>((flags >> 8) & 0x1F);
    if (combo != 0)
      if (ev_base::EvLog* log = RootLog()) log->Info("%s 被连击 %d\n", target->GetData().m_name.c_str(), combo);
    if (attacker && damage > 0) {
      attacker->OnAttack(target);
      target->OnBeAttacked(attacker);
    }
  }
  if (g_pEvBase && GetEventBroadcast())
    GetEventBroadcast()->BroadcastEvent3(&g_evReleaseDamageList, EvArg('i', static_cast<int32_t>(listKind)),
                                         EvArg('p', static_cast<const void*>(attacker)),
                                         EvArg('p', static_cast<const void*>(&list)));
  return 0;
}

// ---- server events ----

void CGsSkillClt::Event_SkillUseBegin(int32_t skillId, ev_base::EvMemPacket* packet) {
  m_nSkillInUse = 1;
  if (!packet) return;
  packet->BeginRead();
  STargetInfo target;
  if (!target.Serialize(*packet) || packet->IsError() || !target.IsValid()) return;
  CGameUser* user = GetUser();
  if (!user) return;
  user->ChangeSpecialState(1, false, false);
  if (skillId == SKILL_OPEN_TREASURE) {
    // The box is an item the player carries (its serial in the target).
    CItemContainer* bag = user->GetBag();
    CItemInstance* box = target.kind == TARGET_VALUE && bag ? bag->GetItemBySerial(target.value) : nullptr;
    if (!box) {
      if (ev_base::EvLog* log = RootLog())
        log->Info("[CGsSkillClt] the treasure box %u to open is not in the bags\n", target.value);
      return;
    }
    const CItemClass* c = box->GetItemClass();
    GetCastBar()->OpenGambling(c ? GetTreasureRecord(GetItemTreasureId(c)) : nullptr);
  }
}

void CGsSkillClt::Event_SkillGamblingEnd(int32_t itemId, int32_t count) {
  GetCastBar()->EndGambling(itemId, count & 0xFFFF);
}

void CGsSkillClt::Event_SkillUseEnd(int32_t skillId, int32_t reason, int32_t inBattle) {
  m_nSkillInUse = 0;
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  if (skills && skills->GetSkillInUse()) GetOperator()->StopSkill(user, reason);
  if (reason == 1)
    GetCastBar()->Hide();
  else
    GetCastBar()->ShowFailed();
  if (!user) return;
  if (inBattle && !user->m_bInBattle) user->OnEnterBattle();
  if (!inBattle && user->m_bInBattle) user->OnLeaveBattle();
  // A skill that ends the attack drops what was waiting behind it.
  const CSkillClass* c = GetSkillClass(skillId);
  if (c && c->IsStopAttack) {
    GetUserOperation()->ClearActionCache();
    if (CObjectAi* ai = user->GetObjectAi()) ai->Clear();
  }
  if (skillId == CUiProgress::SKILL_MOVE_LOCK) SetUserMoveLockMs(0);
  if (CSkillInstance* skill = skills ? skills->FindSkill(skillId) : nullptr) skill->SetItem(nullptr);
}

void CGsSkillClt::Event_SkillCdTimeUpdate(int32_t skillId, int32_t remaining) {
  CSkillContainer* skills = UserSkills();
  if (skills && skills->FindSkill(skillId))
    skills->SetSkillCdEndTime(skillId, EvNowTick + static_cast<uint32_t>(remaining));
}

void CGsSkillClt::Event_SkillAdded(ev_base::EvMemPacket* packet) {
  CSkillContainer* skills = UserSkills();
  if (!skills || !packet) return;
  packet->BeginRead();
  CSkillInstance* skill = CreateSkillInstanceFromPacket(*packet);
  if (!skill) return;
  if (skills->AddSkill(skill) != skill) {
    DeleteSkillInstance(&skill);
  } else if (CSkillClass* c = skill->GetClass()) {
    const bool listed = !c->m_bHide && !(c->IsTalent && (c->IsPassive || c->m_bTalentOverlay));
    if (listed && m_pUiSkill) {
      // The book opens on the new skill's tab and page, the slot flickering.
      const int tab = c->SkillType == 1 || c->SkillType == 2 ? 0 : c->SkillType >= 3 && c->SkillType <= 5 ? 1 : 2;
      m_pUiSkill->Show();
      m_pUiSkill->SelectTab(m_pUiSkill->GetTabWidget(tab));
      m_pUiSkill->RefreshToSkill(static_cast<uint32_t>(c->ID));
    }
  }
  if (m_pUiSkillStudy && m_pUiSkillStudy->IsShown()) m_pUiSkillStudy->Refresh();
  if (m_pUiTalent) m_pUiTalent->Refresh();
  if (g_pEvBase && GetEventBroadcast()) GetEventBroadcast()->BroadcastEvent0(&g_evUserSkillRefresh);
}

void CGsSkillClt::Event_SkillUpdate(int32_t skillId, ev_base::EvMemPacket* packet) {
  CSkillContainer* skills = UserSkills();
  CSkillInstance* skill = skills ? skills->FindSkill(skillId) : nullptr;
  if (!skill || !packet) return;
  packet->BeginRead();
  skill->SerializeSync(*packet);
  RefreshWindows();
  // A life skill's compose dialog colours its recipes by the skill's level.
  const CSkillClass* c = skill->GetClass();
  if (c && c->SkillType == 4)
    if (CGsItemClt* items = GetGsItemClt())
      if (CUiItemCompose* compose = items->GetUiItemCompose())
        if (compose->m_nLifeSkill == skillId && compose->W(CUiItemCompose::CW_FRAME) &&
            compose->W(CUiItemCompose::CW_FRAME)->getVisible())
          compose->Refresh();
  // The bar's skill records carry the level in their level byte.
  if (CUiShortcut* bar = GetUiShortcut()) {
    auto relevel = [&](SUiShortcut* slot) {
      if (slot->data.kind == 1 && slot->data.value == static_cast<uint32_t>(skillId)) slot->data.flag = skill->GetLevel();
    };
    for (int l = 0; l < MAX_SHORTCUT_LINE; ++l)
      for (int col = 0; col < MAX_SHORTCUT_COLUMN; ++col) relevel(bar->GetGridSlot(l, col));
    for (int l = 0; l < MAIN_SHORTCUT_LINES; ++l)
      for (int col = 0; col < MAIN_SHORTCUT_COLUMNS; ++col) relevel(bar->GetMainSlot(l, col));
  }
  if (g_pEvBase && GetEventBroadcast()) GetEventBroadcast()->BroadcastEvent0(&g_evUserSkillRefresh);
}

void CGsSkillClt::Event_TalentRefresh() { RefreshWindows(); }

// ---- questions, buffs, modifiers and the pet's uses ----

namespace {

// The answers of the skill system's questions: a confirmed box sends its
// request with the tag the box's form carries.
class CSkillQuestions : public ui::IUiEventReceiver {
 public:
  void OnLifeSkillYes(ui::EvUiWidget* widget, ui::SUiEvent*) {
    CGsSkillClt* system = FindGsSkillClt();
    if (system) system->ProcessRemoteEvent1(0, &g_evCevSkillLifeSkillStudy, EvArg('w', static_cast<int32_t>(Tag(widget))));
  }
  void OnReviveYes(ui::EvUiWidget* widget, ui::SUiEvent*) {
    CGsSkillClt* system = FindGsSkillClt();
    if (system)
      system->ProcessRemoteEvent2(0, &g_evCevUserReviveResponse, EvArg('b', 1), EvArg('b', Tag(widget) == 1 ? 1 : 0));
  }

 private:
  static uint32_t Tag(ui::EvUiWidget* widget) {
    ui::EvUiWidget* form = widget ? widget->GetParent() : nullptr;
    return form ? form->getParam1() : 0;
  }
};

CSkillQuestions& Questions() {
  static CSkillQuestions s_questions;
  return s_questions;
}

// A shown question box whose confirmation runs the answer with the tag.
void Ask(const char* text, uint32_t tag, void (CSkillQuestions::*yes)(ui::EvUiWidget*, ui::SUiEvent*)) {
  if (!g_pUiMain) return;
  ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox();
  if (!box) return;
  if (ui::EvUiWidget* form = box->GetForm()) form->SetParam1(tag);
  if (box->GetOkButton()) box->GetOkButton()->m_OnLClick.Add(ui::UiHandler(yes, &Questions()));
  box->Show(text, "", true, true);
}

}  // namespace

void CGsSkillClt::Event_SkillLifeSkillConfirm(int32_t skillId) {
  CSkillClass* c = GetSkillClass(skillId);
  if (!c) return;
  char text[2048];
  if (FormatBufCharPtr(text, sizeof text, LanFind("MSG_LIFESKILL_CONFIRM_STUDY"), c->Name.c_str()) < 0) text[0] = '\0';
  Ask(text, static_cast<uint32_t>(skillId), &CSkillQuestions::OnLifeSkillYes);
}

void CGsSkillClt::Event_SkillUltraUpdate(int32_t skillId, ev_base::EvMemPacket* packet) {
  CSkillContainer* skills = UserSkills();
  if (!skills || !packet) return;
  packet->BeginRead();
  SSkillModifier read;
  read.Serialize(*packet);
  if (packet->IsError()) return;
  skills->GetOrCreateSkillModifier(skillId) = read;
  skills->FireSkillUltraUpdate(skillId);
}

void CGsSkillClt::Event_SkillBuffAdded(ev_base::EvMemPacket* packet, int32_t flag, int32_t) {
  CSkillContainer* skills = UserSkills();
  if (!skills || !packet) return;
  packet->BeginRead();
  CBuffInstance* buff = CreateBuffInstanceFromPacket(*packet);
  if (buff && !skills->AddBuff(buff, flag)) DeleteBuffInstance(&buff);
}

void CGsSkillClt::Event_SkillBuffUpdate(ev_base::EvMemPacket* packet) {
  CSkillContainer* skills = UserSkills();
  if (!skills || !packet) return;
  packet->BeginRead();
  CBuffInstance* read = CreateBuffInstanceFromPacket(*packet);
  if (!read) return;
  if (CBuffInstance* buff = skills->FindBuff(read->m_id)) {
    buff->m_remainTime = read->m_remainTime;
    buff->m_params = read->m_params;
    if (CReleaseAction* release = buff->GetRunningRelease()) {
      release->params[0] = buff->GetParam(0);
      release->params[1] = buff->GetParam(1);
    }
  }
  DeleteBuffInstance(&read);
}

void CGsSkillClt::Event_SkillBuffRemoved(int32_t buffId) {
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  if (!skills) return;
  const CBuffClass* c = GetBuffClass(buffId);
  if (!skills->StopBuff(buffId, 1, false)) return;
  if (ev_base::EvLog* log = RootLog())
    log->Info("[Effect Removed] Creature=%s, Effect=%s\n", user->GetData().m_name.c_str(), c ? c->Name.c_str() : "");
}

void CGsSkillClt::Event_ForDebugRunCd(int32_t on) {
  if (CGameUser* user = GetUser()) user->m_bCooldownSwitch = static_cast<uint8_t>(on);
}

void CGsSkillClt::Event_ForDebugRunTalent(int32_t on) {
  if (CGameUser* user = GetUser()) user->m_bTalentSwitch = static_cast<uint8_t>(on);
}

void CGsSkillClt::Event_PetUseSkillBegin(int32_t skillId) {
  CGameUser* user = GetUser();
  CGameCreature* pet = user ? user->GetPet() : nullptr;
  CSkillContainer* skills = pet ? pet->GetSkills() : nullptr;
  CSkillInstance* skill = skills ? skills->FindSkill(skillId) : nullptr;
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  if (c && c->SkillType == 2) skills->SetPublicCd(c->Release.PublicCDTime);
}

void CGsSkillClt::Event_PetUseSkillEnd(int32_t skillId, int32_t) {
  CGameUser* user = GetUser();
  CGameCreature* pet = user ? user->GetPet() : nullptr;
  CSkillContainer* skills = pet ? pet->GetSkills() : nullptr;
  CSkillInstance* skill = skills ? skills->FindSkill(skillId) : nullptr;
  if (!skill) return;
  skills->SetSkillCdEndTime(skillId, CSkillOperator_Clt::s_pfnClock() + static_cast<uint32_t>(skills->GetSkillCdTime(skill)));
}

void CGsSkillClt::Event_UserReviveRequest(const char* text) {
  CGameUser* user = GetUser();
  if (!user) return;
  char buffer[2048];
  if (FormatBufCharPtr(buffer, sizeof buffer, LanFind("msg_revive_request"), text ? text : "") < 0) buffer[0] = '\0';
  Ask(buffer, 0, &CSkillQuestions::OnReviveYes);
  // The shadow revival keeps what the death would cost, when a shadow item
  // may be used for this death.
  CItemBags* bags = user->GetBag();
  const SBattleSettings& battle = GetBattleSettings();
  const bool fairPlayerKill = user->m_bDiePk && !user->m_bDieMur && GetPkLevel(user) == 0;
  if (bags && bags->IsValidPos(bags->FindItemPosByType(90)) && user->GetData().m_pk < battle.pkRed &&
      !user->IsInWar() && user->GetData().m_level >= battle.deadPunishBeginLev && !user->m_bDieDungeon &&
      user->m_pkAreaKind != 2 && !fairPlayerKill) {
    if (FormatBufCharPtr(buffer, sizeof buffer, LanFind("msg_revive_request_shadow"), text ? text : "") < 0)
      buffer[0] = '\0';
    Ask(buffer, 1, &CSkillQuestions::OnReviveYes);
  }
}

void CGsSkillClt::Event_SkillStudyOpenUi() {
  if (m_pUiSkillStudy) m_pUiSkillStudy->Show();
}

void CGsSkillClt::Event_SkillRemoved(int32_t skillId) {
  // The panels hear of it even when there was nothing to take away: they
  // may still show a skill the server no longer grants.
  CSkillContainer* skills = UserSkills();
  if (skills && skills->RemoveSkill(skillId)) RefreshWindows();
  if (g_pEvBase && GetEventBroadcast()) GetEventBroadcast()->BroadcastEvent0(&g_evUserSkillRefresh);
}

// A stage the server has ended: the local release moves on once it has too.
namespace {
void ServerStageEnd(CGsSkillClt* system, int32_t kind, int32_t state) {
  CReleaseAction* release = UserStageRelease();
  if (!release || release->state != state || (kind != RELEASE_SKILL && kind != RELEASE_ITEM)) return;
  system->GetCastBar()->SetServerEnd(CUiProgress::s_pfnClock());
  system->GetCastBar()->SyncStageEnd(kind);
}
}  // namespace

void CGsSkillClt::Event_ReleasePreactBegin(int32_t, int32_t) {}

void CGsSkillClt::Event_ReleasePreactEnd(int32_t kind, int32_t) { ServerStageEnd(this, kind, RELEASE_STATE_PREACT); }

void CGsSkillClt::Event_ReleaseLoadingBegin(int32_t kind, int32_t) {
  if (kind != RELEASE_SKILL && kind != RELEASE_ITEM) return;
  if (CReleaseAction* release = UserStageRelease()) release->StartCoolDown();
}

void CGsSkillClt::Event_ReleaseLoadingEnd(int32_t kind, int32_t) {
  ServerStageEnd(this, kind, RELEASE_STATE_LOADING);
}

void CGsSkillClt::Event_ReleaseLaunchBegin(int32_t kind, int32_t) {
  CReleaseAction* release = UserStageRelease();
  if (!release || release->state == RELEASE_STATE_LAUNCH) return;
  GetCastBar()->SetServerEnd(CUiProgress::s_pfnClock());
  GetCastBar()->SyncStageEnd(kind);
  if (CReleaseAction* still = UserStageRelease()) still->StartCoolDown();
}

void CGsSkillClt::Event_ReleaseLaunchEnd(int32_t, int32_t) {}

void CGsSkillClt::Event_ReleasePrePlayback(int32_t, int32_t, int32_t elapsed) {
  CReleaseAction* release = UserStageRelease();
  if (release && release->state == RELEASE_STATE_PREACT)
    release->SetPreActionElapsed(static_cast<uint32_t>(static_cast<int16_t>(elapsed)));
}

// ---- engine events ----

void CGsSkillClt::OnSetUser(void*) {
  if (m_pOperator) {
    m_pOperator->m_nGroundSkillId = m_pOperator->m_nGroundLevel = 0;
    m_pOperator->m_nCreatureSkillId = m_pOperator->m_nCreatureLevel = 0;
  }
  m_dwPendingTargetId = 0;
  GetCastBar()->Hide();
  m_nSkillInUse = 0;
  if (m_pUiSkill) m_pUiSkill->Hide();
  if (m_pUiSkillStudy) m_pUiSkillStudy->Hide();
  if (m_pUiTalent) m_pUiTalent->Hide();
}

void CGsSkillClt::OnBuffAdded(void* owner, void* buffPointer, int32_t, bool) {
  CGameCreature* creature = static_cast<CGameCreature*>(owner);
  CBuffInstance* buff = static_cast<CBuffInstance*>(buffPointer);
  const CBuffClass* c = buff ? buff->GetClass() : nullptr;
  if (!creature || !c || buff->GetRelease()) return;
  CReleaseAction* release = new CReleaseAction(new CReleaseCtrl_Clt(CReleaseCtrl_Clt::MODE_BUFF));
  buff->SetRelease(release);
  SReleaseTarget self;
  self.kind = 1;
  self.creature = creature;
  if (!release->Begin(RELEASE_BUFF, buff->m_id, &c->Release, creature, self, false)) {
    buff->SetRelease(nullptr);
    return;
  }
  release->params[0] = buff->GetParam(0);
  release->params[1] = buff->GetParam(1);
  release->FinishNow();
  // The ride buff mounts its owner: the item's id and level ride in its
  // parameters. A serial already known stays (the flag 1 stands in for it
  // until the mount item's use end names it).
  if (c->m_Type == CBuffClass::BUFF_TYPE_RIDER) {
    if (creature->m_rideItemSerial == 0) creature->m_rideItemSerial = 1;
    creature->m_rideItemValue = buff->GetParam(1);
    creature->m_rideValue = buff->GetParam(0);
  }
}

void CGsSkillClt::OnBuffRemoved(void* owner, int32_t buffId) {
  const CBuffClass* c = GetBuffClass(buffId);
  // Dismounting drops what the mounted player asked for.
  if (c && c->m_Type == CBuffClass::BUFF_TYPE_RIDER && owner && owner == GetUser()) GetUserOperation()->ClearActionCache();
}

void CGsSkillClt::OnCreEnterWorld(void* creature) {
  CGameUser* user = GetUser();
  if (!user || creature == user) {
    if (m_pUiSkill && m_pUiSkill->IsShown()) m_pUiSkill->Refresh();
    if (m_pUiTalent && m_pUiTalent->IsShown()) m_pUiTalent->Refresh();
    if (m_pUiSkillStudy && m_pUiSkillStudy->IsShown()) m_pUiSkillStudy->Refresh();
  }
  if (!user) {
    // The server makes the player current before anything enters the world.
    if (ev_base::EvLog* log = RootLog()) log->Info("[CGsSkillClt] a creature entered the world before the player\n");
    return;
  }
  if (creature != user || !user->GetSkills()) return;
  SetDuelCountdown(0);
}

void CGsSkillClt::OnCreActionBegin(void* creature, void* actionPointer) {
  CGameUser* user = GetUser();
  CAction* action = static_cast<CAction*>(actionPointer);
  if (!user || creature != user || !action || action->GetKind() != ACT_MoveTo ||
      !static_cast<CActionMoveTo*>(action)->m_pathNode)
    return;
  // The player walks off: what it was casting or using stops.
  CSkillContainer* skills = user->GetSkills();
  if (skills && skills->GetSkillInUse()) GetOperator()->StopSkill(user, 3);
  CItemContainer* bag = user->GetBag();
  CGsItemClt* items = bag && bag->GetUsingItem() ? GetGsItemClt() : nullptr;
  if (items && items->GetItemOperator()) items->GetItemOperator()->StopUseRelease(user, 3);
  // A running compose stops too (the operator asks only while one runs).
  if (CGsItemClt* itemClient = FindGsItemClt())
    if (CItemOperator_Clt* op = itemClient->GetItemOperator()) op->RequestStopCompose();
  GetCastBar()->Hide();
}

void CGsSkillClt::OnCreLeaveBattle(void* creature) {
  if (creature && creature == GetUser()) m_dwPendingTargetId = 0;
}

void CGsSkillClt::OnShortcut(int32_t trigger, int32_t kind, void* record, void* widget) {
  if (kind != 1 || !record) return;
  const SShortcutData& data = static_cast<SUiShortcut*>(record)->data;
  const int32_t skillId = static_cast<int32_t>(data.value);
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  CSkillInstance* skill = skills && GetSkillClass(skillId) ? skills->FindSkill(skillId) : nullptr;
  if (!skill) {
    if (widget) static_cast<ui::EvUiWidget*>(widget)->SetHintText("");
    return;
  }
  if (trigger == 5) {
    // Pointing at the slot: the skill's tooltip at the level learned.
    if (widget) {
      ui::EvUiRichText hint;
      BuildSkillTooltip(&hint, user, skillId, skill->GetLevel());
      static_cast<ui::EvUiWidget*>(widget)->SetHintRichText(hint);
    }
    return;
  }
  if (trigger != 1 && trigger != 2 && trigger != 6) return;
  if (skillId == CSkillOperator_Clt::SKILL_DECOMPOSE) {
    SetSkillCursor(game_cursor_decompose, nullptr);
    return;
  }
  CGameCursor* cursor = GetGameCursor();
  if (cursor && (cursor->GetCurrentKind() == game_cursor_aoe || cursor->GetCurrentKind() == game_cursor_cannotaoe))
    SetSkillCursor(game_cursor_normal, nullptr);
  GetOperator()->UseSkill(skillId, skill->GetLevel(), SReleaseTarget(), 1);
}

void SetSkillCursor(uint32_t kind, const int32_t* range) {
  // Without its cursors loaded (no window) the pointer keeps its look.
  CGameCursor* cursor = GetGameCursor();
  if (cursor && cursor->GetCursorOf(static_cast<int>(kind))) cursor->SetCursor(kind, range, 0);
}

CGsSkillClt* FindGsSkillClt() {
  CGsSkill* skill = FindGsSkill();
  return skill && skill->IsKindOf(&CGsSkillClt::ms_classType) ? static_cast<CGsSkillClt*>(skill) : nullptr;
}

// A client may run without the system (a tool, a stage before the game):
// the callers check for null rather than stop.
CGsSkillClt* GetGsSkillClt() { return FindGameSystemAs<CGsSkillClt>("skill"); }
