#include "shared/gs_war/gs_war.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "script/ev_lua.h"
#include "shared/gs_chat/text_list.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/misc/bin_blob.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/stored_int.h"

using stored_record::StoredNumber;
using stored_record::StoreInt;
using stored_record::StoreInt64;

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystemWar, CGameSystemImp, 0, nullptr)

namespace {

CGameSystemWar* s_pWar = nullptr;

// The packet every stored list passes through: the record's own size.
ev_base::EvMemPacket& ListPacket() {
  static ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  return packet;
}

template <class T, class F>
bool SerializeList(ev_base::EvMemPacket& p, std::vector<T>& list, int minBytes, F entry) {
  if (p.GetMode() == ev_base::EvMemPacket::MODE_READ) {
    uint32_t count = 0;
    if (!ReadCount(p, minBytes, &count)) return false;
    std::vector<T> read(count);
    for (T& item : read)
      if (!entry(p, item) || p.IsError()) return false;
    list.swap(read);
    return true;
  }
  uint32_t count = static_cast<uint32_t>(list.size());
  p.SerializeValue(count);
  for (T& item : list)
    if (!entry(p, item) || p.IsError()) return false;
  return !p.IsError();
}

// A marked entry: the marker byte, and the rest only when it is 1.
bool Marker(ev_base::EvMemPacket& p) {
  uint8_t marker = 1;
  p.SerializeValue(marker);
  return !p.IsError() && marker == 1;
}

// A list's saved packet under the key; false for a packet in error.
bool SaveList(ev_base::EvDict& dict, const char* key, ev_base::EvMemPacket& p) {
  return !p.IsError() && StoreBlob(dict, key, p);
}

// The saved packet under the key, loaded for reading; false when the key is
// missing, empty or not a saved packet.
bool LoadList(const ev_base::EvDict& dict, const char* key, ev_base::EvMemPacket& p) {
  return StoredBlob(dict, key, p) == STORED_BLOB_LOADED;
}

bool LoadFailed(const char* key, int32_t id) {
  if (ev_base::EvLog* log = RootLog()) log->Error("SWarState::Load: list \"%s\" of war area %d missing or broken\n", key, id);
  return false;
}

}  // namespace

// ---- the war-area table ----

bool ReadWarNode(const char* text, EvVector3* out) {
  std::string copy = text ? text : "";
  std::vector<int> values;
  SplitIntList(&copy[0], values);
  if (values.size() < 2) return false;
  *out = EvVector3(static_cast<float>(values[0]) * 20.0f, static_cast<float>(values[1]) * 20.0f, 0.0f);
  return true;
}

bool CGameResTableWarArea::ReadRow(const EvTableRow& row, SWarAreaInfo* record, bool overlay) {
  if (overlay) return true;
  record->id = static_cast<int32_t>(std::strtol(GetRowCell(row, "ID"), nullptr, 10));
  record->name = GetRowCell(row, "Name");
  record->duration = static_cast<int32_t>(std::strtol(GetRowCell(row, "Duration"), nullptr, 10));
  std::string areas = GetRowCell(row, "Areas");
  record->areas.clear();
  SplitIntList(&areas[0], record->areas);
  record->flagArea = static_cast<int32_t>(std::strtol(GetRowCell(row, "FlagAreas"), nullptr, 10));
  const std::string common = GetCommonDir();
  record->npcAssign = common + GetRowCell(row, "NpcAssign");
  record->commonNpcAssign = common + GetRowCell(row, "CommonNpcAssign");
  return ReadWarNode(GetRowCell(row, "RebornNode"), &record->rebornPos) &&
         ReadWarNode(GetRowCell(row, "TransNode"), &record->transPos);
}

const SWarAreaInfo* CGameResTableWarArea::FindByMapArea(int32_t areaId) const {
  for (const auto& item : m_idIndex) {
    const std::vector<int32_t>& areas = item.second->areas;
    if (std::find(areas.begin(), areas.end(), areaId) != areas.end()) return item.second;
  }
  return nullptr;
}

// ---- the stored state ----

void SWarAttacker::Reset() {
  guildId = 0;
  values[0] = values[1] = values[2] = 0;
  fourth = 0;
}

