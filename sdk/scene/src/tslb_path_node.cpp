// The waypoint graph of a scene: its nodes, the next-hop table and the
// manager that indexes them. Kept apart from the tile search so that a
// program that only walks the graph (the shared game rules) links no scene.
#include "scene/tslb_path_find.h"

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "scene/tslb_block.h"

EV_OBJECT_IMPLEMENT(EvPathNode, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvPathNodeSet, ev_base::EvObject, 0, nullptr)

bool EvPathNode::Serialize(ev_base::EvArchive& ar) {
  ar.Serialize(&m_id, 4);
  ar.Serialize(&m_x, 4);
  ar.Serialize(&m_y, 4);
  ar.Serialize(&m_key, 4);
  uint32_t count = static_cast<uint32_t>(m_values.size());
  ar.Serialize(&count, 4);
  if (ar.IsLoading()) {
    if (ar.Error() || count > EvPathNodeSet::MAX_LIST_VALUES) return false;
    m_values.assign(count, 0);
  }
  if (count) ar.Serialize(m_values.data(), static_cast<int>(count * 4));
  return ar.Error() == 0;
}

EvPathNodeSet::EvPathNodeSet() {}

EvPathNodeSet::~EvPathNodeSet() {
  for (EvPathNode* n : m_nodes) delete n;
}

bool EvPathNodeSet::Serialize(ev_base::EvArchive& ar) {
  uint32_t version = VERSION;
  ar.Serialize(&version, 4);
  if (ar.IsLoading() && version != VERSION) return false;
  ar.Serialize(&m_maxId, 4);
  uint32_t count = static_cast<uint32_t>(m_nodes.size());
  ar.Serialize(&count, 4);
  if (ar.IsLoading()) {
    if (ar.Error() || m_maxId < 0 || m_maxId > MAX_NODE_ID) return false;
    for (EvPathNode* n : m_nodes) delete n;
    m_nodes.clear();
    for (uint32_t i = 0; i < count; ++i) {
      EvPathNode scratch;
      if (!scratch.Serialize(ar) || scratch.m_id > m_maxId) return false;
      EvPathNode* node = new EvPathNode();
      node->m_id = scratch.m_id;
      node->m_x = scratch.m_x;
      node->m_y = scratch.m_y;
      node->m_key = scratch.m_key;
      node->m_values = scratch.m_values;
      m_nodes.push_back(node);
    }
    m_routes.assign(static_cast<size_t>(m_maxId) + 1, std::vector<int32_t>());
    for (int32_t i = 1; i <= m_maxId; ++i) m_routes[i].assign(static_cast<size_t>(m_maxId) + 1, 0);
  } else {
    for (EvPathNode* n : m_nodes)
      if (!n->Serialize(ar)) return false;
    if (m_routes.size() != static_cast<size_t>(m_maxId) + 1) return false;
  }
  for (int32_t i = 1; i <= m_maxId && !ar.Error(); ++i) {
    if (m_routes[i].size() != static_cast<size_t>(m_maxId) + 1) return false;
    ar.Serialize(&m_routes[i][1], m_maxId * 4);
  }
  return ar.Error() == 0;
}

EvPathNodeMgr::EvPathNodeMgr() : m_pSet(nullptr) {}

EvPathNodeMgr::~EvPathNodeMgr() { Clear(); }

bool EvPathNodeMgr::Clear() {
  m_byId.clear();
  m_byKey.clear();
  m_routeTable.clear();
  delete m_pSet;
  m_pSet = nullptr;
  return true;
}

bool EvPathNodeMgr::Load(const char* fileName, bool createIfMissing, bool skipRoutes) {
  Clear();
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  ev_base::EvArchive* ar = files ? files->OpenRead(fileName, ev_base::EVFILE_READ_QUIET) : nullptr;
  if (ar) {
    TslCheckedArchive checked(ar);
    ev_base::EvObject* object = checked.ReadObject(nullptr);
    if (object && object->IsKindOf(&EvPathNodeSet::ms_classType))
      m_pSet = static_cast<EvPathNodeSet*>(object);
    else
      delete object;
    files->CloseArchive(ar);
  } else if (createIfMissing) {
    m_pSet = new EvPathNodeSet();
  }
  if (!m_pSet) return false;
  if (skipRoutes) m_pSet->m_routes.clear();
  if (!BuildIndex(skipRoutes)) {
    Clear();
    return false;
  }
  return true;
}

