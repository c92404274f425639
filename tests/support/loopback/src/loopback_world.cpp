#include "support/loopback/loopback_world.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "base/math/ev_math.h"
#include "loopback_args.h"
#include "loopback_log.h"
#include "loopback_world_systems.h"
#include "scene/tslb_block.h"
#include "scene/tslb_scene.h"
#include "shared/misc/server_time.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_business/business_rule.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/loot_body.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/scene_walk_grid.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_task/gs_task.h"
#include "shared/gs_task/task_info.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_markup.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_localize.h"
#include "support/loopback/loopback_data.h"
#include "support/loopback/loopback_items.h"
#include "support/loopback/loopback_messages.h"
#include "support/loopback/loopback_npc.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_user.h"

using loopback_args::Bytes;
using loopback_args::Put;
using loopback_args::Saved;

namespace {


enum {
  WORLD_SCENE_CLASS = 1003,
  WORLD_SCENE_GRID_ENTER = 102,
  WORLD_SCENE_GRID_LEAVE = 104,
  WORLD_SYNC_SET_POSITION = 124,
  // The rarely shown attributes, with only the part of title, target, pose,
  // soul flash, direction and kind.
  WORLD_SYNC_RARE_SHOW = 112,
  WORLD_RARE_SHOWN_PART = 0x1000,
  WORLD_SYNC_TEAM_DAMAGE = 129,
  WORLD_SKILL_DAMAGE_LIST = 114,
  WORLD_TASK_RECORD = 81,
  WORLD_TASK_FINISHED = 83,
  WORLD_TASK_PROGRESS_KILL = 1,
  WORLD_USE_REFUSED = 0,
  WORLD_USE_DONE = 1,
  WORLD_RELEASE_KIND = 1,
  // The first object ids of the placed NPCs; a monster that comes back takes
  // the next free one.
  WORLD_NPC_ID_BASE = 900201,
};

// The sample NPC stands where the old scripted share put it, so the task
// dialogue's NPC id stays the same.
const LoopbackSpawn kWorldElder = {LOOPBACK_ELDER_NPC_ID, kLoopbackSampleNpcX, kLoopbackSampleNpcY};
// South of the yard's gate (the gap at x 2500..2700 of the wall along
// y 3200), on the open meadow in line with it: a wolf that chases a player
// into the yard finds its way through the gate.
const LoopbackSpawn kWorldWolves[] = {
    {LOOPBACK_WOLF_NPC_ID, 2540.0f, 3520.0f},
    {LOOPBACK_WOLF_NPC_ID, 2660.0f, 3620.0f},
    {LOOPBACK_WOLF_NPC_ID, 2760.0f, 3500.0f},
};

// ---- the scene library as the shared scene asks for it ----
TslSceneMgr* WorldSceneEngine() {
  ev_base::EvEngine* engine = g_pEvBase ? g_pEvBase->FindEngine("Tessaline") : nullptr;
  if (!engine || !engine->IsKindOf(&TslSceneMgr::ms_classType)) return nullptr;
  return static_cast<TslSceneMgr*>(engine);
}
void* WorldLoadDoc(const char* file, bool a, bool b) {
  TslSceneMgr* engine = WorldSceneEngine();
  if (!engine) {
    LOOPBACK_ERROR("loopback: world: no scene engine to open '%s'\n", file);
    return nullptr;
  }
  return engine->LoadScene(file, a, b);
}
void WorldUnloadDoc(void* doc) {
  TslScene* scene = static_cast<TslScene*>(doc);
  if (TslSceneMgr* owner = scene ? scene->GetOwner() : nullptr) owner->DestroyScene(scene);
}
bool WorldBlockGrid(void* doc, int32_t* w, int32_t* h, int32_t* ox, int32_t* oy) {
  const TslScene* scene = static_cast<const TslScene*>(doc);
  *w = scene->GetWidth();
  *h = scene->GetHeight();
  *ox = scene->GetOriginX();
  *oy = scene->GetOriginY();
  return true;
}
uint8_t* WorldTileAttr(void* doc, int32_t tx, int32_t ty) { return static_cast<TslScene*>(doc)->FindTileAttr(tx, ty); }
uint8_t* WorldTileAttrAt(void* doc, float x, float y) { return static_cast<TslScene*>(doc)->FindTileAttrAt(x, y); }
// The block number of a loaded block keys the waypoints serving it.
bool WorldBlockTiles(void* doc, int32_t tx, int32_t ty, CGameScene::SBlockInfo* info) {
  const TslBlock* block = static_cast<const TslScene*>(doc)->GetBlockTiles(tx, ty, nullptr, nullptr);
  if (!block) return false;
  info->hasPathMap = block->GetBlockMap() != nullptr;
  info->pathKey = block->GetBlockMap() ? block->GetBlockMap()->m_id : 0;
  return true;
}

std::string WorldSaved(ev_base::EvMemPacket& p) { return Saved(p); }

// The bits a writer packed, '0' and '1' in order (read back from a copy).
std::string WorldBits(ev_base::EvMemPacket& p) {
  const std::string saved = Saved(p);
  ev_base::EvMemPacket copy;
  if (saved.empty() || !copy.LoadFromBuffer(saved.data(), static_cast<int>(saved.size()))) return std::string();
  copy.BeginRead();
  std::string bits;
  for (int i = 0; i < copy.GetBitLimit(); ++i) {
    uint32_t v = 0;
    copy.SerializeBits(&v, 1);
    bits += v ? '1' : '0';
  }
  return bits;
}

LoopbackArg WorldW(int v) { return LoopbackArg::Int('w', v); }
LoopbackArg WorldC(int v) { return LoopbackArg::Int('c', v); }
LoopbackArg WorldD(int64_t v) { return LoopbackArg::Int('d', v); }

// The target as the client wrote it: a kind byte, then an object id for the
// creature and object kinds. False when the bytes do not read.
bool WorldReadTarget(const std::string& bytes, uint8_t* kind, uint32_t* id, bool* carriesId) {
  ev_base::EvMemPacket in;
  *kind = 0;
  *id = 0;
  *carriesId = false;
  if (bytes.empty() || !in.LoadFromBuffer(bytes.data(), static_cast<int>(bytes.size()))) return false;
  in.BeginRead();
  if (!in.ReadBytes(kind, 1)) return false;
  *carriesId = *kind == 1 || (*kind >= 3 && *kind <= 12);
  return !*carriesId || in.ReadBytes(id, 4);
}

// Carries an item's release on the server: its launch's damage list (a
// potion's heal) is told as a skill's is. The world runs only releases
// that launch at once, so no stage waits.
class WorldItemReleaseCtrl : public IReleaseActionControl {
 public:
  explicit WorldItemReleaseCtrl(ILoopbackReleaseWatch* watch) : m_watch(watch) {}
  void OnLaunchEnd() override {
    if (m_watch && m_pRelease) m_watch->OnDamageList(m_pRelease);
  }

 private:
  ILoopbackReleaseWatch* m_watch;
};

// The fight as the players are told it on the fight channel, which the
// sample chat shows in the statistics window's system pane: their own
// blows, the blows they take, kills and deaths, the experience won.
const char kFightOwnBlow[] = "你的%s对%s造成%d点伤害%s";
const char kFightOwnHeal[] = "你的%s为%s恢复%d点生命";
const char kFightOwnFailed[] = "你的%s被%s%s";
const char kFightTakenBlow[] = "%s的%s对你造成%d点伤害%s";
const char kFightTakenHeal[] = "%s的%s为你恢复%d点生命";
const char kFightTakenFailed[] = "%s的%s被你%s";
const char kFightSelfHeal[] = "你的%s为你恢复%d点生命";
const char kFightKill[] = "你杀死了%s";
const char kFightKilled[] = "你被%s杀死了";
const char kFightExp[] = "你获得了%d点经验";

// How a blow came to nothing (the damage entry's hit, dodge and parry
// bits): missed, dodged or parried; empty for a blow that landed, if only
// by half.
std::string FightFailed(uint32_t flags) {
  if ((flags & 1u) == 0) return "躲开了";
  const uint32_t dodge = (flags >> 1) & 3u, parry = (flags >> 3) & 3u;
  if (dodge != 0 && dodge != 2) return "闪避了";
  if (dodge == 0 && parry != 0 && parry != 2) return "招架了";
  return std::string();
}
// What a landed blow adds: a half dodge or parry, a critical hit.
std::string FightNote(uint32_t flags) {
  const uint32_t dodge = (flags >> 1) & 3u, parry = (flags >> 3) & 3u;
  std::string note;
  if (dodge == 2) note = "（闪避一半）";
  else if (dodge == 0 && parry == 2) note = "（招架一半）";
  if (flags & 0x20u) note += "（暴击）";
  return note;
}

uint8_t WorldLifePercent(CGameCreature* c) {
  const int32_t max = c->GetData().GetMaxHp();
  if (max <= 0 || c->GetData().m_hp <= 0) return 0;
  const int64_t p = static_cast<int64_t>(c->GetData().m_hp) * 100 / max;
  return static_cast<uint8_t>(p < 1 ? 1 : (p > 100 ? 100 : p));
}

}  // namespace

// Hears the engine events the world answers: deaths, walks begun, levels.
class LoopbackGameWorld::Listener : public CGameObject, public ILoopbackReleaseWatch {
  EV_OBJECT_DECLARE(LoopbackGameWorld::Listener)

 public:
  Listener() = default;
  explicit Listener(LoopbackGameWorld* world) : m_world(world) {}
  void OnCreDie(CGameCreature* dead, CGameCreature* killer, int8_t kind) {
    (void)kind;
    if (m_world) m_world->m_deaths.push_back({dead ? static_cast<uint32_t>(dead->GetObjectId()) : 0u,
                                             killer ? static_cast<uint32_t>(killer->GetObjectId()) : 0u});
  }
  void OnLevelUp(CGameCreature* c) {
    if (m_world && c && c->IsUser()) m_world->m_levelUps.push_back(static_cast<uint32_t>(c->GetObjectId()));
  }
  void OnStage(CReleaseAction* release, const char* event) override {
    // A stage is its caster's own news: his client keeps his own release in
    // step with it, and any other client would take it for its own. A
    // monster's stages are told to nobody; its viewers follow its use by
    // the damage list.
    CGameCreature* caster = release->GetCaster();
    if (!m_world || !caster || !caster->IsUser()) return;
    m_world->m_out->WorldEvent(static_cast<uint32_t>(caster->GetObjectId()), event,
                               {WorldC(WORLD_RELEASE_KIND), WorldW(release->GetSourceId())}, "skill");
  }
  void OnDamageList(CReleaseAction* release) override {
    if (m_world) m_world->SendDamageList(release);
  }
  void OnEnd(CReleaseAction* release, CGameCreature* caster, int32_t skillId, bool done) override {
    (void)release;
    // A use's end is its caster's own news: how his use ended and whether
    // he fights now. A monster's use ends unheard; its viewers follow it by
    // the release's stages and its damage list.
    if (!m_world || !caster || !caster->IsUser()) return;
    m_world->SendSkillUseEnd(static_cast<uint32_t>(caster->GetObjectId()), skillId,
                             done ? WORLD_USE_DONE : WORLD_USE_REFUSED);
  }
  LoopbackGameWorld* m_world = nullptr;
};
EV_OBJECT_IMPLEMENT(LoopbackGameWorld::Listener, CGameObject, 0, nullptr)

void LoopbackGameWorld::RegisterClasses() {
  // Touching the class records keeps their objects in the program.
  (void)&CGsCreatureLoopback::ms_classType;
  (void)&CGsSkillLoopback::ms_classType;
  (void)&CGsNpcLoopback::ms_classType;
  (void)&CGameSystemPetLoopback::ms_classType;
  (void)&CGsItemLoopback::ms_classType;
  (void)&CGameSystemTaskLoopback::ms_classType;
  (void)&CGameSystemChatLoopback::ms_classType;
}

LoopbackGameWorld::LoopbackGameWorld(LoopbackWorldOut* out) : m_out(out) {}

LoopbackGameWorld::~LoopbackGameWorld() { Stop(); }

// The server's own seconds, the clock it sends the client at login: deaths
// are stamped with it, and the client counts the death dialog down from it.
static uint32_t WorldServerTime() { return static_cast<uint32_t>(time(nullptr)); }

