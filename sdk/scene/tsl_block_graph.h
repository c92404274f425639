// The block of a scene with graphics: the terrain of one block as 129 x 129
// vertices over 128 x 128 terrain tiles of 40 units, per-vertex lighting
// colours and layer weights, eight texture layers, three 512 x 512 shadow
// planes, 16 x 16 cells with their bounding heights and the objects standing
// in them, and the block's object list. It answers ground heights, colours
// and ray picks. Queries outside the block answer false, 0 or "no hit"; the
// colour and shadow look-ups also log the position.
#pragma once

#include <cstdint>
#include <vector>

#include "base/math/evm_vertex.h"
#include "scene/tsl_block_obj_mgr.h"
#include "scene/tslb_block.h"

class EvFrustum;
class TslObject;
class TslSceneGraph;
struct TslPickNode;
class TslWeatherArea;
struct TslTerrainTexture;
class TslBlockGraph;

struct TslTerrainVertex {
  EvVector3 pos;
  EvVector3 normal;
  float walk;
  uint32_t colourA;  // bytes blue, green, red, alpha
  uint32_t colourB;
  uint8_t weight[8];
};

struct TslTileCorner {
  TslTerrainVertex* pVertex;
  uint32_t extra[2];
};

struct TslBlockCell {
  TslBlockGraph* pBlock = nullptr;
  int32_t firstX = 0, firstY = 0;  // first terrain tile
  EvVector3 min, max;
  uint16_t flags = 0;
  uint16_t reference = 0;  // when flag bit 0 is set
  uint8_t attribute = 0;
  std::vector<uint16_t> values;
  uint8_t waterId = 0;
  uint8_t waterHeight = 0;
  std::vector<TslObject*> objects;
  TslBlockCell* pNextVisible = nullptr;
};

class TslBlockGraph : public TslBlock {
 public:
  enum {
    VERTS = 129,
    VERTEX_COUNT = 129 * 129,
    TERRAIN_TILES = 128,
    CELLS = 16,
    CELL_TILES = 8,
    SHADOW = 512,
    SHADOW_BYTES = 512 * 512,
    LAYERS = 8,
  };
  // Ray flags.
  enum : uint32_t {
    RAY_WALK = 0x1,
    RAY_OBJECT_BOX = 0x2,
    RAY_SURFACE = 0x8,
    RAY_MARKERS = 0x20,
    RAY_SEE_THROUGH = 0x40,
    RAY_MESH1 = 0x80,
    RAY_MESH2 = 0x100,
    RAY_TRACK_OBJECTS = 0x62,    // any of these makes a ray track test the cells' models
    RAY_PICKABLE_ONLY = 0x8000,  // only models whose catalogue entry is pickable
  };

  TslBlockGraph();
  ~TslBlockGraph() override;

  bool IsLoaded() const override;
  TslBlockDoc* CreateDoc() override;
  bool OnAttach() override;
  void OnDetach() override;
  void Prepare(bool flag) override;
  void Reset() override;
  void Build(bool relight, bool rebound) override;
  virtual EvVector3 GetTileColor(float x, float y);
  virtual EvVector3 GetTileColorB(float x, float y);
  virtual uint8_t GetShadowColor(float x, float y);
  virtual void Stitch(bool attach);
  virtual void SetCornerColorA(TslTileCorner* corner, uint32_t colour);
  virtual void SetCornerColorB(TslTileCorner* corner, uint32_t colour);

