#include "scene/tsl_scene_graph.h"

#include <algorithm>

#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj.h"

EV_OBJECT_IMPLEMENT(TslSceneGraph, TslScene, 0, nullptr)

TslSceneGraph::TslSceneGraph() : m_bSharedModels(1), m_pDevice(nullptr), m_iFrameStamp(1), m_dwRaySerial(0) {}

TslSceneGraph::~TslSceneGraph() {
  // Blocks hold objects that refer to this scene's catalogue: they go first.
  if (m_pBlockMaps) {
    delete[] m_pBlockMaps;
    m_pBlockMaps = nullptr;
  }
}

TslBlock* TslSceneGraph::CreateBlock(TslBlockMap* map) {
  TslBlockGraph* block = new TslBlockGraph();
  if (!block->Attach(this, map)) {
    block->Detach();
    delete block;
    return nullptr;
  }
  return block;
}

uint32_t TslSceneGraph::NextRaySerial() {
  if (++m_dwRaySerial == 0) m_dwRaySerial = 1;
  return m_dwRaySerial;
}

TslBlockGraph* TslSceneGraph::FindTerrainTile(int32_t tx, int32_t ty, int32_t& localX, int32_t& localY) const {
  int32_t column = 0, row = 0;
  TslBlockGraph* block = dynamic_cast<TslBlockGraph*>(GetBlockTiles(tx, ty, &column, &row));
  if (!block) return nullptr;
  localX = tx + m_iOriginX * 128 - column * 128;
  localY = ty + m_iOriginY * 128 - row * 128;
  return block;
}

void TslSceneGraph::UpdateTile(int32_t tx, int32_t ty) {
  int32_t lx, ly;
  TslBlockGraph* block = FindTerrainTile(tx, ty, lx, ly);
  if (!block) return;
  TslTerrainVertex* v = block->Tile(lx, ly)[0].pVertex;
  // The vertex position of a neighbouring terrain-tile corner, or the vertex
  // itself where the grid ends.
  auto at = [&](int32_t dx, int32_t dy) {
    int32_t nx, ny;
    TslBlockGraph* b = FindTerrainTile(tx + dx, ty + dy, nx, ny);
    return b ? b->Tile(nx, ny)[0].pVertex->pos : v->pos;
  };
  EvVector3 e[4];
  const EvVector3 p[4] = {at(1, 0), at(0, 1), at(-1, 0), at(0, -1)};
  for (int i = 0; i < 4; ++i) e[i].Set(p[i].x - v->pos.x, p[i].y - v->pos.y, p[i].z - v->pos.z);
  EvVector3 n(0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    EvVector3 c;
    EvVector3_Cross(c, e[i], e[(i + 1) & 3]);
    n.Set(n.x + c.x, n.y + c.y, n.z + c.z);
  }
  if (n.Length() <= 0) n.Set(0, 0, 1);
  n.Normalize();
  v->normal = n;
}

void TslSceneGraph::RemoveObject(TslObject* object) {
  if (!object) return;
  TslBlockMap* map = FindBlockMapByObjectId(object->GetUid());
  TslBlockGraph* block = map ? dynamic_cast<TslBlockGraph*>(map->m_pBlock) : nullptr;
  if (block) {
    for (int i = 0; i < TslBlockGraph::CELLS * TslBlockGraph::CELLS; ++i) {
      std::vector<TslObject*>& list = block->Cell(i % 16, i / 16).objects;
      list.erase(std::remove(list.begin(), list.end(), object), list.end());
    }
    if (block->GetObjMgr().FindObject(object->GetUid()) == object) {
      block->GetObjMgr().RemoveObject(object->GetUid());
      delete object;
    }
  }
}
