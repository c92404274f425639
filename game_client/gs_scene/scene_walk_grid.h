// The walk grid of a loaded scene document: the scene library's conversions,
// tile attributes, line test and path finder, as the shared game code asks
// for them. InstallSceneDocLoader makes one for every scene that loads.
#pragma once

#include "shared/gs_scene/walk_grid.h"

class TslScene;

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

// The maker CGameScene calls for a loaded document.
IWalkGrid* MakeSceneWalkGrid(void* doc);
