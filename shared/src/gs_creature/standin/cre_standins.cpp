#include "shared/gs_creature/standin/cre_standins.h"

#include <algorithm>

#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"

namespace {
uint32_t s_serverTime = 0;
std::map<int32_t, SItemClass> s_itemClasses;
std::map<int32_t, SBuffClass> s_buffClasses;
std::map<int32_t, SReleaseParam> s_skillRelease;
std::map<int32_t, SReleaseParam> s_itemRelease;
std::map<int32_t, CAirPath> s_airPaths;
std::set<int32_t> s_routeStops;
std::map<int32_t, int32_t> s_ectypeKinds;
int32_t s_petRecalls = 0;
std::string s_lastMessage;

template <class M>
const typename M::mapped_type* FindIn(const M& map, int32_t key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}
}  // namespace

// The client shell gives the real server time; this one serves programs without it.
__attribute__((weak)) uint32_t GetServerTime() { return s_serverTime; }
void SetServerTime(uint32_t seconds) { s_serverTime = seconds; }

void RegisterItemClass(const SItemClass& itemClass) { s_itemClasses[itemClass.id] = itemClass; }
const SItemClass* FindItemClass(int32_t id) { return FindIn(s_itemClasses, id); }

bool CanStackItems(const CItemInstance* item, const CItemInstance* other, bool testTotal) {
  if (!item || !other) return false;
  const SItemClass* cls = item->GetItemClass();
  if (!cls || !cls->m_bCountable) return false;
  if (item->classId != other->classId || item->GetColor() != other->GetColor() || item->expiry != other->expiry)
    return false;
  if (testTotal && static_cast<int64_t>(item->count) + other->count > cls->m_MaxCount) return false;
  const int32_t a = item->bind, b = other->bind;
  return a == b || (a == 1 && b == 2) || (a == 2 && b == 1);
}

CItemContainer::~CItemContainer() { Shutdown(); }

void CItemContainer::Shutdown() {
  for (SHeld& held : m_items) delete held.item;
  m_items.clear();
}

CItemInstance* CItemContainer::FindItemBySerial(uint32_t serial) {
  for (SHeld& held : m_items)
    if (held.item->serial == serial) return held.item;
  return nullptr;
}

void CItemContainer::AddItem(const CItemInstance& item) { m_items.push_back({new CItemInstance(item), -1, -1, -1}); }

bool CItemContainer::RemoveItemBySerial(uint32_t serial) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if (it->item->serial == serial) {
      delete it->item;
      m_items.erase(it);
      return true;
    }
  }
  return false;
}

int CItemContainer::FindItemPosByType(int32_t type) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].item->type == type) return static_cast<int>(i);
  return -1;
}

void CItemContainer::DecreaseCount(int pos, int32_t reason) {
  (void)reason;
  if (pos < 0 || pos >= static_cast<int>(m_items.size())) return;
  if (--m_items[pos].item->count <= 0) {
    delete m_items[pos].item;
    m_items.erase(m_items.begin() + pos);
  }
}

void CItemContainer::AddBag(int rows, int columns, bool task) { m_bags.push_back({rows, columns, task}); }

bool CItemContainer::IsValidGrid(int bag, int row, int column) const {
  if (bag < 0 || bag >= static_cast<int>(m_bags.size())) return false;
  const SBag& b = m_bags[static_cast<size_t>(bag)];
  return row >= 0 && row < b.rows && column >= 0 && column < b.columns;
}

int CItemContainer::FindAt(int bag, int row, int column) const {
  if (!IsValidGrid(bag, row, column)) return -1;
  for (size_t i = 0; i < m_items.size(); ++i) {
    const SHeld& h = m_items[i];
    if (h.bag == bag && h.row == row && h.column == column) return static_cast<int>(i);
  }
  return -1;
}

CItemInstance* CItemContainer::GetItem(int bag, int row, int column) {
  const int at = FindAt(bag, row, column);
  return at < 0 ? nullptr : m_items[static_cast<size_t>(at)].item;
}