bool LoopbackGameWorld::Start(const std::string& sceneFile, int32_t sceneId, uint32_t seed) {
  if (m_started) return true;
  RegisterClasses();
  if (!GetServerTimeSource()) {
    SetServerTimeSource(&WorldServerTime);
    m_ownClock = true;
  }
  m_random = seed ? seed : 1;
  if (!GetGameScriptRegMgr()) {
    CGameScriptRegMgr* registrations = new CGameScriptRegMgr();
    SetGameScriptRegMgr(registrations);
    registrations->Init();
    m_ownRegistrations = true;
  }
  if (!CGsLocalize::GetInstance()->Init(nullptr)) {
    LOOPBACK_ERROR("loopback: world: the localisation does not start\n");
    return false;
  }
  m_localized = true;
  m_world = new CGameWorld();
  SetGameWorld(m_world);
  if (!m_world->Init(nullptr)) {
    LOOPBACK_ERROR("loopback: world: the world registry does not start\n");
    return false;
  }
  m_world->SetClient(false);
  m_systems = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(m_systems);
  ev_base::EvIni list;
  if (!list.LoadString(kLoopbackWorldSystems) || !m_systems->Init(&list)) {
    LOOPBACK_ERROR("loopback: world: the game systems do not start\n");
    return false;
  }
  GetGameExpression()->SetLogCompileError(true);
  if (CGameSystemChatLoopback* chat = dynamic_cast<CGameSystemChatLoopback*>(FindGameSystemChat())) chat->out = m_out;
  m_listener.reset(new Listener(this));
  if (CGsSkill* skill = FindGsSkill())
    if (ISkillOperator* op = skill->GetSkillOperator()) static_cast<CLoopbackSkillOperator*>(op)->watch = m_listener.get();
  if (ev_base::EvEventBroadcast* b = ev_base::EvEventBroadcast::GetGlobal()) {
    b->Subscribe(&g_evCreDie, m_listener.get(), EV_HANDLER(&Listener::OnCreDie));
    b->Subscribe(&g_evCreLevelUp, m_listener.get(), EV_HANDLER(&Listener::OnLevelUp));
  }

  CGameScene::SetDocLoader(&WorldLoadDoc, &WorldUnloadDoc);
  CGameScene::SetBlockGridReader(&WorldBlockGrid);
  CGameScene::SetTileAttrFinders(&WorldTileAttr, &WorldTileAttrAt);
  CGameScene::SetWalkGridMaker(&MakeSceneWalkGrid);
  CGameScene::SetBlockTilesReader(&WorldBlockTiles);
  CGameObject* object = m_world->CreateObject(WORLD_SCENE_CLASS, LOOPBACK_SCENE_OBJECT_ID, 0, 0);
  if (!object || !object->IsKindOf(&CGameScene::ms_classType)) {
    LOOPBACK_ERROR("loopback: world: no scene object\n");
    return false;
  }
  m_scene = static_cast<CGameScene*>(object);
  if (!m_scene->LoadScene(sceneFile.c_str(), true, true, sceneId)) {
    LOOPBACK_ERROR("loopback: world: the scene '%s' does not open\n", sceneFile.c_str());
    return false;
  }
  KeepSceneRecord(sceneId, sceneFile);
  m_spawns.clear();
  m_spawns.push_back(kWorldElder);
  for (const LoopbackSpawn& w : kWorldWolves) m_spawns.push_back(w);
  for (const LoopbackSpawn& p : m_people) m_spawns.push_back(p);
  m_spawnState.clear();
  uint32_t nextId = WORLD_NPC_ID_BASE;
  for (const LoopbackSpawn& s : m_spawns) {
    Spawned placed;
    placed.spawn = s;
    m_spawnState.push_back(placed);
  }
  m_nextNpcId = nextId;
  for (Spawned& s : m_spawnState) {
    CGameNpc* npc = Place(s.spawn);
    if (!npc) return false;
    s.objectId = static_cast<uint32_t>(npc->GetObjectId());
  }
  m_started = true;
  LOOPBACK_INFO("loopback: world: scene %d with %u NPCs, %u of them monsters\n", sceneId,
                static_cast<unsigned>(m_spawns.size()), static_cast<unsigned>(Monsters().size()));
  return true;
}

void LoopbackGameWorld::Stop() {
  if (m_world) {
    m_world->CompletePendingDestructions();
    for (CGameCreature* c = m_world->GetFirstCreature(); c; c = m_world->GetFirstCreature()) m_world->DestroyObject(c, true);
    // The scene closes its document as it goes.
    if (m_scene) m_world->DestroyObject(m_scene, true);
    m_scene = nullptr;
    m_world->Exit();
  }
  if (m_systems) {
    m_systems->Exit();
    if (CGameSystemMgr::GetCurrent() == m_systems) CGameSystemMgr::SetCurrent(nullptr);
    delete m_systems;
    m_systems = nullptr;
  }
  if (m_world) {
    if (GetGameWorld() == m_world) SetGameWorld(nullptr);
    delete m_world;
    m_world = nullptr;
    m_scene = nullptr;
  }
  m_listener.reset();
  if (m_ownClock) {
    if (GetServerTimeSource() == &WorldServerTime) SetServerTimeSource(nullptr);
    m_ownClock = false;
  }
  if (m_ownRegistrations) {
    CGameScriptRegMgr* registrations = GetGameScriptRegMgr();
    SetGameScriptRegMgr(nullptr);
    delete registrations;
    m_ownRegistrations = false;
  }
  // A start that failed half-way is undone as far as it went.
  if (m_localized) {
    CGsLocalize::GetInstance()->Exit();
    CGsLocalize::DestroyInstance();
    m_localized = false;
  }
  m_started = false;
  m_players.clear();
}

CGameNpc* LoopbackGameWorld::Place(const LoopbackSpawn& spawn) {
  const uint32_t id = spawn.objectId                          ? spawn.objectId
                      : spawn.npcId == LOOPBACK_ELDER_NPC_ID ? static_cast<uint32_t>(LOOPBACK_SAMPLE_NPC_OBJECT_ID)
                                                             : m_nextNpcId++;
  CGameObject* object = m_world->CreateObject(NPC_CLASS_ID, id, spawn.npcId, 0);
  if (!object || !object->IsKindOf(&CGameNpc::ms_classType)) {
    LOOPBACK_ERROR("loopback: world: NPC %d cannot be made\n", spawn.npcId);
    if (object) m_world->DestroyObject(object, true);
    return nullptr;
  }
  CGameNpc* npc = static_cast<CGameNpc*>(object);
  npc->OnEnterWorld();
  npc->EnterScene(m_scene, spawn.x, spawn.y, 0);
  if (m_monsterLife > 0 && spawn.npcId == LOOPBACK_WOLF_NPC_ID) {
    SCreData& d = npc->GetData();
    d.m_maxHp = SCreValue{m_monsterLife, 0, 100};
    d.m_hp = m_monsterLife;
    d.UpdateMaxHp();
  }
  // The AI takes its owner where it stands: that is its spawn point and home.
  if (CAIObject* ai = npc->m_pAi) {
    if (ai->GetOwner() != npc) ai->Attach(npc);
    ai->RecordHome();
  }
  LOOPBACK_INFO("loopback: world: NPC %d '%s' (object %u) stands at %.0f,%.0f\n", spawn.npcId,
                npc->GetData().m_name.c_str(), id, static_cast<double>(spawn.x), static_cast<double>(spawn.y));
  return npc;
}

bool LoopbackGameWorld::IsWalkable(float x, float y) const {
  IWalkGrid* grid = m_scene ? m_scene->GetWalkGrid() : nullptr;
  if (!grid || !std::isfinite(x) || !std::isfinite(y)) return false;
  int tx = 0, ty = 0;
  grid->WorldToTile(x, y, &tx, &ty);
  const uint8_t* attr = grid->FindTileAttr(tx, ty);
  return attr && (*attr & tsl::ATTR_OBSTACLE) == 0;
}

CGameCreature* LoopbackGameWorld::Find(uint32_t id) const { return m_world ? m_world->FindCreature(id) : nullptr; }

CGameUser* LoopbackGameWorld::FindPlayer(uint32_t id) const { return m_world ? m_world->FindUser(id) : nullptr; }

std::vector<uint32_t> LoopbackGameWorld::Monsters() const {
  std::vector<uint32_t> ids;
  for (const Spawned& s : m_spawnState)
    if (s.spawn.npcId != LOOPBACK_ELDER_NPC_ID && s.spawn.objectId == 0) ids.push_back(s.objectId);
  return ids;
}

int32_t LoopbackGameWorld::GetKills(uint32_t player) const {
  auto it = m_kills.find(player);
  return it == m_kills.end() ? 0 : it->second;
}

// ---- players ----

CGameUser* LoopbackGameWorld::AddPlayer(const LoopbackRole& role, float x, float y, uint64_t accountId,
                                        const std::string& accountName) {
  if (!m_started) return nullptr;
  const uint32_t id = LoopbackUserObjectId(role);
  if (CGameUser* old = m_world->FindUser(id)) {
    LOOPBACK_INFO("loopback: world: player %u enters again\n", id);
    RemovePlayer(static_cast<uint32_t>(old->GetObjectId()), LOOPBACK_LEAVE_REPLACED);
  }
  // The other halves name the player by the id its record carries.
  CGameUser* user = m_world->CreateUser(id);
  if (!user) {
    LOOPBACK_ERROR("loopback: world: no player object for '%s'\n", role.name.c_str());
    return nullptr;
  }
  if (accountId) {
    SAccount* account = new SAccount();
    account->id = accountId;
    account->name = accountName;
    user->m_account.Reset(account);
  }
  user->m_dbid = role.dbid;
  SCreData& d = user->GetData();
  d.m_name = role.name;
  d.m_faction = static_cast<uint8_t>(role.faction);
  d.m_party = static_cast<uint8_t>(role.party);
  d.m_level = static_cast<int16_t>(role.level);
  d.m_sex = static_cast<uint8_t>((role.appearance >> 6) & 1);
  // What the user record told the client; the data change after entry
  // carries the world's own values from there.
  d.m_maxHp = SCreValue{100, 0, 100};
  d.m_maxMp = SCreValue{100, 0, 100};
  d.m_hp = role.life;
  d.m_mp = 100;
  d.m_energy = static_cast<uint8_t>(role.energy);
  user->OnEnterWorld();
  for (const std::pair<int, int>& s : role.skills)
    if (CSkillContainer* skills = user->GetSkills()) skills->FindOrAddSkill(s.first, s.second > 0 ? s.second : 1);
  {
    ev_base::EvMemPacket scratch;
    scratch.BeginWrite();
    user->SerializeCreData(scratch);
  }
  // A player who was here before comes back as he left: the record the world
  // saved at his leaving is loaded (level, experience, money and the rest);
  // the first data change tells the client.
  bool loaded = false;
  auto saved = m_records.find(role.dbid);
  if (saved != m_records.end()) {
    loaded = user->Load(saved->second);
    if (loaded)
      LOOPBACK_INFO("loopback: world: player %u comes back at level %d with %d experience\n", id, d.m_level, d.m_exp);
    else
      LOOPBACK_ERROR("loopback: world: the saved record of player %u does not load\n", id);
    user->m_dbid = role.dbid;
    d.m_name = role.name;
    // The record carries no class gauge: each entry brings the one the
    // entry gives (the world's fighters come in with a full gauge).
    d.m_energy = static_cast<uint8_t>(role.energy);
  }
  const int level = loaded ? d.m_level : role.level;
  // The attributes of the level, as the record's rules give them: the
  // strength and the rest from the experience table, the damage, the
  // regeneration. The world's own life stays the player's.
  if (loaded)
    d.Recompute();
  else
    d.SetLevel(level);
  const int32_t life = PlayerLife(level);
  d.m_maxHp = SCreValue{life, 0, 100};
  d.UpdateMaxHp();
  d.m_hp = m_playerEntryLife > 0 && m_playerEntryLife < life ? m_playerEntryLife : life;
  d.UpdateMaxHp();
  if (m_playerExp > 0 && !loaded) d.m_exp = m_playerExp;
  user->m_worldChatCount = m_playerWorldChat;
  user->EnterScene(m_scene, x, y, 0);
  // The sample task, held from the start as the record the client knows.
  CUserTask* tasks = new CUserTask();
  if (STaskInfo* task = GetTaskInfo(LOOPBACK_WOLF_TASK)) {
    tasks->AddTask(task);
    tasks->trackedTasks.push_back(LOOPBACK_WOLF_TASK);
  }
  SetUserTask(user, tasks);
  m_tasks[id].reset(tasks);
  m_players.push_back(id);
  m_kills[id] = 0;
  LOOPBACK_INFO("loopback: world: player %u '%s' enters at %.0f,%.0f with %d life of %d\n", id, role.name.c_str(),
                static_cast<double>(x), static_cast<double>(y), d.m_hp, life);
  // The data change is the caller's to send once the player's session knows
  // him: one sent before would mark the change as told and tell no one.
  // The others see the newcomer.
  for (uint32_t other : m_players)
    if (other != id) SendGridEnter(other, user);
  return user;
}