bool EvPathNodeMgr::BuildIndex(bool skipRoutes) {
  if (!m_pSet) return false;
  m_byId.clear();
  m_byKey.clear();
  m_routeTable.clear();
  for (EvPathNode* n : m_pSet->m_nodes) {
    m_byId[n->m_id] = n;
    m_byKey[n->m_key].push_back(n);
  }
  if (skipRoutes) return true;
  const int32_t H = m_pSet->m_maxId;
  m_routeTable.assign(static_cast<size_t>(H) + 1, std::vector<EvPathNode*>());
  for (int32_t i = 1; i <= H; ++i) {
    m_routeTable[i].assign(static_cast<size_t>(H) + 1, nullptr);
    if (static_cast<size_t>(i) >= m_pSet->m_routes.size()) continue;
    const std::vector<int32_t>& row = m_pSet->m_routes[i];
    for (int32_t k = 1; k <= H && static_cast<size_t>(k) < row.size(); ++k) {
      if (row[k] == 0) continue;
      auto it = m_byId.find(row[k]);
      if (it != m_byId.end()) m_routeTable[i][k] = it->second;
    }
  }
  return true;
}

EvPathNode* EvPathNodeMgr::FindNearestNode(int32_t key, int32_t x, int32_t y) const {
  auto it = m_byKey.find(key);
  if (it == m_byKey.end()) return nullptr;
  EvPathNode* best = nullptr;
  int64_t bestDistance = 0;
  for (EvPathNode* pPathNode : it->second) {
    EV_ASSERT(pPathNode);
    const int64_t dx = int64_t(pPathNode->m_x) - x, dy = int64_t(pPathNode->m_y) - y;
    const int64_t d = dx * dx + dy * dy;
    if (!best || d < bestDistance) {
      best = pPathNode;
      bestDistance = d;
    }
  }
  return best;
}

EvPathNode* EvPathNodeMgr::FindNode(int32_t id) const {
  auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

const std::vector<EvPathNode*>* EvPathNodeMgr::GetNodesOfKey(int32_t key) const {
  auto it = m_byKey.find(key);
  return it == m_byKey.end() ? nullptr : &it->second;
}

EvPathNode* EvPathNodeMgr::GetNextNode(int32_t fromId, int32_t toId) const {
  if (!m_pSet || fromId == toId) return nullptr;
  const int32_t H = m_pSet->m_maxId;
  if (fromId < 1 || toId < 1 || fromId > H || toId > H) return nullptr;
  if (static_cast<size_t>(fromId) >= m_routeTable.size()) return nullptr;
  const std::vector<EvPathNode*>& row = m_routeTable[fromId];
  return static_cast<size_t>(toId) < row.size() ? row[toId] : nullptr;
}

bool EvPathNodeMgr::AddNode(const EvPathNode& node) {
  if (!m_pSet) m_pSet = new EvPathNodeSet();
  if (node.m_id > m_pSet->m_maxId) m_pSet->m_maxId = node.m_id;
  EvPathNode* copy = new EvPathNode();
  copy->m_id = node.m_id;
  copy->m_x = node.m_x;
  copy->m_y = node.m_y;
  copy->m_key = node.m_key;
  copy->m_values = node.m_values;
  m_pSet->m_nodes.push_back(copy);
  return true;
}

bool EvPathNodeMgr::EnsureRouteMatrix() {
  if (!m_pSet) return false;
  if (m_pSet->m_routes.empty()) {
    const int32_t H = m_pSet->m_maxId;
    m_pSet->m_routes.assign(static_cast<size_t>(H) + 1, std::vector<int32_t>());
    for (int32_t i = 1; i <= H; ++i) m_pSet->m_routes[i].assign(static_cast<size_t>(H) + 1, 0);
  }
  return true;
}

bool EvPathNodeMgr::SetRoute(int32_t a, int32_t b, int32_t nextId) {
  if (!m_pSet || a < 1 || b < 1 || a > m_pSet->m_maxId || b > m_pSet->m_maxId) return false;
  EnsureRouteMatrix();
  // A matrix sized before H grew has no room for the new ids.
  if (static_cast<size_t>(a) >= m_pSet->m_routes.size() ||
      static_cast<size_t>(b) >= m_pSet->m_routes[a].size())
    return false;
  m_pSet->m_routes[a][b] = nextId;
  return true;
}

int32_t EvPathNodeMgr::GetRoute(int32_t a, int32_t b) {
  if (!m_pSet || a < 1 || b < 1 || a > m_pSet->m_maxId || b > m_pSet->m_maxId) return -1;
  EnsureRouteMatrix();
  if (static_cast<size_t>(a) >= m_pSet->m_routes.size() ||
      static_cast<size_t>(b) >= m_pSet->m_routes[a].size())
    return -1;
  return m_pSet->m_routes[a][b];
}

bool EvPathNodeMgr::Save(const char* fileName) {
  if (!m_pSet || m_pSet->m_routes.empty()) return false;
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  ev_base::EvArchive* ar = files ? files->OpenWrite(0, fileName, 0) : nullptr;
  if (!ar) return false;
  const bool written = ar->WriteObject(m_pSet, true);
  const bool ok = written && ar->Error() == 0;
  files->CloseArchive(ar);
  return ok;
}