bool CItemContainer::CanHoldItemInBag(int bag, const CItemInstance* item) const {
  if (!item) return true;
  const SItemClass* cls = item->GetItemClass();
  if (!cls) return false;
  if (m_kind == ITEM_CONTAINER_GUILD && !item->CanTrade()) return false;
  if ((m_kind == ITEM_CONTAINER_BANK || m_kind == ITEM_CONTAINER_GUILD) && !cls->m_bCanBank) return false;
  if (bag == -1) return true;
  if (bag < 0 || bag >= static_cast<int>(m_bags.size())) return false;
  return cls->m_bTaskItem == m_bags[static_cast<size_t>(bag)].task;
}

bool CItemContainer::RemoveItemAt(int bag, int row, int column, bool destroy, int32_t reason) {
  const int at = FindAt(bag, row, column);
  if (at < 0) return false;
  CItemInstance* item = m_items[static_cast<size_t>(at)].item;
  m_items.erase(m_items.begin() + at);
  ReportSlotChange(bag, row, column, -item->count, reason);
  if (destroy) delete item;
  return true;
}

bool CItemContainer::PutItemAt(CItemInstance* item, int bag, int row, int column, int32_t reason) {
  if (!item || !IsValidGrid(bag, row, column) || FindAt(bag, row, column) >= 0) return false;
  m_items.push_back({item, bag, row, column});
  ReportSlotChange(bag, row, column, item->count, reason);
  return true;
}

bool CItemContainer::AddItem(CItemInstance* item, int32_t reason) {
  if (!item) return false;
  for (SHeld& held : m_items) {
    if (held.bag < 0 || !CanStackItems(held.item, item, false)) continue;
    const int32_t room = held.item->GetItemClass()->m_MaxCount - held.item->count;
    const int32_t moved = std::min(room, item->count);
    if (moved <= 0) continue;
    held.item->count += moved;
    item->count -= moved;
    ReportSlotChange(held.bag, held.row, held.column, moved, reason);
    if (item->count == 0) {
      delete item;
      return true;
    }
  }
  for (int bag = 0; bag < static_cast<int>(m_bags.size()); ++bag) {
    if (!CanHoldItemInBag(bag, item)) continue;
    const SBag& b = m_bags[static_cast<size_t>(bag)];
    for (int row = 0; row < b.rows; ++row)
      for (int column = 0; column < b.columns; ++column)
        if (FindAt(bag, row, column) < 0) return PutItemAt(item, bag, row, column, reason);
  }
  return false;
}

void CItemContainer::ReportSlotChange(int bag, int row, int column, int change, int32_t reason) {
  m_changes.push_back({bag, row, column, change, reason});
}

void RegisterBuffClass(const SBuffClass& buff) { s_buffClasses[buff.id] = buff; }
const SBuffClass* GetBuffClass(int32_t id) { return FindIn(s_buffClasses, id); }

SSkillEntry* CSkillContainer::FindSkill(int32_t id) {
  for (SSkillEntry& entry : m_entries)
    if (entry.id == id) return &entry;
  return nullptr;
}

bool CSkillContainer::AddBuff(int32_t id, int32_t level, CGameCreature* caster, int32_t kind,
                              int32_t value1, int32_t value2, bool flag) {
  (void)caster, (void)kind, (void)value1, (void)value2, (void)flag;
  if (!m_bAcceptBuffs || m_buffs.count(id)) return false;
  m_buffs[id] = level;
  return true;
}

bool SReleaseParam::FindGraphParam(int32_t skillId, int32_t weaponType, int32_t sex,
                                   int32_t* param2) const {
  (void)skillId;
  auto it = graphParam2.find(std::make_pair(weaponType, sex));
  if (it == graphParam2.end()) return false;
  *param2 = it->second;
  return true;
}

void RegisterSkillReleaseParam(int32_t id, const SReleaseParam& param) { s_skillRelease[id] = param; }
void RegisterItemReleaseParam(int32_t id, const SReleaseParam& param) { s_itemRelease[id] = param; }
const SReleaseParam* GetSkillReleaseParam(int32_t id) { return FindIn(s_skillRelease, id); }
const SReleaseParam* GetItemReleaseParam(int32_t id) { return FindIn(s_itemRelease, id); }

