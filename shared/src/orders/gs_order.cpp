#include "shared/orders/gs_order.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_table.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/gs_business/csv_table_reader.h"
#include "shared/gs_chat/text_list.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsOrder, CGameSystemImp, 0, nullptr)

namespace {

CGsOrder* s_pOrder = nullptr;
CGameResTableOrder* s_pTable = nullptr;
int32_t s_nextOrderId = 1;

bool InReach(const CGameCreature* creature, const OrderNode* node) {
  const float dx = creature->m_position.x - node->position.x;
  const float dy = creature->m_position.y - node->position.y;
  return dx * dx + dy * dy <= static_cast<float>(COrder::REACH_SQ);
}

void Broadcast(EvEvent& ev, CGameCreature* creature, int32_t orderId, int32_t key) {
  ev_base::EvEventBroadcast* events = ev_base::EvEventBroadcast::GetGlobal();
  if (!events || !events->IsInitialized()) return;
  const EvArg args[] = {EvArg('p', static_cast<const void*>(creature)), EvArg('d', orderId), EvArg('i', key)};
  events->BroadcastEventArgs(&ev, 3, args);
}

void LogError(const char* format, const std::string& name) {
  if (ev_base::EvLog* log = RootLog()) log->Error(format, name.c_str());
}

}  // namespace

// ---- nodes -----------------------------------------------------------------------------------

void* OrderNode::FindObject(int32_t key) const {
  auto it = objects.find(key);
  return it == objects.end() ? nullptr : it->second;
}

void* OrderNode::SetObject(int32_t key, void* object, bool replace) {
  if (!replace && objects.count(key)) return nullptr;
  objects[key] = object;
  return object;
}

void OrderNode::SetOccupant(CGameCreature* creature, bool pose) {
  if (!creature) return;
  occupant = static_cast<uint32_t>(creature->GetObjectId());
  if (pose) {
    position = creature->m_position;
    direction = creature->m_direction;
  }
}

void OrderNode::Serialize(ev_base::EvMemPacket& packet) {
  packet.Serialize(&occupant, 4);
  for (int i = 0; i < 3; ++i) packet.Serialize(&position[i], 4);
  for (int i = 0; i < 3; ++i) packet.Serialize(&direction[i], 4);
}

// ---- templates -------------------------------------------------------------------------------

COrderBase::~COrderBase() { ClearNodes(); }

void COrderBase::ClearNodes() {
  for (OrderNode* node = m_head.next; node;) {
    OrderNode* next = node->next;
    delete node;
    node = next;
  }
  m_head.next = nullptr;
  m_pTail = &m_head;
  nodeCount = 0;
  links.clear();
}

OrderNode* COrderBase::FindNode(int32_t key) const {
  for (OrderNode* node = m_head.next; node; node = node->next)
    if (node->key == key) return node;
  return nullptr;
}

OrderNode* COrderBase::NewNode() {
  OrderNode* node = new OrderNode();
  node->owner = this;
  m_pTail->next = node;
  m_pTail = node;
  return node;
}

void COrderBase::BuildLinks() {
  links.clear();
  for (OrderNode* node = m_head.next; node; node = node->next)
    for (int32_t other : node->linkedKeys) {
      bool known = false;
      for (const SOrderLink& link : links)
        if ((link.first == node->key && link.second == other) || (link.first == other && link.second == node->key))
          known = true;
      if (!known) links.push_back({node->key, other, 0});
    }
}

COrderBase* COrderBase::Clone() const {
  COrderBase* copy = new COrderBase();
  copy->id = id;
  copy->itemId = itemId;
  copy->type = type;
  copy->open = open;
  copy->level = level;
  copy->name = name;
  copy->file = file;
  copy->duration = duration;
  copy->createTime = createTime;
  copy->onTimer = onTimer;
  copy->nodeDistance = nodeDistance;
  copy->script = script;
  copy->nodeEffect = nodeEffect;
  copy->effect = effect;
  copy->activeEffect = activeEffect;
  copy->linkEffect = linkEffect;
  copy->linkLength = linkLength;
  copy->sceneEffect = sceneEffect;
  copy->linkKind = linkKind;
  for (OrderNode* node = m_head.next; node; node = node->next) {
    OrderNode* n = copy->NewNode();
    n->column = node->column;
    n->row = node->row;
    n->key = node->key;
    n->linkedKeys = node->linkedKeys;
    n->occupant = node->occupant;
    n->position = node->position;
    n->direction = node->direction;
  }
  copy->nodeCount = nodeCount;
  copy->links = links;
  return copy;
}