uint32_t LoopbackGameWorld::PlayerOfAccount(uint64_t accountId) const {
  CGameUser* user = m_world && accountId ? m_world->FindUserByAccountId(accountId) : nullptr;
  return user ? static_cast<uint32_t>(user->GetObjectId()) : 0;
}

uint32_t LoopbackGameWorld::PlayerOfAccount(const std::string& accountName) const {
  CGameUser* user = m_world && !accountName.empty() ? m_world->FindUserByAccountName(accountName.c_str()) : nullptr;
  return user ? static_cast<uint32_t>(user->GetObjectId()) : 0;
}

void LoopbackGameWorld::RemovePlayer(uint32_t player, int32_t reason) {
  CGameUser* user = FindPlayer(player);
  for (size_t i = 0; i < m_players.size(); ++i)
    if (m_players[i] == player) m_players.erase(m_players.begin() + static_cast<long>(i));
  if (!user) return;
  // The world keeps what a database would: the record of the player as he
  // leaves, loaded when he enters again.
  ev_base::EvDict record;
  if (user->Save(record)) {
    // The database's own column beside those the record writes.
    ev_base::EvDictValue* dbid = record.GetOrAdd("dbid");
    dbid->Clear();
    dbid->m_iType = ev_base::EVDICT_INT64;
    dbid->m_data.i64 = user->m_dbid;
    m_records[user->m_dbid] = record;
  } else {
    LOOPBACK_ERROR("loopback: world: player %u cannot be saved\n", player);
  }
  // His pet goes with him.
  auto pet = m_pets.find(player);
  if (pet != m_pets.end()) {
    const uint32_t petId = pet->second;
    m_pets.erase(pet);
    m_walks.erase(petId);
    if (CGameCreature* c = m_world->FindCreature(petId)) {
      m_world->DestroyObject(c, true);
      SendGridLeave(petId);
    }
  }
  SetUserTask(user, nullptr);
  m_tasks.erase(player);
  m_toldInBattle.erase(player);
  m_quietSince.erase(player);
  m_world->DestroyObjectWithReason(user, reason);
  SendGridLeave(player);
  LOOPBACK_INFO("loopback: world: player %u leaves (reason %d)\n", player, reason);
}

void LoopbackGameWorld::WearItems(uint32_t player, const std::map<int, uint16_t>& worn) {
  CGameUser* user = FindPlayer(player);
  CCreatureEquipments* equipment = user ? user->GetEquipments() : nullptr;
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  if (!equipment || !items) return;
  equipment->UnequipAll(true, false, 0);
  for (const auto& w : worn) {
    CItemInstance* item = CCreatureEquipments::IsValidEquipPart(w.first) ? items->CreateItem(w.second, 0, 0, 0) : nullptr;
    if (!item || !equipment->EquipAt(item, w.first, false, 0)) {
      LOOPBACK_ERROR("loopback: world: player %u cannot wear item %u at slot %d\n", player, w.second, w.first);
      if (item) CGsItem::DeleteItem(item);
    }
  }
  const SCreData& d = user->GetData();
  LOOPBACK_INFO("loopback: world: player %u wears %u items: armour %d, element armour %d\n", player,
                static_cast<unsigned>(worn.size()), CreValue_Calc(d.m_armor[0]), CreValue_Calc(d.m_armor[1]));
}

void LoopbackGameWorld::SendDataChange(uint32_t player) {
  CGameUser* user = FindPlayer(player);
  if (!user) return;
  // The record's delta takes a change bit per carried field (over a
  // hundred): the bit part must hold them all, or the bits past its end are
  // lost while their bytes still go out and the client reads out of step.
  ev_base::EvMemPacket p(1024, ev_base::EvMemPacket::MAX_BITS);
  p.BeginWrite();
  user->SerializeCreData(p);
  const float x = user->m_position.x, y = user->m_position.y;
  p.WriteBytes(&x, 4);
  p.WriteBytes(&y, 4);
  uint32_t extra = 0;
  p.SerializeBits(&extra, 1);
  if (p.IsError()) {
    LOOPBACK_ERROR("loopback: world: the data change of player %u does not fit its packet\n", player);
    return;
  }
  m_out->WorldMessage(player, S2C_DATA_CHANGE, Bytes(p), WorldBits(p));
}

void LoopbackGameWorld::SendGridEnter(uint32_t to, CGameCreature* creature) {
  ev_base::EvMemPacket p(4096, 256);
  p.BeginWrite();
  m_world->WriteObjectHeader(creature, p);
  uint8_t flags = 1;  // the position block
  p.SerializeValue(flags);
  creature->SerializeSync(p, flags);
  uint32_t noMarks = 0;
  p.SerializeBits(&noMarks, 1);
  uint8_t noAction = 0;
  p.SerializeValue(noAction);
  if (p.IsError()) {
    LOOPBACK_ERROR("loopback: world: creature %d does not write\n", creature->GetObjectId());
    return;
  }
  m_out->WorldCommand(to, "scene", WORLD_SCENE_GRID_ENTER, Bytes(p), WorldBits(p));
}

void LoopbackGameWorld::SendGridLeave(uint32_t id) {
  ev_base::EvMemPacket p(16, 8);
  p.BeginWrite();
  Put(p, uint8_t(1));
  Put(p, id);
  m_out->WorldCommand(0, "scene", WORLD_SCENE_GRID_LEAVE, Bytes(p));
}

void LoopbackGameWorld::SendView(uint32_t player) {
  if (!m_scene) return;
  unsigned count = 0;
  for (uint32_t id : m_scene->GetObjectIds()) {
    CGameCreature* c = m_world->FindCreature(id);
    if (!c || id == player) continue;
    SendGridEnter(player, c);
    ++count;
  }
  LOOPBACK_INFO("loopback: world: player %u sees %u creatures\n", player, count);
}

void LoopbackGameWorld::SendTaskRecord(uint32_t player) {
  CGameUser* user = FindPlayer(player);
  CUserTask* tasks = user ? GetUserTask(user) : nullptr;
  if (!tasks) return;
  ev_base::EvMemPacket p(4096, 256);
  p.BeginWrite();
  tasks->SaveDatabase(p);
  m_out->WorldCommand(player, "task", WORLD_TASK_RECORD, Bytes(p));
}

void LoopbackGameWorld::Refuse(uint32_t player, const char* what, const char* why, const char* notice) {
  LOOPBACK_INFO("loopback: world: %s refused: %s\n", what, why);
  if (notice && *notice)
    m_out->WorldEvent(player, "s2c_system_chat", {WorldC(7), LoopbackArg::Text('S', notice)}, "chat");
}

// ---- walking ----

bool LoopbackGameWorld::OnMove(uint32_t player, float x, float y, int serial, const float* from) {
  CGameUser* user = FindPlayer(player);
  if (!user) return false;
  // The two sides walk the same path at the same speed; the client's own
  // place, when near the server's, keeps them together.
  if (from && std::isfinite(from[0]) && std::isfinite(from[1]) && !user->IsDead() &&
      user->GetDistance2D(from[0], from[1]) <= kLoopbackMoveSlack && IsWalkable(from[0], from[1]))
    user->SetPosition(from[0], from[1]);
  char what[96];
  snprintf(what, sizeof what, "move of player %u to %.0f,%.0f", player, static_cast<double>(x), static_cast<double>(y));
  auto putBack = [&]() {
    // The client is put back where the server has the player.
    ev_base::EvMemPacket p(32, 8);
    p.BeginWrite();
    Put(p, player);
    const float at[2] = {user->m_position.x, user->m_position.y};
    p.WriteBytes(at, sizeof at);
    Put(p, uint8_t(1));
    m_out->WorldCommand(player, "sync", WORLD_SYNC_SET_POSITION, Bytes(p));
  };
  const char* why = !std::isfinite(x) || !std::isfinite(y)          ? "not a point"
                    : user->IsDead()                                  ? "the player is dead"
                    : user->GetDistance2D(x, y) > kLoopbackMoveReach ? "too far"
                    : !IsWalkable(x, y)                               ? "blocked"
                                                                      : nullptr;
  CObjectAction* action = user->GetObjectAction();
  if (!why && !action) why = "the player cannot act";
  // The walk's own search, as the move will run it: a point it cannot reach
  // is refused here instead of failing in the walk.
  bool here = false;
  if (!why) {
    IWalkGrid* grid = m_scene->GetWalkGrid();
    int sx = 0, sy = 0, tx = 0, ty = 0;
    grid->WorldToTile(user->m_position.x, user->m_position.y, &sx, &sy);
    grid->WorldToTile(x, y, &tx, &ty);
    here = sx == tx && sy == ty;
    const int reach = (serial & 0xFF) == ACTION_SERIAL_LONG_SEARCH ? 60 : 20;
    WalkPathPtr path = here ? WalkPathPtr() : m_scene->FindPath(sx, sy, tx, ty, reach, 0, 1, 255);
    if (!here && (!path.Get() || path->m_points.size() < 2)) why = "no path there";
  }
  if (why) {
    Refuse(player, what, why);
    putBack();
    return false;
  }
  // Already on that tile: nothing to walk.
  if (here) return true;
  action->SetMoveTo(x, y, static_cast<uint8_t>(serial));
  m_walks[player] = {x, y};
  // Every other player sees the walk.
  for (uint32_t other : m_players)
    if (other != player)
      m_out->WorldEvent(other, "action_move_to",
                        {WorldD(player), LoopbackArg::Float(user->m_position.x), LoopbackArg::Float(user->m_position.y),
                         LoopbackArg::Float(x), LoopbackArg::Float(y), WorldC(0)},
                        nullptr);
  return true;
}

void LoopbackGameWorld::StepMoves() {
  // A creature that began a walk the players have not heard of: they hear of
  // it now (the AI's chases, patrols and returns, and the pets' following).
  std::vector<uint32_t> walkers;
  for (const Spawned& s : m_spawnState)
    if (s.objectId) walkers.push_back(s.objectId);
  for (const auto& pet : m_pets) walkers.push_back(pet.second);
  for (uint32_t id : walkers) {
    CGameCreature* c = m_world->FindCreature(id);
    CObjectAction* action = c ? c->GetObjectAction() : nullptr;
    if (!action || c->IsDead()) continue;
    if (action->GetActionType() != ACT_MoveTo) continue;
    CActionMoveTo* move = static_cast<CActionMoveTo*>(action->GetAction());
    if (!move) continue;
    auto it = m_walks.find(id);
    if (it != m_walks.end() && it->second.first == move->m_targetX && it->second.second == move->m_targetY) continue;
    float stand[2];
    if (StandBesideFoe(c, move->m_targetX, move->m_targetY, stand)) {
      move = action->SetMoveTo(stand[0], stand[1], 0);
      if (!move) continue;
    }
    m_walks[id] = {move->m_targetX, move->m_targetY};
    m_out->WorldEvent(0, "action_move_to",
                      {WorldD(id), LoopbackArg::Float(c->m_position.x), LoopbackArg::Float(c->m_position.y),
                       LoopbackArg::Float(move->m_targetX), LoopbackArg::Float(move->m_targetY), WorldC(0)},
                      nullptr);
  }
}

