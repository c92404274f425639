#include "shared/gs_dungeon/dungeon.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_creature/game_user.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_mem_packet.h"
#include "cre_internal.h"
#include "shared/event/ghttp.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_scene/scene_area.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_team/team_data.h"

using namespace cre_internal;

float g_fHonorPointsRate = 1.0f;
int32_t g_nHonorPointsMaxValue = 200;
int32_t g_nForbidTradeInterval = 10;

namespace {
const EvClassHandlerEntry kUserHandlers[] = {
    {&g_evTestRemote, EV_HANDLER(&CGameUser::OnTestRemote)},
    {&g_evC2SInteractive, EV_HANDLER(&CGameUser::OnInteractRequest)},
    {&g_evUserCancelAuto, EV_HANDLER(&CGameUser::OnCancelAuto)},
    {&g_evUserMoveTo, EV_HANDLER(&CGameUser::OnMoveTo)},
    {&g_evUserPlayPose, EV_HANDLER(&CGameUser::OnPlayPose)},
    {&g_evUserSit, EV_HANDLER(&CGameUser::OnSit)},
    {&g_evUserClearAction, EV_HANDLER(&CGameUser::OnClearAction)},
    {&g_evUserAutoWalk, EV_HANDLER(&CGameUser::OnAutoWalk)},
    {&g_evMinimapGmHelp, EV_HANDLER(&CGameUser::OnGmHelp)},
    {&g_evUserConvertMoney, EV_HANDLER(&CGameUser::OnConvertMoney)},
    {&g_evUserAcceptRevive, EV_HANDLER(&CGameUser::OnAcceptRevive)},
    {&g_evPetCommand, EV_HANDLER(&CGameUser::OnPetCommand)},
    {&g_evPetState, EV_HANDLER(&CGameUser::OnPetState)},
    {&g_evPetUseSkill, EV_HANDLER(&CGameUser::OnPetUseSkill)},
    {&g_evCevCreShadowDieResponse, EV_HANDLER(&CGameUser::OnShadowDieResponse)},
    {&g_evPetSkillAutoChanged, EV_HANDLER(&CGameUser::OnPetSkillAutoChanged)},
    {&g_evUserDamageStat, EV_HANDLER(&CGameUser::OnDamageStat)},
    {nullptr, EvEventHandler()},
};

// Relations follow masters and owners, which the server names: a loop of
// them (a master of itself, two of each other) must end. Past this depth
// the answer is 0, as the NPC's own relation answers.
enum { USER_RELATION_DEPTH = 8 };
int s_userRelationDepth = 0;
struct SUserRelationDepth {
  SUserRelationDepth() { ++s_userRelationDepth; }
  ~SUserRelationDepth() { --s_userRelationDepth; }
};
}  // namespace

EV_OBJECT_IMPLEMENT(CGameUser, CGameCreature, USER_CLASS_ID, kUserHandlers)

// ---- the account record ----

void SAccount::SetPoints(int32_t newPoints, int32_t score) {
  points = newPoints;
  scoreOnlyShow = score;
  changed = true;
  Fire(g_evPointChanged, P(this), I(points), I(score));
}

void SAccount::Reset() {
  id = 0;
  name.clear();
  points = 0;
  scoreOnlyShow = 0;
  changed = false;
  birthTime = 0;
}

// ---- life ----

