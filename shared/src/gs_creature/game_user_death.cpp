// A player's death, revival with its penalty and reborn position, and the
// honour points of player kills.
#include <algorithm>
#include <cmath>

#include "base/core/ev_random.h"
#include "cre_internal.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_murder/gs_murder.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_scene/walk_grid.h"
#include "shared/gs_sync/gs_sync.h"

using namespace cre_internal;

namespace {
constexpr int32_t kNoHonorSkill = 7010;
constexpr float kHonorShareRange = 500.0f;
constexpr uint32_t kHonorFadeSeconds = 60;
}  // namespace

void CGameUser::Die(CGameCreature* killer, int32_t kind) {
  if (m_bDead) return;
  m_reviveValue = 0;
  m_revivePoint = EvVector3(0, 0, 0);
  if (m_pScene) {
    for (const SEscortEntry& e : m_escorts) {
      CGameCreature* npc = m_pScene->FindCreature(e.npcId);
      if (npc && npc->IsNpc() && npc->IsKindOf(&CGameNpc::ms_classType))
        static_cast<CGameNpc*>(npc)->RemoveEscortUser(GetObjectId());
    }
  }
  m_bDieMur = false;
  if (killer) {
    CGameCreature* controller = killer->GetController();
    // On the records when a running contract names the dying user; a
    // process without the murder system has none.
    CGsMurder* murder = controller && controller->IsUser() ? FindGsMurder() : nullptr;
    std::vector<SMurderInfo*> contracts;
    m_bDieMur = murder && murder->GetMurdersByTarget(m_dbid, contracts);
  }
  m_bDieDungeon = IsInDungeonEctype();
  CGameCreature::Die(killer, kind);
}

void CGameUser::GetDeadPunishRates(int32_t reviveKind, double rates[3]) const {
  rates[0] = rates[1] = rates[2] = 0;
  const SBattleSettings& battle = GetBattleSettings();
  const SDeadPunish* row = FindDeadPunish(GetPkLevel(this));
  if (!row || m_bDieDungeon || m_data.m_level < battle.deadPunishBeginLev) return;
  const int entry = m_bDieMur ? PUNISH_MURDER : m_bDiePk ? PUNISH_PK : reviveKind ? PUNISH_NORMAL2 : PUNISH_NORMAL;
  for (int i = 0; i < 3; ++i) rates[i] = row->rates[entry][i];
}

void CGameUser::Revive(CGameCreature* by, int32_t kind) {
  if (!CanRevive()) return;
  double rates[3];
  GetDeadPunishRates(kind, rates);
  const bool inWar = IsInWar();
  const bool red = m_data.m_pk >= GetBattleSettings().pkRed;
  const auto moveToRevivePoint = [this]() {
    if (m_revivePoint.x != 0 || m_revivePoint.y != 0 || m_revivePoint.z != 0 || m_reviveValue != 0)
      SetPosition(m_revivePoint.x, m_revivePoint.y);
  };
  const auto moveToRebornPos = [this]() {
    EvVector3 position(0, 0, 0), direction(0, 0, 0);
    GetRebornPos(&position, &direction);
    if (position.x != 0 || position.y != 0 || position.z != 0) {
      SetPosition(position.x, position.y);
      if (direction.x != 0 || direction.y != 0 || direction.z != 0) SetDirection(direction);
    }
  };
  switch (kind) {
    case 0:
      if (red || (!inWar && m_relationOverride != 2 && !m_bDieDungeon))
        ApplyDeadPunish(rates[0], rates[1], rates[2], 2);
      moveToRevivePoint();
      break;
    case 5: moveToRevivePoint(); break;
    case 1:
      if ((!inWar && m_relationOverride != 2 && !m_bDieDungeon) || red)
        ApplyDeadPunish(rates[0], rates[1], rates[2], 3);
      if (inWar) Fire(g_evUserReviveInWar, P(this));
      else moveToRebornPos();
      break;
    case 3: moveToRebornPos(); break;
    default: break;
  }
  m_reviveValue = 0;
  m_revivePoint = EvVector3(0, 0, 0);
  m_bDieMur = false;
  m_bDieDungeon = false;
  CGameCreature::Revive(by, kind);
}

