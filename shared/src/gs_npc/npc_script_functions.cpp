// The NPC script functions and the NPC methods of the script classes.
#include "shared/gs_npc/npc_script.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_random.h"
#include "base/core/ev_text_util.h"
#include "base/math/ev_math.h"
#include "script/ev_lua.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_creature/cre_script_class.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_npc/npc_kinds.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/scene_position.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/gs_task/task_script.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_task/traffic_manager.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/interactive.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_scene/walk_grid.h"

template <>
struct ScriptClass<CGameNpc> {
  typedef CGameObject Root;
  static const char* Name() { return "CGameNpc"; }
  static const char* Base() { return "CGameCreature"; }
};

namespace {

const char kNpcIdError[] = "NPC OBJ ID Error\n";

void LogError(const char* text) {
  if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr) log->Error("%s", text);
}

CGameWorld* World() { return GetGameWorld(); }

CGameObject* FindObject(int32_t id) {
  CGameWorld* world = World();
  return world ? world->FindObject(static_cast<uint32_t>(id)) : nullptr;
}

// Any NPC class (doors, pick NPCs, illusions, flags included).
CGameNpc* NpcCheck(int32_t id) {
  CGameObject* object = FindObject(id);
  return object && object->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(object) : nullptr;
}
// The NPC class itself.
CGameNpc* PlainNpcCheck(int32_t id) {
  CGameObject* object = FindObject(id);
  return object && object->GetClassType() == &CGameNpc::ms_classType ? static_cast<CGameNpc*>(object) : nullptr;
}
// A live creature of any kind.
CGameCreature* CreatureCheck(uint32_t id) {
  return FindWorldCreature(id);
}
CGameCreature* CreatureKindCheck(int32_t id) {
  CGameObject* object = FindObject(id);
  return object && object->IsKindOf(&CGameCreature::ms_classType) ? static_cast<CGameCreature*>(object) : nullptr;
}
CGameUser* UserCheck(int32_t id) {
  CGameObject* object = FindObject(id);
  return object && object->GetClassType() == &CGameUser::ms_classType ? static_cast<CGameUser*>(object) : nullptr;
}

// A live NPC for the functions without a result; logs the failed look-up.
CGameNpc* LiveNpc(int32_t id, const char* error = kNpcIdError) {
  CGameNpc* npc = NpcCheck(id);
  if (!npc) {
    LogError(error);
    return nullptr;
  }
  return npc->IsDead() ? nullptr : npc;
}

CGameSystemPet* PetSystem() {
  CGameSystemMgr* systems = CGameSystemMgr::GetCurrent();
  CGameSystemImp* found = systems ? systems->FindByName("pet") : nullptr;
  return dynamic_cast<CGameSystemPet*>(found);
}

CGameCreature* CreateThroughPets(CGameCreature* creator, int32_t npcType, int32_t x, int32_t y, int32_t dir) {
  CGameSystemPet* pets = PetSystem();
  return pets ? pets->CreateNpc(creator, npcType, x, y, dir) : nullptr;
}

// The new NPC acts from the next AI pass instead of after the freeze time.
void ClearFreeze(CGameCreature* npc) {
  if (npc && npc->m_pAi) npc->m_pAi->m_freezeUntil = 0;
}

// A tile value truncated toward zero and held at the int range (0 for NaN):
// scripts and positions may name any number.
int32_t TruncTile(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t Tile(float mapValue) { return TruncTile(mapValue / 20.0f); }

// The map position of a tile's corner, in map units, while it fits an int.
bool TileToMapUnits(int32_t tile, int32_t* units) {
  const int64_t v = static_cast<int64_t>(tile) * 20;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *units = static_cast<int32_t>(v);
  return true;
}

// A tile of the scene's map: its centre inside the map's bounds, which a
// scene drawn from a document knows whether or not the tile's block is
// loaded; a scene without them has only its walk grid's tiles.
bool TileOnMap(const CGameScene* scene, const IWalkGrid* grid, int32_t tx, int32_t ty) {
  if (scene->GetCellSize() > 0) {
    const double x = static_cast<double>(tx) * WALK_TILE_SIZE + WALK_TILE_SIZE / 2;
    const double y = static_cast<double>(ty) * WALK_TILE_SIZE + WALK_TILE_SIZE / 2;
    return x >= scene->GetMinX() && x < scene->GetMaxX() && y >= scene->GetMinY() && y < scene->GetMaxY();
  }
  return grid->FindTileAttr(tx, ty) != nullptr;
}

void LogErrorf(const char* format, int32_t a, int32_t b) {
  if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr) log->Error(format, a, b);
}

// ---- creation and removal ----

int32_t CreateNpc(int32_t creator, int32_t npcType, int32_t x, int32_t y, int32_t dir) {
  CGameNpc* npc = NpcCheck(creator);
  if (!npc) {
    LogError("CreateNpc Error\n");
    return 0;
  }
  if (!npc->GetScene()) {
    LogError("CreateNpc Error, scene=NULL\n");
    return 0;
  }
  CGameCreature* made = CreateThroughPets(npc, npcType, x, y, dir);
  if (!made) return 0;
  ClearFreeze(made);
  return made->GetObjectId();
}

int32_t CreateNpcNoDisapper(int32_t creator, int32_t npcType, int32_t x, int32_t y, int32_t dir) {
  const int32_t id = CreateNpc(creator, npcType, x, y, dir);
  if (id) {
    CGameCreature* made = CreatureCheck(static_cast<uint32_t>(id));
    if (made && made->IsKindOf(&CGameNpc::ms_classType)) static_cast<CGameNpc*>(made)->SetCreatorId(0);
  }
  return id;
}

int32_t CreateNpc_Ex(int32_t npcType, int32_t x, int32_t y, int32_t dir) {
  CGameCreature* made = CreateThroughPets(nullptr, npcType, x, y, dir);
  if (!made) return 0;
  ClearFreeze(made);
  return made->GetObjectId();
}

