// A small walk grid of our own for tests and benchmarks that have no scene
// document: tile attribute bytes and an eight-way A* bounded by the search
// distance. A search that finds nothing answers an empty path and never
// leaves the grid; the line test reads tiles outside the grid as attribute 0,
// as a scene document does.
#pragma once

#include <cmath>
#include <cstdlib>
#include <queue>
#include <vector>

#include "scene/tsl_line_walk.h"
#include "shared/gs_scene/walk_grid.h"

class CWalkGrid : public IWalkGrid {
 public:
  enum { TILE_BLOCKED = 1 };

  CWalkGrid(int width, int height);
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  void SetTile(int x, int y, uint8_t attributes);
  // Attribute byte of a tile; outside the grid every bit is set, so the
  // search never walks there.
  uint8_t GetTile(int x, int y) const;
  const uint8_t* FindTileAttr(int x, int y) const override {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return nullptr;
    return &m_tiles[static_cast<size_t>(y) * m_width + x];
  }
  bool IsLineClear(int fromX, int fromY, int toX, int toY, uint8_t mask, bool excludeEnd = false) const override;
  WalkPathPtr FindPath(int fromX, int fromY, int toX, int toY, int distance) override;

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

inline CWalkGrid::CWalkGrid(int width, int height)
    : m_width(width < 0 ? 0 : width),
      m_height(height < 0 ? 0 : height),
      m_tiles(static_cast<size_t>(m_width) * m_height, 0) {}

inline void CWalkGrid::SetTile(int x, int y, uint8_t attributes) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  m_tiles[static_cast<size_t>(y) * m_width + x] = attributes;
}

inline uint8_t CWalkGrid::GetTile(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0xFF;
  return m_tiles[static_cast<size_t>(y) * m_width + x];
}

inline bool CWalkGrid::IsLineClear(int x0, int y0, int x1, int y1, uint8_t mask, bool excludeEnd) const {
  if (mask == 0) return true;
  // As the scene's line test: tiles outside the grid read as attribute 0;
  // an end far outside (a hostile coordinate) is never in sight.
  const int kFar = 1 << 24;
  const auto far = [](int x, int y) { return x < -kFar || x > kFar || y < -kFar || y > kFar; };
  if (far(x0, y0) || far(x1, y1)) return false;
  // The scene's walk over the tiles: the start never stops the line, the
  // end not when it is left out.
  const tsl::TileBox grid{0, 0, m_width - 1, m_height - 1};
  return tsl::WalkLineClear(x0, y0, x1, y1, grid, [&](int x, int y, bool startExempt) {
    if (startExempt && x == x0 && y == y0) return false;
    if (excludeEnd && x == x1 && y == y1) return false;
    const uint8_t* attr = FindTileAttr(x, y);
    return attr && (*attr & mask) != 0;
  });
}

inline WalkPathPtr CWalkGrid::FindPath(int fromX, int fromY, int toX, int toY, int distance) {
  WalkPathPtr result(new CWalkPath());
  if (!Walkable(fromX, fromY) || !Walkable(toX, toY)) return result;
  if (std::abs(toX - fromX) > distance || std::abs(toY - fromY) > distance) return result;
  const size_t cells = m_tiles.size();
  if (m_stamp.size() != cells) {
    m_cost.assign(cells, 0);
    m_from.assign(cells, -1);
    m_stamp.assign(cells, 0);
  }
  ++m_search;
  // Costs: 10 straight, 14 diagonal; the heuristic is the octile distance.
  auto index = [this](int x, int y) { return y * m_width + x; };
  auto heuristic = [toX, toY](int x, int y) {
    const int ax = std::abs(x - toX), ay = std::abs(y - toY);
    return 10 * (ax + ay) - 6 * (ax < ay ? ax : ay);
  };
  typedef std::pair<int32_t, int32_t> Entry;  // (estimate, cell)
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  const int start = index(fromX, fromY), goal = index(toX, toY);
  m_stamp[start] = m_search;
  m_cost[start] = 0;
  m_from[start] = -1;
  open.push(Entry(heuristic(fromX, fromY), start));
  static const int kStep[8][3] = {{1, 0, 10},  {-1, 0, 10}, {0, 1, 10},  {0, -1, 10},
                                  {1, 1, 14},  {1, -1, 14}, {-1, 1, 14}, {-1, -1, 14}};
  bool found = false;
  while (!open.empty()) {
    const Entry top = open.top();
    open.pop();
    const int cell = top.second;
    const int cx = cell % m_width, cy = cell / m_width;
    if (top.first - heuristic(cx, cy) > m_cost[cell]) continue;  // stale entry
    if (cell == goal) {
      found = true;
      break;
    }
    for (const auto& step : kStep) {
      const int nx = cx + step[0], ny = cy + step[1];
      if (std::abs(nx - fromX) > distance || std::abs(ny - fromY) > distance) continue;
      if (!Walkable(nx, ny)) continue;
      // No corner cutting: a diagonal needs both side tiles free.
      if (step[2] == 14 && (!Walkable(cx + step[0], cy) || !Walkable(cx, cy + step[1]))) continue;
      const int next = index(nx, ny);
      const int32_t cost = m_cost[cell] + step[2];
      if (m_stamp[next] == m_search && m_cost[next] <= cost) continue;
      m_stamp[next] = m_search;
      m_cost[next] = cost;
      m_from[next] = cell;
      open.push(Entry(cost + heuristic(nx, ny), next));
    }
  }
  if (!found) return result;
  std::vector<std::pair<int, int>>& points = result.Get()->m_points;
  for (int cell = goal; cell != -1; cell = m_from[cell])
    points.push_back(std::make_pair(cell % m_width, cell / m_width));
  std::vector<std::pair<int, int>> ordered(points.rbegin(), points.rend());
  points.swap(ordered);
  return result;
}
