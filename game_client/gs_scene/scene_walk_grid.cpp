#include "gs_scene/scene_walk_grid.h"

#include "scene/tslb_path_find.h"
#include "scene/tslb_scene.h"

void CSceneWalkGrid::WorldToTile(float x, float y, int* tileX, int* tileY) const {
  int32_t tx = 0, ty = 0;
  m_pDoc->WorldToTile(x, y, tx, ty);
  *tileX = tx;
  *tileY = ty;
}

void CSceneWalkGrid::TileToWorld(int tileX, int tileY, float* x, float* y) const {
  m_pDoc->TileToWorld(tileX, tileY, *x, *y);
}

const uint8_t* CSceneWalkGrid::FindTileAttr(int tileX, int tileY) const {
  return m_pDoc->FindTileAttr(tileX, tileY);
}

bool CSceneWalkGrid::IsLineClear(int fromX, int fromY, int toX, int toY, uint8_t mask, bool excludeEnd) const {
  return m_pDoc->IsLineClear(fromX, fromY, toX, toY, mask, excludeEnd);
}

WalkPathPtr CSceneWalkGrid::FindPath(int fromX, int fromY, int toX, int toY, int distance) {
  WalkPathPtr result(new CWalkPath());
  TslPathPtr found = m_pDoc->GetPathFind().FindPath(fromX, fromY, toX, toY, distance, 0, 1, 255);
  if (!found.Get()) return result;
  for (const TslPathPoint* p = found->First(); p; p = p->pNext) result->m_points.emplace_back(p->x, p->y);
  return result;
}

IWalkGrid* MakeSceneWalkGrid(void* doc) { return doc ? new CSceneWalkGrid(static_cast<TslScene*>(doc)) : nullptr; }
