#include "shared/misc/game_area.h"

#include <algorithm>
#include <cmath>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"

namespace {

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Truncation toward zero that cannot overflow for far-off coordinates.
int32_t CellIndex(float d) {
  if (!(d == d)) return 0;
  if (d >= 2.0e9f) return 2000000000;
  if (d <= -2.0e9f) return -2000000000;
  return static_cast<int32_t>(d / CAreaMgr::CELL_SIZE);
}

// The last stamp handed out; 0 and UNISSUED_STAMP are never one.
uint32_t g_lastStamp = 0;

}  // namespace

void CAreaMgr::Restamp() {
  do ++g_lastStamp;
  while (g_lastStamp == 0 || g_lastStamp == SLookup::UNISSUED_STAMP);
  m_lookup.stamp = g_lastStamp;
  m_lookup.stampHigh = static_cast<uint64_t>(g_lastStamp) << 32;
  OnRestamp();
}

CAreaMgr::CAreaMgr()
    : m_ppGrid(nullptr),
      m_pRecords(nullptr),
      m_lookup{this, nullptr, 0, 0, 0, 0, 0, 0, 0, false, 0, 0},
      m_iPartsPerCell(1),
      m_iGridWidth(0),
      m_iGridHeight(0) {
  Restamp();
}

CAreaMgr::~CAreaMgr() {
  // Owners release the grid first; one left behind is still freed.
  if (m_ppGrid)
    if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
      log->Error("m_ppGrid==NULL (shared\\misc\\game_area)\n");
  Clear();
}

bool CAreaMgr::Init(const char* name, const SAreaScene& scene) {
  m_strName = name ? name : "";
  m_scene = scene;
  m_lookup.minX = -static_cast<float>(scene.originX) * BLOCK_SIZE;
  m_lookup.maxX = static_cast<float>(scene.width - scene.originX) * BLOCK_SIZE;
  m_lookup.minY = -static_cast<float>(scene.originY) * BLOCK_SIZE;
  m_lookup.maxY = static_cast<float>(scene.height - scene.originY) * BLOCK_SIZE;
  m_iGridWidth = static_cast<int32_t>((m_lookup.maxX - m_lookup.minX) / CELL_SIZE) + 1;
  m_iGridHeight = static_cast<int32_t>((m_lookup.maxY - m_lookup.minY) / CELL_SIZE) + 1;
  if (m_iGridWidth < 1) m_iGridWidth = 1;
  if (m_iGridHeight < 1) m_iGridHeight = 1;
  Clear();
  m_ppGrid = new SRectRecord*[static_cast<size_t>(m_iGridWidth) * m_iGridHeight]();
  // Parts of a cell while their answers stay within a small table.
  const size_t cells = static_cast<size_t>(m_iGridWidth) * m_iGridHeight;
  m_iPartsPerCell = cells * 16 <= PART_TABLE_LIMIT ? 4 : cells * 4 <= PART_TABLE_LIMIT ? 2 : 1;
  m_lookup.partWidth = static_cast<size_t>(m_iGridWidth) * m_iPartsPerCell;
  m_lookup.partHeight = static_cast<size_t>(m_iGridHeight) * m_iPartsPerCell;
  m_lookup.partScale = static_cast<float>(m_iPartsPerCell) / CELL_SIZE;
  m_lookup.parts = new uint32_t[m_lookup.partWidth * m_lookup.partHeight]();
  m_lookup.product = m_lookup.maxX - m_lookup.minX < EXACT_PRODUCT_LIMIT && m_lookup.maxY - m_lookup.minY < EXACT_PRODUCT_LIMIT &&
                    (m_lookup.maxX - m_lookup.minX) / CELL_SIZE < static_cast<float>(m_iGridWidth) &&
                    (m_lookup.maxY - m_lookup.minY) / CELL_SIZE < static_cast<float>(m_iGridHeight);
  Restamp();
  return true;
}

