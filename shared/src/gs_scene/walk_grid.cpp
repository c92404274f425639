#include "shared/gs_scene/walk_grid.h"

#include <cmath>

void IWalkGrid::WorldToTile(float x, float y, int* tileX, int* tileY) const {
  *tileX = static_cast<int>(std::floor(x / WALK_TILE_SIZE));
  *tileY = static_cast<int>(std::floor(y / WALK_TILE_SIZE));
}

void IWalkGrid::TileToWorld(int tileX, int tileY, float* x, float* y) const {
  *x = static_cast<float>(tileX * WALK_TILE_SIZE + WALK_TILE_SIZE / 2);
  *y = static_cast<float>(tileY * WALK_TILE_SIZE + WALK_TILE_SIZE / 2);
}

bool IWalkGrid::IsPassable(float x, float y, uint8_t mask) const {
  // A wild position is no tile of any map.
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  int tx = 0, ty = 0;
  WorldToTile(x, y, &tx, &ty);
  const uint8_t* attr = FindTileAttr(tx, ty);
  const uint8_t a = attr ? *attr : 0;
  return !((a & mask & ATTR_OBSTACLE) != 0 && (a & ATTR_FORCE_PASS) == 0);
}
