// The walk grid of a loaded scene document: the scene library's conversions,
// tile attributes, line test and path finder, as the shared game code asks
// for them. Each side that loads scene documents (the client's scene system,
// the loopback server's world) hands MakeSceneWalkGrid to CGameScene.
#pragma once

#include "scene/tslb_path_find.h"
#include "scene/tslb_scene.h"
#include "shared/gs_scene/walk_grid.h"

class CSceneWalkGrid : public IWalkGrid {
 public:
  explicit CSceneWalkGrid(TslScene* doc) : m_pDoc(doc) {}

  void WorldToTile(float x, float y, int* tileX, int* tileY) const override;
  void TileToWorld(int tileX, int tileY, float* x, float* y) const override;
  const uint8_t* FindTileAttr(int tileX, int tileY) const override;
  bool IsLineClear(int fromX, int fromY, int toX, int toY, uint8_t mask, bool excludeEnd = false) const override;
  // The document's finder with the settings the game passes (the end tile
  // itself, dynamic blocks allowed, every attribute bit blocking).
  WalkPathPtr FindPath(int fromX, int fromY, int toX, int toY, int distance) override;

  TslScene* GetDoc() const { return m_pDoc; }

 private:
  TslScene* m_pDoc;
};

inline void CSceneWalkGrid::WorldToTile(float x, float y, int* tileX, int* tileY) const {
  int32_t tx = 0, ty = 0;
  m_pDoc->WorldToTile(x, y, tx, ty);
  *tileX = tx;
  *tileY = ty;
}

inline void CSceneWalkGrid::TileToWorld(int tileX, int tileY, float* x, float* y) const {
  m_pDoc->TileToWorld(tileX, tileY, *x, *y);
}

inline const uint8_t* CSceneWalkGrid::FindTileAttr(int tileX, int tileY) const {
  return m_pDoc->FindTileAttr(tileX, tileY);
}

inline bool CSceneWalkGrid::IsLineClear(int fromX, int fromY, int toX, int toY, uint8_t mask, bool excludeEnd) const {
  return m_pDoc->IsLineClear(fromX, fromY, toX, toY, mask, excludeEnd);
}

inline WalkPathPtr CSceneWalkGrid::FindPath(int fromX, int fromY, int toX, int toY, int distance) {
  WalkPathPtr result(new CWalkPath());
  TslPathPtr found = m_pDoc->GetPathFind().FindPath(fromX, fromY, toX, toY, distance, 0, 1, 255);
  if (!found.Get()) return result;
  for (const TslPathPoint* p = found->First(); p; p = p->pNext) result->m_points.emplace_back(p->x, p->y);
  return result;
}

inline IWalkGrid* MakeSceneWalkGrid(void* doc) { return doc ? new CSceneWalkGrid(static_cast<TslScene*>(doc)) : nullptr; }
