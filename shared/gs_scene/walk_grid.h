// The walk grid of a scene as the shared game code reaches it: tile and world
// conversions, the tile attribute bytes, the straight-line test and the path
// search. The game library does not link the scene library, so a program
// that loads scene documents installs a maker of walk grids over them
// (CGameScene::SetWalkGridMaker) and every loaded scene answers through its
// own grid; a scene without one walks freely and finds no paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/core/ev_smartptr.h"

enum { WALK_TILE_SIZE = 20 };  // map units per walk-grid tile

// The tile of a map coordinate (floor of a twentieth), held at the int
// range; and the map coordinate of a tile's centre, for any tile.
int WalkTileOf(float v);
float WalkTileCentre(int tile);

// A found path: tile points read in order through a cursor.
class CWalkPath {
 public:
  std::vector<std::pair<int, int>> m_points;
  size_t m_cursor = 0;

  bool IsValid() const { return !m_points.empty(); }
  // The next tile, advancing the cursor; false at the end.
  bool NextPoint(int* x, int* y) {
    if (m_cursor >= m_points.size()) return false;
    *x = m_points[m_cursor].first;
    *y = m_points[m_cursor].second;
    ++m_cursor;
    return true;
  }
};
typedef ev_base::SmartPtr<CWalkPath> WalkPathPtr;

class IWalkGrid {
 public:
  enum : uint8_t { ATTR_OBSTACLE = 0x01, ATTR_FORCE_PASS = 0x40 };

  virtual ~IWalkGrid() {}
  virtual void WorldToTile(float x, float y, int* tileX, int* tileY) const;
  // The centre of the tile.
  virtual void TileToWorld(int tileX, int tileY, float* x, float* y) const;
  // The attribute byte of a tile; null outside the map.
  virtual const uint8_t* FindTileAttr(int tileX, int tileY) const = 0;
  // True when no tile on the straight line between the two carries a bit of
  // the mask; the start tile never counts, the end tile only when excludeEnd
  // is false (a target standing on an obstacle is still in sight).
  virtual bool IsLineClear(int fromX, int fromY, int toX, int toY, uint8_t mask, bool excludeEnd = false) const = 0;
  // The tiles from start to target, start first; empty when none is found
  // within the search distance (in tiles).
  virtual WalkPathPtr FindPath(int fromX, int fromY, int toX, int toY, int distance) = 0;

  // The scene library's passability: false exactly when the tile's attribute
  // shares the obstacle bit with the mask and lacks the force-pass bit; a
  // position outside the map reads as attribute 0 and so is passable.
  bool IsPassable(float x, float y, uint8_t mask) const;
};