int32_t CreateNpcAtMyPos(int32_t creator, int32_t npcType) {
  CGameNpc* npc = NpcCheck(creator);
  if (!npc) {
    LogError("CreateNpc Error\n");
    return 0;
  }
  return CreateNpc(creator, npcType, Tile(npc->m_position.x), Tile(npc->m_position.y),
                   EvDirection16FromVector(npc->m_direction));
}

void CreateMultiNpc(int32_t creator, int32_t npcType, int32_t radius, int32_t count) {
  CGameNpc* npc = LiveNpc(creator);
  if (!npc || count <= 0) return;
  // The position is read through the live-creature look-up; a creator that
  // is flagged destroyed makes nothing.
  if (!CreatureCheck(static_cast<uint32_t>(creator))) return;
  for (int32_t i = 0; i < count; ++i) {
    const float angle = static_cast<float>(EvRandRange(360, 0)) * 0.017453292f;
    int32_t tx = TruncTile(radius * std::cos(angle) + npc->m_position.x / 20.0f);
    int32_t ty = TruncTile(radius * std::sin(angle) + npc->m_position.y / 20.0f);
    const int32_t dir = EvDirection16FromVector(npc->m_direction);
    if (!AIIsWalkable(npc, static_cast<float>(tx) * 20.0f, static_cast<float>(ty) * 20.0f)) tx = ty = 0;
    CreateThroughPets(npc, npcType, tx, ty, dir);
  }
}

void CreateMyEnemy(int32_t creator, int32_t npcType, int32_t ignored, int32_t count) {
  (void)ignored;
  CGameNpc* npc = LiveNpc(creator);
  if (!npc) return;
  for (int32_t i = 0; i < count; ++i) {
    CGameCreature* made = CreateThroughPets(npc, npcType, 0, 0, 0);
    if (!made) {
      if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
        log->Error("CreateMyEnemy create npc %d error\n", npcType);
      continue;
    }
    made->SetTarget(npc);
    npc->AddHate(made, 0, 2);
  }
}

uint32_t CreateUnderlingWith(uint32_t master, int32_t npcType, int32_t x, int32_t y, int32_t dir, bool asCreator) {
  CGameCreature* boss = CreatureCheck(master);
  if (!boss) return 0;
  CGameCreature* made = CreateThroughPets(asCreator ? boss : nullptr, npcType, x, y, dir);
  if (!made) return 0;
  if (made->IsKindOf(&CGameNpc::ms_classType)) static_cast<CGameNpc*>(made)->SetAI("underling", boss);
  return static_cast<uint32_t>(made->GetObjectId());
}
uint32_t CreateUnderling(uint32_t master, int32_t npcType, int32_t x, int32_t y, int32_t dir) {
  return CreateUnderlingWith(master, npcType, x, y, dir, true);
}
uint32_t CreateUnderling_Ex(uint32_t master, int32_t npcType, int32_t x, int32_t y, int32_t dir) {
  return CreateUnderlingWith(master, npcType, x, y, dir, false);
}

void DestroyUnderling(uint32_t creature) {
  CGameCreature* boss = CreatureCheck(creature);
  CGameWorld* world = World();
  if (!boss || !world) return;
  const std::vector<int32_t> servants = boss->m_servants;  // the destruction edits the list
  for (int32_t id : servants)
    if (CGameCreature* servant = world->FindCreature(static_cast<uint32_t>(id))) world->DestroyObject(servant, true);
}

void FireDisappear(CGameNpc* npc) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (!broadcast || !broadcast->IsInitialized()) return;
  broadcast->BroadcastEvent1(&g_evNpcDisapper, EvArg('p', static_cast<const void*>(npc)));
}

void Disappear(int32_t id) {
  CGameNpc* npc = LiveNpc(id);
  if (!npc) return;
  FireDisappear(npc);
  if (CGameWorld* world = World()) world->DestroyObject(npc, false);
}

void SetLifeCycle(int32_t id, int32_t seconds) {
  if (CGameNpc* npc = LiveNpc(id)) npc->SetLifeCycle(seconds);
}

// ---- movement and patrol ----

int32_t SetPatrolFlag(int32_t id, bool on, const char* error) {
  CGameNpc* npc = PlainNpcCheck(id);
  if (!npc) {
    LogError(error);
    return 1;
  }
  if (npc->m_pAi) npc->m_pAi->m_patrolActive = on;
  return 0;
}
int32_t ActivePatrol(int32_t id) { return SetPatrolFlag(id, true, "ActivePatrol Error: Cannot find npc\n"); }
int32_t DisActivePatrol(int32_t id) { return SetPatrolFlag(id, false, "DisActivePatrol Error: Cannot find npc\n"); }

bool IsPatrolActive(int32_t id) {
  CGameNpc* npc = NpcCheck(id);
  if (!npc) {
    LogError(kNpcIdError);
    return true;
  }
  if (npc->IsDead()) return true;
  return npc->m_pAi && npc->m_pAi->m_patrolActive;
}

void SetNpcPatrolPath(int32_t id, const char* path) {
  CGameCreature* c = CreatureCheck(static_cast<uint32_t>(id));
  if (!c || !c->IsNpc() || !c->m_pAi || !path || !*path) return;
  std::vector<std::string> parts;
  EvStrSplit(path, ";", parts, false);
  std::vector<SAIPatrolPoint> points;
  for (const std::string& part : parts) {
    int tx = 0, ty = 0;
    if (std::sscanf(part.c_str(), "%d %d", &tx, &ty) != 2) {
      LogError("[SetNpcPatrolPath] Path node error!\n");
      return;
    }
    SAIPatrolPoint point;
    // A node whose map position an int cannot hold is no node.
    if (!TileToMapUnits(tx, &point.x) || !TileToMapUnits(ty, &point.y)) {
      LogError("[SetNpcPatrolPath] Path node error!\n");
      return;
    }
    point.index = static_cast<int32_t>(points.size()) + 1;
    points.push_back(point);
  }
  CAction* action = c->GetObjectAction() ? c->GetObjectAction()->Set(8, 0) : nullptr;
  if (!action || points.empty()) return;
  if (CActionSetPos* setPos = dynamic_cast<CActionSetPos*>(action)) {
    setPos->m_x = static_cast<float>(points[0].x);
    setPos->m_y = static_cast<float>(points[0].y);
  }
  c->m_pAi->SetPatrolPath(points);
  if (SNpc* row = c->GetNpcRes())
    if (!row->IsPatrol) row->IsPatrol = true;
}

