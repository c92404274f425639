// Contacts, gathering, positions and walkability, flying travel, scenes and
// dungeons, activities, tasks, masters and apprentices, and guilds.
#include <algorithm>
#include <cmath>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_calendar/gs_calendar.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_school/gs_school.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_task/gs_task.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "expr_internal.h"
#include "shared/gs_friend/gs_friend.h"

using namespace gexpr;

namespace {

bool Contacts(EvExprValue* result, uint32_t bit) {
  CGameCreature* t = Target();
  const CContactList* contacts = GetContactListOf(t);
  if (!contacts) return false;
  SetInt(result, contacts->CountByKind(bit));
  return true;
}

// The walk grid of the creature's scene; null outside a scene or without one.
const IWalkGrid* WalkGridOf(CGameCreature* c) { return c->GetScene() ? c->GetScene()->GetWalkGrid() : nullptr; }

const SNpc* NpcRowOf(CGameCreature* c) { return c && c->IsNpc() ? GetNpcData(c->GetNpcResId()) : nullptr; }

bool CanPick(EvExprValue* result, int resourceType, int32_t skillId) {
  CGameCreature* t = Target();
  CGameCreature* s = Self();
  if (!t || !s) return false;
  const SNpc* row = NpcRowOf(t);
  const CSkillInstance* skill = s->GetSkills() ? s->GetSkills()->FindSkill(skillId) : nullptr;
  SetBool(result, row && row->ResourceType == resourceType && skill && skill->GetLevel() >= row->Lev);
  return true;
}

int32_t DistanceTo(float x0, float y0, float x, float y) {
  const float dx = x0 - x;
  const float dy = y0 - y;
  return TruncD(std::sqrt(dx * dx + dy * dy));
}

bool TaskUser(CGameCreature* t) { return t && t->IsUser(); }

// The task system, looked up without the accessor's assertion: a table row
// asking about tasks under a configuration without them fails its
// evaluation with a log line instead of stopping the program.
CGameSystemTask* TaskSystem(const char* function) {
  CGameSystemTask* system = FindGameSystemAs<CGameSystemTask>("task");
  if (!system && g_pEvBase && g_pEvBase->GetRootLog())
    g_pEvBase->GetRootLog()->Error("[CExpr_%s] no task system\n", function);
  return system;
}

}  // namespace

// ---- contacts and gathering ----

GEXPR_FUNC(GetFriendNumber) { return Contacts(result, 1); }
GEXPR_FUNC(GetBlockNumber) { return Contacts(result, 2); }
GEXPR_FUNC(GetEnemyNumber) { return Contacts(result, 4); }

GEXPR_CLASS_BEGIN_CMP(CanPickHerb)
GEXPR_DESCRIBE_COMPARE
GEXPR_CLASS_END(CanPickHerb)
GEXPR_BODY(CanPickHerb) { return CanPick(result, 1, 11); }
bool CExpr_CanPickHerb::DescribeCompare(char* buffer, int size, EvExprInst*, int operation, EvExprValue*) {
  return DescribeGathering(buffer, size, operation, 1, 11);
}

GEXPR_CLASS_BEGIN_CMP(CanPickStone)
GEXPR_DESCRIBE_COMPARE
GEXPR_CLASS_END(CanPickStone)
GEXPR_BODY(CanPickStone) { return CanPick(result, 2, 12); }
bool CExpr_CanPickStone::DescribeCompare(char* buffer, int size, EvExprInst*, int operation, EvExprValue*) {
  return DescribeGathering(buffer, size, operation, 2, 12);
}

GEXPR_CLASS_BEGIN_CMP(CanPickGas)
GEXPR_DESCRIBE_COMPARE
GEXPR_CLASS_END(CanPickGas)
GEXPR_BODY(CanPickGas) { return CanPick(result, 3, 13); }
bool CExpr_CanPickGas::DescribeCompare(char* buffer, int size, EvExprInst*, int operation, EvExprValue*) {
  return DescribeGathering(buffer, size, operation, 3, 13);
}

// ---- positions, movement, scenes ----