EvVector3 COrderBase::GetGridOffset(int32_t key) const {
  const OrderNode* first = FindNode(1);
  const OrderNode* node = FindNode(key);
  if (!first || !node) return EvVector3(0, 0, 0);
  return EvVector3(static_cast<float>(node->column - first->column), static_cast<float>(node->row - first->row), 0);
}

float COrderBase::GetGridDistance(int32_t key) const {
  const OrderNode* first = FindNode(1);
  const OrderNode* node = FindNode(key);
  if (!first || !node) return 1.0f;
  const float dr = static_cast<float>(node->row - first->row), dc = static_cast<float>(node->column - first->column);
  return std::sqrt(dr * dr + dc * dc);
}

// ---- the table -------------------------------------------------------------------------------

bool CGameResTableOrder::ReadGrid(const char* path, COrderBase* record) {
  CCsvTableReader grid;
  if (!grid.Open(path, "ID", nullptr) || grid.GetRowCount() != ORDER_GRID_SIZE) return false;
  for (int row = 0; row < ORDER_GRID_SIZE; ++row) {
    for (int column = 0; column < ORDER_GRID_SIZE; ++column) {
      char title[12];
      snprintf(title, sizeof title, "%d", column);
      const char* cell = grid.GetCell(row, title);
      if (!cell || !*cell) continue;
      // A cell holds at most 255 characters; a longer one is cut there.
      char text[ORDER_CELL_MAX + 1];
      std::strncpy(text, cell, ORDER_CELL_MAX);
      text[ORDER_CELL_MAX] = 0;
      char* open = std::strchr(text, '(');
      char* close = open ? std::strchr(open, ')') : nullptr;
      if (!open || !close) return false;
      *open = 0;
      *close = 0;
      OrderNode* node = record->NewNode();
      node->column = column;
      node->row = row;
      node->key = atoi(text);
      std::vector<int> linked;
      SplitIntList(open + 1, linked);
      node->linkedKeys.assign(linked.begin(), linked.end());
    }
  }
  return true;
}

bool CGameResTableOrder::ReadRow(const EvTableRow& row, COrderBase* record, bool overlay) {
  (void)overlay;
  record->ClearNodes();
  record->id = atoi(GetRowCell(row, "ID"));
  record->itemId = atoi(GetRowCell(row, "itemid"));
  record->type = atoi(GetRowCell(row, "type"));
  record->open = atoi(GetRowCell(row, "open")) != 0;
  record->level = atoi(GetRowCell(row, "level"));
  record->name = GetRowCell(row, "name");
  record->file = GetRowCell(row, "file");
  record->duration = atoi(GetRowCell(row, "duration"));
  record->createTime = atoi(GetRowCell(row, "createtime"));
  record->onTimer = atoi(GetRowCell(row, "ontimer")) != 0;
  record->nodeDistance = atoi(GetRowCell(row, "defdistance"));
  record->script = GetRowCell(row, "script");
  record->nodeEffect = GetRowCell(row, "aeffect");
  record->effect = GetRowCell(row, "effect");
  record->activeEffect = GetRowCell(row, "activeeffect");
  record->linkEffect = GetRowCell(row, "leffect");
  record->linkLength = atoi(GetRowCell(row, "llength"));
  record->sceneEffect = GetRowCell(row, "sceneeffect");
  record->linkKind = GetRowCell(row, "llink");
  const std::string path = GetCommonDir() + "order/" + record->file + ".csv";
  if (!ReadGrid(path.c_str(), record)) {
    record->ClearNodes();
    return false;
  }
  int32_t count = 0;
  for (OrderNode* node = record->FirstNode(); node; node = node->next) ++count;
  record->nodeCount = count;
  record->BuildLinks();
  if (m_pSystem) m_pSystem->AddTemplate(record);
  return true;
}

// ---- the system ------------------------------------------------------------------------------

CGsOrder::~CGsOrder() {
  if (s_pOrder == this) s_pOrder = nullptr;
  if (m_pScript) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
  m_templates.clear();
  delete s_pTable;
  s_pTable = nullptr;
}

bool CGsOrder::Init(ev_base::EvIni* ini) {
  (void)ini;
  if (LoadResource()) return true;
  if (ev_base::EvLog* log = RootLog()) log->Error("order init failed\n");
  return false;
}