void ForceNpcMoveTo(int32_t id, int32_t x, int32_t y) {
  CGameNpc* npc = LiveNpc(id);
  if (npc && npc->GetObjectAction()) npc->GetObjectAction()->SetMoveTo(static_cast<float>(x), static_cast<float>(y), 0);
}

void ForceNpcDirOf(int32_t id, int32_t creature) {
  CGameNpc* npc = LiveNpc(id);
  if (!npc) return;
  if (CGameCreature* other = CreatureCheck(static_cast<uint32_t>(creature))) npc->m_direction = other->m_direction;
}

void TransferTo(uint32_t id, int32_t x, int32_t y) {
  CGameCreature* c = CreatureCheck(id);
  if (!c) return;
  float mx = 0, my = 0;
  CGameScene* scene = c->GetScene();
  if (IWalkGrid* grid = scene ? scene->GetWalkGrid() : nullptr) {
    // Only a tile of the map has a place to put the creature.
    if (!TileOnMap(scene, grid, x, y)) {
      LogErrorf("TransferTo Error: tile %d %d is off the map\n", x, y);
      return;
    }
    grid->TileToWorld(x, y, &mx, &my);
  }
  CAction* action = c->GetObjectAction() ? c->GetObjectAction()->Set(8, 0) : nullptr;
  if (CActionSetPos* setPos = dynamic_cast<CActionSetPos*>(action)) {
    setPos->m_x = mx;
    setPos->m_y = my;
  }
}

// ---- AI control ----

int32_t SetAiDisabled(int32_t id, bool disabled) {
  CGameNpc* npc = NpcCheck(id);
  if (!npc) {
    LogError(kNpcIdError);
    return 1;
  }
  if (npc->IsDead() || !npc->m_pAi) return 1;
  npc->m_pAi->m_aiDisabled = disabled;
  return 0;
}
int32_t ActiveAI(int32_t id) { return SetAiDisabled(id, false); }
int32_t DisActiveAI(int32_t id) { return SetAiDisabled(id, true); }

void GotoState(int32_t id, const char* state) {
  CGameNpc* npc = LiveNpc(id);
  if (npc && npc->m_pAi && state) npc->m_pAi->GoState(state);
}

void GotoPreviousState(int32_t id) {
  CGameNpc* npc = LiveNpc(id);
  if (npc && npc->m_pAi) npc->m_pAi->ChangeState(npc->m_pAi->GetPrevState());
}

// ---- combat, hate lists, followers, duels ----

// The NPC and target of the hate functions, or nulls.
bool HatePair(int32_t id, int32_t target, CGameNpc** npc, CGameCreature** other) {
  *npc = LiveNpc(id);
  if (!*npc) return false;
  *other = CreatureKindCheck(target);
  if (!*other) {
    LogError("tarId Error\n");
    return false;
  }
  return !(*other)->IsDead() && (*npc)->m_pAi;
}

void AddToHateList_Ex(int32_t id, int32_t target, int32_t hate, int32_t toCombat) {
  CGameNpc* npc;
  CGameCreature* other;
  if (!HatePair(id, target, &npc, &other)) return;
  npc->AddHate(other, hate, 2);
  if (toCombat == 1) npc->m_pAi->ChangeState(&npc->m_pAi->m_stCombat);
}
void AddToHateList(int32_t id, int32_t target, int32_t hate) { AddToHateList_Ex(id, target, hate, 1); }

void AddTeamToHateList(int32_t id, int32_t target, int32_t hate) {
  CGameNpc* npc;
  CGameCreature* other;
  if (!HatePair(id, target, &npc, &other) || !other->IsUser()) return;
  CTeamBase* group = nullptr;
  if (GetCreatureTeam(other, &group) == 0 || !group) {
    npc->AddHate(other, hate, 2);
    return;
  }
  std::vector<CTeamMbr*> members;
  CollectTeamMembers(group, members);
  CGameWorld* world = World();
  for (CTeamMbr* member : members)
    if (CGameUser* in = world ? world->FindUserByDbId(member->GetRoleId()) : nullptr) npc->AddHate(in, hate, 2);
}

void TopToHateList(int32_t id, int32_t target, int32_t hate) {
  CGameCreature* npc = CreatureCheck(static_cast<uint32_t>(id));
  CGameCreature* other = CreatureCheck(static_cast<uint32_t>(target));
  if (!npc || !other || !npc->IsNpc()) return;
  // Any hate a script gives: the sum stays at the top of the int range.
  int64_t amount = hate > 0 ? static_cast<int64_t>(hate) + 1 : 1;
  if (!npc->m_hateList.empty()) amount += npc->m_hateList.front().hate;
  npc->RemoveFromHateList(other);
  npc->AddHate(other, static_cast<int32_t>(std::min<int64_t>(amount, INT32_MAX)), 2);
}

void CopyHateList_Ex(int32_t id, int32_t creature, bool shuffle) {
  CGameNpc* npc = LiveNpc(id);
  if (!npc) return;
  CGameCreature* other = CreatureKindCheck(creature);
  if (!other) {
    LogError("tarId Error\n");
    return;
  }
  if (other->IsDead() || !npc->m_pAi || !other->IsNpc()) return;
  other->m_hateList = npc->m_hateList;
  if (shuffle) {
    for (SHateEntry& entry : other->m_hateList) entry.hate = EvRandRange(20, 1);
    std::stable_sort(other->m_hateList.begin(), other->m_hateList.end(),
                     [](const SHateEntry& a, const SHateEntry& b) { return a.hate > b.hate; });
  }
  npc->SetTarget(npc->GetTopHateTarget());
}
void CopyHateList(int32_t id, int32_t creature) { CopyHateList_Ex(id, creature, false); }