// A creature closing in on the foe it fights stops beside it, at its reach,
// not on it: the chase's step is as long as the reach, so a walk begun just
// beyond it would end inside the foe. The place is on the line from the foe
// to the walker, turned round the foe while another fighter stands there or
// walks there. False when the walk's end already lies clear of the foe.
bool LoopbackGameWorld::StandBesideFoe(CGameCreature* c, float x, float y, float* place) const {
  CAIObject* ai = c->m_pAi;
  CGameCreature* foe = ai && ai->IsInState(ai->m_stCombat) ? c->GetTarget() : nullptr;
  if (!foe || foe->IsDead() || foe->GetScene() != c->GetScene()) return false;
  const float fx = foe->m_position.x, fy = foe->m_position.y;
  const float apart = foe->GetRadius() + c->GetRadius() + kLoopbackStandGap;
  if (std::hypot(x - fx, y - fy) >= apart) return false;
  float dx = c->m_position.x - fx, dy = c->m_position.y - fy;
  const float d = std::hypot(dx, dy);
  if (d < 1.0f) {
    dx = 1.0f;
    dy = 0.0f;
  } else {
    dx /= d;
    dy /= d;
  }
  // Where the others who fight beside the foe stand or are going.
  std::vector<std::pair<float, float>> taken;
  for (uint32_t id : m_scene->GetObjectIds()) {
    CGameCreature* other = m_world->FindCreature(id);
    if (!other || other == c || other == foe || other->IsDead()) continue;
    auto walk = m_walks.find(id);
    const bool walking = other->GetObjectAction() && other->GetObjectAction()->GetActionType() == ACT_MoveTo;
    if (walking && walk != m_walks.end())
      taken.push_back(walk->second);
    else
      taken.push_back({other->m_position.x, other->m_position.y});
  }
  // Turns of 40 degrees each side in turn, the straight line first.
  const float kTurn = 0.6981317f;
  bool found = false;
  for (int i = 0; i < 9 && !found; ++i) {
    const float a = (i + 1) / 2 * kTurn * (i % 2 ? 1.0f : -1.0f);
    const float px = fx + apart * (dx * std::cos(a) - dy * std::sin(a));
    const float py = fy + apart * (dx * std::sin(a) + dy * std::cos(a));
    if (!IsWalkable(px, py)) continue;
    bool clear = true;
    for (const auto& t : taken) clear = clear && std::hypot(t.first - px, t.second - py) >= 2.0f * c->GetRadius();
    if (!clear && i < 8) continue;
    place[0] = px;
    place[1] = py;
    found = true;
  }
  if (!found) return false;
  LOOPBACK_INFO("loopback: world: %u stands beside %d at %.0f,%.0f\n", c->GetObjectId(), foe->GetObjectId(),
                static_cast<double>(place[0]), static_cast<double>(place[1]));
  return true;
}

void LoopbackGameWorld::StepTargets() {
  // The monsters and pets the AI leads: the creature each fights is the
  // server's to tell (the players see who their target has in its sights).
  std::vector<uint32_t> led;
  for (const Spawned& s : m_spawnState)
    if (s.objectId) led.push_back(s.objectId);
  for (const auto& pet : m_pets) led.push_back(pet.second);
  for (uint32_t id : led) {
    CGameCreature* c = m_world->FindCreature(id);
    if (!c) continue;
    auto told = m_toldTargets.find(id);
    // A creature that came in with none was shown with none.
    if (told == m_toldTargets.end() ? c->m_shownTargetId == 0 : told->second == c->m_shownTargetId) continue;
    m_toldTargets[id] = c->m_shownTargetId;
    ev_base::EvMemPacket p(64, 8);
    p.BeginWrite();
    const uint16_t flags = WORLD_RARE_SHOWN_PART, title = c->m_title, pose = c->m_lockedPose;
    const int32_t target = c->m_shownTargetId;
    const uint8_t soul = 0, direction = EvDirection16FromVector(c->m_direction), kind = 0;
    Put(p, id);
    Put(p, flags);
    Put(p, title);
    Put(p, target);
    Put(p, pose);
    Put(p, soul);
    Put(p, direction);
    Put(p, kind);
    LOOPBACK_INFO("loopback: world: %u has %d for its target\n", id, target);
    m_out->WorldCommand(0, "sync", WORLD_SYNC_RARE_SHOW, Bytes(p));
  }
}

// ---- fighting ----

void LoopbackGameWorld::OnSkillUse(uint32_t player, int32_t skillId, const std::string& targetBytes) {
  CGameUser* user = FindPlayer(player);
  if (!user) return;
  char what[96];
  snprintf(what, sizeof what, "skill %d of player %u", skillId, player);
  auto refuse = [&](const char* why, const char* notice) {
    Refuse(player, what, why, notice);
    SendSkillUseEnd(player, skillId, WORLD_USE_REFUSED);
  };
  // The target as the client wrote it: a kind byte, then an object id for
  // the creature and object kinds.
  ev_base::EvMemPacket in;
  uint8_t kind = 0;
  uint32_t targetId = 0;
  if (targetBytes.empty() || !in.LoadFromBuffer(targetBytes.data(), static_cast<int>(targetBytes.size())))
    return refuse("bad target", nullptr);
  in.BeginRead();
  if (!in.ReadBytes(&kind, 1)) return refuse("bad target", nullptr);
  const bool carriesId = kind == 1 || (kind >= 3 && kind <= 12);
  if (carriesId && !in.ReadBytes(&targetId, 4)) return refuse("bad target", nullptr);
  if (user->IsDead()) return refuse("the player is dead", nullptr);
  CSkillContainer* skills = user->GetSkills();
  CSkillInstance* skill = skills ? skills->FindSkill(skillId) : nullptr;
  if (!skill || !skill->GetClass()) return refuse("not learned", nullptr);
  if (skills->GetRunningRelease() && skills->GetRunningRelease()->IsRunning()) return refuse("a cast is running", nullptr);
  SReleaseTarget target;
  target.kind = kind;
  if (carriesId) {
    CGameCreature* c = m_world->FindCreature(targetId);
    if (!c || c->GetScene() != m_scene) return refuse("no such target", nullptr);
    if (c->IsDead()) return refuse("the target is dead", LanFind("MSG_USESKILL_ERROR4"));
    target.creature = c;
  } else if (kind == 2) {
    target.SetPosition(user->m_position.x, user->m_position.y, 0);
  }
  if (!skills->CanUseSkill(skill, &target, kLoopbackRangeSlack, 0)) {
    const std::string message = skills->GetMessage();
    const std::string why = "the use checks fail: " + (message.empty() ? std::string("no reason given") : message);
    return refuse(why.c_str(), message.c_str());
  }
  m_out->WorldEvent(player, "sev_skill_use_begin", {WorldW(skillId), LoopbackArg::Packet([&] {
                                                      ev_base::EvMemPacket t(16, 8);
                                                      t.BeginWrite();
                                                      Put(t, kind);
                                                      if (carriesId) Put(t, targetId);
                                                      return WorldSaved(t);
                                                    }())},
                    "skill");
  CGsSkill* system = FindGsSkill();
  ISkillOperator* op = system ? system->GetSkillOperator() : nullptr;
  LOOPBACK_INFO("loopback: world: player %u uses skill %d on %u\n", player, skillId, targetId);
  if (!op || !op->ReleaseSkill(user, skillId, skill->GetLevel(), target, 0, 0)) return refuse("the release does not begin", nullptr);
  // The use is paid as it begins, with what the use checks asked for: the
  // class gauge of the gauge parties, the mana of the others.
  const int32_t cost = skills->GetSkillUseCost(skill, skill->GetLevel());
  if (cost > 0 && user->m_bCooldownSwitch) {
    SCreData& d = user->GetData();
    const bool gauge = SCreData::UsesClassGauge(d.m_party);
    if (gauge) {
      d.m_energy = static_cast<uint8_t>(d.m_energy > cost ? d.m_energy - cost : 0);
      d.ClampClassGauge();
    } else {
      d.m_mp = d.m_mp > cost ? d.m_mp - cost : 0;
    }
    LOOPBACK_INFO("loopback: world: player %u pays %d of his %s for skill %d: %d left\n", player, cost,
                  gauge ? "class gauge" : "mana", skillId, gauge ? static_cast<int>(d.m_energy) : d.m_mp);
    m_dirtyPlayers.push_back(player);
  }
  Flush();
}

bool LoopbackGameWorld::OnItemUse(uint32_t player, int bag, int row, int column, uint16_t itemId, uint32_t serial,
                                  int count, const std::string& targetBytes) {
  CGameUser* user = FindPlayer(player);
  if (!user) return false;
  char what[96];
  snprintf(what, sizeof what, "item %d of player %u", static_cast<int>(itemId), player);
  auto ended = [&](int result) {
    TellBattle(player);
    m_out->WorldEvent(player, "sev_item_use_end",
                      {LoopbackArg::Int('i', bag), LoopbackArg::Int('i', row), LoopbackArg::Int('i', column),
                       LoopbackArg::Int('i', result), LoopbackArg::Int('b', user->m_bInBattle ? 1 : 0)},
                      "item");
  };
  auto refuse = [&](const char* why, const char* notice) {
    Refuse(player, what, why, notice);
    ended(WORLD_USE_REFUSED);
    return false;
  };
  uint8_t kind = 0;
  uint32_t targetId = 0;
  bool carriesId = false;
  if (!WorldReadTarget(targetBytes, &kind, &targetId, &carriesId)) return refuse("bad target", nullptr);
  if (user->IsDead()) return refuse("the player is dead", nullptr);
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  CItemClass* c = items ? items->FindItemClass(itemId) : nullptr;
  CItemContainer* bags = user->GetBag();
  CSkillContainer* skills = user->GetSkills();
  if (!c || !bags || !skills) return refuse("no such item", nullptr);
  if (c->m_ReleaseParam.HasPreAction || c->m_ReleaseParam.HasLoading)
    return refuse("the world runs only item releases that launch at once", nullptr);
  SReleaseTarget target;
  target.kind = kind;
  if (carriesId) {
    CGameCreature* t = m_world->FindCreature(targetId);
    if (!t || t->GetScene() != m_scene) return refuse("no such target", nullptr);
    target.creature = t;
  } else if (kind == 2) {
    target.SetPosition(user->m_position.x, user->m_position.y, 0);
  }
  // The world's bags hold at the slot the item the player's bags show, so
  // the shared item rules judge and release that item.
  CItemInstance* held = bags->GetItem(bag, row, column);
  if (!held || held->m_Serial != serial || held->m_ItemId != itemId) {
    if (held && !bags->RemoveItemAt(bag, row, column, true, 0)) return refuse("the slot does not empty", nullptr);
    CItemInstance* copy = items->CreateItem(itemId, 0, 0, 0);
    if (!copy) return refuse("the item cannot be made", nullptr);
    copy->m_Serial = serial;
    if (!bags->PutItemAt(copy, bag, row, column, 0)) {
      CGsItem::DeleteItem(copy);
      return refuse("no such slot", nullptr);
    }
    held = copy;
  }
  held->m_Count = static_cast<uint8_t>(count > 0 ? (count < 255 ? count : 255) : 1);
  if (!bags->CheckUseItem(held, &target, kLoopbackRangeSlack, 0)) {
    const std::string message = bags->GetLastError();
    const std::string why = "the use checks fail: " + (message.empty() ? std::string("no reason given") : message);
    return refuse(why.c_str(), message.c_str());
  }
  m_out->WorldEvent(player, "sev_item_use_begin",
                    {LoopbackArg::Int('i', bag), LoopbackArg::Int('i', row), LoopbackArg::Int('i', column),
                     LoopbackArg::Packet(targetBytes)},
                    "item");
  CGameCreature* healed = target.GetCreature() ? target.GetCreature() : user;
  const int32_t before = healed->GetData().m_hp;
  CReleaseAction* release = skills->CreateRelease(new WorldItemReleaseCtrl(m_listener.get()));
  if (!release->Begin(RELEASE_ITEM, static_cast<int32_t>(serial), &c->m_ReleaseParam, user, target, true)) {
    skills->SetRunningRelease(nullptr);
    return refuse("the release does not begin", nullptr);
  }
  bags->UseItemBegin(bag, row, column, &target);
  release->FinishNow();
  const bool done = release->IsEnded() && release->endReason == RELEASE_END_DONE;
  bags->UseItemEnd(done ? WORLD_USE_DONE : WORLD_USE_REFUSED);
  LOOPBACK_INFO("loopback: world: player %u uses item %d on %u: life %d -> %d%s\n", player, static_cast<int>(itemId),
                static_cast<unsigned>(healed->GetObjectId()), before, healed->GetData().m_hp,
                done ? "" : " (the release did not end)");
  ended(done ? WORLD_USE_DONE : WORLD_USE_REFUSED);
  m_dirtyPlayers.push_back(player);
  if (healed != user && FindPlayer(static_cast<uint32_t>(healed->GetObjectId())))
    m_dirtyPlayers.push_back(static_cast<uint32_t>(healed->GetObjectId()));
  Flush();
  return done;
}

