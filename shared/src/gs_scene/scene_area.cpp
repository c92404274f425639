#include "shared/gs_scene/scene_area.h"

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

namespace {

AreaDocReader g_pDocReader = nullptr;

void DestroyScript(EvLuaBase* script) {
  if (!script) return;
  if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(script);
}

// Runs the file in a new script state; null (with the manager's line) when
// it does not run.
EvLuaBase* RunScript(const char* path, const char* logText) {
  EvScriptMgr* mgr = ScriptMgr();
  EvLuaBase* script = mgr ? mgr->CreateScript() : nullptr;
  if (!script || !script->DoFile(path)) {
    DestroyScript(script);
    if (ev_base::EvLog* log = RootLog()) log->Error(logText, path);
    return nullptr;
  }
  return script;
}

const EvScriptVar& Nil() {
  static const EvScriptVar s_nil;
  return s_nil;
}

// The entry of a table under an integer or a text key; nil when missing.
const EvScriptVar& Entry(const EvScriptVar& table, const EvScriptVar& key) {
  if (table.GetKind() != EV_SCRIPTVAR_TABLE) return Nil();
  const EvScriptTable& t = table.GetTable();
  auto it = t.find(key);
  return it == t.end() ? Nil() : it->second;
}
const EvScriptVar& Entry(const EvScriptVar& table, int index) { return Entry(table, EvScriptVar(index)); }
const EvScriptVar& Entry(const EvScriptVar& table, const char* key) { return Entry(table, EvScriptVar(key)); }

int32_t AreaInt(const EvScriptVar& value) {
  if (value.GetKind() != EV_SCRIPTVAR_NUMBER) return 0;
  return EvScript_DoubleToInt32(value.GetNumber());
}

std::string Text(const EvScriptVar& value) {
  if (value.GetKind() == EV_SCRIPTVAR_STRING) return value.GetString();
  return std::string();
}

size_t Count(const EvScriptVar& table) {
  return table.GetKind() == EV_SCRIPTVAR_TABLE ? table.GetTable().size() : 0;
}

// Entries 1 to n (n the number of entries); a missing entry gives 0s.
std::vector<CAreaMgr::STileRect> ReadRects(const EvScriptVar& rects) {
  std::vector<CAreaMgr::STileRect> out;
  const size_t n = Count(rects);
  for (size_t i = 1; i <= n; ++i) {
    const EvScriptVar& r = Entry(rects, static_cast<int>(i));
    out.push_back({AreaInt(Entry(r, 1)), AreaInt(Entry(r, 2)), AreaInt(Entry(r, 3)), AreaInt(Entry(r, 4))});
  }
  return out;
}

// The grid over the document, through the installed reader.
bool InitGrid(CAreaMgr* grid, const char* name, const TslScene* doc, std::string* fileName) {
  SAreaScene scene;
  return g_pDocReader && g_pDocReader(doc, &scene, fileName) && grid->Init(name, scene);
}

// The scene row's script for the document, "" when the document has no row.
bool FindRowFile(const TslScene* doc, bool pk, std::string* path) {
  SAreaScene scene;
  std::string file;
  if (!g_pDocReader || !g_pDocReader(doc, &scene, &file)) return false;
  CGsScene* system = FindGsScene();
  const SSceneData* row = system ? system->FindSceneByFile(file.c_str()) : nullptr;
  if (!row) return false;
  *path = GetLocalizeCommonFile((pk ? row->pkAreaFile : row->areaFile).c_str());
  return true;
}

bool CheckDoc(const TslScene* doc, const char* function) {
  if (doc) return true;
  // A caller error: refused with the assertion's text rather than a stop.
  if (ev_base::EvLog* log = RootLog()) log->Error("%s: assertion failed: pScene!=NULL\n", function);
  return false;
}

}  // namespace

void SetAreaDocReader(AreaDocReader reader) { g_pDocReader = reader; }
AreaDocReader GetAreaDocReader() { return g_pDocReader; }

// ---- PK areas ------------------------------------------------------------------------------

CPkAreaMgr::PkEnableQuery CPkAreaMgr::s_pPkEnable = nullptr;
CPkAreaMgr* CPkAreaMgr::s_pFirstAlive = nullptr;