void RegisterAirPath(int32_t routeId, const CAirPath& path) { s_airPaths[routeId] = path; }
void RegisterRouteStop(int32_t value) { s_routeStops.insert(value); }
EV_OBJECT_IMPLEMENT(CTrafficManager, CGameObject, 0, nullptr)
bool CTrafficManager::s_bFailLoad = false;

const CAirPath* CTrafficManager::GetAirPath(int32_t routeId) { return FindIn(s_airPaths, routeId); }
bool CTrafficManager::IsRouteStop(int32_t value) { return s_routeStops.count(value) != 0; }

void RegisterEctypeKind(int32_t instanceKind, int32_t recordKind) { s_ectypeKinds[instanceKind] = recordKind; }
int32_t GetEctypeRecordKind(int32_t instanceKind) {
  const int32_t* kind = FindIn(s_ectypeKinds, instanceKind);
  return kind ? *kind : -1;
}

void RecallPetBeforeFlight(CGameCreature*) { ++s_petRecalls; }
int32_t GetPetRecallCount() { return s_petRecalls; }
void ChatSystemMessage(CGameCreature*, const char* text) { s_lastMessage = text ? text : ""; }
const std::string& GetLastSystemMessage() { return s_lastMessage; }

void ResetStandIns() {
  s_serverTime = 0;
  s_itemClasses.clear();
  s_buffClasses.clear();
  s_skillRelease.clear();
  s_itemRelease.clear();
  s_airPaths.clear();
  s_routeStops.clear();
  s_ectypeKinds.clear();
  s_petRecalls = 0;
  s_lastMessage.clear();
  ResetUserStandIns();
}

// ---- view pairs ----

void CGsScene::AddView(CGameCreature* viewer, CGameCreature* seen, int kind) {
  if (!viewer || !seen) return;
  for (SViewPair& pair : seen->m_viewers) {
    if (pair.viewerId == viewer->GetObjectId()) {
      pair.reasons |= 1u << kind;
      return;
    }
  }
  SViewPair pair;
  pair.viewerId = viewer->GetObjectId();
  pair.reasons = 1u << kind;
  seen->m_viewers.push_back(pair);
}

void CGsScene::RemoveView(CGameCreature* viewer, CGameCreature* seen, int kind) {
  if (!viewer || !seen) return;
  auto& list = seen->m_viewers;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->viewerId != viewer->GetObjectId()) continue;
    it->reasons &= ~(1u << kind);
    if (!it->reasons) list.erase(it);
    return;
  }
}

void CGsScene::ReleaseFirstReason(CGameCreature* viewer, CGameCreature* seen) {
  if (!viewer || !seen) return;
  for (const SViewPair& pair : seen->m_viewers) {
    if (pair.viewerId != viewer->GetObjectId()) continue;
    for (int kind = VIEW_GRID; kind <= VIEW_TOUCH; ++kind) {
      if (pair.reasons & (1u << kind)) {
        RemoveView(viewer, seen, kind);
        return;
      }
    }
    return;
  }
}

// ---- the scene ----

EV_OBJECT_IMPLEMENT(CGameScene, CGameObject, 1003, nullptr)

CGameScene::CGameScene() : m_pWalkGrid(nullptr), m_columns(0), m_rows(0), m_sceneValue(0) {
  SetGridSize(16, 16);
}

void CGameScene::SetGridSize(int columns, int rows) {
  m_columns = columns < 1 ? 1 : columns;
  m_rows = rows < 1 ? 1 : rows;
  m_cells.assign(static_cast<size_t>(m_columns) * m_rows, nullptr);
  m_farVisible.assign(m_cells.size(), 0);
}

void CGameScene::CellOf(const CGameCreature* creature, int* x, int* y) const {
  int cx = static_cast<int>(creature->m_position.x) / CELL_SIZE;
  int cy = static_cast<int>(creature->m_position.y) / CELL_SIZE;
  *x = std::min(std::max(cx, 0), m_columns - 1);
  *y = std::min(std::max(cy, 0), m_rows - 1);
}