void CAreaMgr::AddArea(uint32_t area, std::vector<STileRect>& rects) {
  std::vector<STileRect>& list = m_areas[area];
  list.insert(list.end(), rects.begin(), rects.end());
  rects.clear();
}

void CAreaMgr::AddRect(uint32_t area, const STileRect& rect) { m_areas[area].push_back(rect); }

void CAreaMgr::GetCell(float x, float y, int32_t& column, int32_t& row) const {
  column = CellIndex(x - m_lookup.minX);
  row = CellIndex(y - m_lookup.minY);
}

void CAreaMgr::CellRange(const STileRect& r, float* b, int32_t* c0, int32_t* r0, int32_t* c1, int32_t* r1) const {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (m_scene.tileToWorld) {
    m_scene.tileToWorld(m_scene.scene, r.x1, r.y1, x1, y1);
    m_scene.tileToWorld(m_scene.scene, r.x2, r.y2, x2, y2);
  }
  b[0] = std::min(x1, x2);
  b[1] = std::min(y1, y2);
  b[2] = std::max(x1, x2);
  b[3] = std::max(y1, y2);
  int32_t ca, ra, cb, rb;
  GetCell(x1, y1, ca, ra);
  GetCell(x2, y2, cb, rb);
  *c0 = Clamp(std::min(ca, cb), 0, m_iGridWidth - 1);
  *c1 = Clamp(std::max(ca, cb), 0, m_iGridWidth - 1);
  *r0 = Clamp(std::min(ra, rb), 0, m_iGridHeight - 1);
  *r1 = Clamp(std::max(ra, rb), 0, m_iGridHeight - 1);
}

void CAreaMgr::Build() {
  if (!m_ppGrid) return;
  size_t total = 0;
  float b[4];
  int32_t c0, r0, c1, r1;
  for (const auto& area : m_areas)
    for (const STileRect& rect : area.second) {
      CellRange(rect, b, &c0, &r0, &c1, &r1);
      total += static_cast<size_t>(r1 - r0 + 1) * (c1 - c0 + 1);
    }
  // A second Build starts over: the old chains point into the old records.
  std::fill(m_ppGrid, m_ppGrid + static_cast<size_t>(m_iGridWidth) * m_iGridHeight, nullptr);
  delete[] m_pRecords;
  m_pRecords = total ? new SRectRecord[total]() : nullptr;
  // Appending keeps the chains in area, then rectangle order.
  std::vector<SRectRecord*> tails(static_cast<size_t>(m_iGridWidth) * m_iGridHeight, nullptr);
  size_t next = 0;
  for (const auto& area : m_areas)
    for (const STileRect& rect : area.second) {
      CellRange(rect, b, &c0, &r0, &c1, &r1);
      for (int32_t row = r0; row <= r1; ++row)
        for (int32_t col = c0; col <= c1; ++col) {
          SRectRecord* rec = &m_pRecords[next++];
          *rec = SRectRecord{area.first, b[0], b[1], b[2], b[3], nullptr};
          const size_t cell = static_cast<size_t>(col) + static_cast<size_t>(row) * m_iGridWidth;
          SRectRecord* tail = tails[cell];
          if (tail)
            tail->next = rec;
          else
            m_ppGrid[cell] = rec;
          tails[cell] = rec;
        }
    }
  BuildPartAnswers();
  Restamp();
}