bool IsInCombat(uint32_t id) {
  CGameCreature* c = CreatureCheck(id);
  return c && c->m_bInBattle;
}

const char* GetMaxDamageCreName(int32_t id) {
  static std::string name;
  CGameCreature* c = CreatureCheck(static_cast<uint32_t>(id));
  CGameCreature* enemy = c ? c->GetMaxDamageEnemy() : nullptr;
  if (!enemy) {
    LogError("GetMaxDamageCreNameByObjId Error\n");
    return "noname";
  }
  name = enemy->GetData().m_name;
  return name.c_str();
}

void ModifyAttackFlag(int32_t id, int32_t flag) {
  if (CGameNpc* npc = LiveNpc(id)) npc->SetAttackFlag(flag);
}

int32_t ChangeToUnderling(int32_t id, int32_t user) {
  CGameNpc* npc = NpcCheck(id);
  if (!npc) {
    LogError(kNpcIdError);
    return 1;
  }
  if (npc->IsDead()) return 1;
  CGameUser* master = UserCheck(user);
  if (!master) {
    LogError("USER OBJ ID Error\n");
    return 1;
  }
  if (master->IsDead()) return 1;
  if (!master->m_servants.empty()) return 0;
  npc->OnCaptured(master);
  return master->GetObjectId();
}

int32_t UnderlingLeave(int32_t id) {
  CGameNpc* npc = NpcCheck(id);
  if (!npc) {
    LogError(kNpcIdError);
    return 1;
  }
  if (npc->IsDead() || !npc->m_pMaster) return 1;
  npc->m_pMaster->RemoveServant(npc);
  npc->SetMaster(nullptr, true);
  return 0;
}

uint32_t GetBossId(uint32_t id) {
  CGameCreature* c = CreatureCheck(id);
  return c && c->m_pMaster ? static_cast<uint32_t>(c->m_masterId) : 0;
}

void SetNpcDuelTarget(int32_t id, int32_t user) {
  CGameNpc* npc = LiveNpc(id);
  if (!npc) return;
  CGameUser* target = UserCheck(user);
  if (!target) {
    LogError("USER OBJ ID Error\n");
    return;
  }
  if (target->IsDead()) return;
  npc->SetDuelTar(user);
  npc->SetTarget(target);
}

int32_t GetNpcDuelTar(int32_t id) {
  CGameNpc* npc = NpcCheck(id);
  if (!npc) {
    LogError(kNpcIdError);
    return 1;
  }
  return npc->IsDead() ? 1 : npc->GetDuelTar();
}

bool IsNpcDuringDuel(int32_t id) {
  CGameNpc* npc = NpcCheck(id);
  if (!npc) {
    LogError(kNpcIdError);
    return true;
  }
  return npc->IsDead() || npc->GetDuelTar() != 0;
}

void ScriptTaskNpcEndDuel(int32_t npc, int32_t first, int32_t second) { TaskNpcEndDuel(npc, first, second); }

// ---- speech, interaction, doors, travel ----

enum { SPEECH_RADIUS = 300, SPEECH_MAX = 50, NPC_SAY_CHANNEL = 11, NPC_SAY_KIND = 18 };

// The users within the speech radius (the NPC itself left out).
std::vector<CGameCreature*> Hearers(CGameCreature* npc) {
  std::vector<CGameCreature*> users;
  CGameScene* scene = npc->GetScene();
  if (!scene) return users;
  CGameCreature* found[SPEECH_MAX];
  const int32_t n = scene->GetCreaturesInRange(ScenePositionToInt(npc->m_position.x),
                                               ScenePositionToInt(npc->m_position.y), found, SPEECH_MAX,
                                               SPEECH_RADIUS, npc, -1);
  for (int32_t i = 0; i < n && i < SPEECH_MAX; ++i)
    if (found[i] && found[i]->IsUser()) users.push_back(found[i]);
  return users;
}

void Say(int32_t id, const char* text) {
  CGameNpc* npc = PlainNpcCheck(id);
  if (!npc) {
    LogError("Say Error\n");
    return;
  }
  if (!text) return;
  for (CGameCreature* user : Hearers(npc)) npc->SendChatMsg(user, text, NPC_SAY_CHANNEL, nullptr, npc, NPC_SAY_KIND);
}

void SayToSomeone(int32_t id, const char* text, int32_t creature) {
  CGameNpc* npc = LiveNpc(id);
  if (!npc) return;
  CGameCreature* named = CreatureKindCheck(creature);
  if (!named) {
    LogError("SayToSomeone Error\n");
    return;
  }
  if (!text) return;
  for (CGameCreature* user : Hearers(npc)) {
    TypedFormatter format(text);
    format.PutStdString(named->GetData().m_name);
    const std::string line = format.str();
    npc->SendChatMsg(user, line.c_str(), NPC_SAY_CHANNEL, nullptr, npc, NPC_SAY_KIND);
  }
}

void CreSay(int32_t id, int32_t channel, const char* text) {
  if (channel == NPC_SAY_CHANNEL) {
    Say(id, text);
    return;
  }
  CGameCreature* speaker = CreatureKindCheck(id);
  if (!speaker) {
    LogError("Say Error\n");
    return;
  }
  // Other channels go to the chat system's system text, which shows nothing
  // on this side.
  CGameSystemChatShared* chat = FindGameSystemChat();
  if (!chat) return;
  chat->m_pSpeaker = speaker;
  chat->PostSystemText(channel, "", text ? text : "");
}

