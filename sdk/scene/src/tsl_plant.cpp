#include "scene/tsl_plant.h"

#include <cstdio>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_random.h"
#include "base/data/ev_xml.h"
#include "scene/tslb_scene.h"

TslPlantManager::TslPlantManager() : m_cursor(0), m_bChanged(1) {
  for (int32_t i = 0; i < MAX_GROUPS; ++i) m_groups[i].m_index = i;
}

TslPlantManager::~TslPlantManager() {
  for (TslPlantGroup& g : m_groups) FreeItems(g);
}

void TslPlantManager::FreeItems(TslPlantGroup& g) {
  delete[] g.m_items;
  g.m_items = nullptr;
  g.m_capacity = g.m_count = 0;
}

void TslPlantManager::ClearGroups() {
  for (TslPlantGroup& g : m_groups) {
    FreeItems(g);
    g.m_name.clear();
    g.m_inUse = 0;
  }
  m_bChanged = 1;
}

int32_t TslPlantManager::AddGroup(const char* name) {
  for (int32_t i = 1; i < MAX_GROUPS; ++i) {
    TslPlantGroup& g = m_groups[i];
    if (g.m_inUse) continue;
    g.m_inUse = 1;
    g.m_name = name ? name : "";
    m_bChanged = 1;
    return i;
  }
  return 0;
}

TslPlantGroup* TslPlantManager::GetGroup(int32_t index) {
  if (index < 1 || index >= MAX_GROUPS || !m_groups[index].m_inUse) return nullptr;
  return &m_groups[index];
}

bool TslPlantManager::RemoveGroup(int32_t index) {
  TslPlantGroup* g = GetGroup(index);
  if (!g) return false;
  FreeItems(*g);
  g->m_name.clear();
  g->m_inUse = 0;
  m_bChanged = 1;
  return true;
}

const char* TslPlantManager::GetGroupName(int32_t index) const {
  if (index < 1 || index >= MAX_GROUPS || !m_groups[index].m_inUse) return nullptr;
  return m_groups[index].m_name.c_str();
}

TslPlantGroup* TslPlantManager::FindGroup(const char* name) {
  for (TslPlantGroup& g : m_groups)
    if (g.m_inUse && g.m_name == (name ? name : "")) return &g;
  return nullptr;
}

TslPlantGroup* TslPlantManager::FirstGroup() {
  m_cursor = 0;
  return NextGroup();
}

TslPlantGroup* TslPlantManager::NextGroup() {
  while (m_cursor < MAX_GROUPS) {
    TslPlantGroup& g = m_groups[m_cursor++];
    if (g.m_inUse) return &g;
  }
  return nullptr;
}

int32_t TslPlantManager::CountGroups() const {
  int32_t n = 0;
  for (const TslPlantGroup& g : m_groups) n += g.m_inUse != 0;
  return n;
}

TslPlantItem* TslPlantManager::FindItem(int32_t index, int32_t modelId) {
  TslPlantGroup* g = GetGroup(index);
  if (!g) return nullptr;
  for (int i = 0; i < g->m_count; ++i)
    if (g->m_items[i].m_modelId == modelId) return &g->m_items[i];
  return nullptr;
}

TslPlantItem* TslPlantManager::AddItem(int32_t index, int32_t modelId) {
  TslPlantGroup* g = GetGroup(index);
  if (!g || FindItem(index, modelId)) return nullptr;
  if (g->m_count >= MAX_ITEMS) {
    // The 8-bit count and capacity would wrap past 255 and lose items.
    if (ev_base::EvLog* log = tsl::Log())
      log->Error("TslPlantManager::AddItem: group [%s] is full (%d models)\n", g->m_name.c_str(), int(MAX_ITEMS));
    return nullptr;
  }
  if (g->m_count >= g->m_capacity) {
    int capacity = g->m_capacity + ITEM_GROWTH;
    if (capacity > MAX_ITEMS) capacity = MAX_ITEMS;
    TslPlantItem* items = new TslPlantItem[capacity];
    for (int i = 0; i < g->m_count; ++i) items[i] = g->m_items[i];
    delete[] g->m_items;
    g->m_items = items;
    g->m_capacity = static_cast<uint8_t>(capacity);
  }
  TslPlantItem& item = g->m_items[g->m_count++];
  item = TslPlantItem();
  item.m_modelId = modelId;
  m_bChanged = 1;
  return &item;
}

