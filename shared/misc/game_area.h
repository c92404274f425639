// The area grid: the areas of one kind in a scene (PK areas, the scene's
// named areas), each a list of rectangles in tile coordinates, indexed by a
// uniform grid of 300-unit cells so that which area holds a point is one
// cell and its short chain. The chain of a cell lists its records by
// ascending area id, then by the rectangles' order in their area, so where
// areas overlap the smaller id answers. Area id 0 means "none". Build also
// notes, per part of a cell, the answer of a part that no rectangle edge
// crosses (inside one area or outside all), so most look-ups skip the chain.
//
// The scene is reached only through its block extent and its tile-to-world
// conversion (SAreaScene), so the grid needs no scene engine.
//
// Failure rule: points outside the scene or the grid answer 0; rectangles
// reaching beyond the scene are clamped to the border cells and keep their
// true bounds for the containment test. Main thread only; read-only after
// Build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the grid needs of a scene.
struct SAreaScene {
  int32_t width = 0, height = 0;    // in blocks
  int32_t originX = 0, originY = 0; // origin offset in blocks
  const void* scene = nullptr;      // handed back to tileToWorld
  void (*tileToWorld)(const void* scene, int32_t tx, int32_t ty, float& x, float& y) = nullptr;
};

class CAreaMgr {
 public:
  enum { CELL_SIZE = 300, BLOCK_SIZE = 5120 };

  struct STileRect {
    int32_t x1, y1, x2, y2;
  };
  struct SRectRecord {
    uint32_t area;
    float minX, minY, maxX, maxY;
    SRectRecord* next;
  };
  typedef bool (*AreaTest)(uint32_t area, float minX, float minY, float maxX, float maxY, float x, float y,
                           void* user);

  CAreaMgr();
  virtual ~CAreaMgr();
  CAreaMgr(const CAreaMgr&) = delete;
  CAreaMgr& operator=(const CAreaMgr&) = delete;

  bool Init(const char* name, const SAreaScene& scene);
  void AddArea(uint32_t area, std::vector<STileRect>& rects);
  void AddRect(uint32_t area, const STileRect& rect);
  void Build();
  uint32_t FindArea(float x, float y) const {
    if (!(x >= m_fMinX && x <= m_fMaxX && y >= m_fMinY && y <= m_fMaxY)) return 0;
    if (!m_bProductCells) return FarFindArea(x, y);
    const float dx = x - m_fMinX, dy = y - m_fMinY;
    size_t px = static_cast<size_t>(dx * m_fPartScale), py = static_cast<size_t>(dy * m_fPartScale);
    if (px >= m_partWidth) px = m_partWidth - 1;
    if (py >= m_partHeight) py = m_partHeight - 1;
    const uint32_t answer = m_pPartAnswers[px + py * m_partWidth];
    if (answer != MIXED_CELL) return answer;
    const size_t col = static_cast<size_t>(dx * (1.0f / CELL_SIZE)), row = static_cast<size_t>(dy * (1.0f / CELL_SIZE));
    return ChainArea(m_ppGrid[col + row * static_cast<size_t>(m_iGridWidth)], x, y);
  }
  uint32_t FindAreaIf(float x, float y, AreaTest test, void* user) const;
  uint32_t FindAllAreas(float x, float y, std::vector<uint32_t>& out) const;
  void GetCell(float x, float y, int32_t& column, int32_t& row) const;
  void Clear();

  const std::string& GetName() const { return m_strName; }
  int32_t GetGridWidth() const { return m_iGridWidth; }
  int32_t GetGridHeight() const { return m_iGridHeight; }
  const std::map<uint32_t, std::vector<STileRect>>& GetAreas() const { return m_areas; }

 private:
  // The first record of the point's cell, null outside.
  const SRectRecord* CellChain(float x, float y) const;
  // The point's cell index; false outside the scene or the grid.
  bool CellOf(float x, float y, size_t* cell) const {
    if (!(x >= m_fMinX && x <= m_fMaxX && y >= m_fMinY && y <= m_fMaxY)) return false;
    if (!m_bProductCells) return FarCellOf(x, y, cell);
    // Below 2^24 the product truncates to the quotient's truncation for
    // every float (the test checks each cell border), and costs far less;
    // inside the bounds it then also stays inside the grid.
    const size_t col = static_cast<size_t>((x - m_fMinX) * (1.0f / CELL_SIZE));
    const size_t row = static_cast<size_t>((y - m_fMinY) * (1.0f / CELL_SIZE));
    *cell = col + row * static_cast<size_t>(m_iGridWidth);
    return true;
  }
  // CellOf for grids too wide for the product, through GetCell.
  bool FarCellOf(float x, float y, size_t* cell) const;
  static uint32_t ChainArea(const SRectRecord* r, float x, float y);
  uint32_t FarFindArea(float x, float y) const;
  void BuildPartAnswers();
  enum : uint32_t { MIXED_CELL = 0xffffffffu };
  static constexpr float EXACT_PRODUCT_LIMIT = 16777216.0f;
  enum : size_t { PART_TABLE_LIMIT = size_t(1) << 15 };
  void CellRange(const STileRect& r, float* bounds, int32_t* c0, int32_t* r0, int32_t* c1, int32_t* r1) const;

  SAreaScene m_scene;
  std::string m_strName;
  SRectRecord** m_ppGrid;
  SRectRecord* m_pRecords;
  // Each cell is cut into parts (more for small grids), and each part
  // notes the answer all its points get, MIXED_CELL when an edge crosses
  // it (or the answer is MIXED_CELL itself) and its cell's chain decides.
  uint32_t* m_pPartAnswers;
  size_t m_partWidth, m_partHeight;
  int32_t m_iPartsPerCell;
  float m_fPartScale;  // parts per world unit
  // The grid is allocated and both spans are below EXACT_PRODUCT_LIMIT.
  bool m_bProductCells;
  float m_fMinX, m_fMinY, m_fMaxX, m_fMaxY;
  int32_t m_iGridWidth, m_iGridHeight;
  std::map<uint32_t, std::vector<STileRect>> m_areas;
};