bool CGsOrder::LoadResource() {
  const std::string path = GetCommonDir() + "order/orders.csv";
  m_templates.clear();
  delete s_pTable;
  s_pTable = new CGameResTableOrder(this);
  if (!s_pTable->Load(path.c_str(), false, nullptr, nullptr)) {
    // Templates of rows read before the failure stay in the table.
    if (ev_base::EvLog* log = RootLog()) log->Error("初始化[orders.csv]出错\n");
    return false;
  }
  return LoadScript();
}

bool CGsOrder::LoadScript() {
  EvScriptMgr* mgr = ScriptMgr();
  if (m_pScript && mgr) mgr->DestroyScript(m_pScript);
  m_pScript = mgr ? mgr->CreateScript() : nullptr;
  if (!m_pScript) return false;
  const std::string path = GetCommonDir() + "order/orders.lua";
  if (!m_pScript->DoFile(path.c_str())) {
    if (ev_base::EvLog* log = RootLog()) log->Error("CGsOrder Load %s Error\n", path.c_str());
    return false;
  }
  return true;
}

COrderBase* CGsOrder::FindOrder(int32_t itemId) const {
  for (const auto& entry : m_templates)
    if (entry.second->itemId == itemId) return entry.second;
  return nullptr;
}

COrderBase* CGsOrder::FindTemplate(int32_t templateId) const {
  auto it = m_templates.find(templateId);
  return it == m_templates.end() ? nullptr : it->second;
}

void CGsOrder::AddTemplate(COrderBase* order) {
  if (order) m_templates[order->id] = order;
}

int32_t CGsOrder::CanUseOrder(CGameCreature* creature, int32_t itemId) {
  const COrderBase* order = FindOrder(itemId);
  if (!order) return ORDER_USE_NO_TEMPLATE;
  if (!creature) return ORDER_USE_NO_TEAM;
  if (creature->GetData().m_level < order->level) return ORDER_USE_LEVEL;
  const int32_t kind = GetCreatureTeam(creature, nullptr);
  if (kind == TEAM_KIND_NONE) return ORDER_USE_NO_TEAM;
  if (order->type == 1 && kind != TEAM_KIND_RAID) return ORDER_USE_NOT_RAID;
  return ORDER_USE_OK;
}

CGsOrder* GetGsOrder() {
  if (!s_pOrder) {
    s_pOrder = FindGameSystemAs<CGsOrder>("order");
  }
  return s_pOrder;
}
void ResetGsOrderCache() { s_pOrder = nullptr; }
CGameResTableOrder* GetOrderTable() { return s_pTable; }

// ---- placed orders ---------------------------------------------------------------------------

COrder::COrder() : m_orderId(s_nextOrderId++) {}

COrder::COrder(COrderBase* copy) : m_orderId(s_nextOrderId++), m_pTemplate(copy), m_position(1, 0, 0) {}

COrder::~COrder() { delete m_pTemplate; }

int32_t COrder::PeekNextId() { return s_nextOrderId; }
void COrder::ResetIdCounter() { s_nextOrderId = 1; }

int32_t COrder::FindFreeNodeNear(CGameCreature* creature) const {
  if (!m_pTemplate || !creature || CountOccupied() == 0) return 0;
  for (OrderNode* node = m_pTemplate->FirstNode(); node; node = node->next)
    if (!node->occupant && InReach(creature, node)) return node->key;
  return 0;
}

bool COrder::HasOccupant(uint32_t objectId) const {
  if (!m_pTemplate) return false;
  for (OrderNode* node = m_pTemplate->FirstNode(); node; node = node->next)
    if (node->occupant == objectId) return true;
  return false;
}

int32_t COrder::CountOccupied() const {
  int32_t count = 0;
  if (m_pTemplate)
    for (OrderNode* node = m_pTemplate->FirstNode(); node; node = node->next) count += node->occupant ? 1 : 0;
  return count;
}

bool COrder::IsFull() const { return m_pTemplate && CountOccupied() == m_pTemplate->nodeCount; }