bool TslPlantManager::RemoveItem(int32_t index, int32_t modelId) {
  TslPlantGroup* g = GetGroup(index);
  if (!g) return false;
  for (int i = 0; i < g->m_count; ++i) {
    if (g->m_items[i].m_modelId != modelId) continue;
    for (int k = i + 1; k < g->m_count; ++k) g->m_items[k - 1] = g->m_items[k];
    --g->m_count;
    m_bChanged = 1;
    return true;
  }
  return false;
}

TslPlantItem* TslPlantManager::PickPlant(int32_t index, int32_t* modelId, float* scale) {
  TslPlantGroup* g = GetGroup(index);
  if (!g || g->m_count == 0) return nullptr;
  // 64-bit sums: densities read from a file may be near the 32-bit limit.
  int64_t total = 0;
  for (int i = 0; i < g->m_count; ++i) {
    const int64_t w = int64_t(g->m_items[i].m_density) - g->m_items[i].m_placed;
    if (w > 0) total += w;
  }
  if (total <= 0) return nullptr;
  const int64_t r = EvRand() % total;
  int64_t sum = 0;
  for (int i = 0; i < g->m_count; ++i) {
    TslPlantItem& item = g->m_items[i];
    const int64_t w = int64_t(item.m_density) - item.m_placed;
    if (w <= 0) continue;
    sum += w;
    if (sum > r) {
      if (modelId) *modelId = item.m_modelId;
      if (scale)
        *scale = item.m_minScale +
                 static_cast<float>(EvRand() % 1000) / 1000.0f * (item.m_maxScale - item.m_minScale);
      return &item;
    }
  }
  return nullptr;
}

bool TslPlantManager::LoadPlants(const char* path) {
  if (!m_bChanged) return true;
  ClearGroups();
  ev_base::EvXmlDoc doc;
  if (!doc.LoadFile(path) || !doc.GetRoot()) {
    // A scene without plants is still a scene.
    if (ev_base::EvLog* log = tsl::Log())
      log->Warn("TslPlantManager::LoadPlants: no plants from [%s]: %s\n", path ? path : "", doc.GetLastError());
    return true;
  }
  EvXmlNode* root = doc.GetRoot();
  bool reportedFull = false;
  for (EvXmlNode* n = root->GetFirstChild(); n; n = n->GetNextSibling()) {
    if (!n->IsElement() || std::strcmp(n->GetName(), "group") != 0) continue;
    const int32_t index = AddGroup(n->GetAttribute("name"));
    if (!index) {
      if (!reportedFull)
        if (ev_base::EvLog* log = tsl::Log())
          log->Error("TslPlantManager::LoadPlants: [%s] has more than %d groups\n", path, MAX_GROUPS - 1);
      reportedFull = true;
      continue;
    }
    for (EvXmlNode* m = n->GetFirstChild(); m; m = m->GetNextSibling()) {
      if (!m->IsElement() || std::strcmp(m->GetName(), "model") != 0) continue;
      TslPlantItem* item = AddItem(index, m->GetAttributeInt("id"));
      if (!item) continue;
      item->m_density = m->GetAttributeInt("density");
      item->m_minScale = m->GetAttributeFloat("min");
      item->m_maxScale = m->GetAttributeFloat("max");
      item->m_radius = m->GetAttributeFloat("radius");
      if (item->m_radius == 0.0f) item->m_radius = DEFAULT_READ_RADIUS;
    }
  }
  m_bChanged = 0;
  return true;
}

bool TslPlantManager::SavePlants(const char* path) {
  if (!m_bChanged) return true;
  ev_base::EvXmlDoc doc;
  EvXmlNode* root = doc.CreateRoot("plant");
  char number[64];
  auto real = [&](EvXmlNode* node, const char* key, float v) {
    std::snprintf(number, sizeof number, "%.3f", static_cast<double>(v));
    node->SetAttribute(key, number);
  };
  for (const TslPlantGroup& g : m_groups) {
    if (!g.m_inUse) continue;
    EvXmlNode* n = root->AddChild("group");
    n->SetAttribute("name", g.m_name.c_str());
    for (int i = 0; i < g.m_count; ++i) {
      const TslPlantItem& item = g.m_items[i];
      EvXmlNode* m = n->AddChild("model");
      m->SetValue("id", static_cast<int>(item.m_modelId));
      m->SetValue("density", static_cast<int>(item.m_density));
      real(m, "min", item.m_minScale);
      real(m, "max", item.m_maxScale);
      real(m, "radius", item.m_radius);
    }
  }
  if (!doc.SaveFile(path)) {
    if (ev_base::EvLog* log = tsl::Log())
      log->Error("TslPlantManager::SavePlants: cannot write [%s]\n", path ? path : "");
    return false;
  }
  m_bChanged = 0;
  return true;
}