int32_t CGameUser::ApplyDeadPunish(double expRate, double nimbusRate, double moneyRate, int32_t kind) {
  if (expRate == 0 && nimbusRate == 0 && moneyRate == 0) return 1;
  // The rates are the table's: a loss past the int range is held at it, and
  // a negative one adds no further than the range.
  int32_t expLost = 0;
  if (const SExpInfo* row = GetExpRes(m_data.m_level)) {
    const int32_t loss = Trunc32(row->exp * expRate / 100);
    if (m_data.m_exp < loss) {
      expLost = m_data.m_exp;
      m_data.m_exp = 0;
    } else {
      expLost = loss;
      m_data.m_exp = Saturate32(int64_t{m_data.m_exp} - loss);
    }
  }
  int32_t nimbusLost = Trunc32(m_data.m_nimbus * nimbusRate / 100);
  if (m_data.m_nimbus >= nimbusLost) m_data.m_nimbus = Saturate32(int64_t{m_data.m_nimbus} - nimbusLost);
  else nimbusLost = 0;
  const int32_t moneyLoss = Trunc32(static_cast<double>(GetMoney(MONEY_KIND_TOTAL)) * moneyRate / 100);
  CGameSystemSync* sync = FindGsSync();
  if (sync) sync->SetChangeReporting(false);
  const int32_t moneyLost = moneyLoss > 0 ? DecMoney(moneyLoss, 0, 0, MONEY_KIND_TOTAL) : 0;
  if (sync) sync->SetChangeReporting(true);
  Fire(g_evUserDeadPunish, P(this), D(expLost), D(nimbusLost), D(moneyLost), C(kind));
  return 1;
}

int32_t CGameUser::GetRebornPos(EvVector3* position, EvVector3* direction) {
  if (!m_pScene || !m_pScene->GetEventTarget()) return 1;
  // The instance's entry point of the user's faction: its walk tile (the
  // definition holds world units), placed at that tile's centre as the
  // scene's walk grid places tiles.
  const SEctypeInfo* info = m_instanceId ? GetEctypeInfo(m_instanceKind) : nullptr;
  if (info && m_data.m_faction < 2) {
    const SEctypePoint& point = info->m_bornPos[m_data.m_faction];
    const int32_t tileX = static_cast<int32_t>(static_cast<float>(point.x) / 20.0f);
    const int32_t tileY = static_cast<int32_t>(static_cast<float>(point.y) / 20.0f);
    float x = 0, y = 0;
    if (IWalkGrid* grid = m_pScene->GetWalkGrid())
      grid->TileToWorld(tileX, tileY, &x, &y);
    else
      GridToWorld(tileX, tileY, &x, &y);
    if (position) *position = EvVector3(x, y, 0);
    return 1;
  }
  const EvArg args[] = {P(this), P(&m_position), P(position), P(direction)};
  m_pScene->GetEventTarget()->ProcessEventArgs(&g_evSceneGetRebornPos, 4, args);
  return 1;
}

// ---- honour ----

void CGameUser::AddHonor(int32_t delta) {
  if (delta == 0) return;
  int64_t honor = static_cast<int64_t>(m_honor) + delta;
  if (delta > 0) honor = std::min<int64_t>(honor, GetMaxHonor());
  if (honor < 0) honor = 0;
  m_honor = static_cast<int32_t>(honor);
  Fire(g_evUserHonorPointsChanged, P(this), I(delta));
  NotifyRareShowAttribChanged(0x1000);
}

bool CGameUser::GainHonorFromKill(CGameUser* victim, int sharers) {
  if (!victim || !victim->IsUser()) return false;
  const auto hasNoHonor = [](CGameCreature* c) {
    CSkillContainer* skills = c->GetSkills();
    return skills && (skills->FindBuff(kNoHonorSkill) || skills->FindSkill(kNoHonorSkill));
  };
  if (hasNoHonor(this) || hasNoHonor(victim)) return false;
  const int L = m_data.m_level;
  const int m = L <= 8 ? 1 : L - 8;
  const int V = victim->m_data.m_level;
  if (V <= m) return false;
  const double f = L == m ? 1.0 : static_cast<double>(V - m) / (L - m);
  double h = g_fHonorPointsRate * (L / 99.0) * (f * 200 / 6);
  const uint32_t now = GetServerTime();
  if (victim->m_lastHonorDeath && now - victim->m_lastHonorDeath < kHonorFadeSeconds) {
    const double t = static_cast<double>(now - victim->m_lastHonorDeath);
    h *= (t / 60) * (t / 60);
  }
  if (h < 1) return false;
  double gain = (8 + EvRand() % 5) / 10.0 * h;
  if (sharers >= 2) gain /= sharers;
  AddHonor(static_cast<int32_t>(std::max(gain, 1.0)));
  return true;
}

void CGameUser::OnKillUser(CGameUser* victim) {
  if (!victim) return;
  bool gained = false;
  CTeamBase* team = nullptr;
  GetCreatureTeam(this, &team);
  if (team) {
    std::vector<CTeamMbr*> members;
    CollectTeamMembers(team, members);
    std::vector<CGameUser*> sharers;
    for (CTeamMbr* record : members) {
      CGameCreature* creature = record->FindCreature();
      CGameUser* member = creature && creature->IsUser() ? static_cast<CGameUser*>(creature) : nullptr;
      if (member && member->GetDistance2D(victim->m_position.x, victim->m_position.y) <= kHonorShareRange)
        sharers.push_back(member);
    }
    for (CGameUser* member : sharers)
      gained |= member->GainHonorFromKill(victim, static_cast<int>(sharers.size()));
  } else {
    gained = GainHonorFromKill(victim, 1);
  }
  if (gained) victim->m_lastHonorDeath = GetServerTime();
}