void LoopbackGameWorld::OnSit(uint32_t player, int serial) {
  CGameUser* user = FindPlayer(player);
  CObjectAction* action = user ? user->GetObjectAction() : nullptr;
  if (!action) return;
  char what[64];
  snprintf(what, sizeof what, "sitting down of player %u", player);
  if (user->IsDead()) return Refuse(player, what, "the player is dead");
  user->OnSit(static_cast<uint8_t>(serial));
  if (action->GetActionType() != ACT_Sit) return Refuse(player, what, user->m_bInBattle ? "in battle" : "he may not sit");
  LOOPBACK_INFO("loopback: world: player %u sits down\n", player);
}

void LoopbackGameWorld::OnTalentStudy(uint32_t player, int32_t talentId, int32_t level) {
  CGameUser* user = FindPlayer(player);
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  if (!skills) return;
  char what[96];
  snprintf(what, sizeof what, "talent %d at level %d for player %u", talentId, level, player);
  CSkillInstance* learned = skills->FindSkill(talentId);
  const int32_t next = (learned ? learned->GetLevel() : 0) + 1;
  if (level != next) return Refuse(player, what, "not the talent's next level");
  const bool known = learned != nullptr;
  if (!skills->StudyTalent(talentId, level)) {
    const std::string message = skills->GetMessage();
    const std::string why = "the talent rules refuse it: " + (message.empty() ? std::string("no reason given") : message);
    return Refuse(player, what, why.c_str(), message.c_str());
  }
  CSkillInstance* now = skills->FindSkill(talentId);
  ev_base::EvMemPacket record;
  record.BeginWrite();
  if (!now || !now->Serialize(record, 1)) return Refuse(player, what, "the talent does not write");
  if (known)
    m_out->WorldEvent(player, "sev_skill_update",
                      {LoopbackArg::Int('d', static_cast<uint32_t>(talentId)), LoopbackArg::Packet(WorldSaved(record))},
                      "skill");
  else
    m_out->WorldEvent(player, "sev_skill_added", {LoopbackArg::Packet(WorldSaved(record))}, "skill");
  m_out->WorldEvent(player, "sev_talent_refresh", {}, "skill");
  LOOPBACK_INFO("loopback: world: player %u studies talent %d to level %d (%d points left)\n", player, talentId,
                static_cast<int>(now->GetLevel()), skills->GetFreeTalentPoints());
  m_dirtyPlayers.push_back(player);
  Flush();
}

void LoopbackGameWorld::OnClearAction(uint32_t player, int serial) {
  CGameUser* user = FindPlayer(player);
  CObjectAction* action = user ? user->GetObjectAction() : nullptr;
  if (!action) return;
  const bool sat = action->GetActionType() == ACT_Sit;
  user->OnClearAction(static_cast<uint8_t>(serial));
  if (sat && action->GetActionType() != ACT_Sit) LOOPBACK_INFO("loopback: world: player %u stands up\n", player);
}

void LoopbackGameWorld::OnStopSkill(uint32_t player) {
  CGameUser* user = FindPlayer(player);
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  CReleaseAction* release = skills ? skills->GetRunningRelease() : nullptr;
  if (!release || !release->IsRunning()) return;
  if (!release->Stop(RELEASE_END_STOP)) Refuse(player, "stop of a skill", "the launch runs");
}

void LoopbackGameWorld::TellFight(uint32_t player, const std::string& text) {
  if (!FindPlayer(player) || text.empty()) return;
  m_out->WorldEvent(player, "s2c_chat",
                    {WorldC(LOOPBACK_FIGHT_CHANNEL), WorldC(0), WorldD(0), LoopbackArg::Text('s', ""),
                     LoopbackArg::Text('S', text)},
                    "chat");
}

void LoopbackGameWorld::TellBlows(CReleaseAction* release, int count) {
  CGameCreature* caster = release->GetCaster();
  const std::vector<SDamageInfo>& list = release->GetDamageList();
  if (!caster) return;
  // What struck: the skill's name, or the item's for an item's release.
  std::string what;
  if (release->GetKind() == RELEASE_ITEM) {
    if (release->item) what = release->item->GetName();
  } else if (CGsSkill* system = FindGsSkill()) {
    if (const CSkillClass* c = system->GetSkillClass(release->GetSourceId())) what = c->Name;
  }
  const uint32_t attacker = static_cast<uint32_t>(caster->GetObjectId());
  for (int i = 0; i < count; ++i) {
    const SDamageInfo& e = list[static_cast<size_t>(i)];
    CGameCreature* hit = m_world->FindCreature(e.objectId);
    if (!hit) continue;
    const std::string how = FightFailed(e.flags);
    char line[512];
    if (e.objectId == attacker) {
      // Aimed at himself: a potion or a heal of his own.
      if (e.amount < 0 && caster->IsUser()) {
        snprintf(line, sizeof line, kFightSelfHeal, what.c_str(), -e.amount);
        TellFight(attacker, line);
      }
      continue;
    }
    const std::string& foe = hit->GetData().m_name;
    const std::string& striker = caster->GetData().m_name;
    if (caster->IsUser()) {
      if (!how.empty()) snprintf(line, sizeof line, kFightOwnFailed, what.c_str(), foe.c_str(), how.c_str());
      else if (e.amount < 0) snprintf(line, sizeof line, kFightOwnHeal, what.c_str(), foe.c_str(), -e.amount);
      else snprintf(line, sizeof line, kFightOwnBlow, what.c_str(), foe.c_str(), e.amount, FightNote(e.flags).c_str());
      TellFight(attacker, line);
    }
    if (hit->IsUser()) {
      if (!how.empty()) snprintf(line, sizeof line, kFightTakenFailed, striker.c_str(), what.c_str(), how.c_str());
      else if (e.amount < 0) snprintf(line, sizeof line, kFightTakenHeal, striker.c_str(), what.c_str(), -e.amount);
      else snprintf(line, sizeof line, kFightTakenBlow, striker.c_str(), what.c_str(), e.amount, FightNote(e.flags).c_str());
      TellFight(e.objectId, line);
    }
  }
}

void LoopbackGameWorld::SendDamageList(CReleaseAction* release) {
  CGameCreature* caster = release->GetCaster();
  const std::vector<SDamageInfo>& list = release->GetDamageList();
  if (!caster || list.empty()) return;
  std::string body;
  auto put = [&body](const void* v, size_t n) { body.append(static_cast<const char*>(v), n); };
  const uint32_t attacker = static_cast<uint32_t>(caster->GetObjectId());
  const uint8_t listKind = 0;
  const int8_t count = static_cast<int8_t>(list.size() > 100 ? 100 : list.size());
  put(&attacker, 4);
  put(&listKind, 1);
  put(&count, 1);
  for (int i = 0; i < count; ++i) {
    const SDamageInfo& e = list[static_cast<size_t>(i)];
    const uint32_t flags = e.flags | (static_cast<uint32_t>(e.hpPercent) << 16) | (static_cast<uint32_t>(e.reserved) << 24);
    put(&e.objectId, 4);
    put(&flags, 4);
    put(&e.amount, 4);
    CGameCreature* hit = m_world->FindCreature(e.objectId);
    // An item's release is named by its item, not by the runtime serial it runs under.
    const bool item = release->GetKind() == RELEASE_ITEM;
    LOOPBACK_INFO("loopback: world: %u hits %u with %s %d for %d (%u%% life left)\n", attacker, e.objectId,
                  item ? "item" : "skill", item && release->item ? static_cast<int>(release->item->m_ItemId)
                                                                 : release->GetSourceId(),
                  e.amount, static_cast<unsigned>(hit ? WorldLifePercent(hit) : 0));
  }
  m_out->WorldCommand(0, "skill", WORLD_SKILL_DAMAGE_LIST, body);
  TellBlows(release, count);
  for (int i = 0; i < count; ++i)
    if (FindPlayer(list[static_cast<size_t>(i)].objectId)) m_dirtyPlayers.push_back(list[static_cast<size_t>(i)].objectId);
  // A player's skill adds what it dealt to others to its damage total; his
  // statistics window lists it once the use is counted too.
  CSkillInstance* used = caster->IsUser() && release->GetKind() == RELEASE_SKILL && caster->GetSkills()
                             ? caster->GetSkills()->FindSkill(release->GetSourceId())
                             : nullptr;
  if (used) {
    int64_t dealt = 0;
    for (int i = 0; i < count; ++i) {
      const SDamageInfo& e = list[static_cast<size_t>(i)];
      if (e.objectId != attacker && e.amount > 0) dealt += e.amount;
    }
    if (dealt > 0) {
      const int64_t total = static_cast<int64_t>(used->m_stats.damageTotal) + dealt;
      used->m_stats.damageTotal = static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total);
      used->m_stats.flag = 1;
    }
  }
  // The launch's own scripts may have changed the caster (a blow builds
  // the fighter's class gauge).
  if (caster->IsUser()) m_dirtyPlayers.push_back(attacker);
}

void LoopbackGameWorld::Flush() {
  while (!m_deaths.empty()) {
    const std::pair<uint32_t, uint32_t> death = m_deaths.front();
    m_deaths.erase(m_deaths.begin());
    OnDeath(m_world->FindCreature(death.first), m_world->FindCreature(death.second));
  }
  while (!m_levelUps.empty()) {
    const uint32_t id = m_levelUps.front();
    m_levelUps.erase(m_levelUps.begin());
    CGameCreature* c = m_world->FindCreature(id);
    if (!c) continue;
    LOOPBACK_INFO("loopback: world: player %u reaches level %d\n", id, static_cast<int>(c->GetData().m_level));
    // The level's rules gave him their own life; the world's holds at every
    // level, and a level gained fills it.
    SCreData& d = c->GetData();
    d.m_maxHp = SCreValue{PlayerLife(d.m_level), 0, 100};
    d.UpdateMaxHp();
    d.FillHpMp();
    m_out->WorldEvent(0, "level_up", {WorldD(id), WorldC(c->GetData().m_level)}, nullptr);
    // Each player's guild holds him alone of the world's players: his
    // member record follows his level there.
    CGameUser* user = c->IsUser() ? static_cast<CGameUser*>(c) : nullptr;
    if (m_guildMembers && user)
      m_out->WorldEvent(id, "sev_guild_user_level_changed",
                        {LoopbackArg::Int('I', user->m_dbid), WorldC(c->GetData().m_level)}, "guild");
    m_dirtyPlayers.push_back(id);
  }
  std::vector<uint32_t> dirty;
  dirty.swap(m_dirtyPlayers);
  std::sort(dirty.begin(), dirty.end());
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  for (uint32_t id : dirty) SendDataChange(id);
  // A use counted or a blow's damage added marks its skill changed.
  for (uint32_t id : m_players) {
    CGameUser* user = FindPlayer(id);
    if (!user || !user->GetSkills()) continue;
    for (const auto& entry : user->GetSkills()->GetSkills())
      if (entry.second->m_stats.flag) {
        SendSkillStats(id);
        break;
      }
  }
}

void LoopbackGameWorld::SendSkillStats(uint32_t player) {
  CGameUser* user = FindPlayer(player);
  if (!user || !user->GetSkills()) return;
  // The team tables that changed (none without a team), then the skills
  // whose figures changed since they were last sent.
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, 0);
  p.BeginWrite();
  std::string told;
  for (const auto& entry : user->GetSkills()->GetSkills())
    if (entry.second->m_stats.flag)
      told += " " + std::to_string(entry.second->GetResId()) + ":" + std::to_string(entry.second->m_stats.useCount) +
              "x" + std::to_string(entry.second->m_stats.damageTotal);
  if (!user->SerializeTeamStats(p) || !user->SerializeSkills(p)) {
    LOOPBACK_ERROR("loopback: world: the skill figures of player %u do not write\n", player);
    return;
  }
  LOOPBACK_INFO("loopback: world: player %u's skill figures (skill:uses x damage):%s\n", player, told.c_str());
  m_out->WorldCommand(player, "sync", WORLD_SYNC_TEAM_DAMAGE, Bytes(p));
}