CGameUser::CGameUser()
    : m_dbid(0),
      m_actorId(0),
      m_privLevel(0),
      m_pPrivRow(GetPrivCfg(0)),
      m_gmMoveEnd(0),
      m_gmSpeakEnd(0),
      m_bGmShow(true),
      m_titleIndex(0),
      m_bLocked(false),
      m_lockedTime(0),
      m_bAutoPlay(false),
      m_robotNum(0),
      m_pBank(new CItemBank(this)),
      m_petId(0),
      m_pet2Id(0),
      m_guildMemberRank(0),
      m_guildContrib(0),
      m_guildBonus(0),
      m_dungeonTeam(0),
      m_dscorePvp(0),
      m_dscorePve(0),
      m_dailyDay(0),
      m_bMurderer(false),
      m_murder(0),
      m_murderDay(0),
      m_reviveValue(0),
      m_revivePoint(0, 0, 0),
      m_healthy(0),
      m_break(0),
      m_enterWorldTime(0),
      m_relationOverride(0),
      m_interactTarget(0),
      m_honor(0),
      m_securityPassword{},
      m_bDeleted(false),
      m_bRenamed(false),
      m_deleteTime(0),
      m_lastLevelUpTime(0),
      m_onlineBase(0),
      m_lastUpdateTime(0),
      m_pLinkPrev(nullptr),
      m_pLinkNext(nullptr),
      m_areaSett(0),
      m_shortcut{},
      m_sideFlag(0),
      m_sideId(0),
      m_bGuildLeader(false),
      m_bLastInWar(false),
      m_bWarReborn(false),
      m_talVer(g_talentVersion),
      m_teacherPoint(0),
      m_schoolForbidTime(0),
      m_smallPetFood(0),
      m_combatPetFood(0),
      m_yearlyValue1(0),
      m_yearlyValue2(0),
      m_illItem(0),
      m_illTNum(0),
      m_illTNumT(0),
      m_awardValue1(0),
      m_awardValue2(0),
      m_awardTime(0),
      m_lastHonorDeath(0),
      m_bDiePk(false),
      m_bDieMur(false),
      m_bDieDungeon(false),
      m_timg(0),
      m_uTalent(0),
      m_ectypeRunnerValue(0),
      m_airRider(0) {
  m_data.m_hpReg.base = 1;
  m_data.m_mpReg.base = 2;
}

CGameUser::~CGameUser() {
  delete m_pBank;
  m_account.Reset(nullptr);
}

bool CGameUser::Init(int32_t a, int32_t b) { return CGameCreature::Init(a, b); }

void CGameUser::OnDestroy() {
  if (m_pBank) {
    m_pBank->Reset();
    m_pBank->SetMoney(0);
  }
  if (m_pLinkPrev || m_pLinkNext) {
    CGameUser* first = this;
    while (first->m_pLinkPrev) first = first->m_pLinkPrev;
    std::string text = "CGameUser::OnDestroy: Detected user link: ";
    for (CGameUser* u = first; u; u = u->m_pLinkNext) text += " > " + u->m_data.m_name;
    text += "\n";
    if (ev_base::EvLog* log = RootLog()) log->Error("%s", text.c_str());
    if (m_pLinkPrev) m_pLinkPrev->m_pLinkNext = m_pLinkNext;
    if (m_pLinkNext) m_pLinkNext->m_pLinkPrev = m_pLinkPrev;
    m_pLinkPrev = m_pLinkNext = nullptr;
  }
  CGameCreature::OnDestroy();
}

void CGameUser::Tick(int32_t elapsed) {
  CGameCreature::Tick(elapsed);
  const uint32_t now = GetServerTime();
  if (m_gmMoveEnd && m_gmMoveEnd <= now) EndGmMoveBan();
  if (m_gmSpeakEnd && m_gmSpeakEnd <= now) m_gmSpeakEnd = 0;
}

void CGameUser::OnEnterWorld() {
  CGameCreature::OnEnterWorld();
  if (CGameWorld* world = GetGameWorld()) world->AddUser(this);
  if (m_enterWorldTime == 0) m_enterWorldTime = GetServerTime();
}

void CGameUser::OnLeaveWorld(int32_t reason) {
  CGameCreature::OnLeaveWorld(reason);
  if (CGameWorld* world = GetGameWorld()) world->RemoveUser(this);
  // The area bookkeeping is kept by object id: a later user given this id
  // must not inherit it.
  CSceneAreaMgr::ForgetUser(this);
}

void CGameUser::OnLeaveBattle() {
  CGameCreature* pet = GetPet();
  if (pet && pet->m_pAi && pet->m_pAi->IsInState(pet->m_pAi->m_stCombat)) return;
  CGameCreature::OnLeaveBattle();
}

// ---- relations ----

CGameCreature* CGameUser::GetPet() {
  if (!m_petId) return nullptr;
  CGameCreature* pet = FindWorldCreature(static_cast<uint32_t>(m_petId));
  if (pet && pet->IsUserPet() && pet->GetOwnerId() == GetObjectId()) return pet;
  return nullptr;
}