GEXPR_FUNC(Distance) {
  CGameCreature* t = Target();
  if (!t || count < 2) return false;
  SetInt(result, DistanceTo(t->m_position.x, t->m_position.y, ArgFloat(args, 0), ArgFloat(args, 1)));
  return true;
}

GEXPR_FUNC(LifeTreeDistance) {
  CGameCreature* s = Self();
  int32_t d = 100000;
  const CGuild* g = s && s->IsUser() ? s->GetGuild() : nullptr;
  float tree[3];
  // The slot holds a world position: no tile conversion.
  if (g && g->GetTerritoryBuildingPos(tree)) d = DistanceTo(s->m_position.x, s->m_position.y, tree[0], tree[1]);
  SetInt(result, d);
  return true;
}

GEXPR_FUNC(CanMove) {
  CGameCreature* s = Self();
  if (!s) return false;
  const IWalkGrid* grid = WalkGridOf(s);
  SetBool(result, grid ? grid->IsPassable(Ctx()->x, Ctx()->y, 255) : true);
  return true;
}

GEXPR_FUNC(TileIsLine) {
  SExprContent* ctx = Ctx();
  CGameCreature* s = ctx->self;
  if (!s) return false;
  const IWalkGrid* grid = WalkGridOf(s);
  if (!grid) {
    SetBool(result, false);
    return true;
  }
  float ex = ctx->x, ey = ctx->y;
  if (ctx->target && ctx->target != s) {
    ex = ctx->target->m_position.x;
    ey = ctx->target->m_position.y;
  }
  int x1, y1, x2, y2;
  grid->WorldToTile(s->m_position.x, s->m_position.y, &x1, &y1);
  grid->WorldToTile(ex, ey, &x2, &y2);
  SetBool(result, grid->IsLineClear(x1, y1, x2, y2, 255));
  return true;
}

GEXPR_FUNC(EnterAir) {
  CGameCreature* t = Target();
  if (!t || count < 2) return false;
  const uint16_t route = static_cast<uint16_t>(ArgInt(args, 0));
  const uint16_t station = static_cast<uint16_t>(ArgInt(args, 1));
  if (route == 0 || station == 0) return false;
  t->EnterAir(route, station, true);
  return true;
}

GEXPR_FUNC(LeaveAir) {
  CGameCreature* t = Target();
  if (!t) return false;
  t->LeaveAir();
  return true;
}

GEXPR_FUNC(IsInDefScene) {
  CGameCreature* s = Self();
  if (!s || !s->GetScene()) return false;
  // The default scene is the open world; without a scene system there is none.
  SetBool(result, FindGsScene() && static_cast<uint32_t>(s->GetScene()->GetSceneId()) == GetWorldSceneId());
  return true;
}

GEXPR_FUNC(IsInDungeon) {
  CGameCreature* s = Self();
  if (!s) return false;
  SetBool(result, s->IsInDungeonEctype());
  return true;
}

GEXPR_FUNC(IsActivityActive) {
  if (!Target() || count < 1) return false;
  // Without the calendar system no activity runs.
  CGameSystemCal* calendar = GetGsCalendar();
  SetBool(result, calendar && calendar->IsEventActive(ArgInt(args, 0)));
  return true;
}

// ---- tasks ----

GEXPR_FUNC(CheckTaskFinished) {
  CGameCreature* t = Target();
  if (count != 1 || !TaskUser(t)) return false;
  CGameSystemTask* tasks = TaskSystem("CheckTaskFinished");
  if (!tasks) return false;
  SetBool(result, tasks->IsTaskFinished(ArgInt(args, 0), t));
  return true;
}

GEXPR_FUNC(CheckTaskFinishedOne) {
  CGameCreature* t = Target();
  if (count < 1 || !TaskUser(t)) return false;
  CGameSystemTask* tasks = TaskSystem("CheckTaskFinishedOne");
  if (!tasks) return false;
  bool any = false;
  for (int i = 0; i < count && !any; ++i) any = tasks->IsTaskFinished(ArgInt(args, i), t);
  SetBool(result, any);
  return true;
}