int32_t LockNpc(int32_t id, bool lock) {
  CGameNpc* npc = NpcCheck(id);
  if (!npc) {
    LogError(kNpcIdError);
    return 1;
  }
  if (npc->IsDead()) return 1;
  if (lock)
    npc->LockInteractive();
  else
    npc->UnLockInteractive();
  return 0;
}
int32_t LockInteractive(int32_t id) { return LockNpc(id, true); }
int32_t UnLockInteractive(int32_t id) { return LockNpc(id, false); }

bool IsOpened(int32_t id) {
  CGameNpc* npc = NpcCheck(id);
  if (!npc) {
    LogError(kNpcIdError);
    return true;
  }
  return npc->IsDead() || npc->IsOpened();
}

// Doors open and close through their own class; any other NPC does nothing.
void OpenDoor(int32_t id) {
  CGameNpc* npc = LiveNpc(id);
  if (npc && npc->GetCreType() == 4)
    if (CGameDoor* door = AsDoor(npc)) door->Open();
}
void CloseDoor(int32_t id) {
  CGameNpc* npc = LiveNpc(id);
  if (npc && npc->GetCreType() == 4)
    if (CGameDoor* door = AsDoor(npc)) door->Close();
}

void AddPetCloseRate(int32_t id, int32_t change) {
  if (CGameNpc* npc = LiveNpc(id)) npc->AddCloseRate(change);
}

char g_trafficText[NPC_TRAFFIC_TEXT_SIZE];

const char* Lan(const char* key) {
  const char* text = LanFind(key);
  return text ? text : "";
}