SWarAttacker* SWarState::FindAttacker(uint64_t guildId) {
  for (SWarAttacker& a : attackers)
    if (a.guildId == guildId) return &a;
  return nullptr;
}

SWarAttacker* SWarState::AddAttacker(uint64_t guildId) {
  attackers.emplace_back();
  attackers.back().guildId = guildId;
  return &attackers.back();
}

SWarDefender* SWarState::FindDefender(uint64_t guildId) {
  for (SWarDefender& d : defenders)
    if (d.guildId == guildId) return &d;
  return nullptr;
}

SWarDefender* SWarState::AddDefender(uint64_t guildId) {
  defenders.push_back(SWarDefender{guildId});
  return &defenders.back();
}

bool SWarState::RemoveDefender(uint64_t guildId) {
  auto it = std::find_if(defenders.begin(), defenders.end(), [&](const SWarDefender& d) { return d.guildId == guildId; });
  if (it == defenders.end()) return false;
  defenders.erase(it);
  return true;
}

bool SWarState::HasRId(uint64_t guildId) const { return std::find(rids.begin(), rids.end(), guildId) != rids.end(); }

void SWarState::AddRId(uint64_t guildId) { rids.push_back(guildId); }

bool SWarState::RemoveRId(uint64_t guildId) {
  auto it = std::find(rids.begin(), rids.end(), guildId);
  if (it == rids.end()) return false;
  rids.erase(it);
  return true;
}

bool SWarState::SerializeAttackers(ev_base::EvMemPacket& p, std::vector<SWarAttacker>& list) {
  return SerializeList(p, list, 1, [](ev_base::EvMemPacket& q, SWarAttacker& a) {
    if (!Marker(q)) return !q.IsError();
    q.SerializeValue(a.guildId);
    for (int32_t& v : a.values) q.SerializeValue(v);
    q.SerializeValue(a.fourth);
    for (int32_t& v : a.extra) q.SerializeValue(v);
    return !q.IsError();
  });
}

bool SWarState::SerializeDefenders(ev_base::EvMemPacket& p, std::vector<SWarDefender>& list) {
  return SerializeList(p, list, 1, [](ev_base::EvMemPacket& q, SWarDefender& d) {
    if (!Marker(q)) return !q.IsError();
    q.SerializeValue(d.guildId);
    return !q.IsError();
  });
}

bool SWarState::SerializeRIds(ev_base::EvMemPacket& p, std::vector<uint64_t>& list) {
  return SerializeList(p, list, 8, [](ev_base::EvMemPacket& q, uint64_t& id) {
    q.SerializeValue(id);
    return !q.IsError();
  });
}

bool SWarState::Save(ev_base::EvDict& dict) const {
  SWarState copy = *this;  // the serialisers read and write through one form
  ev_base::EvMemPacket& p = ListPacket();
  p.BeginWrite();
  if (!SerializeAttackers(p, copy.attackers) || !SaveList(dict, "lsaid", p)) return false;
  p.BeginWrite();
  if (!SerializeDefenders(p, copy.defenders) || !SaveList(dict, "lsdid", p)) return false;
  p.BeginWrite();
  if (!SerializeRIds(p, copy.rids) || !SaveList(dict, "lsrid", p)) return false;
  StoreInt(dict, "id", id);
  StoreInt64(dict, "egid", holderGuild);
  StoreInt(dict, "dwstart", start);
  StoreInt(dict, "dwlaststart", lastStart);
  StoreInt(dict, "istate", state);
  return true;
}

bool SWarState::Load(const ev_base::EvDict& dict) {
  const int32_t key = static_cast<int32_t>(StoredNumber(dict, "id"));
  // All three lists must be there before anything changes.
  static const char* const kLists[] = {"lsaid", "lsdid", "lsrid"};
  for (const char* name : kLists) {
    const ev_base::EvDictValue* v = dict.Find(name);
    const void* bytes = nullptr;
    int size = 0;
    if (!v || !v->GetBuffer(&bytes, &size) || size <= 0) return LoadFailed(name, key);
  }
  std::vector<SWarAttacker> a;
  std::vector<SWarDefender> d;
  std::vector<uint64_t> r;
  ev_base::EvMemPacket& p = ListPacket();
  if (!LoadList(dict, "lsaid", p) || !SerializeAttackers(p, a)) return LoadFailed("lsaid", key);
  if (!LoadList(dict, "lsdid", p) || !SerializeDefenders(p, d)) return LoadFailed("lsdid", key);
  if (!LoadList(dict, "lsrid", p) || !SerializeRIds(p, r)) return LoadFailed("lsrid", key);
  id = key;
  holderGuild = StoredNumber(dict, "egid");
  start = static_cast<int32_t>(StoredNumber(dict, "dwstart"));
  lastStart = static_cast<int32_t>(StoredNumber(dict, "dwlaststart"));
  state = static_cast<int32_t>(StoredNumber(dict, "istate"));
  attackers.swap(a);
  defenders.swap(d);
  rids.swap(r);
  return true;
}

