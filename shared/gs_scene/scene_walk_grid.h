// The walk grid of a loaded scene document: the scene library's conversions,
// tile attributes, line test and path finder, as the shared game code asks
// for them. Each side that loads scene documents (the client's scene system,
// the loopback server's world) hands MakeSceneWalkGrid to CGameScene.
#pragma once

#include <algorithm>
#include <cstdint>

#include "scene/tslb_block.h"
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
  // Loads the blocks of the box between the two tiles, `margin` tiles wider.
  void LoadBlocksBetween(int fromX, int fromY, int toX, int toY, int margin);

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

inline void CSceneWalkGrid::LoadBlocksBetween(int fromX, int fromY, int toX, int toY, int margin) {
  const int64_t ox = int64_t(m_pDoc->GetOriginX()) * tsl::BLOCK_TILES, oy = int64_t(m_pDoc->GetOriginY()) * tsl::BLOCK_TILES;
  auto block = [](int64_t tile, int32_t count) {
    const int64_t b = tile < 0 ? 0 : tile / tsl::BLOCK_TILES;
    return static_cast<int32_t>(b >= count ? count - 1 : b);
  };
  const int32_t c0 = block(std::min(fromX, toX) - int64_t(margin) + ox, m_pDoc->GetWidth());
  const int32_t c1 = block(std::max(fromX, toX) + int64_t(margin) + ox, m_pDoc->GetWidth());
  const int32_t r0 = block(std::min(fromY, toY) - int64_t(margin) + oy, m_pDoc->GetHeight());
  const int32_t r1 = block(std::max(fromY, toY) + int64_t(margin) + oy, m_pDoc->GetHeight());
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t col = c0; col <= c1; ++col) {
      TslBlockMap* map = m_pDoc->GetBlockMapRaw(col, row);
      // Loaded whole, as the viewer loads it, so that it is drawn right when
      // the viewer comes; the viewer's clearing lets it go again.
      if (map && map->m_id != 0 && !map->IsBlockLoaded()) map->LoadBlockMap(true, true, true, true);
    }
}

inline WalkPathPtr CSceneWalkGrid::FindPath(int fromX, int fromY, int toX, int toY, int distance) {
  WalkPathPtr result(new CWalkPath());
  // A side that streams its blocks around the viewer may not have the far
  // end's block yet; an absent block would read as a wall.
  LoadBlocksBetween(fromX, fromY, toX, toY, distance);
  TslPathPtr found = m_pDoc->GetPathFind().FindPath(fromX, fromY, toX, toY, distance, 0, 1, 255);
  if (!found.Get()) return result;
  for (const TslPathPoint* p = found->First(); p; p = p->pNext) result->m_points.emplace_back(p->x, p->y);
  return result;
}

inline IWalkGrid* MakeSceneWalkGrid(void* doc) { return doc ? new CSceneWalkGrid(static_cast<TslScene*>(doc)) : nullptr; }
