// The walk-grid queries the movement actions make of a scene: tile and world
// conversions, the straight-line test and the path search. The scene
// library's grid is not part of this tree yet, so the movement reaches it
// through IWalkGrid; CWalkGrid is a small grid of our own (tile attribute
// bytes, an eight-way A* bounded by the search distance) used by the tests,
// the benchmark and any caller that has no scene library. A search that
// finds nothing answers an empty path; positions outside the grid count as
// blocked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/core/ev_smartptr.h"

enum { WALK_TILE_SIZE = 20 };  // map units per walk-grid tile

// A found path: tile points read in order through a cursor.
// Named apart from the scene library's path, which this stands in for.
namespace gs_standin {
class TslPath {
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
typedef ev_base::SmartPtr<TslPath> TslPathPtr;
}  // namespace gs_standin

class IWalkGrid {
 public:
  virtual ~IWalkGrid() {}
  virtual void WorldToTile(float x, float y, int* tileX, int* tileY) const;
  // The centre of the tile.
  virtual void TileToWorld(int tileX, int tileY, float* x, float* y) const;
  // True when no tile on the straight line between the two carries a bit of
  // the mask.
  virtual bool IsLineClear(int fromX, int fromY, int toX, int toY, uint8_t mask) const = 0;
  // The tiles from start to target, start first; empty when none is found
  // within the search distance (in tiles).
  virtual gs_standin::TslPathPtr FindPath(int fromX, int fromY, int toX, int toY, int distance) = 0;
};

class CWalkGrid : public IWalkGrid {
 public:
  enum { TILE_BLOCKED = 1 };

  CWalkGrid(int width, int height);
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  void SetTile(int x, int y, uint8_t attributes);
  // Attribute byte of a tile; outside the grid every bit is set.
  uint8_t GetTile(int x, int y) const;
  bool IsLineClear(int fromX, int fromY, int toX, int toY, uint8_t mask) const override;
  gs_standin::TslPathPtr FindPath(int fromX, int fromY, int toX, int toY, int distance) override;

 private:
  bool Walkable(int x, int y) const { return (GetTile(x, y) & TILE_BLOCKED) == 0; }
  int m_width;
  int m_height;
  std::vector<uint8_t> m_tiles;
  // Scratch of the search, kept between calls.
  std::vector<int32_t> m_cost;
  std::vector<int32_t> m_from;
  std::vector<uint32_t> m_stamp;
  uint32_t m_search = 0;
};
