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
// Build. The stamp (SLookup::stamp) tells callers that note answers when the
// grid changed.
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
  // What FindArea reads of the grid, as a value: a loop over many points
  // copies it once and keeps it in registers, where the members would be
  // read again after every store through a creature and every call.
  struct SLookup {
    const CAreaMgr* grid;
    // Each cell is cut into parts (more for small grids), and each part
    // notes the answer all its points get, MIXED_CELL when an edge crosses
    // it (or the answer is MIXED_CELL itself) and its cell's chain decides.
    uint32_t* parts;
    size_t partWidth, partHeight;
    float minX, minY, maxX, maxY;
    float partScale;  // parts per world unit
    // The grid is allocated and both spans are below EXACT_PRODUCT_LIMIT.
    bool product;
    // Renewed whenever the answers may change (Init, Build, Clear), to a
    // value no grid of the process had before: an answer noted under one
    // stamp holds while the grid keeps it.
    uint32_t stamp;
    // The stamp in the high half of a word, for callers that compare it
    // beside a 32-bit value of their own in one step.
    uint64_t stampHigh;
    // Never handed out as a stamp, nor is 0: an owner that must have every
    // note fail for a while compares against it instead.
    static constexpr uint32_t UNISSUED_STAMP = 0xffffffffu;

    uint32_t Find(float x, float y) const {
      if (!(x >= minX && x <= maxX && y >= minY && y <= maxY)) return 0;
      if (!product) return grid->FarFindArea(x, y);
      // Inside the bounds both offsets are at least 0 and their products
      // far below 2^63, so the signed conversion (one instruction, where the
      // unsigned one tests the range first) truncates to the same index.
      const float dx = x - minX, dy = y - minY;
      size_t px = static_cast<size_t>(static_cast<int64_t>(dx * partScale));
      size_t py = static_cast<size_t>(static_cast<int64_t>(dy * partScale));
      if (px >= partWidth) px = partWidth - 1;
      if (py >= partHeight) py = partHeight - 1;
      const uint32_t answer = parts[px + py * partWidth];
      return answer != MIXED_CELL ? answer : grid->MixedPartArea(dx, dy, x, y);
    }
  };
  const SLookup& Lookup() const { return m_lookup; }
  uint32_t FindArea(float x, float y) const { return m_lookup.Find(x, y); }
  uint32_t FindAreaIf(float x, float y, AreaTest test, void* user) const;
  uint32_t FindAllAreas(float x, float y, std::vector<uint32_t>& out) const;
  void GetCell(float x, float y, int32_t& column, int32_t& row) const;
  void Clear();

  const std::string& GetName() const { return m_strName; }
  int32_t GetGridWidth() const { return m_iGridWidth; }
  int32_t GetGridHeight() const { return m_iGridHeight; }
  const std::map<uint32_t, std::vector<STileRect>>& GetAreas() const { return m_areas; }

 protected:
  // Called after each new stamp, for owners that keep a word made from it
  // (the grid's own constructor and destructor reach only this one).
  virtual void OnRestamp() {}

 private:
  // The first record of the point's cell, null outside.
  const SRectRecord* CellChain(float x, float y) const;
  // The point's cell index; false outside the scene or the grid.
  bool CellOf(float x, float y, size_t* cell) const {
    if (!(x >= m_lookup.minX && x <= m_lookup.maxX && y >= m_lookup.minY && y <= m_lookup.maxY)) return false;
    if (!m_lookup.product) return FarCellOf(x, y, cell);
    // Below 2^24 the product truncates to the quotient's truncation for
    // every float (the test checks each cell border), and costs far less;
    // inside the bounds it then also stays inside the grid.
    const size_t col = static_cast<size_t>(static_cast<int64_t>((x - m_lookup.minX) * (1.0f / CELL_SIZE)));
    const size_t row = static_cast<size_t>(static_cast<int64_t>((y - m_lookup.minY) * (1.0f / CELL_SIZE)));
    *cell = col + row * static_cast<size_t>(m_iGridWidth);
    return true;
  }
  // CellOf for grids too wide for the product, through GetCell.
  bool FarCellOf(float x, float y, size_t* cell) const;
  static uint32_t ChainArea(const SRectRecord* r, float x, float y);
  // The chain of the cell at the offsets (dx, dy) from the grid's corner,
  // for a point whose part an edge crosses.
  uint32_t MixedPartArea(float dx, float dy, float x, float y) const;
  uint32_t FarFindArea(float x, float y) const;
  void BuildPartAnswers();
  void Restamp();
  enum : uint32_t { MIXED_CELL = 0xffffffffu };
  static constexpr float EXACT_PRODUCT_LIMIT = 16777216.0f;
  enum : size_t { PART_TABLE_LIMIT = size_t(1) << 15 };
  void CellRange(const STileRect& r, float* bounds, int32_t* c0, int32_t* r0, int32_t* c1, int32_t* r1) const;

  SAreaScene m_scene;
  std::string m_strName;
  SRectRecord** m_ppGrid;
  SRectRecord* m_pRecords;
  // The bounds, the part table and its scale.
  SLookup m_lookup;
  int32_t m_iPartsPerCell;
  int32_t m_iGridWidth, m_iGridHeight;
  std::map<uint32_t, std::vector<STileRect>> m_areas;
};