void LoopbackGameWorld::OnDeath(CGameCreature* dead, CGameCreature* killer) {
  if (!dead) return;
  const uint32_t id = static_cast<uint32_t>(dead->GetObjectId());
  const uint32_t killerId = killer ? static_cast<uint32_t>(killer->GetObjectId()) : 0u;
  m_out->WorldEvent(0, "sev_cre_die",
                    {WorldD(id), WorldD(killerId), WorldC(0), LoopbackArg::Int('i', dead->m_deathTime),
                     LoopbackArg::Int('i', dead->m_reviveTime), LoopbackArg::Int('b', 0), LoopbackArg::Int('b', 0),
                     LoopbackArg::Int('b', 0)},
                    nullptr);
  char line[512];
  if (dead->IsUser()) {
    LOOPBACK_INFO("loopback: world: player %u dies, killed by %u\n", id, killerId);
    if (killer) {
      snprintf(line, sizeof line, kFightKilled, killer->GetData().m_name.c_str());
      TellFight(id, line);
    }
    m_dirtyPlayers.push_back(id);
    return;
  }
  CGameNpc* npc = dead->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(dead) : nullptr;
  if (!npc) return;
  LOOPBACK_INFO("loopback: world: NPC %d (object %u) dies, killed by %u\n", npc->GetNpcResId(), id, killerId);
  CGameUser* user = killer && killer->IsUser() ? static_cast<CGameUser*>(killer) : nullptr;
  if (!user) return;
  const uint32_t userId = static_cast<uint32_t>(user->GetObjectId());
  snprintf(line, sizeof line, kFightKill, dead->GetData().m_name.c_str());
  TellFight(userId, line);
  FillLoot(npc, user);
  if (SNpc* row = npc->GetNpcRes()) {
    if (row->Exp > 0) {
      user->AddExp(row->Exp, true);
      LOOPBACK_INFO("loopback: world: player %u gains %d experience\n", userId, row->Exp);
      snprintf(line, sizeof line, kFightExp, row->Exp);
      TellFight(userId, line);
    }
  }
  CountKill(user, npc);
  m_dirtyPlayers.push_back(static_cast<uint32_t>(user->GetObjectId()));
  // The corpse with its loot, as the players now see it.
  for (uint32_t p : m_players) SendGridEnter(p, npc);
  Flush();
}

uint32_t LoopbackGameWorld::NextRandom() {
  // A small generator of our own: the same seed gives the same drops.
  m_random = m_random * 1103515245u + 12345u;
  return (m_random >> 8) & 0xFFFFFF;
}

bool LoopbackGameWorld::Roll(float rate) { return rate > 0 && static_cast<float>(NextRandom()) / 16777216.0f < rate; }

void LoopbackGameWorld::FillLoot(CGameNpc* npc, CGameUser* killer) {
  SLootBody* loot = npc->GetLoot();
  SNpc* row = npc->GetNpcRes();
  if (!loot || !row) return;
  loot->AddOwner(killer);
  std::string told;
  if (row->Gold > 0 && Roll(row->GoldRate)) {
    SDropItem* money = new SDropItem();
    money->m_kind = DROP_KIND_MONEY;
    money->m_amount = row->Gold;
    loot->AddItem(money);
    told += " money " + std::to_string(row->Gold);
  }
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  for (const SNpcDropSlot& slot : row->DropSlots) {
    if (slot.bags.empty() || !Roll(slot.rate)) continue;
    const int rolls = slot.count > 0 ? slot.count : 1;
    for (int r = 0; r < rolls; ++r) {
      const SItemDropBag* bag = GetItemDropBag(slot.bags[NextRandom() % slot.bags.size()]);
      if (!bag) continue;
      for (size_t i = 0; i < bag->items.size(); ++i) {
        const float rate = i < bag->rates.size() ? bag->rates[i] : 1.0f;
        if (!Roll(rate)) continue;
        CItemInstance* item = items ? items->CreateItem(static_cast<uint16_t>(bag->items[i]), 0, bag->bind, 0) : nullptr;
        if (!item) {
          LOOPBACK_ERROR("loopback: world: drop bag %d names item %d, which cannot be made\n", bag->ID, bag->items[i]);
          continue;
        }
        SDropItem* entry = new SDropItem();
        entry->m_kind = DROP_KIND_ITEM;
        entry->m_pItem = item;
        loot->AddItem(entry);
        told += " item " + std::to_string(bag->items[i]);
        if (!bag->multi) break;
      }
    }
  }
  LOOPBACK_INFO("loopback: world: the corpse of %u holds %d entries:%s\n", static_cast<unsigned>(npc->GetObjectId()),
                loot->m_itemCount, told.empty() ? " nothing" : told.c_str());
}

void LoopbackGameWorld::CountKill(CGameUser* user, CGameNpc* npc) {
  CUserTask* tasks = GetUserTask(user);
  if (!tasks) return;
  const uint32_t player = static_cast<uint32_t>(user->GetObjectId());
  for (SUserTaskInfo& slot : tasks->slots) {
    if (!slot.used || !slot.info || slot.IsDone() || slot.IsFailed()) continue;
    const STaskInfo* task = slot.info;
    for (size_t i = 0; i < task->killNpcId.size() && i < slot.killCount.size(); ++i) {
      if (task->killNpcId[i] != npc->GetNpcResId()) continue;
      const int32_t need = i < task->killNpcNum.size() ? task->killNpcNum[i] : 0;
      if (slot.killCount[i] >= need) continue;
      ++slot.killCount[i];
      m_kills[player] = slot.killCount[i];
      m_out->WorldEvent(player, "sev_task_upt_progress",
                        {WorldD(slot.taskId), WorldD(WORLD_TASK_PROGRESS_KILL), WorldD(npc->GetNpcResId()),
                         LoopbackArg::Int('i', static_cast<int64_t>(i)), LoopbackArg::Int('i', 1)},
                        "task");
      LOOPBACK_INFO("loopback: world: task %d of player %u: %d kills of %d counted\n", slot.taskId, player,
                    slot.killCount[i], need);
      if (slot.killCount[i] == need)
        LOOPBACK_INFO("loopback: world: task %d of player %u: %d kills, ready to hand in\n", slot.taskId, player, need);
    }
  }
}

// ---- corpses ----

namespace {

// An amount in gold, silver and copper as the loot window writes it.
std::string MoneyWords(uint32_t amount) {
  std::string gold, silver, copper;
  SplitMoneyText(amount, gold, silver, copper);
  const std::string g = LanFind("msg_mail_const_gold"), a = LanFind("msg_mail_const_silver"),
                    c = LanFind("msg_mail_const_bronze");
  if (gold != "0") return gold + g + silver + a + copper + c;
  if (silver != "0") return silver + a + copper + c;
  return copper + c;
}

}  // namespace

CGameNpc* LoopbackGameWorld::MakeShareNpc(uint32_t player, uint32_t objectId, int32_t npcId, const char* what,
                                          bool* there) {
  *there = false;
  if (!m_started || !FindPlayer(player)) return nullptr;
  // One the player was shown already is shown to him again.
  if (CGameCreature* shown = m_world->FindCreature(objectId)) {
    SendGridEnter(player, shown);
    *there = true;
    return nullptr;
  }
  CGameObject* object = m_world->CreateObject(NPC_CLASS_ID, objectId, npcId, 0);
  if (!object || !object->IsKindOf(&CGameNpc::ms_classType)) {
    LOOPBACK_ERROR("loopback: world: the %s of NPC %d cannot be made\n", what, npcId);
    if (object) m_world->DestroyObject(object, true);
    return nullptr;
  }
  return static_cast<CGameNpc*>(object);
}

uint32_t LoopbackGameWorld::AddCorpse(uint32_t player, uint32_t objectId, int32_t npcId, int32_t money,
                                      uint16_t itemId) {
  CGameUser* user = FindPlayer(player);
  bool there = false;
  CGameNpc* npc = MakeShareNpc(player, objectId, npcId, "corpse", &there);
  if (there) return objectId;
  if (!npc) return 0;
  npc->OnEnterWorld();
  npc->EnterScene(m_scene, user->m_position.x + 40.0f, user->m_position.y, 0);
  // Dead as a wolf killed in a fight is: its life spent.
  npc->GetData().m_hp = 0;
  npc->GetData().UpdateMaxHp();
  npc->Die(nullptr, 0);
  SLootBody* loot = npc->GetLoot();
  if (!loot) {
    LOOPBACK_ERROR("loopback: world: NPC %d leaves no corpse\n", npcId);
    return 0;
  }
  loot->AddOwner(user);
  if (money > 0) {
    SDropItem* coins = new SDropItem();
    coins->m_kind = DROP_KIND_MONEY;
    coins->m_amount = money;
    loot->AddItem(coins);
  }
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  if (CItemInstance* item = items && itemId ? items->CreateItem(itemId, 0, 0, 0) : nullptr) {
    SDropItem* entry = new SDropItem();
    entry->m_kind = DROP_KIND_ITEM;
    entry->m_pItem = item;
    loot->AddItem(entry);
  }
  m_corpses.push_back(objectId);
  LOOPBACK_INFO("loopback: world: the corpse of %u (NPC %d) lies beside player %u with %d entries\n", objectId, npcId,
                player, loot->m_itemCount);
  Flush();
  for (uint32_t p : m_players) SendGridEnter(p, npc);
  return objectId;
}

uint32_t LoopbackGameWorld::AddPet(uint32_t player, uint32_t objectId, int32_t npcId, const std::string& name,
                                   int32_t slot) {
  CGameUser* user = FindPlayer(player);
  bool there = false;
  CGameNpc* pet = MakeShareNpc(player, objectId, npcId, "pet", &there);
  if (there) return objectId;
  if (!pet) return 0;
  pet->GetData().m_name = name;
  pet->m_nPetSlot = slot;
  pet->OnEnterWorld();
  pet->EnterScene(m_scene, user->m_position.x - 20.0f, user->m_position.y, 0);
  // The pet's own AI, its owner the player: the shared rules of a combat
  // pet lead it from here (following him, taking up his fights).
  pet->SetAI("combatant_pet", user);
  if (user->GetPet() != pet || !pet->m_pAi) {
    LOOPBACK_ERROR("loopback: world: NPC %d does not become player %u's pet\n", npcId, player);
    m_world->DestroyObject(pet, true);
    return 0;
  }
  m_pets[player] = objectId;
  LOOPBACK_INFO("loopback: world: player %u's pet %u (NPC %d) stands beside him\n", player, objectId, npcId);
  Flush();
  for (uint32_t p : m_players) SendGridEnter(p, pet);
  return objectId;
}

void LoopbackGameWorld::OnViewLoot(uint32_t player, uint32_t body) {
  CGameUser* user = FindPlayer(player);
  CGameCreature* c = m_world->FindCreature(body);
  CGameNpc* npc = c && c->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(c) : nullptr;
  char what[96];
  snprintf(what, sizeof what, "the loot of %u for player %u", body, player);
  if (!user) return;
  if (!npc || !npc->IsDead() || !npc->GetLoot()) return Refuse(player, what, "no corpse there");
  SLootBody* loot = npc->GetLoot();
  if (!loot->CanLoot(user)) return Refuse(player, what, "another player's corpse", LanFind("msg_loot_not_owner"));
  if (user->GetDistance2D(npc->m_position.x, npc->m_position.y) > kLoopbackLootReach)
    return Refuse(player, what, "too far from the corpse");
  ev_base::EvMemPacket bag(8192, 256);
  bag.BeginWrite();
  Put(bag, static_cast<int8_t>(loot->m_items.size()));
  for (const std::unique_ptr<SDropItem>& entry : loot->m_items) entry->Serialize(bag);
  if (bag.IsError()) return Refuse(player, what, "the bag does not write");
  LOOPBACK_INFO("loopback: world: player %u opens the corpse of %u, %u entries\n", player, body,
                static_cast<unsigned>(loot->m_items.size()));
  m_out->WorldEvent(player, "EV_S2C_ViewDropItem", {WorldD(body), LoopbackArg::Packet(WorldSaved(bag))}, "drop");
}