int32_t CGameUser::GetRelation(int32_t objectId) {
  if (objectId == GetObjectId()) return 2;
  if (s_userRelationDepth >= USER_RELATION_DEPTH) return 0;
  SUserRelationDepth depth;
  CGameCreature* target = FindWorldCreature(static_cast<uint32_t>(objectId));
  if (!target) return 0;
  if (target->GetController() == GetController()) return 2;
  // In a dungeon, that is an instance whose record is of the dungeon kind
  // (the instance kind is the record's key), the dungeon's sides decide.
  if (IsInDungeonEctype()) return GetDungeonRelation(GetObjectId(), objectId);
  if (!target->IsUser() && !target->IsUserPet()) {
    // A master of itself is no master: the NPC speaks for itself.
    if (target->m_masterId && target->m_masterId != objectId && m_pScene &&
        m_pScene->FindCreature(target->m_masterId))
      return GetRelation(target->m_masterId);
    return target->GetRelation(GetObjectId());
  }
  if (target->IsUserPet()) {
    const std::string type = target->m_pAi ? target->m_pAi->GetAIType() : "";
    if (type == "noncombatant_pet" || type == "guild_pet") return 2;
    return target->GetOwnerId() ? GetRelation(target->GetOwnerId()) : 0;
  }
  CGameUser* other = static_cast<CGameUser*>(target);
  if (other->m_pDuelOpponent == this) return 1;
  if (m_relationOverride == 1 || other->m_relationOverride == 1) return 2;
  if (other->m_data.m_faction != m_data.m_faction || m_hostileNames.count(other->m_data.m_name))
    return 1;
  const bool sides = m_sideFlag && other->m_sideFlag;
  switch (m_pkMode) {
    case 0:
      if (sides) return m_sideId == other->m_sideId ? 2 : 1;
      return 2;
    case 1:
    case 2:
    case 3:
      if (sides && m_sideId == 2 && other->m_sideId == 2) return 2;
      if (m_pkMode == 1) return other->m_data.m_pk < GetBattleSettings().pkYellow ? 2 : 1;
      if (m_pkMode == 2) {
        CTeamBase* team = nullptr;
        GetCreatureTeam(this, &team);
        return team && team->HasMember(TeamKeyOf(other)) ? 2 : 1;
      }
      {
        CGuild* guild = GetGuild();
        return guild && guild->FindMemberByName(other->m_data.m_name) ? 2 : 1;
      }
    default: return 1;
  }
}

// ---- interaction ----

void CGameUser::Interact(int32_t objectId) {
  CGameWorld* world = GetGameWorld();
  CGameObject* object = world ? world->FindObject(static_cast<uint32_t>(objectId)) : nullptr;
  CGameCreature* target = object && object->IsKindOf(&CGameCreature::ms_classType)
                              ? static_cast<CGameCreature*>(object)
                              : nullptr;
  const bool hasEntries = target && target->m_pInteractive && target->m_pInteractive->GetEntryCount() > 0;
  const SNpc* row = target ? target->GetNpcRes() : nullptr;
  // Only an NPC whose row says no, and that offers no entries, refuses: a
  // creature without a row (another player) may be talked to.
  if (!target || (!hasEntries && row && !row->FuncMask)) {
    if (object) Fire(g_evGotErrorData, I(1), P(this));
    return;
  }
  if (target->IsNpc()) {
    if (GetDistance2D(target->m_position.x, target->m_position.y) > 150.0f) {
      SACMoveTo_XX* c = static_cast<SACMoveTo_XX*>(m_pObjectAi->AddCommand(AI_MoveTo_XX));
      if (c) {
        c->act = 1;
        c->fixedPoint = 0;
        c->targetId = objectId;
      }
      return;
    }
    if (target->GetInteractFlags(GetObjectId()) & 3) return;
    if (target->m_pAi && target->m_pAi->IsInState(target->m_pAi->m_stCombat)) return;
    m_interactTarget = objectId;
  }
  Fire(g_evCreInteractive, P(this), P(target));
}