void CPkAreaMgr::SetPkEnableQuery(PkEnableQuery query) {
  s_pPkEnable = query;
  for (CPkAreaMgr* m = s_pFirstAlive; m; m = m->m_pNextAlive) m->RenewNoteWord();
}

CPkAreaMgr::CPkAreaMgr() {
  m_pNextAlive = s_pFirstAlive;
  if (s_pFirstAlive) s_pFirstAlive->m_pPrevAlive = this;
  s_pFirstAlive = this;
  RenewNoteWord();
}

CPkAreaMgr::~CPkAreaMgr() {
  Clear();
  for (SPkArea* area : m_areas) delete area;
  if (m_pPrevAlive)
    m_pPrevAlive->m_pNextAlive = m_pNextAlive;
  else
    s_pFirstAlive = m_pNextAlive;
  if (m_pNextAlive) m_pNextAlive->m_pPrevAlive = m_pPrevAlive;
}

bool CPkAreaMgr::LoadAreaScript(const char* path) {
  if (!path) return false;
  EvLuaBase* script = RunScript(path, "[CPkAreaMgr::LoadAreaScript] Load Script %s Error\n");
  if (!script) return false;
  const EvScriptVar areas = script->GetScriptVar("PkAreas");
  if (areas.GetKind() == EV_SCRIPTVAR_TABLE) {
    for (const auto& entry : areas.GetTable()) {
      SPkArea* area = new SPkArea();
      area->id = static_cast<int16_t>(AreaInt(Entry(entry.second, "id")));
      area->pkAttr = AreaInt(Entry(entry.second, "pkAttr"));
      area->rects = ReadRects(Entry(entry.second, "rects"));
      m_areas.push_back(area);
    }
  }
  DestroyScript(script);
  return true;
}

bool CPkAreaMgr::Load(const TslScene* doc) {
  if (!CheckDoc(doc, "CPkAreaMgr::Load")) return false;
  Clear();
  m_bLoaded = false;
  std::string path;
  if (!FindRowFile(doc, true, &path)) return false;
  return LoadFromScript(doc, path.c_str());
}

bool CPkAreaMgr::LoadFromScript(const TslScene* doc, const char* path) {
  if (!CheckDoc(doc, "CPkAreaMgr::Load")) return false;
  Clear();
  m_bLoaded = false;
  std::string file;
  if (!LoadAreaScript(path) || !InitGrid(this, "PkArea", doc, &file)) return false;
  m_bLoaded = true;
  for (size_t i = 0; i < m_areas.size(); ++i) AddArea(static_cast<uint32_t>(i + 1), m_areas[i]->rects);
  Build();
  m_attrByKey.assign(1, 0);
  for (const SPkArea* area : m_areas) m_attrByKey.push_back(area->pkAttr);
  return true;
}

void CPkAreaMgr::Unload() {
  Clear();
  m_bLoaded = false;
}

void CPkAreaMgr::UpdatePkAttrFully(CGameCreature* creature, float x, float y) const {
  if (!m_bLoaded || !creature) return;
  if (Exempt(creature) || (s_pPkEnable && !s_pPkEnable())) return SetKind(creature, 1);
  if (!Noted(creature, PointKey(x, y), Lookup().stampHigh)) LookUpKind(creature, x, y);
}

void CPkAreaMgr::LookUpKind(CGameCreature* creature, float x, float y) const {
  const uint32_t key = Lookup().Find(x, y);
  SetAreaKind(creature, PointKey(x, y), key < m_attrByKey.size() ? m_attrByKey[key] : 0, Lookup().stamp);
}

// Taken into the list's loop: a crowd on the move takes it for every
// creature, and there the grid's fields stay in registers.
inline __attribute__((always_inline)) void CPkAreaMgr::RefreshListed(CGameCreature* creature, uint64_t where,
                                                                     const SLookup& grid, const int32_t* attrs,
                                                                     size_t attrCount) {
  if (Exempt(creature)) return SetKind(creature, 1);
  const uint32_t key = grid.Find(creature->m_position.x, creature->m_position.y);
  SetAreaKind(creature, where, key < attrCount ? attrs[key] : 0, grid.stamp);
}