void LoopbackGameWorld::TellItemGained(uint32_t player, CItemInstance* item) {
  if (!item) return;
  ev_base::EvMemPacket items(4096, 256);
  items.BeginWrite();
  if (!item->Serialize(items)) return;
  const std::string told = std::string(LanFind("msg_gambling_reward")) + "[" + item->GetName() + "]";
  LOOPBACK_INFO("loopback: world: player %u is told: %s\n", player, told.c_str());
  m_out->WorldEvent(player, "s2c_system_chat_with_item",
                    {WorldC(7), LoopbackArg::Text('S', told), LoopbackArg::Int('i', 1),
                     LoopbackArg::Packet(WorldSaved(items))},
                    "chat");
}

bool LoopbackGameWorld::GiveItem(uint32_t player, int32_t itemId) {
  CGameUser* user = FindPlayer(player);
  CItemContainer* bags = user ? user->GetBag() : nullptr;
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  CItemInstance* item = bags && items ? items->CreateItem(static_cast<uint16_t>(itemId), 0, 0, 0) : nullptr;
  if (!item) return false;
  int bag = 0, row = 0, column = 0;
  if (!bags->AddItem(item, &bag, &row, &column, true, 0)) {
    CGsItem::DeleteItem(item);
    LOOPBACK_INFO("loopback: world: item %d finds no room in the bags of player %u\n", itemId, player);
    return false;
  }
  CItemInstance* placed = bags->GetItem(bag, row, column);
  if (!placed) return false;
  LOOPBACK_INFO("loopback: world: player %u is given item %d, into bag %d row %d column %d\n", player, itemId, bag, row,
                column);
  ev_base::EvMemPacket record(4096, 256);
  record.BeginWrite();
  placed->Serialize(record);
  m_out->WorldEvent(player, "sev_bag_item_added",
                    {WorldC(0), WorldC(bag), WorldC(row), WorldC(column), LoopbackArg::Packet(WorldSaved(record))},
                    "item");
  TellItemGained(player, placed);
  return true;
}

bool LoopbackGameWorld::GiveMoney(uint32_t player, uint32_t amount) {
  CGameUser* user = FindPlayer(player);
  if (!user || amount == 0 || amount > static_cast<uint32_t>(kMoneyCap)) return false;
  const uint32_t before = user->GetMoney(MONEY_KIND_TOTAL);
  user->AddMoney(static_cast<int32_t>(amount), 0, 0, MONEY_KIND_UNBOUND);
  const uint32_t gained = user->GetMoney(MONEY_KIND_TOTAL) - before;
  if (gained == 0) {
    LOOPBACK_INFO("loopback: world: player %u's purse takes no more money\n", player);
    return false;
  }
  // Told in the coins the loot window names them by, as a looted sum is.
  const std::string told = std::string(LanFind("msg_gambling_reward")) + MoneyWords(gained);
  LOOPBACK_INFO("loopback: world: player %u is given %u money, now holds %u, and is told: %s\n", player, gained,
                user->GetMoney(MONEY_KIND_TOTAL), told.c_str());
  m_out->WorldEvent(player, "s2c_system_chat", {WorldC(7), LoopbackArg::Text('S', told)}, "chat");
  m_dirtyPlayers.push_back(player);
  Flush();
  return true;
}

bool LoopbackGameWorld::TakeMoney(uint32_t player, uint32_t amount, uint32_t fee) {
  CGameUser* user = FindPlayer(player);
  if (!user || amount > static_cast<uint32_t>(kMoneyCap) || fee > static_cast<uint32_t>(kMoneyCap)) return false;
  // The amount from the unbound money, the fee from any.
  if (user->GetMoney(MONEY_KIND_UNBOUND) < amount ||
      uint64_t(user->GetMoney(MONEY_KIND_TOTAL)) < uint64_t(amount) + fee)
    return false;
  user->DecMoney(static_cast<int32_t>(amount), 0, 0, MONEY_KIND_UNBOUND);
  user->DecMoney(static_cast<int32_t>(fee), 0, 0, MONEY_KIND_TOTAL);
  LOOPBACK_INFO("loopback: world: player %u pays %u money and a fee of %u, now holds %u\n", player, amount, fee,
                user->GetMoney(MONEY_KIND_TOTAL));
  m_dirtyPlayers.push_back(player);
  Flush();
  return true;
}

namespace {

// The shop rules over the world's items.
class CLoopbackBusinessRule : public CBusinessRule {
 public:
  CGsItem* GetItemSystem() override { return FindGameSystemAs<CGsItem>("item"); }
};

}  // namespace

bool LoopbackGameWorld::OnShopBuy(uint32_t player, uint16_t itemId, float agio) {
  CGameUser* user = FindPlayer(player);
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  char what[96];
  snprintf(what, sizeof what, "the buy of item %d by player %u", static_cast<int>(itemId), player);
  if (!user) return false;
  CItemInstance* item = items ? items->CreateItem(itemId, 0, 0, 0) : nullptr;
  if (!item) return Refuse(player, what, "no such item"), false;
  CLoopbackBusinessRule rule;
  const uint32_t price = rule.GetBuyPrice(item, agio);
  if (!CBusinessRule::PayMoney(user, price)) {
    CGsItem::DeleteItem(item);
    Refuse(player, what, "the free money does not pay the price", LanFind("MSG_GOLD_NOTENOUGH"));
    return false;
  }
  LOOPBACK_INFO("loopback: world: player %u pays %u for item %d and holds %u\n", player, price,
                static_cast<int>(itemId), user->GetMoney(MONEY_KIND_TOTAL));
  SendDataChange(player);
  TellTrade(player, item, "msg_shop_bought", price);
  CGsItem::DeleteItem(item);
  return true;
}

int LoopbackGameWorld::StackLimit(uint16_t itemId) const {
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  const CItemClass* c = items ? items->FindItemClass(itemId) : nullptr;
  return c && c->m_bCountable && c->m_MaxCount > 1 ? c->m_MaxCount : 1;
}

bool LoopbackGameWorld::OnShopSell(uint32_t player, uint16_t itemId, int count) {
  CGameUser* user = FindPlayer(player);
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  char what[96];
  snprintf(what, sizeof what, "the sale of item %d by player %u", static_cast<int>(itemId), player);
  if (!user) return false;
  CItemInstance* item = items ? items->CreateItem(itemId, 0, 0, 0) : nullptr;
  if (!item) return Refuse(player, what, "no such item"), false;
  item->m_Count = static_cast<uint8_t>(count > 0 ? (count < 255 ? count : 255) : 1);
  CLoopbackBusinessRule rule;
  const uint32_t gain = rule.GetSellPrice(item);
  if (!CBusinessRule::ExchangeMoney(user, gain, 0)) {
    CGsItem::DeleteItem(item);
    Refuse(player, what, "the purse cannot hold the price");
    return false;
  }
  LOOPBACK_INFO("loopback: world: player %u is paid %u for item %d and holds %u\n", player, gain,
                static_cast<int>(itemId), user->GetMoney(MONEY_KIND_TOTAL));
  SendDataChange(player);
  TellTrade(player, item, "msg_shop_sold", gain);
  CGsItem::DeleteItem(item);
  return true;
}

void LoopbackGameWorld::TellTrade(uint32_t player, CItemInstance* item, const char* key, uint32_t amount) {
  ev_base::EvMemPacket record(4096, 256);
  record.BeginWrite();
  if (!item->Serialize(record)) return;
  // The item's name in brackets is the link to its hint.
  const std::string name = "[" + item->GetName() + "]", money = MoneyWords(amount);
  TypedFormatter line(LanFind(key));
  line.PutCharPtr(name.c_str()).PutCharPtr(money.c_str());
  LOOPBACK_INFO("loopback: world: player %u is told: %s\n", player, line.str().c_str());
  m_out->WorldEvent(player, "s2c_system_chat_with_item",
                    {WorldC(7), LoopbackArg::Text('S', line.str()), LoopbackArg::Int('i', 1),
                     LoopbackArg::Packet(WorldSaved(record))},
                    "chat");
}

void LoopbackGameWorld::OnLootOne(uint32_t player, uint32_t body, int32_t entryId) {
  CGameUser* user = FindPlayer(player);
  CGameCreature* c = m_world->FindCreature(body);
  CGameNpc* npc = c && c->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(c) : nullptr;
  char what[96];
  snprintf(what, sizeof what, "entry %d of %u for player %u", entryId, body, player);
  if (!user) return;
  if (!npc || !npc->IsDead() || !npc->GetLoot()) return Refuse(player, what, "no corpse there");
  SLootBody* loot = npc->GetLoot();
  if (loot->m_items.empty()) return Refuse(player, what, "the corpse is empty");
  if (!loot->CanLoot(user)) return Refuse(player, what, "another player's corpse", LanFind("msg_loot_not_owner"));
  SDropItem* entry = loot->FindItem(entryId);
  if (!entry) return Refuse(player, what, "no such entry");
  const int kind = entry->m_kind;
  const int amount = entry->m_amount;
  CItemInstance* item = entry->m_pItem;
  const int itemId = item ? item->m_ItemId : 0;
  const uint32_t serial = item ? item->m_Serial : 0;
  const uint32_t moneyBefore = user->GetMoney(3);
  const int code = loot->Pick(user, entryId);
  if (code != PICK_TAKEN && code != PICK_ONE_COPY) {
    static const char* const kWhy[] = {"", "", "no such entry", "the bags are full", "the entry is locked", "not an owner"};
    return Refuse(player, what, code >= 0 && code <= 5 ? kWhy[code] : "not taken");
  }
  if (kind == DROP_KIND_MONEY) {
    LOOPBACK_INFO("loopback: world: player %u loots %d money from %u\n", player, amount, body);
    // The player is told what reached his purse, in the coins the loot
    // window names them by.
    const uint32_t gained = user->GetMoney(3) - moneyBefore;
    if (gained > 0) {
      const std::string told = std::string(LanFind("msg_gambling_reward")) + MoneyWords(gained);
      LOOPBACK_INFO("loopback: world: player %u now holds %u money, %u of it bound, and is told: %s\n", player,
                    user->GetMoney(3), user->GetMoney(1), told.c_str());
      m_out->WorldEvent(player, "s2c_system_chat", {WorldC(7), LoopbackArg::Text('S', told)}, "chat");
    }
  } else
    LOOPBACK_INFO("loopback: world: player %u loots item %d from %u\n", player, itemId, body);
  m_out->WorldEvent(player, "EV_S2C_LootBody_One", {WorldD(body), WorldD(entryId)}, "drop");
  // The taken item in the player's bag, where the bags put it.
  int bag = 0, row = 0, column = 0;
  CItemContainer* bags = user->GetBag();
  CItemInstance* taken = nullptr;
  if (kind == DROP_KIND_ITEM && bags) {
    // Merged into a stack of the same item, the stack is what changed.
    CItemInstance* stack = bags->FindItemByResId(static_cast<uint16_t>(itemId));
    if (bags->FindItemPos(serial, &bag, &row, &column) ||
        (stack && bags->FindItemPos(stack->m_Serial, &bag, &row, &column)))
      taken = bags->GetItem(bag, row, column);
    if (!taken) LOOPBACK_ERROR("loopback: world: item %d taken by player %u is in no bag\n", itemId, player);
  }
  if (taken) {
    ev_base::EvMemPacket record(4096, 256);
    record.BeginWrite();
    taken->Serialize(record);
    m_out->WorldEvent(player, "sev_bag_item_added",
                      {WorldC(0), WorldC(bag), WorldC(row), WorldC(column), LoopbackArg::Packet(WorldSaved(record))},
                      "item");
    // As for money, the player is told what he took; the item goes with
    // the line, so that its name is a link to its hint.
    TellItemGained(player, taken);
  }
  m_dirtyPlayers.push_back(player);
  Flush();
}

// ---- tasks and life ----