void CGameUser::EndInteract(int32_t objectId) {
  CGameCreature* target = FindWorldCreature(static_cast<uint32_t>(objectId));
  // An interactive object that offers nothing is no partner to stop talking to.
  if (!target || !target->m_pInteractive || target->m_pInteractive->GetEntryCount() <= 0) {
    Fire(g_evGotErrorData, I(1), P(this));
    return;
  }
  const float dx = target->m_position.x - m_position.x, dy = target->m_position.y - m_position.y;
  if (dx * dx + dy * dy > 160000.0f) return;
  if (target->IsNpc()) m_interactTarget = 0;
}

// ---- rules of the character ----

bool CGameUser::CanGainExp(int32_t amount) {
  (void)amount;
  return m_data.m_level < USER_LEVEL_CAP || (m_pPrivRow && m_pPrivRow->isGM);
}

void CGameUser::SetPrivLevel(int32_t level) {
  m_privLevel = level;
  m_pPrivRow = GetPrivCfg(level);
}

bool CGameUser::IsHealthyExempt() const {
  if (!m_account) return true;
  if (m_privLevel != 0) return true;
  if (m_account->birthTime == 0) return false;
  return m_account->birthTime + 568166400u < GetServerTime();
}

int32_t CGameUser::GetHealthyState() const {
  if (IsHealthyExempt() || !g_bHealthyPlay) return 0;
  if (m_healthy < 180) return 0;
  if (m_healthy < 300) return 1;
  return 2;
}

bool CGameUser::CanTradeNow() const {
  if (m_pPrivRow && m_pPrivRow->isGM) return true;
  return GetServerTime() >= m_enterWorldTime + static_cast<uint32_t>(g_nForbidTradeInterval) * 60u;
}

bool CGameUser::CheckAward(int32_t key, int32_t value) const {
  auto it = m_awards.find(key);
  return it != m_awards.end() && it->second == value;
}

CItemBags* CGameUser::GetContainer(int kind) {
  switch (kind) {
    case 0: return m_pBag;
    case 1: return m_pBank;
    case 2: {
      // The guild warehouse is the bank of the guild's territory.
      CGuild* guild = GetGuild();
      CGuildTerritory* territory = guild ? guild->GetTerritory() : nullptr;
      return territory ? territory->GetBank() : nullptr;
    }
    default: return nullptr;
  }
}

bool CGameUser::MoveItem(int srcKind, int srcBag, int srcRow, int srcColumn, int dstKind, int dstBag, int dstRow,
                         int dstColumn) {
  CItemBags* from = GetContainer(srcKind);
  CItemBags* to = GetContainer(dstKind);
  if (!IsStateOn(SS_USE_ITEM) || !from || !to) return false;
  if (from->GetStorageKind() == to->GetStorageKind() && srcBag == dstBag && srcRow == dstRow &&
      srcColumn == dstColumn)
    return true;
  CItemInstance* moving = from->IsValidGrid(srcBag, srcRow, srcColumn) ? from->GetItem(srcBag, srcRow, srcColumn) : nullptr;
  if (!moving) return false;
  const bool anywhere = dstBag == -1 || dstRow == -1 || dstColumn == -1;
  if (!anywhere && !to->IsValidGrid(dstBag, dstRow, dstColumn)) return false;
  CItemInstance* there = anywhere ? nullptr : to->GetItem(dstBag, dstRow, dstColumn);
  if (!to->CanPutItem(dstBag, moving) || !from->CanPutItem(srcBag, there)) return false;
  const auto isKind = [&](int kind) { return from->GetStorageKind() == kind || to->GetStorageKind() == kind; };
  const int reason = isKind(CItemBags::STORAGE_BANK) ? 109 : isKind(CItemBags::STORAGE_GUILD_BANK) ? 116 : 0;

  // Stackable items are countable, so both have a template.
  if (there && CanStackItems(moving, there, false) && moving->m_Count < moving->GetItemClass()->m_MaxCount &&
      there->m_Count < there->GetItemClass()->m_MaxCount) {
    const int room = there->GetItemClass()->m_MaxCount - there->m_Count;
    if (moving->m_Count > room) {
      moving->SubCount(room);
      there->AddCount(room);
      from->OnUpdate(srcBag, srcRow, srcColumn, -room, 0);
      to->OnUpdate(dstBag, dstRow, dstColumn, room, 0);
    } else {
      const int count = moving->m_Count;
      from->RemoveItemAt(srcBag, srcRow, srcColumn, true, 0);
      there->AddCount(count);
      to->OnUpdate(dstBag, dstRow, dstColumn, count, 0);
    }
    return true;
  }

  from->RemoveItemAt(srcBag, srcRow, srcColumn, false, reason);
  if (there) to->RemoveItemAt(dstBag, dstRow, dstColumn, false, reason);
  if (anywhere) {
    // A container without room takes nothing: the item goes back where it
    // came from.
    if (!to->AddItem(moving, false, reason)) {
      from->PutItemAt(moving, srcBag, srcRow, srcColumn, reason);
      return false;
    }
  } else {
    to->PutItemAt(moving, dstBag, dstRow, dstColumn, reason);
  }
  if (there) from->PutItemAt(there, srcBag, srcRow, srcColumn, reason);
  return true;
}