  float RayTrack(const EvVector3& start, const EvVector3& end, uint32_t flags, float* distance);
  // 1 an object (in *object), -1 the terrain, 0 nothing. With a hit list,
  // every object hit is put into it (the nearest first), in nodes taken
  // from the scene's pool.
  int PickRay(const EvVector3& start, const EvVector3& direction, float* distance, int32_t* tileX,
              int32_t* tileY, uint32_t flags, TslObject** object, TslPickNode** hits);
  int PickSegment(const EvVector3& start, const EvVector3& end, float* distance, int32_t* tileX,
                  int32_t* tileY, uint32_t flags, TslObject** object);
  bool GetSurfaceHeight(const EvVector3& point, float* height, int32_t* tileX, int32_t* tileY);
  bool GetSurfaceHeightAndNormal(float x, float y, float* height, EvVector3* normal);
  bool GetGroundHeight(const EvVector3& point, float* height, int32_t* tileX, int32_t* tileY,
                       bool withObjects);
  bool GetGroundHeightAndNormal(float x, float y, float* height, EvVector3* normal, bool withObjects);
  // The walk surface (second collision mesh) of the first model of the
  // point's cell met within 100 units below the point.
  bool GetObjectHeight(const EvVector3& point, float* height, EvVector3* normal);
  // Lights vertex (x, y), 0..128 (on the far edges the stitched vertex):
  // colour A from the light objects around it, colour B from those and the
  // sun at its walk height; black where no light reaches.
  void RelightVertex(int32_t x, int32_t y);
  // The tile corner that holds vertex (x, y), 0..128; none outside.
  TslTileCorner* VertexCorner(int32_t x, int32_t y);
  void UpdateBounds(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void RefreshObjects();
  void HeightImage(uint32_t* destination, int32_t x, int32_t y, int32_t width, int32_t height);
  const void* FindCellReference(uint16_t reference) const;
  void CollectVisibleCells(const EvFrustum& frustum, TslBlockCell*& chain);
  // Rebuilds the list of weather areas that reach the block: those whose
  // rectangle, grown by their group's range, overlaps the block's square.
  void CollectWeatherAreas();
  const std::vector<TslWeatherArea*>& GetWeatherAreas() const { return m_weatherAreas; }

  // Block-local access.
  TslTerrainVertex& Vertex(int32_t x, int32_t y) { return m_vertices[y * VERTS + x]; }
  uint8_t* HeightPair(int32_t x, int32_t y) { return m_heights[y * VERTS + x]; }
  TslTileCorner* Tile(int32_t x, int32_t y) { return m_tiles[y * TERRAIN_TILES + x]; }
  TslBlockCell& Cell(int32_t x, int32_t y) { return m_cells[y * CELLS + x]; }
  uint8_t* ShadowPlane(int i) { return m_shadow[i]; }
  TslBlockObjMgr& GetObjMgr() { return m_objects; }
  TslSceneGraph* GetSceneGraph() const;
  TslTerrainTexture* m_layers[LAYERS];
  uint32_t m_layerIds[LAYERS];  // as stored, kept for writing back

  uint32_t m_colours[3];
  float m_distances[2];
  uint32_t m_words[4];
  EvVector3 m_boxMin, m_boxMax;
  uint8_t m_bFresh;
  uint8_t m_bDeletePending;
  TslBlockGraph* m_pNextLoaded;

 private:
  friend class TslBlockDocGraph;
  // Tile of a world position, false outside.
  bool TileOf(float x, float y, int32_t& tx, int32_t& ty) const;
  bool CastDown(const EvVector3& from, bool walk, int32_t tx, int32_t ty, float* t, EvVector3* normal);
  bool TileHit(const EvVector3& origin, const EvVector3& dir, int32_t tx, int32_t ty, bool walk,
               float* t);
  EvVector3 Interpolate(float x, float y, bool colourB, const char* what);
  // With the scene's ray-debug switch on, the stretch of a-b inside one tile
  // of a ray walk goes to the scene's debug lines.
  void DebugCrossing(const EvVector3& a, const EvVector3& b, float enter, float leave);
  void ResetCorners();
  // Neighbour graph block at a block offset, or null.
  TslBlockGraph* Neighbour(int32_t dx, int32_t dy) const;

  uint8_t m_heights[VERTEX_COUNT][2];
  TslTerrainVertex m_vertices[VERTEX_COUNT];
  TslBlockCell m_cells[CELLS * CELLS];
  TslTileCorner m_tiles[TERRAIN_TILES * TERRAIN_TILES][4];
  uint8_t m_shadow[3][SHADOW_BYTES];
  TslBlockObjMgr m_objects;
  std::vector<TslWeatherArea*> m_weatherAreas;
};

class TslBlockDocGraph : public TslBlockDoc {
 public:
  explicit TslBlockDocGraph(TslBlockGraph* block) : TslBlockDoc(block) {}
  void OnLoaded(bool walk, bool terrain, bool extra, bool detail) override;
  bool SerializeBlc(ev_base::EvArchive& ar, bool terrain, bool detail) override;

 private:
  TslBlockGraph* Graph() const { return static_cast<TslBlockGraph*>(m_pBlock); }
  bool SerializeVertices(ev_base::EvArchive& ar, uint32_t version);
  bool SerializeShadow(ev_base::EvArchive& ar, uint32_t version);
  bool SerializeLayers(ev_base::EvArchive& ar);
  bool SerializeObjects(ev_base::EvArchive& ar, uint32_t version);
  void OnGraphSerializeObject(ev_base::EvArchive& ar, TslBlockCell& cell);
};