void CPkAreaMgr::UpdatePkAttrs(const CGameWorld* world) const {
  if (!m_bLoaded || !world) return;
  const SLookup grid = Lookup();
  const int32_t* attrs = m_attrByKey.data();
  const size_t attrCount = m_attrByKey.size();
  // The client's PK switch is a setting nothing in this loop changes: it is
  // asked once for the list rather than once a creature.
  const bool pkOff = s_pPkEnable && !s_pPkEnable();
  CGameCreature* const* slots = world->GetCreatureSlots();
  const size_t slotCount = world->GetCreatureSlotCount();
  if (pkOff) {
    // Every creature stands in a safe area.
    for (size_t i = 0; i < slotCount; ++i)
      if (CGameCreature* c = slots[i]) SetKind(c, 1);
    return;
  }
  const NoteStamp stampWord = MakeNoteStamp(grid.stamp);
  // Most creatures stand where they stood, under no exemption: one short
  // test each tells them.
  const auto refresh = [&](CGameCreature* c) __attribute__((always_inline)) {
    if (!c) return;
    // The memo's key straight from the position (PointKey of its x and y).
    uint64_t where;
    memcpy(&where, &c->m_position, sizeof where);
    if (__builtin_expect(!Holds(c, where, stampWord), 0)) RefreshListed(c, where, grid, attrs, attrCount);
  };
  // Each creature's line lies apart from the others' and the test on it is
  // short: the lines of the creatures a few places on are asked for ahead.
  constexpr size_t kAhead = 8;
  size_t i = 0;
  if (slotCount > kAhead) {
    for (; i < slotCount - kAhead; ++i) {
      if (const CGameCreature* next = slots[i + kAhead]) __builtin_prefetch(&next->m_position);
      refresh(slots[i]);
    }
  }
  for (; i < slotCount; ++i) refresh(slots[i]);
}

const SPkArea* CPkAreaMgr::FindArea(float x, float y) const {
  const uint32_t key = m_bLoaded ? CAreaMgr::FindArea(x, y) : 0;
  return key && key <= m_areas.size() ? m_areas[key - 1] : nullptr;
}

const SPkArea* CPkAreaMgr::FindPkAreaById(int32_t id) const {
  for (const SPkArea* area : m_areas)
    if (area->id == static_cast<int16_t>(id)) return area;
  return nullptr;
}

// ---- named areas ---------------------------------------------------------------------------

SSceneArea::~SSceneArea() { DestroyScript(script); }

CSceneAreaMgr::~CSceneAreaMgr() {
  Clear();
  for (SSceneArea* area : m_areas) delete area;
}

bool CSceneAreaMgr::LoadAreaScript(const char* path) {
  if (!path) return false;
  EvLuaBase* script = RunScript(path, "[CSceneAreaMgr::LoadAreaScript] Load Script %s Error\n");
  if (!script) return false;
  const EvScriptVar areas = script->GetScriptVar("Areas");
  if (areas.GetKind() == EV_SCRIPTVAR_TABLE) {
    for (const auto& entry : areas.GetTable()) {
      const EvScriptVar& e = entry.second;
      SSceneArea* area = new SSceneArea();
      area->id = static_cast<int16_t>(AreaInt(Entry(e, "id")));
      area->name = LanFind(Text(Entry(e, "name")).c_str());
      area->music = Text(Entry(e, "music"));
      area->zone = AreaInt(Entry(e, "zone"));
      area->faction = AreaInt(Entry(e, "faction"));
      area->rects = ReadRects(Entry(e, "rects"));
      const EvScriptVar& points = Entry(e, "revivePoints");
      const size_t n = Count(points);
      for (size_t i = 1; i <= n; ++i) {
        const EvScriptVar& p = Entry(points, static_cast<int>(i));
        area->revivePoints.push_back({AreaInt(Entry(p, 1)), AreaInt(Entry(p, 2))});
      }
      m_areas.push_back(area);
    }
  }
  DestroyScript(script);
  return true;
}

bool CSceneAreaMgr::Load(const TslScene* doc) {
  if (!CheckDoc(doc, "CSceneAreaMgr::Load")) return false;
  Clear();
  m_bLoaded = false;
  std::string path;
  if (!FindRowFile(doc, false, &path)) return false;
  return LoadFromScript(doc, path.c_str());
}