int32_t COrder::Join(CGameCreature* creature, bool leader, float scale, bool notify) {
  if (!creature || !m_pTemplate) return ORDER_JOIN_FAILED;
  int32_t key = 1;
  if (leader) {
    OrderNode* first = m_pTemplate->FindNode(1);
    if (!first) {
      LogError("cannot find first node: %s\n", m_pTemplate->name);
      return ORDER_JOIN_FAILED;
    }
    first->SetOccupant(creature, true);
    if (!Layout(scale)) {
      LogError("cannot decide pos: %s\n", m_pTemplate->name);
      return ORDER_JOIN_FAILED;
    }
  } else {
    key = FindFreeNodeNear(creature);
    if (key == 0 || key == 1) return ORDER_JOIN_NO_NODE;
    OrderNode* node = m_pTemplate->FindNode(key);
    if (!node) {
      LogError("cannot find second node: %s\n", m_pTemplate->name);
      return ORDER_JOIN_FAILED;
    }
    if (!InReach(creature, node)) return ORDER_JOIN_NO_NODE;
    node->SetOccupant(creature, false);
  }
  if (notify) {
    creature->SetOrderMark(m_orderId);
    Broadcast(g_evAddCreToOrder, creature, m_orderId, key);
  }
  return ORDER_JOIN_OK;
}

void COrder::Leave(CGameCreature* creature, bool notify) {
  if (!creature || !m_pTemplate) return;
  const uint32_t id = static_cast<uint32_t>(creature->GetObjectId());
  for (OrderNode* node = m_pTemplate->FirstNode(); node; node = node->next) {
    if (node->occupant != id) continue;
    node->occupant = 0;
    if (notify) {
      Broadcast(g_evRemoveCreFromOrder, creature, m_orderId, node->key);
      creature->SetOrderMark(0);
    }
    return;
  }
}

bool COrder::Layout(float scale) {
  if (!m_pTemplate || CountOccupied() != 1) return false;
  OrderNode* first = m_pTemplate->FindNode(1);
  if (!first) return false;
  const EvVector3 p1 = first->position;
  EvVector3 d = first->direction;
  d.Normalize();
  const float step = static_cast<float>(m_pTemplate->nodeDistance) * scale;
  const float cx = d.x * step, cy = d.y * step;
  for (int32_t k = 2; k <= m_pTemplate->nodeCount; ++k) {
    OrderNode* node = m_pTemplate->FindNode(k);
    if (!node) return false;
    const EvVector3 g = m_pTemplate->GetGridOffset(k);
    float length = std::sqrt(g.x * g.x + g.y * g.y);
    if (length == 0) length = 1;
    const float cosA = -g.y / length;
    float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
    if (g.x > 0) sinA = -sinA;
    node->position.x = p1.x + length * (cosA * cx - sinA * cy);
    node->position.y = p1.y + length * (sinA * cx + cosA * cy);
  }
  const float dr = static_cast<float>(7 - first->row), dc = static_cast<float>(7 - first->column);
  const float cells = static_cast<float>(static_cast<int32_t>(std::sqrt(dr * dr + dc * dc)));
  m_position.x = p1.x + d.x * cells * step;
  m_position.y = p1.y + d.y * cells * step;
  m_position.z = p1.z + d.z * cells * step;
  return true;
}

void COrder::SerializeNodes(ev_base::EvMemPacket& packet) {
  if (!m_pTemplate) return;
  for (OrderNode* node = m_pTemplate->FirstNode(); node; node = node->next) node->Serialize(packet);
}

bool COrder::Serialize(ev_base::EvMemPacket& packet) {
  packet.Serialize(&m_orderId, 4);
  packet.Serialize(&m_state, 4);
  int32_t templateId = m_pTemplate ? m_pTemplate->id : 0;
  packet.Serialize(&templateId, 4);
  if (m_pTemplate) m_pTemplate->id = templateId;
  SerializeNodes(packet);
  return !packet.IsError();
}

bool COrder::SerializeResolving(ev_base::EvMemPacket& packet) {
  if (packet.GetMode() != ev_base::EvMemPacket::MODE_READ) return Serialize(packet);
  packet.Serialize(&m_orderId, 4);
  packet.Serialize(&m_state, 4);
  int32_t templateId = 0;
  packet.Serialize(&templateId, 4);
  if (packet.IsError()) return false;
  if (!m_pTemplate) {
    CGsOrder* system = GetGsOrder();
    COrderBase* found = system ? system->FindTemplate(templateId) : nullptr;
    if (!found) return false;
    m_pTemplate = found->Clone();
  } else {
    // A copy in hand takes the body's id, so a reader sees a body of another template.
    m_pTemplate->id = templateId;
  }
  SerializeNodes(packet);
  return !packet.IsError();
}