void CGameUser::RemoveEscortTask(int32_t taskId) {
  m_escorts.remove_if([taskId](const SEscortEntry& e) { return e.taskId == taskId; });
}

void CGameUser::AddEscortTask(const SEscortEntry& entry) {
  if (!FindEscortTask(entry.taskId)) m_escorts.push_back(entry);
}

SEscortEntry* CGameUser::FindEscortTask(int32_t taskId) {
  for (SEscortEntry& e : m_escorts)
    if (e.taskId == taskId) return &e;
  return nullptr;
}

void CGameUser::LinkUsers(CGameUser* other) {
  if (!other) return;
  CGameUser* myFirst = this;
  while (myFirst->m_pLinkPrev) myFirst = myFirst->m_pLinkPrev;
  CGameUser* otherFirst = other;
  while (otherFirst->m_pLinkPrev) otherFirst = otherFirst->m_pLinkPrev;
  if (myFirst == otherFirst) return;
  CGameUser* myLast = this;
  while (myLast->m_pLinkNext) myLast = myLast->m_pLinkNext;
  myLast->m_pLinkNext = otherFirst;
  otherFirst->m_pLinkPrev = myLast;
}

void CGameUser::AutoMove(int32_t startNodeId, float x, float y) {
  if (m_airRouteId != 0) return;
  m_pObjectAi->AddMoveTo(startNodeId, x, y);
  Fire(g_evUserAutoMove, P(this), I(startNodeId), F(x), F(y));
}

void CGameUser::ReduceExp(double rate) {
  if (rate < 0 || rate > 1) return;
  const SExpInfo* row = GetExpRes(m_data.m_level);
  if (!row) return;
  const int32_t amount = std::min(static_cast<int32_t>(rate * row->exp), m_data.m_exp);
  m_data.m_exp -= amount;
  char text[256];
  FormatBufInt(text, sizeof text, LanFind("msg_reduce_exp"), amount);
  SendChatMsg(this, text, 7, nullptr, nullptr, 18);
}

void CGameUser::SetGmMoveBan(uint32_t seconds) {
  const uint32_t end = GetServerTime() + seconds;
  if (end < m_gmMoveEnd) return;
  const bool running = m_gmMoveEnd != 0;
  m_gmMoveEnd = end;
  if (!running) ChangeSpecialState(SS_MOVE, false, true);
}

void CGameUser::EndGmMoveBan() {
  if (!m_gmMoveEnd) return;
  m_gmMoveEnd = 0;
  ChangeSpecialState(SS_MOVE, true, true);
}

void CGameUser::SetGmSpeakBan(uint32_t seconds) {
  const uint32_t end = GetServerTime() + seconds;
  if (end >= m_gmSpeakEnd) m_gmSpeakEnd = end;
}

void CGameUser::SetAutoPlay(bool on) {
  if (m_bAutoPlay == on) return;
  m_bAutoPlay = on;
  NotifyRareShowAttribChanged(0x1000);
}