void LoopbackGameWorld::OnTaskFinish(uint32_t player, int32_t taskId, uint32_t npcObject) {
  CGameUser* user = FindPlayer(player);
  if (!user) return;
  char what[96];
  snprintf(what, sizeof what, "finish of task %d by player %u", taskId, player);
  CUserTask* tasks = GetUserTask(user);
  SUserTaskInfo* slot = tasks ? tasks->FindTask(taskId) : nullptr;
  CGameCreature* c = m_world->FindCreature(npcObject);
  CGameNpc* npc = c && c->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(c) : nullptr;
  CGameSystemTask* system = FindGameSystemAs<CGameSystemTask>("task");
  if (!slot || !slot->info) return Refuse(player, what, "the task is not held");
  if (!npc) return Refuse(player, what, "no such NPC");
  if (!npc->IsInInteractRange(user)) return Refuse(player, what, "too far from the NPC");
  if (!system || !system->CanFinish(slot->info, user, true, npc->GetNpcResId()))
    return Refuse(player, what, "the task is not finished", LanFind("msg_task_not_finish"));
  STaskInfo* task = slot->info;
  const int32_t expBefore = user->GetData().m_exp, levelBefore = user->GetData().m_level;
  const uint32_t moneyBefore = user->GetMoney(MONEY_KIND_TOTAL);
  CGameExpression* expressions = GetGameExpression();
  for (const TaskList<EvTaskExpr*>* list : {&task->rewardFixExpr, &task->rewardFixExpExpr})
    for (EvTaskExpr* expr : *list) {
      SExprContent content(user);
      expressions->Execute(expr, &content, 0, false);
    }
  tasks->RemoveTask(taskId);
  tasks->SetTaskFinished(taskId);
  for (size_t i = 0; i < tasks->trackedTasks.size(); ++i)
    if (tasks->trackedTasks[i] == taskId) tasks->trackedTasks.erase(tasks->trackedTasks.begin() + static_cast<long>(i));
  system->OnTaskFinished(user, taskId);
  LOOPBACK_INFO("loopback: world: task %d finished by player %u at NPC %d\n", taskId, player, npc->GetNpcResId());
  // The experience gained counts the levels crossed on the way.
  int64_t gained = static_cast<int64_t>(user->GetData().m_exp) - expBefore;
  for (int level = levelBefore; level < user->GetData().m_level; ++level)
    if (const SExpInfo* row = GetExpRes(level)) gained += row->exp;
  LOOPBACK_INFO("loopback: world: reward given to player %u: %lld experience, %u money, level %d to %d\n", player,
                static_cast<long long>(gained), static_cast<unsigned>(user->GetMoney(MONEY_KIND_TOTAL) - moneyBefore),
                levelBefore, user->GetData().m_level);
  const uint32_t id = static_cast<uint32_t>(taskId);
  m_out->WorldCommand(player, "task", WORLD_TASK_FINISHED, std::string(reinterpret_cast<const char*>(&id), 4));
  SendTaskRecord(player);
  m_dirtyPlayers.push_back(player);
  Flush();
}

bool LoopbackGameWorld::CanHandIn(uint32_t player, int32_t taskId, uint32_t npcObject) const {
  CGameUser* user = FindPlayer(player);
  CUserTask* tasks = user ? GetUserTask(user) : nullptr;
  SUserTaskInfo* slot = tasks ? tasks->FindTask(taskId) : nullptr;
  CGameCreature* c = m_world ? m_world->FindCreature(npcObject) : nullptr;
  CGameNpc* npc = c && c->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(c) : nullptr;
  CGameSystemTask* system = FindGameSystemAs<CGameSystemTask>("task");
  return slot && slot->info && npc && system && npc->IsInInteractRange(user) &&
         system->CanFinish(slot->info, user, true, npc->GetNpcResId());
}

void LoopbackGameWorld::KillPlayer(uint32_t player) {
  CGameUser* user = FindPlayer(player);
  if (!user || user->IsDead()) return;
  user->GetData().m_hp = 0;
  user->GetData().UpdateMaxHp();
  user->Die(nullptr, 0);
  m_dirtyPlayers.push_back(player);
  Flush();
}

std::string LoopbackGameWorld::HandInText(uint32_t player, int32_t taskId, const char* words) const {
  std::string text;
  RichText_Begin(text);
  PlainRichLine(text, words, 0xFFFFFFFFu, "", 12);
  CGameUser* user = FindPlayer(player);
  STaskInfo* task = GetTaskInfo(taskId);
  CGameSystemTask* tasks = m_systems ? dynamic_cast<CGameSystemTask*>(m_systems->FindByName("task")) : nullptr;
  if (user && task && tasks) {
    RichText_EmptyLine(text);
    tasks->AppendRewardText(text, task, user, TASK_TEXT_WINDOW);
  }
  RichText_End(text);
  return text;
}

void LoopbackGameWorld::OnRevive(uint32_t player) {
  CGameUser* user = FindPlayer(player);
  if (!user) return;
  if (!user->IsDead()) return Refuse(player, "revival", "the player is alive");
  user->m_reviveTime = 0;
  user->Revive(user, 1);
  if (user->IsDead()) return Refuse(player, "revival", "the player may not revive yet");
  if (CObjectAction* action = user->GetObjectAction()) action->Set(ACT_Clear, 0);
  // He comes back out of the fight he died in: blows that landed on his
  // corpse listed their strikers again.
  user->RemoveFromAllEnemies();
  user->ClearEnemies();
  user->SetPosition(kLoopbackReviveX, kLoopbackReviveY);
  LOOPBACK_INFO("loopback: world: player %u revives at %.0f,%.0f\n", player, static_cast<double>(kLoopbackReviveX),
                static_cast<double>(kLoopbackReviveY));
  m_out->WorldEvent(0, "revive",
                    {WorldD(player), WorldC(1), LoopbackArg::Float(kLoopbackReviveX), LoopbackArg::Float(kLoopbackReviveY),
                     WorldD(player)},
                    nullptr);
  m_dirtyPlayers.push_back(player);
  Flush();
}

// ---- the clock ----

void LoopbackGameWorld::Update(int elapsedMs) {
  if (!m_started || elapsedMs <= 0) return;
  EvNowTick += static_cast<uint32_t>(elapsedMs);
  m_elapsedMs += static_cast<uint32_t>(elapsedMs);
  while (m_elapsedMs >= 1000) {
    m_elapsedMs -= 1000;
    ++EvNowTime;
  }
  CGameObject::TickAllTimers(elapsedMs);
  m_world->Tick(elapsedMs);
  m_systems->Update(elapsedMs);
  Flush();
  StepViews();
  StepMoves();
  StepTargets();
  StepAutoWalks();
  StepRespawns();
  StepBattles();
  m_world->CompletePendingDestructions();
}

// Whether a creature still fights: a living one, and of those the AI
// drives, only while the AI is in its combat state (a monster going home or
// standing idle gave the fight up, whatever its lists still hold after a
// last missile of its own landed).
static bool WorldStillFights(CGameCreature* c) {
  if (!c || c->IsDead()) return false;
  return !c->m_pAi || c->m_pAi->IsInState(c->m_pAi->m_stCombat);
}

// A living player's fight is over once no creature that still fights
// counts him as its enemy and he counts none such, for a quiet spell
// (kLoopbackBattleQuietMs): his foes fell or gave him up, or he died (death
// empties his list). A blow given or taken draws him in. He and those who
// see him are told of each change.
void LoopbackGameWorld::StepBattles() {
  for (uint32_t player : m_players) {
    CGameUser* user = FindPlayer(player);
    if (!user) continue;
    if (user->m_bInBattle && !user->IsDead()) {
      bool fighting = false;
      for (const SEnemyEntry& e : user->m_enemies)
        fighting = fighting || WorldStillFights(m_world->FindCreature(static_cast<uint32_t>(e.id)));
      for (uint32_t id : m_scene->GetObjectIds()) {
        if (fighting) break;
        CGameCreature* c = m_world->FindCreature(id);
        fighting = c && c != user && c->FindEnemy(static_cast<int32_t>(player)) && WorldStillFights(c);
      }
      auto quiet = m_quietSince.find(player);
      if (fighting) {
        if (quiet != m_quietSince.end()) m_quietSince.erase(quiet);
      } else if (quiet == m_quietSince.end()) {
        m_quietSince[player] = EvNowTick;
      } else if (EvNowTick - quiet->second >= kLoopbackBattleQuietMs) {
        m_quietSince.erase(quiet);
        // A pet still fighting keeps him in it.
        user->OnLeaveBattle();
      }
    } else {
      m_quietSince.erase(player);
    }
    TellBattle(player);
  }
}

void LoopbackGameWorld::TellBattle(uint32_t player) {
  CGameUser* user = FindPlayer(player);
  if (!user) return;
  const bool fighting = user->m_bInBattle != 0;
  if (fighting == (m_toldInBattle.count(player) != 0)) return;
  if (fighting) {
    m_toldInBattle.insert(player);
    LOOPBACK_INFO("loopback: world: player %u enters battle\n", player);
    m_out->WorldEvent(0, "sev_cre_enter_battle", {WorldD(player)}, nullptr);
  } else {
    m_toldInBattle.erase(player);
    LOOPBACK_INFO("loopback: world: player %u leaves battle\n", player);
    m_out->WorldEvent(0, "sev_cre_leave_battle", {WorldD(player)}, nullptr);
  }
}

void LoopbackGameWorld::SendSkillUseEnd(uint32_t player, int32_t skillId, int reason) {
  CGameUser* user = FindPlayer(player);
  if (!user) return;
  TellBattle(player);
  m_out->WorldEvent(player, "sev_skill_use_end",
                    {WorldW(skillId), WorldC(reason), LoopbackArg::Int('b', user->m_bInBattle ? 1 : 0)}, "skill");
}

void LoopbackGameWorld::StepViews() {
  // Pairs whose creature or player went are forgotten (the world dropped them).
  for (auto it = m_views.begin(); it != m_views.end();) {
    CGameCreature* a = m_world->FindCreature(it->first);
    CGameCreature* b = m_world->FindCreature(it->second);
    if (!a || !b || (b->GetFlags() & CGameObject::FLAG_DESTROYED)) it = m_views.erase(it);
    else ++it;
  }
  for (uint32_t player : m_players) {
    CGameUser* user = FindPlayer(player);
    if (!user) continue;
    for (uint32_t id : m_scene->GetObjectIds()) {
      CGameCreature* c = m_world->FindCreature(id);
      if (!c || c == user || (c->GetFlags() & CGameObject::FLAG_DESTROYED)) continue;
      const bool near = user->GetDistance2D(c->m_position.x, c->m_position.y) <= kLoopbackViewReach;
      const std::pair<uint32_t, uint32_t> key(player, id);
      const bool seen = m_views.count(key) != 0;
      if (near && !seen) {
        CGameCreature::AddViewPair(user, c, 0, false);
        m_views.insert(key);
      } else if (!near && seen) {
        CGameCreature::RemoveViewPair(user, c, 0, false, false);
        m_views.erase(key);
      }
    }
  }
}

void LoopbackGameWorld::StepRespawns() {
  for (size_t i = 0; i < m_corpses.size();) {
    CGameCreature* c = m_world->FindCreature(m_corpses[i]);
    if (c && !(c->GetFlags() & CGameObject::FLAG_DESTROYED)) {
      ++i;
      continue;
    }
    LOOPBACK_INFO("loopback: world: the corpse of %u is gone\n", m_corpses[i]);
    SendGridLeave(m_corpses[i]);
    m_corpses.erase(m_corpses.begin() + static_cast<long>(i));
  }
  for (Spawned& s : m_spawnState) {
    CGameCreature* c = s.objectId ? m_world->FindCreature(s.objectId) : nullptr;
    const bool gone = s.objectId && (!c || (c->GetFlags() & CGameObject::FLAG_DESTROYED));
    if (gone) {
      // The body time is over: the corpse leaves every view.
      LOOPBACK_INFO("loopback: world: the corpse of %u is gone\n", s.objectId);
      SendGridLeave(s.objectId);
      m_walks.erase(s.objectId);
      s.objectId = 0;
      s.respawnAt = EvNowTime + kLoopbackRespawnSeconds;
    }
    if (s.objectId == 0 && s.respawnAt && EvNowTime >= s.respawnAt) {
      CGameNpc* npc = Place(s.spawn);
      s.respawnAt = 0;
      if (!npc) continue;
      s.objectId = static_cast<uint32_t>(npc->GetObjectId());
      LOOPBACK_INFO("loopback: world: NPC %d comes back as %u\n", s.spawn.npcId, s.objectId);
      for (uint32_t p : m_players) SendGridEnter(p, npc);
    }
  }
}