// The travel list of the NPC's station for the user; false when there is
// none or it does not fit the buffer.
bool BuildTrafficList(CGameCreature* npc, CGameCreature* user, char* buffer, size_t size) {
  CTrafficManager* traffic = GetTrafficManager();
  SNpc* row = npc->GetNpcRes();
  if (!user->IsUser() || !row || !traffic) return false;
  const uint32_t from = row->TrafficStation;
  if (!traffic->GetStation(static_cast<uint16_t>(from))) return false;
  std::string text = "<Line/><Line><Items> <Item type=\"TEXT\" text=\"";
  text += Lan("MSG_TRAFFIC");
  text += "\" font=\"";
  text += Lan("f_Link");
  text += "\" fontsize=\"";
  text += Lan("fsize_Link");
  text += "\" color=\"#ffff7733\" /> </Items></Line>";
  const int count = traffic->GetStationCount();
  for (int i = 1; i <= count; ++i) {
    if (traffic->GetMaxLevel(from, static_cast<uint32_t>(i)) == 0) continue;
    const CTrafficStation* station = traffic->GetStation(static_cast<uint16_t>(i));
    if (!station) return false;
    const int32_t minLevel = traffic->GetMinLevel(from, static_cast<uint32_t>(i));
    const int32_t maxLevel = traffic->GetMaxLevel(from, static_cast<uint32_t>(i));
    std::string money;
    MoneyToRichText(money, 2048, MoneyToCoins(static_cast<uint32_t>(traffic->GetFare(from, static_cast<uint32_t>(i)))));
    text += "<Line><Items><Item type=\"TEXT\" text=\"    \" /><Item type=\"TEXT\" text=\"";
    text += station->Name;
    text += "\" hlink=\"String:traffic:Station?from=";
    text += std::to_string(from);
    text += "&to=";
    text += std::to_string(i);
    text += "\" /></Items></Line>";
    text += "<Line><Items><Item type=\"TEXT\" text=\"        ";
    text += Lan("MSG_NEEDGOLD");
    text += " \" />";
    text += money;
    const int level = user->GetData().m_level;
    text += level < minLevel || level > maxLevel ? "<Item color=\"#ffe01111\" text=\"  " : "<Item text=\"  ";
    text += Lan("msg_level");
    text += std::to_string(minLevel);
    if (maxLevel < 99) text += "-" + std::to_string(maxLevel);
    text += " \" />";
    text += "</Items></Line>";
  }
  // A list longer than the buffer is refused rather than cut inside markup.
  if (text.size() + 1 > size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

const char* GetTrafficStr(int32_t id, int32_t user) {
  CGameNpc* npc = NpcCheck(id);
  CGameCreature* who = CreatureKindCheck(user);
  if (!npc || !who || !who->IsKindOf(&CGameUser::ms_classType)) return "";
  CInteractive* menu = npc->GetInteractive(false);
  if (!menu || !menu->HasEntry("traffic")) return "";
  if (!BuildTrafficList(npc, who, g_trafficText, sizeof g_trafficText)) return "";
  return g_trafficText;
}

// ---- attributes, skills, look-ups, instances ----

int32_t GetNpcIdByObjId(int32_t id) {
  CGameNpc* npc = PlainNpcCheck(id);
  return npc ? npc->GetNpcResId() : 0;
}

int32_t GetNpcTypeId(int32_t id) {
  CGameCreature* c = CreatureCheck(static_cast<uint32_t>(id));
  return c && c->IsNpc() ? c->GetNpcResId() : 0;
}

const char* GetNpcNameByObjId(int32_t id) {
  static std::string name;
  CGameNpc* npc = PlainNpcCheck(id);
  if (!npc) {
    LogError("GetNpcNameByObjId Error\n");
    return "noname";
  }
  name = npc->GetData().m_name;
  return name.c_str();
}

int32_t GetNpcHome(int32_t id) {
  CGameNpc* npc = PlainNpcCheck(id);
  if (!npc) {
    LogError("GetNpcHome Error\n");
    return 0;
  }
  SNpc* row = npc->GetNpcRes();
  return row ? row->Home : 0;
}

int32_t NpcInScene(CGameScene* scene, int32_t npcType) {
  CGameCreature* npc = scene ? scene->FindNpcByResId(npcType) : nullptr;
  return npc ? npc->GetObjectId() : 0;
}
int32_t GetNpcIdByTypeId(int32_t id, int32_t npcType) {
  CGameCreature* c = CreatureCheck(static_cast<uint32_t>(id));
  return c ? NpcInScene(c->GetScene(), npcType) : 0;
}
int32_t GetNpcIdByTypeIdThroughScene(int32_t scene, int32_t npcType) {
  CGameObject* object = FindObject(scene);
  if (!object || !object->IsKindOf(&CGameScene::ms_classType)) return 0;
  return NpcInScene(static_cast<CGameScene*>(object), npcType);
}

int32_t IsNpc(int32_t id) {
  CGameCreature* c = CreatureCheck(static_cast<uint32_t>(id));
  return c && c->IsNpc() ? 1 : 0;
}

bool IsNpcExist(int32_t id) {
  CGameObject* object = FindObject(id);
  if (!object) return false;
  const uint16_t classId = object->GetClassType()->GetClassTypeID();
  return classId == 1006 || classId == 1008 || classId == 1009;
}

uint32_t FindFarUserInView(uint32_t id, float distance) {
  CGameCreature* c = CreatureCheck(id);
  if (!c) return 0;
  int32_t count = 0;
  CGameCreature** users = c->CollectViewUsers(&count, false, true);
  CGameCreature* best = nullptr;
  float bestDistance = 0;
  for (int32_t i = 0; users && i < count; ++i) {
    CGameCreature* user = users[i];
    if (!user || user->IsDead()) continue;
    const float dx = user->m_position.x - c->m_position.x, dy = user->m_position.y - c->m_position.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > distance) continue;
    if (!best || d > bestDistance) {
      best = user;
      bestDistance = d;
    }
  }
  return best ? static_cast<uint32_t>(best->GetObjectId()) : 0;
}

int32_t GetEctypeFaction(int32_t id) {
  CGameCreature* c = CreatureCheck(static_cast<uint32_t>(id));
  return c ? c->m_instanceSide : 0;
}

int32_t GetBuffSecLeft(int32_t id, int32_t buff) {
  CGameCreature* c = CreatureCheck(static_cast<uint32_t>(id));
  CBuffInstance* found = c && c->GetSkills() ? c->GetSkills()->FindBuff(buff) : nullptr;
  if (!found) return 0;
  // The buff keeps the milliseconds it has left on its own clock.
  return static_cast<int32_t>(found->m_remainTime / 1000);
}

int32_t MonsterExp(int32_t level) { return GetMonsterExp(level); }
int32_t MonsterNimbus(int32_t level) { return GetMonsterNimbus(level); }
int32_t MonsterGold(int32_t level) { return GetMonsterGold(level); }

void SetNpcLevAndAttrib(int32_t id, int32_t level) {
  if (level < 1) return;
  CGameCreature* c = CreatureCheck(static_cast<uint32_t>(id));
  SNpc* row = c ? c->GetNpcRes() : nullptr;
  if (!row) return;
  SCreData& d = c->GetData();
  d.m_level = static_cast<int16_t>(level);
  const double hpRate = row->title != 0 && row->EliteRate1 > 0.1f ? row->EliteRate1 : 1.0;
  const int32_t hp = static_cast<int32_t>(CreData_LevelCurve1(level) * hpRate);
  d.m_maxHp.base = hp;
  d.m_maxMp.base = hp;
  for (int i = 0; i < MAX_DMG_TYPE && i < 5; ++i) d.m_armor[i].base = CreData_LevelCurve3(level);
  const double dmgRate = row->title != 0 && row->EliteRate2 > 0.1f ? row->EliteRate2 : 1.0;
  const int32_t dmg =
      static_cast<int32_t>(static_cast<int32_t>(CreValue_Calc(d.m_dmg[0]) * CreData_LevelCurve2(level)) * dmgRate);
  d.m_dps = 0;
  d.m_dpsMinAdd = static_cast<int16_t>(std::max(1, RateDec(dmg, 0.05)));
  d.m_dpsMaxAdd = static_cast<int16_t>(std::max(1, RateInc(dmg, 0.05)));
  d.m_dpsReachMin = 0;
  d.m_hp = CreValue_Calc(d.m_maxHp);
  d.UpdateMaxHp();
  d.m_mp = CreValue_Calc(d.m_maxMp);
  d.UpdateMaxMp();
  c->NotifyRareShowAttribChanged(3);
  c->OnLevelUp();
}

// A value times a script's rate, in float as it always was, truncated toward
// zero and held at the int range: a script may pass any number.
int32_t ScaledByRate(int32_t value, float rate) {
  // Nothing times an endless rate stays nothing.
  if (value == 0) return 0;
  const float product = static_cast<float>(value) * rate;
  if (product >= 2147483648.0f) return INT32_MAX;
  if (product < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(product);
}

void SetNpcAbilityRate(uint32_t id, float rate) {
  CGameCreature* c = CreatureCheck(id);
  if (!c) return;
  // No product of a rate that is no number is one.
  if (std::isnan(rate)) {
    LogError("SetNpcAbilityRate Error: the rate is not a number\n");
    return;
  }
  SCreData& d = c->GetData();
  d.m_maxHp.base = ScaledByRate(d.m_maxHp.base, rate);
  d.m_maxMp.base = ScaledByRate(d.m_maxMp.base, rate);
  d.m_dps = static_cast<int16_t>(ScaledByRate(d.m_dps, rate));
  d.m_dpsMinAdd = static_cast<int16_t>(ScaledByRate(d.m_dpsMinAdd, rate));
  d.m_dpsMaxAdd = static_cast<int16_t>(ScaledByRate(d.m_dpsMaxAdd, rate));
  d.Refill();
}

void RecoverCreature(uint32_t id) {
  if (CGameCreature* c = CreatureCheck(id)) c->GetData().Refill();
}

void SetNpcSyncDistance(int32_t id, int32_t distance) {
  if (CGameNpc* npc = LiveNpc(id)) npc->SetSyncDistance(distance);
}

bool SetCreParam(uint32_t id, int32_t slot, uint32_t value) {
  CGameCreature* c = CreatureCheck(id);
  if (!c || (slot != 1 && slot != 2)) return false;
  c->SetInitValue(slot, static_cast<int32_t>(value));
  return true;
}

uint32_t GetCreParam(uint32_t id, int32_t slot) {
  CGameCreature* c = CreatureCheck(id);
  if (!c) return 0;
  if (slot == 1) return static_cast<uint32_t>(c->GetInitValue1());
  if (slot == 2) return static_cast<uint32_t>(c->GetInitValue2());
  return 0;
}

CSkillContainer* NpcSkills(int32_t id) {
  CGameNpc* npc = LiveNpc(id);
  return npc ? npc->GetSkills() : nullptr;
}
int32_t NpcStudySkill(int32_t id, int32_t skill) {
  if (CSkillContainer* skills = NpcSkills(id)) skills->FindOrAddSkill(skill, 1);
  return 1;
}
int32_t NpcForgetSkill(int32_t id, int32_t skill) {
  if (CSkillContainer* skills = NpcSkills(id)) skills->RemoveSkill(skill);
  return 1;
}
int32_t NpcForgetAllSkill(int32_t id) {
  if (CSkillContainer* skills = NpcSkills(id)) skills->RemoveSkillsByKind(true, false, true);
  return 1;
}

// Instance definitions belong to the instance system; until it answers
// them every id is unknown.
// Opens or closes an instance definition; an unknown id or no change logs.
void SetEctypeOpen(int32_t id, bool open) {
  ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  SEctypeInfo* info = GetEctypeInfo(id);
  if (!info) {
    if (log) log->Error("The ectype:%d is not fond!\n", id);
    return;
  }
  if ((info->m_bOpen != 0) == open) {
    if (log) log->Error(open ? "The ectype:%d has been already opened before!\n"
                             : "The ectype:%d has been already closed before!\n", id);
    return;
  }
  info->m_bOpen = open ? 1 : 0;
}
void ActiveEctype(int32_t id) { SetEctypeOpen(id, true); }
void DisactiveEctype(int32_t id) { SetEctypeOpen(id, false); }

// ---- the methods of the script classes ----

std::string DataGetName(SCreData* d) { return d->m_name; }
short DataGetLev(SCreData* d) { return static_cast<short>(ScriptGetLev(d)); }
unsigned DataGetExp(SCreData* d) { return static_cast<unsigned>(d->m_exp); }
int DataGetHp(SCreData* d) { return ScriptGetHp(d); }
int DataGetMp(SCreData* d) { return ScriptGetMp(d); }
int DataGetEnergy(SCreData* d) { return d->GetEnergy(); }
char DataGetSex(SCreData* d) { return static_cast<char>(d->m_sex); }
unsigned DataGetMoney(SCreData* d) { return static_cast<unsigned>(d->m_money); }
int DataGetDpsMin(SCreData* d) { return CreData_GetDpsMin(*d); }
int DataGetDpsMax(SCreData* d) { return CreData_GetDpsMax(*d); }
int DataGetDpsAvg(SCreData* d) { return CreData_GetDpsAvg(*d); }
char DataGetFaction(SCreData* d) { return static_cast<char>(d->m_faction); }
void DataSetLev(SCreData* d, short level) { d->SetLevel(level); }
void DataSetHp(SCreData* d, int hp) {
  d->m_hp = hp;
  d->UpdateMaxHp();
}
void DataSetMp(SCreData* d, int mp) {
  d->m_mp = mp;
  d->UpdateMaxMp();
}
void DataSetEnergy(SCreData* d, int value) {
  d->m_energy = static_cast<uint8_t>(value);
  d->ClampClassGauge();
}
void DataSetFaction(SCreData* d, char faction) { d->m_faction = static_cast<uint8_t>(faction); }
unsigned CreGetEctypeObjID(CGameCreature* c) { return static_cast<unsigned>(c->GetInstance()); }
int CreGetCreData(lua_State* L, CGameCreature* c) {
  PushScriptObject(L, &c->GetData(), c);
  return 1;
}
int NpcAttackFlag(CGameNpc* npc) { return npc->GetAttackFlag(); }

void RegisterMethods(lua_State* L) {
  RegisterScriptClass<SCreData>(L);
  RegisterScriptClass<CGameCreature>(L);
  RegisterScriptClass<CGameNpc>(L);
  AddScriptMethod<SCreData>(L, "GetName", &DataGetName);
  AddScriptMethod<SCreData>(L, "GetLev", &DataGetLev);
  AddScriptMethod<SCreData>(L, "GetExp", &DataGetExp);
  AddScriptMethod<SCreData>(L, "GetHp", &DataGetHp);
  AddScriptMethod<SCreData>(L, "GetMp", &DataGetMp);
  AddScriptMethod<SCreData>(L, "GetEnergy", &DataGetEnergy);
  AddScriptMethod<SCreData>(L, "GetSex", &DataGetSex);
  AddScriptMethod<SCreData>(L, "GetMoney", &DataGetMoney);
  AddScriptMethod<SCreData>(L, "GetDpsAvg", &DataGetDpsAvg);
  AddScriptMethod<SCreData>(L, "GetDpsMin", &DataGetDpsMin);
  AddScriptMethod<SCreData>(L, "GetDpsMax", &DataGetDpsMax);
  AddScriptMethod<SCreData>(L, "GetFaction", &DataGetFaction);
  AddScriptMethod<SCreData>(L, "SetLev", &DataSetLev);
  AddScriptMethod<SCreData>(L, "SetHp", &DataSetHp);
  AddScriptMethod<SCreData>(L, "SetMp", &DataSetMp);
  AddScriptMethod<SCreData>(L, "SetEnergy", &DataSetEnergy);
  AddScriptMethod<SCreData>(L, "SetFaction", &DataSetFaction);
  AddScriptMethod<CGameCreature>(L, "GetEctypeObjID", &CreGetEctypeObjID);
  AddScriptRawMethod<CGameCreature>(L, "GetCreData", &CreGetCreData);
  AddScriptMethod<CGameNpc>(L, "AttackFlag", &NpcAttackFlag);
}

#define NPC_FN(name, fn) {name, [](lua_State* L) { gsbind::Publish(L, name, &fn); }}

struct SNpcFunction {
  const char* name;
  void (*publish)(lua_State* L);
};

const SNpcFunction kFunctions[] = {
    NPC_FN("GetNpcIdByObjId", GetNpcIdByObjId),
    NPC_FN("ActivePatrol", ActivePatrol),
    NPC_FN("DisActivePatrol", DisActivePatrol),
    NPC_FN("ActiveAI", ActiveAI),
    NPC_FN("DisActiveAI", DisActiveAI),
    NPC_FN("Say", Say),
    NPC_FN("GetNpcNameByObjId", GetNpcNameByObjId),
    NPC_FN("ChangeToUnderling", ChangeToUnderling),
    NPC_FN("SayToSomeone", SayToSomeone),
    NPC_FN("GotoState", GotoState),
    NPC_FN("GotoPreviousState", GotoPreviousState),
    NPC_FN("ModifyAttackFlag", ModifyAttackFlag),
    NPC_FN("UnderlingLeave", UnderlingLeave),
    NPC_FN("Disappear", Disappear),
    NPC_FN("LockInteractive", LockInteractive),
    NPC_FN("UnLockInteractive", UnLockInteractive),
    NPC_FN("Follow", ChangeToUnderling),
    NPC_FN("UnFollow", UnderlingLeave),
    NPC_FN("AddToHateList", AddToHateList),
    NPC_FN("SetLifeCycle", SetLifeCycle),
    NPC_FN("CreateNpc", CreateNpc),
    NPC_FN("CreateNpcNoDisapper", CreateNpcNoDisapper),
    NPC_FN("CreateNpc_Ex", CreateNpc_Ex),
    NPC_FN("CreateMultiNpc", CreateMultiNpc),
    NPC_FN("GetMaxDamageCreName", GetMaxDamageCreName),
    NPC_FN("CreateNpcAtMyPos", CreateNpcAtMyPos),
    NPC_FN("CreateMyEnemy", CreateMyEnemy),
    NPC_FN("ForceNpcMoveTo", ForceNpcMoveTo),
    NPC_FN("ForceNpcDirOf", ForceNpcDirOf),
    NPC_FN("AddTeamToHateList", AddTeamToHateList),
    NPC_FN("CopyHateList", CopyHateList),
    NPC_FN("SetNpcDuelTarget", SetNpcDuelTarget),
    NPC_FN("AddPetCloseRate", AddPetCloseRate),
    NPC_FN("TaskNpcEndDuel", ScriptTaskNpcEndDuel),
    NPC_FN("GetNpcDuelTar", GetNpcDuelTar),
    NPC_FN("IsNpcDuringDuel", IsNpcDuringDuel),
    NPC_FN("IsPatrolActive", IsPatrolActive),
    NPC_FN("GetNpcHome", GetNpcHome),
    NPC_FN("GetTrafficStr", GetTrafficStr),
    NPC_FN("CopyHateList_Ex", CopyHateList_Ex),
    NPC_FN("AddToHateList_Ex", AddToHateList_Ex),
    NPC_FN("GetNpcIdByTypeId", GetNpcIdByTypeId),
    NPC_FN("NpcStudySkill", NpcStudySkill),
    NPC_FN("NpcForgetSkill", NpcForgetSkill),
    NPC_FN("NpcForgetAllSkill", NpcForgetAllSkill),
    NPC_FN("GetBuffSecLeft", GetBuffSecLeft),
    NPC_FN("GetNpcTypeId", GetNpcTypeId),
    NPC_FN("SetNpcLevAndAttrib", SetNpcLevAndAttrib),
    NPC_FN("IsNpc", IsNpc),
    NPC_FN("IsOpened", IsOpened),
    NPC_FN("OpenDoor", OpenDoor),
    NPC_FN("CloseDoor", CloseDoor),
    NPC_FN("GetMonsterExp", MonsterExp),
    NPC_FN("GetMonsterNimbus", MonsterNimbus),
    NPC_FN("GetMonsterGold", MonsterGold),
    NPC_FN("SetNpcPatrolPath", SetNpcPatrolPath),
    NPC_FN("GetNpcTypeIdByObjectId", GetNpcTypeId),
    NPC_FN("GetNpcIdByTypeIdThroughScene", GetNpcIdByTypeIdThroughScene),
    NPC_FN("TransferTo", TransferTo),
    NPC_FN("RecoverCreature", RecoverCreature),
    NPC_FN("SetNpcAbilityRate", SetNpcAbilityRate),
    NPC_FN("FindFarUserInView", FindFarUserInView),
    NPC_FN("SetCreParam", SetCreParam),
    NPC_FN("GetCreParam", GetCreParam),
    NPC_FN("IsInCombat", IsInCombat),
    NPC_FN("GetBossId", GetBossId),
    NPC_FN("TopToHateList", TopToHateList),
    NPC_FN("CreateUnderling", CreateUnderling),
    NPC_FN("CreateUnderling_Ex", CreateUnderling_Ex),
    NPC_FN("DestroyUnderling", DestroyUnderling),
    NPC_FN("CreSay", CreSay),
    NPC_FN("SetNpcSyncDistance", SetNpcSyncDistance),
    NPC_FN("GetEctypeFaction", GetEctypeFaction),
    NPC_FN("IsNpcExist", IsNpcExist),
    NPC_FN("ActiveEctype", ActiveEctype),
    NPC_FN("DisactiveEctype", DisactiveEctype),
};

#undef NPC_FN

}  // namespace

const int g_npcScriptFunctionCount = static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]);

const char* NpcScriptFunctionName(int i) { return i >= 0 && i < g_npcScriptFunctionCount ? kFunctions[i].name : nullptr; }

void RegisterNpcScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  for (const SNpcFunction& f : kFunctions) f.publish(L);
  RegisterMethods(L);
}