void CAreaMgr::BuildPartAnswers() {
  // Every rectangle with its true bounds, in the order the chains keep.
  struct SBounds {
    uint32_t area;
    float b[4];
  };
  std::vector<SBounds> all;
  int32_t c0, r0, c1, r1;
  for (const auto& area : m_areas)
    for (const STileRect& rect : area.second) {
      SBounds s{area.first, {}};
      CellRange(rect, s.b, &c0, &r0, &c1, &r1);
      all.push_back(s);
    }
  const double size = static_cast<double>(CELL_SIZE) / m_iPartsPerCell;
  for (size_t py = 0; py < m_lookup.partHeight; ++py)
    for (size_t px = 0; px < m_lookup.partWidth; ++px) {
      // The points that fall into the part, widened by a margin that covers
      // the rounding of the offset and of the product; a point there may
      // belong to a neighbouring cell, so every rectangle is asked in chain
      // order. Where the margin cannot be told apart from the coordinates
      // the chain decides.
      const double x0 = static_cast<double>(m_lookup.minX) + static_cast<double>(px) * size;
      const double y0 = static_cast<double>(m_lookup.minY) + static_cast<double>(py) * size;
      const double x1 = x0 + size, y1 = y0 + size;
      const double scale = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1),
                                     static_cast<double>(std::fabs(m_lookup.minX)), static_cast<double>(std::fabs(m_lookup.minY))});
      uint32_t answer = 0;
      if (scale > 1.0e7) {
        answer = MIXED_CELL;
      } else {
        const double m = 1.0 + scale * 1.0e-5;
        for (const SBounds& r : all) {
          if (r.b[2] <= x0 - m || r.b[0] > x1 + m || r.b[3] <= y0 - m || r.b[1] > y1 + m)
            continue;  // no point of the part is inside
          // Every point is inside: the first such rectangle answers.
          const bool covers = r.b[0] <= x0 - m && x1 + m < r.b[2] && r.b[1] <= y0 - m && y1 + m < r.b[3];
          answer = covers ? r.area : MIXED_CELL;
          break;
        }
      }
      m_lookup.parts[px + py * m_lookup.partWidth] = answer;
    }
}

uint32_t CAreaMgr::FarFindArea(float x, float y) const {
  size_t cell;
  return FarCellOf(x, y, &cell) ? ChainArea(m_ppGrid[cell], x, y) : 0;
}

uint32_t CAreaMgr::MixedPartArea(float dx, float dy, float x, float y) const {
  const size_t col = static_cast<size_t>(static_cast<int64_t>(dx * (1.0f / CELL_SIZE)));
  const size_t row = static_cast<size_t>(static_cast<int64_t>(dy * (1.0f / CELL_SIZE)));
  return ChainArea(m_ppGrid[col + row * static_cast<size_t>(m_iGridWidth)], x, y);
}

uint32_t CAreaMgr::ChainArea(const SRectRecord* r, float x, float y) {
  for (; r; r = r->next)
    if (r->minX <= x && x < r->maxX && r->minY <= y && y < r->maxY) return r->area;
  return 0;
}

bool CAreaMgr::FarCellOf(float x, float y, size_t* cell) const {
  if (!m_ppGrid) return false;
  int32_t col, row;
  GetCell(x, y, col, row);
  if (col < 0 || col >= m_iGridWidth || row < 0 || row >= m_iGridHeight) return false;
  *cell = static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(m_iGridWidth);
  return true;
}

const CAreaMgr::SRectRecord* CAreaMgr::CellChain(float x, float y) const {
  size_t cell;
  return CellOf(x, y, &cell) ? m_ppGrid[cell] : nullptr;
}

uint32_t CAreaMgr::FindAreaIf(float x, float y, AreaTest test, void* user) const {
  for (const SRectRecord* r = CellChain(x, y); r; r = r->next)
    if (r->minX <= x && x < r->maxX && r->minY <= y && y < r->maxY &&
        (!test || test(r->area, r->minX, r->minY, r->maxX, r->maxY, x, y, user)))
      return r->area;
  return 0;
}

uint32_t CAreaMgr::FindAllAreas(float x, float y, std::vector<uint32_t>& out) const {
  uint32_t last = 0;
  for (const SRectRecord* r = CellChain(x, y); r; r = r->next)
    if (r->minX <= x && x < r->maxX && r->minY <= y && y < r->maxY) {
      out.push_back(r->area);
      last = r->area;
    }
  return last;
}

void CAreaMgr::Clear() {
  delete[] m_ppGrid;
  m_ppGrid = nullptr;
  delete[] m_pRecords;
  m_pRecords = nullptr;
  delete[] m_lookup.parts;
  m_lookup.parts = nullptr;
  m_lookup.product = false;
  Restamp();
}