GEXPR_FUNC(CheckTaskFinishedAll) {
  CGameCreature* t = Target();
  if (count < 1 || !TaskUser(t)) return false;
  CGameSystemTask* tasks = TaskSystem("CheckTaskFinishedAll");
  if (!tasks) return false;
  bool all = true;
  for (int i = 0; i < count && all; ++i) all = tasks->IsTaskFinished(ArgInt(args, i), t);
  SetBool(result, all);
  return true;
}

GEXPR_FUNC(IsYiNianTaskFull) {
  CGameCreature* t = Target();
  if (!TaskUser(t)) return false;
  CGameSystemTask* tasks = TaskSystem("IsYiNianTaskFull");
  if (!tasks) return false;
  SetInt(result, tasks->IsYiNianTaskFull(t) ? 1 : 0);
  return true;
}

GEXPR_FUNC(GetYiNianTaskBindNpc) {
  CGameCreature* t = Target();
  if (!TaskUser(t)) return false;
  SetInt(result, static_cast<CGameUser*>(t)->m_yiNianBindNpc);
  return true;
}

// ---- schools ----

GEXPR_FUNC(GetUserTeacherCount) {
  CGameCreature* t = Target();
  if (!TaskUser(t)) return false;
  CGSSchool* school = GetGsSchool();
  SetBool(result, school && school->GetUserTeacherCount(t) > 0);
  return true;
}

GEXPR_FUNC(GetUserStudentCount) {
  CGameCreature* t = Target();
  if (!TaskUser(t)) return false;
  CGSSchool* school = GetGsSchool();
  SetInt(result, school ? school->GetUserStudentCount(t) : 0);
  return true;
}

GEXPR_FUNC(GetTeacherPoint) {
  CGameCreature* t = Target();
  if (!t) return false;
  SetInt(result, t->IsUser() ? static_cast<CGameUser*>(t)->m_teacherPoint : 0);
  return true;
}

// ---- guilds ----

GEXPR_FUNC(IfUserHaveGuild) {
  CGameCreature* t = Target();
  if (!TaskUser(t)) return false;
  SetBool(result, t->GetGuild() != nullptr);
  return true;
}

GEXPR_FUNC(IsUserGuildLeader) {
  CGameCreature* s = Self();
  const CGuild* g = s && s->IsUser() ? s->GetGuild() : nullptr;
  const CGuildMember* m = g ? s->GetGuildMember() : nullptr;
  SetBool(result, g && m && g->m_leader == m->m_roleId);
  return true;
}

GEXPR_FUNC(IfHaveGuildPet) {
  CGameCreature* s = Self();
  const CGuild* g = s && s->IsUser() ? s->GetGuild() : nullptr;
  SetBool(result, g && g->IsOwnPetItem(Ctx()->item));
  return true;
}

GEXPR_FUNC(GuildContribute) {
  CGameCreature* t = Target();
  if (!TaskUser(t)) return false;
  const CGuildMember* m = t->GetGuildMember();
  SetInt(result, m ? m->m_contribution : 0);
  return true;
}

GEXPR_CLASS_BEGIN(AddGuildContribute)
GEXPR_DESCRIBE
GEXPR_CLASS_END(AddGuildContribute)
GEXPR_BODY(AddGuildContribute) {
  CGameCreature* t = Target();
  if (!TaskUser(t) || count < 1) return false;
  CGuildMember* m = t->GetGuildMember();
  CGuild* g = m ? m->m_pGuild : nullptr;
  CGuildTerritory* territory = g ? g->GetTerritory() : nullptr;
  if (!territory) return true;
  const int32_t amount = ArgInt(args, 0);
  if (amount <= 0) return true;
  territory->AddPoints(static_cast<uint32_t>(amount));
  m->AddContribution(static_cast<uint32_t>(amount));
  m->AddDayContribution(amount, EvNowTime);
  g->m_changed = 1;
  return true;
}
bool CExpr_AddGuildContribute::Describe(char* buffer, int size, EvExprInst*, int count, EvExprValue** args) {
  if (count < 1) return false;
  FormatBufInt(buffer, size, LanFind("GUILD_POINT_EXPR_HINT"), ArgInt(args, 0));
  return true;
}
