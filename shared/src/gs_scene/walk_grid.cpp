#include "shared/gs_scene/walk_grid.h"

#include <cmath>
#include <cstdint>

int WalkTileOf(float v) {
  const double tile = std::floor(v / WALK_TILE_SIZE);
  // A wild position is held at the int range (NaN gives tile 0).
  if (!(tile == tile)) return 0;
  if (tile >= 2147483647.0) return INT32_MAX;
  if (tile <= -2147483648.0) return INT32_MIN;
  return static_cast<int>(tile);
}

float WalkTileCentre(int tile) {
  // In double: a tile near the int limits has no int map position.
  return static_cast<float>(static_cast<double>(tile) * WALK_TILE_SIZE + WALK_TILE_SIZE / 2);
}

void IWalkGrid::WorldToTile(float x, float y, int* tileX, int* tileY) const {
  *tileX = WalkTileOf(x);
  *tileY = WalkTileOf(y);
}

void IWalkGrid::TileToWorld(int tileX, int tileY, float* x, float* y) const {
  *x = WalkTileCentre(tileX);
  *y = WalkTileCentre(tileY);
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