// ---- the system ----

CGameSystemWar::CGameSystemWar() : m_pWarAreas(nullptr) {}

CGameSystemWar::~CGameSystemWar() {
  delete m_pWarAreas;
  if (s_pWar == this) s_pWar = nullptr;
}

bool CGameSystemWar::Init(ev_base::EvIni* ini) {
  (void)ini;
  delete m_pWarAreas;
  m_pWarAreas = new CGameResTableWarArea();
  if (!m_pWarAreas->Load((GetLanguageDir() + "war/war_area.csv").c_str(), false, &LanFind, "table")) {
    if (ev_base::EvLog* log = RootLog()) log->Error("%s", "初始化 [war_area.csv] 表格出错\n");
    return false;
  }
  return true;
}

bool CGameSystemWar::LoadWarAreas(const char* name, const std::string& text) {
  delete m_pWarAreas;
  m_pWarAreas = new CGameResTableWarArea();
  return m_pWarAreas->LoadFromMemory(name, text.data(), static_cast<int>(text.size()), false, &LanFind, "table");
}

void CGameSystemWar::Exit() {
  delete m_pWarAreas;
  m_pWarAreas = nullptr;
}

CGameSystemWar* GetGsWar() {
  if (s_pWar) return s_pWar;
  s_pWar = FindGameSystemAs<CGameSystemWar>("war");
  return s_pWar;
}

void SetGsWar(CGameSystemWar* war) { s_pWar = war; }

bool CanTransDefenderAt(uint32_t start, uint32_t now) {
  return static_cast<int64_t>(start) - static_cast<int64_t>(now) < WAR_TRANS_DEFENDER_LEAD;
}

// ---- script functions ----

namespace {

void RegCityDoor(int32_t npcId, int32_t value) {
  CGameWorld* world = GetGameWorld();
  CGameObject* object = world ? world->FindObject(static_cast<uint32_t>(npcId)) : nullptr;
  if (!object || !object->IsKindOf(&CGameNpc::ms_classType)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("%s", "NPC OBJ ID Error\n");
    return;
  }
  CGameNpc* npc = static_cast<CGameNpc*>(object);
  if (npc->IsDead()) return;
  if (CGameSystemWar* war = GetGsWar()) war->RegCityDoor(value, npc);
}

bool IsDefender(int32_t a, int64_t b) {
  CGameSystemWar* war = GetGsWar();
  return war && war->IsDefender(a, b);
}

bool IsWaring(CGameCreature* creature) {
  CGameSystemWar* war = GetGsWar();
  return war && creature && war->IsAtWar(creature);
}

bool IsMasterGuild(int32_t a, int64_t b) {
  CGameSystemWar* war = GetGsWar();
  return war && war->IsMasterGuild(a, b);
}

uint32_t GetWarStartTime(int32_t id) {
  CGameSystemWar* war = GetGsWar();
  return war ? war->GetWarStartTime(id) : 0;
}

bool CanTransDefender(int32_t id) {
  CGameSystemWar* war = GetGsWar();
  return war && CanTransDefenderAt(war->GetWarStartTime(id), EvNowTime);
}

}  // namespace

void RegisterWarScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  gsbind::Publish(L, "RegCityDoor", &RegCityDoor);
  gsbind::Publish(L, "IsDefender", &IsDefender);
  gsbind::Publish(L, "IsWaring", &IsWaring);
  gsbind::Publish(L, "IsMasterGuild", &IsMasterGuild);
  gsbind::Publish(L, "GetWarStartTime", &GetWarStartTime);
  gsbind::Publish(L, "CanTransDefender", &CanTransDefender);
}