void CGameScene::PutInCell(CGameCreature* creature, int x, int y) {
  CGameCreature*& first = m_cells[static_cast<size_t>(x) + static_cast<size_t>(y) * m_columns];
  creature->m_gridX = x;
  creature->m_gridY = y;
  creature->m_pPrevInCell = nullptr;
  creature->m_pNextInCell = first;
  if (first) first->m_pPrevInCell = creature;
  first = creature;
}

void CGameScene::TakeFromCell(CGameCreature* creature) {
  if (creature->m_gridX < 0 || creature->m_gridY < 0) return;
  CGameCreature*& first =
      m_cells[static_cast<size_t>(creature->m_gridX) + static_cast<size_t>(creature->m_gridY) * m_columns];
  if (creature->m_pPrevInCell) creature->m_pPrevInCell->m_pNextInCell = creature->m_pNextInCell;
  if (creature->m_pNextInCell) creature->m_pNextInCell->m_pPrevInCell = creature->m_pPrevInCell;
  if (first == creature) first = creature->m_pNextInCell;
  creature->m_pNextInCell = creature->m_pPrevInCell = nullptr;
  creature->m_gridX = creature->m_gridY = -1;
}

void CGameScene::AddCreature(CGameCreature* creature) {
  m_creatures[creature->GetObjectId()] = creature;
  int x, y;
  CellOf(creature, &x, &y);
  PutInCell(creature, x, y);
}

void CGameScene::RemoveCreature(CGameCreature* creature) {
  TakeFromCell(creature);
  auto it = m_creatures.find(creature->GetObjectId());
  if (it != m_creatures.end() && it->second == creature) m_creatures.erase(it);
}

void CGameScene::UpdateCreatureGrid(CGameCreature* creature) {
  int x, y;
  CellOf(creature, &x, &y);
  if (x == creature->m_gridX && y == creature->m_gridY) return;
  TakeFromCell(creature);
  PutInCell(creature, x, y);
}

CGameCreature* CGameScene::FindCreature(int32_t objectId) const {
  auto it = m_creatures.find(objectId);
  return it == m_creatures.end() ? nullptr : it->second;
}

CGameCreature* CGameScene::GetCellFirst(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_columns || y >= m_rows) return nullptr;
  return m_cells[static_cast<size_t>(x) + static_cast<size_t>(y) * m_columns];
}

uint8_t CGameScene::GetFarVisible(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_columns || y >= m_rows) return 0;
  return m_farVisible[static_cast<size_t>(x) + static_cast<size_t>(y) * m_columns];
}

void CGameScene::AddFarVisible(int x, int y) {
  if (x < 0 || y < 0 || x >= m_columns || y >= m_rows) return;
  ++m_farVisible[static_cast<size_t>(x) + static_cast<size_t>(y) * m_columns];
}

gs_standin::TslPathPtr CGameScene::FindPath(int fromX, int fromY, int toX, int toY, int distance, int, int, int) {
  if (!m_pWalkGrid) return gs_standin::TslPathPtr(new gs_standin::TslPath());
  if (distance > 60) distance = 60;
  return m_pWalkGrid->FindPath(fromX, fromY, toX, toY, distance);
}

std::vector<CGameCreature*> CGameScene::GetCreaturesInRange(float x, float y, float range,
                                                            const CGameCreature* skip, int max) const {
  std::vector<CGameCreature*> out;
  for (const auto& item : m_creatures) {
    if (static_cast<int>(out.size()) >= max) break;
    CGameCreature* cre = item.second;
    if (cre == skip) continue;
    const float dx = cre->m_position.x - x, dy = cre->m_position.y - y;
    if (dx * dx + dy * dy <= range * range) out.push_back(cre);
  }
  return out;
}

const CGameScene::SBlockInfo* CGameScene::GetBlockTiles(int bx, int by) const {
  auto it = m_blocks.find({bx, by});
  return it == m_blocks.end() ? nullptr : &it->second;
}