bool CSceneAreaMgr::LoadFromScript(const TslScene* doc, const char* path) {
  if (!CheckDoc(doc, "CSceneAreaMgr::Load")) return false;
  Clear();
  m_bLoaded = false;
  std::string file;
  if (!LoadAreaScript(path) || !InitGrid(this, "UserArea", doc, &file)) return false;
  m_bLoaded = true;
  for (size_t i = 0; i < m_areas.size(); ++i) AddArea(static_cast<uint32_t>(i + 1), m_areas[i]->rects);
  Build();
  // The index covers every held record, those of earlier loads included.
  m_index.clear();
  for (SSceneArea* area : m_areas) {
    if (m_index.count(area->id)) {
      if (ev_base::EvLog* log = RootLog()) log->Error("Scene Area Id %d duplicate!\n", area->id);
      return false;
    }
    m_index[area->id] = area;
  }
  return true;
}

void CSceneAreaMgr::Unload() {
  Clear();
  m_bLoaded = false;
}

const SSceneArea* CSceneAreaMgr::FindArea(float x, float y) const {
  const uint32_t key = m_bLoaded ? CAreaMgr::FindArea(x, y) : 0;
  return key && key <= m_areas.size() ? m_areas[key - 1] : nullptr;
}

const SSceneArea* CSceneAreaMgr::FindAreaById(int32_t id) const {
  auto it = m_index.find(static_cast<int16_t>(id));
  return it == m_index.end() ? nullptr : it->second;
}

EvVector3 CSceneAreaMgr::GetRevivePosNear(float x, float y) const {
  EvVector3 result(0, 0, 0);
  const SSceneArea* area = FindArea(x, y);
  if (!area || area->revivePoints.empty()) return result;
  int32_t tx = 0, ty = 0;
  WorldToGrid(x, y, &tx, &ty);
  const SSceneArea::SPoint* best = nullptr;
  int64_t bestDistance = 0;
  for (const SSceneArea::SPoint& p : area->revivePoints) {
    const int64_t dx = static_cast<int64_t>(p.x) - tx, dy = static_cast<int64_t>(p.y) - ty;
    const int64_t d = dx * dx + dy * dy;
    if (!best || d < bestDistance) best = &p, bestDistance = d;
  }
  GridToWorld(best->x, best->y, &result.x, &result.y);
  return result;
}

EvVector3 CSceneAreaMgr::GetRevivePosById(int32_t id) const {
  EvVector3 result(0, 0, 0);
  const SSceneArea* area = FindAreaById(id);
  if (area && !area->revivePoints.empty())
    GridToWorld(area->revivePoints[0].x, area->revivePoints[0].y, &result.x, &result.y);
  else
    GridToWorld(UNKNOWN_REVIVE_X, UNKNOWN_REVIVE_Y, &result.x, &result.y);
  return result;
}

namespace {
std::unordered_map<int32_t, CSceneAreaMgr::SUserAreaState>& UserStates() {
  static std::unordered_map<int32_t, CSceneAreaMgr::SUserAreaState> s_states;
  return s_states;
}
}  // namespace

CSceneAreaMgr::SUserAreaState& CSceneAreaMgr::UserState(const CGameUser* user) {
  return UserStates()[user ? user->GetObjectId() : 0];
}

void CSceneAreaMgr::ForgetUser(const CGameUser* user) {
  if (user) UserStates().erase(user->GetObjectId());
}

bool CSceneAreaMgr::AreaHasKey(const SSceneArea* area, uint64_t key) { return area && area->keys.count(key) != 0; }

void CSceneAreaMgr::UpdateUserArea(CGameUser* user) const {
  if (!user) return;
  const SSceneArea* area = FindArea(user->m_position.x, user->m_position.y);
  if (!area || area->name == user->m_area) return;
  user->m_area = area->name;
  if (area->faction == user->GetData().m_faction || area->faction == 2) UserState(user).reviveAreaId = area->id;
  ev_base::EvEventBroadcast* events = ev_base::EvEventBroadcast::GetGlobal();
  if (events && events->IsInitialized())
    events->BroadcastEvent1(&g_evUserAreaChanged, EvArg('p', static_cast<const void*>(user)));
}

void CSceneAreaMgr::OnUserMoved(CGameCreature* creature) const {
  if (!creature || !creature->IsUser()) return;
  CGameUser* user = static_cast<CGameUser*>(creature);
  SUserAreaState& state = UserState(user);
  if (++state.checkCount > AREA_CHECK_MOVES) {
    state.checkCount = 0;
    UpdateUserArea(user);
  }
}
