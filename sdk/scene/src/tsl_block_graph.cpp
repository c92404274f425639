#include "scene/tsl_block_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/math/evm_collision.h"
#include "base/math/evm_frustum.h"
#include "base/math/ev_ligth.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_skin_instance.h"
#include "scene/tsl_obj_catalog.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tsl_weather.h"

namespace {
constexpr float TILE = 40.0f;

EvVector3 Sub(const EvVector3& a, const EvVector3& b) { return EvVector3(a.x - b.x, a.y - b.y, a.z - b.z); }

// A corner with its height taken from the walk height when asked.
EvVector3 CornerPos(const TslTileCorner& c, bool walk) {
  const TslTerrainVertex& v = *c.pVertex;
  return EvVector3(v.pos.x, v.pos.y, walk ? v.walk : v.pos.z);
}

// A model object of the catalogue, or none.
TslObjModel* CatalogueModel(TslObject* o) {
  if (!o || o->GetKind() != TslObject::KIND_ACTOR || !static_cast<TslObjActor*>(o)->m_bIsModel) return nullptr;
  return static_cast<TslObjModel*>(o);
}

// A world ray in an object's own space: the origin, and the direction one
// world step along `dir` becomes there, so that hit distances along it stay
// world distances when `dir` is a unit vector.
void ToObjectSpace(const TslObject& o, const EvVector3& from, const EvVector3& dir, EvVector3& origin,
                   EvVector3& along) {
  EvMatrix4 inverse;
  o.GetMatrix().Inverse(inverse);
  EvVector3 ahead;
  EvVector3_Transform(origin, from, inverse);
  EvVector3_Transform(ahead, EvVector3(from.x + dir.x, from.y + dir.y, from.z + dir.z), inverse);
  along.Set(ahead.x - origin.x, ahead.y - origin.y, ahead.z - origin.z);
}

// An object-space direction turned back into the world.
EvVector3 TurnToWorld(const TslObject& o, const EvVector3& v) {
  const float* m = o.GetMatrix().m;
  return EvVector3(v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                   v.x * m[2] + v.y * m[6] + v.z * m[10]);
}
}  // namespace

TslBlockGraph::TslBlockGraph()
    : m_colours{0xFF555555u, 0xFF555555u, 0xFF555555u},
      m_distances{300.0f, 1000.0f},
      m_words{0, 0, 0, 0},
      m_boxMin(0, 0, 0),
      m_boxMax(0, 0, 0),
      m_bFresh(1),
      m_bDeletePending(0),
      m_pNextLoaded(nullptr) {
  for (int i = 0; i < LAYERS; ++i) {
    m_layers[i] = nullptr;
    m_layerIds[i] = 0;
  }
  std::memset(m_heights, 0, sizeof m_heights);
  std::memset(static_cast<void*>(m_vertices), 0, sizeof m_vertices);
  std::memset(m_shadow, 0, sizeof m_shadow);
  ResetCorners();
}

TslBlockGraph::~TslBlockGraph() { m_objects.ReleaseAll(); }

void TslBlockGraph::ResetCorners() {
  for (int y = 0; y < TERRAIN_TILES; ++y)
    for (int x = 0; x < TERRAIN_TILES; ++x) {
      TslTileCorner* t = Tile(x, y);
      for (int k = 0; k < 4; ++k) t[k].pVertex = &Vertex(x + (k & 1), y + (k >> 1));
    }
}

TslSceneGraph* TslBlockGraph::GetSceneGraph() const { return dynamic_cast<TslSceneGraph*>(m_pScene); }

bool TslBlockGraph::IsLoaded() const { return m_bWalkPresent && m_bTerrainPresent && m_bDetailPresent; }

TslBlockDoc* TslBlockGraph::CreateDoc() { return new TslBlockDocGraph(this); }

bool TslBlockGraph::OnAttach() { return m_objects.Bind(this); }

void TslBlockGraph::OnDetach() { Stitch(false); }

void TslBlockGraph::Prepare(bool flag) {
  (void)flag;
  m_bPrepared = 1;
  for (int cy = 0; cy < CELLS; ++cy)
    for (int cx = 0; cx < CELLS; ++cx) {
      TslBlockCell& c = Cell(cx, cy);
      c.pBlock = this;
      c.firstX = cx * CELL_TILES;
      c.firstY = cy * CELL_TILES;
      c.min.Set(m_fOriginX + cx * 320.0f, m_fOriginY + cy * 320.0f, 0.0f);
      c.max.Set(m_fOriginX + (cx + 1) * 320.0f, m_fOriginY + (cy + 1) * 320.0f, 2040.0f);
      c.objects.clear();
    }
  m_boxMin.Set(m_fOriginX, m_fOriginY, 0.0f);
  m_boxMax.Set(m_fOriginX + 5120.0f, m_fOriginY + 5120.0f, 2040.0f);
}

void TslBlockGraph::Reset() {
  TslBlock::Reset();
  m_boxMin.Set(1e10f, 1e10f, 1e10f);
  m_boxMax.Set(-1e10f, -1e10f, -1e10f);
  m_bTerrainPresent = 1;
  m_bDetailPresent = 1;
  std::memset(m_shadow, 0, sizeof m_shadow);
}

void TslBlockGraph::Build(bool relight, bool rebound) {
  for (int y = 0; y < VERTS; ++y)
    for (int x = 0; x < VERTS; ++x) {
      TslTerrainVertex& v = Vertex(x, y);
      v.pos.Set(m_fOriginX + TILE * x, m_fOriginY + TILE * y, HeightPair(x, y)[0] * 8.0f);
      v.walk = HeightPair(x, y)[1] * 8.0f;
      v.normal.Set(0, 0, 1);
    }
  if (TslSceneGraph* scene = GetSceneGraph())
    for (int y = 0; y < TERRAIN_TILES; ++y)
      for (int x = 0; x < TERRAIN_TILES; ++x) scene->RecalcVertexNormal(m_iTileOriginX + x, m_iTileOriginY + y);
  Stitch(true);
  if (rebound) UpdateBounds(0, 0, TERRAIN_TILES, TERRAIN_TILES);
  if (relight)
    for (int y = 0; y < VERTS; ++y)
      for (int x = 0; x < VERTS; ++x) RelightVertex(x, y);
}

TslTileCorner* TslBlockGraph::VertexCorner(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x > TERRAIN_TILES || y > TERRAIN_TILES) return nullptr;
  // The far edges are the last tiles' far corners, which stitching points
  // at the neighbour's vertices.
  const int32_t tx = std::min(x, TERRAIN_TILES - 1), ty = std::min(y, TERRAIN_TILES - 1);
  return &Tile(tx, ty)[(x > tx ? 1 : 0) + (y > ty ? 2 : 0)];
}

void TslBlockGraph::RelightVertex(int32_t x, int32_t y) {
  TslTileCorner* corner = VertexCorner(x, y);
  TslSceneGraph* scene = GetSceneGraph();
  if (!corner || !scene) return;
  const TslTerrainVertex& v = *corner->pVertex;
  // Colour A: the light objects around the surface; colour B: those and the
  // sun at the walk height. No light at all leaves the colour black.
  const auto lit = [&](const EvVector3& at, uint32_t flags) -> uint32_t {
    std::vector<EvLightRecord> lights = scene->LightRecordsAt(at, 1000.0f, 0.0f, flags);
    if (lights.empty()) return 0;
    return LightVertexList(at, v.normal, 1, 1, 1, 1, 1, 1, 0, 0, 0, EvVector3(0, 0, 0), lights.data(), 1.0f);
  };
  const uint32_t a = lit(v.pos, TslSceneGraph::LIGHTS_OBJECTS);
  const uint32_t b = lit(EvVector3(v.pos.x, v.pos.y, v.walk), TslSceneGraph::LIGHTS_OBJECTS | TslSceneGraph::LIGHTS_SUN);
  SetCornerColorA(corner, a);
  SetCornerColorB(corner, b);
}

TslBlockGraph* TslBlockGraph::Neighbour(int32_t dx, int32_t dy) const {
  if (!m_pScene) return nullptr;
  TslBlockGraph* b = dynamic_cast<TslBlockGraph*>(m_pScene->GetBlock(m_iColumn + dx, m_iRow + dy));
  return b && b != this && b->m_bTerrainPresent ? b : nullptr;
}

void TslBlockGraph::Stitch(bool attach) {
  const int last = TERRAIN_TILES - 1;
  if (attach) {
    if (TslBlockGraph* n = Neighbour(1, 0))
      for (int y = 0; y < TERRAIN_TILES; ++y) {
        Tile(last, y)[1].pVertex = &n->Vertex(0, y);
        Tile(last, y)[3].pVertex = &n->Vertex(0, y + 1);
      }
    if (TslBlockGraph* n = Neighbour(0, 1))
      for (int x = 0; x < TERRAIN_TILES; ++x) {
        Tile(x, last)[2].pVertex = &n->Vertex(x, 0);
        Tile(x, last)[3].pVertex = &n->Vertex(x + 1, 0);
      }
    if (TslBlockGraph* n = Neighbour(1, 1)) Tile(last, last)[3].pVertex = &n->Vertex(0, 0);
    if (TslBlockGraph* n = Neighbour(-1, 0))
      for (int y = 0; y < TERRAIN_TILES; ++y) {
        n->Tile(last, y)[1].pVertex = &Vertex(0, y);
        n->Tile(last, y)[3].pVertex = &Vertex(0, y + 1);
      }
    if (TslBlockGraph* n = Neighbour(0, -1))
      for (int x = 0; x < TERRAIN_TILES; ++x) {
        n->Tile(x, last)[2].pVertex = &Vertex(x, 0);
        n->Tile(x, last)[3].pVertex = &Vertex(x + 1, 0);
      }
    if (TslBlockGraph* n = Neighbour(-1, -1)) n->Tile(last, last)[3].pVertex = &Vertex(0, 0);
    if (TslSceneGraph* scene = GetSceneGraph())
      for (int y = -1; y <= TERRAIN_TILES; ++y)
        for (int x = -1; x <= TERRAIN_TILES; ++x) scene->RecalcVertexNormal(m_iTileOriginX + x, m_iTileOriginY + y);
    return;
  }
  // Detaching: every corner that points into another block takes that
  // vertex's current values into its own record and points home again.
  auto unshare = [](TslBlockGraph* b) {
    for (int y = 0; y < TERRAIN_TILES; ++y)
      for (int x = 0; x < TERRAIN_TILES; ++x)
        for (int k = 0; k < 4; ++k) {
          TslTerrainVertex* own = &b->Vertex(x + (k & 1), y + (k >> 1));
          TslTileCorner& c = b->Tile(x, y)[k];
          if (c.pVertex == own) continue;
          TslTerrainVertex copy = *c.pVertex;
          copy.pos.Set(own->pos.x, own->pos.y, copy.pos.z);
          *own = copy;
          c.pVertex = own;
        }
  };
  unshare(this);
  for (int dy = -1; dy <= 0; ++dy)
    for (int dx = -1; dx <= 0; ++dx)
      if (dx || dy)
        if (TslBlockGraph* n = Neighbour(dx, dy)) unshare(n);
}

void TslBlockGraph::SetCornerColorA(TslTileCorner* corner, uint32_t colour) { corner->pVertex->colourA = colour; }
void TslBlockGraph::SetCornerColorB(TslTileCorner* corner, uint32_t colour) { corner->pVertex->colourB = colour; }

bool TslBlockGraph::TileOf(float x, float y, int32_t& tx, int32_t& ty) const {
  // Truncated towards zero, so the last 40 units before the block's first
  // row and column still count as tile 0; NaN and far values are outside.
  tx = tsl::TruncSat((x - m_fOriginX) / TILE);
  ty = tsl::TruncSat((y - m_fOriginY) / TILE);
  return tx >= 0 && tx < TERRAIN_TILES && ty >= 0 && ty < TERRAIN_TILES;
}

bool TslBlockGraph::TileHit(const EvVector3& origin, const EvVector3& dir, int32_t tx, int32_t ty, bool walk,
                            float* t) {
  TslTileCorner* c = Tile(tx, ty);
  const EvVector3 p0 = CornerPos(c[0], walk), p1 = CornerPos(c[1], walk), p2 = CornerPos(c[2], walk),
                  p3 = CornerPos(c[3], walk);
  if (EvCollision_RayTriangle(origin, dir, p0, p1, p2, t)) return true;
  return EvCollision_RayTriangle(origin, dir, p1, p3, p2, t) != 0;
}

bool TslBlockGraph::CastDown(const EvVector3& from, bool walk, int32_t tx, int32_t ty, float* t,
                             EvVector3* normal) {
  const EvVector3 down(0, 0, -1);
  TslTileCorner* c = Tile(tx, ty);
  const EvVector3 p0 = CornerPos(c[0], walk), p1 = CornerPos(c[1], walk), p2 = CornerPos(c[2], walk),
                  p3 = CornerPos(c[3], walk);
  const EvVector3* tri = nullptr;
  EvVector3 a[3] = {p0, p1, p2}, b[3] = {p1, p3, p2};
  if (EvCollision_RayTriangle(from, down, p0, p1, p2, t))
    tri = a;
  else if (EvCollision_RayTriangle(from, down, p1, p3, p2, t))
    tri = b;
  if (!tri || *t < 0) return false;
  if (normal) EvVector3_Cross(*normal, Sub(tri[1], tri[0]), Sub(tri[2], tri[0]));
  return true;
}

bool TslBlockGraph::GetSurfaceHeight(const EvVector3& point, float* height, int32_t* tileX, int32_t* tileY) {
  int32_t tx, ty;
  if (!TileOf(point.x, point.y, tx, ty)) return false;
  float t = 0;
  if (!CastDown(point, false, tx, ty, &t, nullptr)) return false;
  if (height) *height = point.z - t;
  if (tileX) *tileX = tx;
  if (tileY) *tileY = ty;
  return true;
}

bool TslBlockGraph::GetSurfaceHeightAndNormal(float x, float y, float* height, EvVector3* normal) {
  int32_t tx, ty;
  if (!TileOf(x, y, tx, ty)) return false;
  const float h = (height && *height >= 1.0f) ? *height : 2040.0f;
  float t = 0;
  if (!CastDown(EvVector3(x, y, h), false, tx, ty, &t, normal)) return false;
  if (height) *height = h - t;
  return true;
}

bool TslBlockGraph::GetGroundHeight(const EvVector3& point, float* height, int32_t* tileX, int32_t* tileY,
                                    bool withObjects) {
  int32_t tx, ty;
  if (!TileOf(point.x, point.y, tx, ty)) return false;
  float t = 0;
  if (!CastDown(point, true, tx, ty, &t, nullptr)) return false;
  float h = point.z - t;
  float objectHeight = 0;
  if (withObjects && GetObjectHeight(point, &objectHeight, nullptr) && objectHeight > h) h = objectHeight;
  if (height) *height = h;
  if (tileX) *tileX = tx;
  if (tileY) *tileY = ty;
  return true;
}

bool TslBlockGraph::GetGroundHeightAndNormal(float x, float y, float* height, EvVector3* normal, bool withObjects) {
  int32_t tx, ty;
  if (!TileOf(x, y, tx, ty)) return false;
  const float start = (height && *height >= 1.0f) ? *height : 2040.0f;
  float t = 0;
  if (!CastDown(EvVector3(x, y, start), true, tx, ty, &t, normal)) return false;
  float h = start - t;
  float objectHeight = 0;
  EvVector3 objectNormal;
  if (withObjects && GetObjectHeight(EvVector3(x, y, start), &objectHeight, &objectNormal) && objectHeight > h) {
    h = objectHeight;
    if (normal) *normal = objectNormal;
  }
  if (height) *height = h;
  return true;
}

bool TslBlockGraph::GetObjectHeight(const EvVector3& point, float* height, EvVector3* normal) {
  const float fx = (point.x - m_fOriginX) / 320.0f, fy = (point.y - m_fOriginY) / 320.0f;
  if (!(fx == fx) || !(fy == fy)) return false;
  const int32_t cx = std::min(std::max(tsl::TruncSat(fx), 0), CELLS - 1);
  const int32_t cy = std::min(std::max(tsl::TruncSat(fy), 0), CELLS - 1);
  // The walk surfaces of the models standing there, cast 100 units down.
  const float kDepth = 100.0f;
  const EvVector3 down(0, 0, -1);
  for (TslObject* o : Cell(cx, cy).objects) {
    TslObjModel* model = CatalogueModel(o);
    const EV_SkinInstance* mesh = model && model->GetInstance() ? model->GetCollisionMesh(1) : nullptr;
    if (!mesh) continue;
    EvVector3 origin, along, n;
    ToObjectSpace(*model, point, down, origin, along);
    float t = 0;
    if (!EvMesh_RayIntersect(*mesh, origin, along, &t, false, &n) || t < 0 || t > kDepth) continue;
    if (height) *height = point.z - t;
    if (normal) *normal = TurnToWorld(*model, n);
    return true;
  }
  return false;
}

EvVector3 TslBlockGraph::Interpolate(float x, float y, bool colourB, const char* what) {
  int32_t tx, ty;
  if (!TileOf(x, y, tx, ty)) {
    if (ev_base::EvLog* log = tsl::Log()) log->Warn("TslBlockGraph::%s: 取颜色错误(%.1f, %.1f)\n", what, x, y);
    return EvVector3(0, 0, 0);
  }
  const float u = (x - m_fOriginX - TILE * tx) / TILE, w = (y - m_fOriginY - TILE * ty) / TILE;
  TslTileCorner* c = Tile(tx, ty);
  EvVector3 out;
  for (int k = 0; k < 3; ++k) {
    const int shift = 16 - 8 * k;  // red, green, blue
    float v[4];
    for (int i = 0; i < 4; ++i) v[i] = float(((colourB ? c[i].pVertex->colourB : c[i].pVertex->colourA) >> shift) & 0xFF);
    const float low = v[0] + (v[1] - v[0]) * u, high = v[2] + (v[3] - v[2]) * u;
    out[k] = low + (high - low) * w;
  }
  return out;
}

EvVector3 TslBlockGraph::GetTileColor(float x, float y) { return Interpolate(x, y, false, "GetTileColor"); }
EvVector3 TslBlockGraph::GetTileColorB(float x, float y) { return Interpolate(x, y, true, "GetTileColorB"); }

uint8_t TslBlockGraph::GetShadowColor(float x, float y) {
  const float fx = (x - m_fOriginX) / 10.0f, fy = (y - m_fOriginY) / 10.0f;
  const int32_t col = tsl::TruncSat(fx), row = tsl::TruncSat(fy);
  if (!(fx > -1.0f) || !(fy > -1.0f) || col < 0 || row < 0 || col > 511 || row > 511) {
    if (ev_base::EvLog* log = tsl::Log()) log->Warn("TslBlockGraph::GetShadowColor: 错误(%.1f, %.1f)\n", x, y);
    return 0;
  }
  return m_shadow[0][row * SHADOW + col];
}

namespace {

// Walks the terrain tiles a segment crosses, from its entry into the block
// box, calling visit(tx, ty, enter, leave) until it answers false or the
// walk leaves; enter and leave are the parameters along a-b where the
// segment crosses into and out of the tile.
template <class Visit>
bool WalkTiles(const EvVector3& a, const EvVector3& b, float ox, float oy, Visit visit) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  int32_t tx = static_cast<int32_t>(std::floor((a.x - ox) / TILE));
  int32_t ty = static_cast<int32_t>(std::floor((a.y - oy) / TILE));
  tx = std::min(std::max(tx, 0), 127);
  ty = std::min(std::max(ty, 0), 127);
  const int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  // Parameter along the segment of the next x and y tile border.
  const float inf = 1e30f;
  float nextX = sx ? ((ox + (tx + (sx > 0 ? 1 : 0)) * TILE) - a.x) / dx : inf;
  float nextY = sy ? ((oy + (ty + (sy > 0 ? 1 : 0)) * TILE) - a.y) / dy : inf;
  const float stepX = sx ? TILE / std::fabs(dx) : inf, stepY = sy ? TILE / std::fabs(dy) : inf;
  float enter = 0.0f;
  for (int guard = 0; guard < 4 * 128 + 4; ++guard) {
    if (tx < 0 || ty < 0 || tx > 127 || ty > 127) return true;
    const float leave = std::min(1.0f, std::min(nextX, nextY));
    if (!visit(tx, ty, enter, leave)) return false;
    if (nextX > 1.0f && nextY > 1.0f) return true;  // the segment ends in this tile
    enter = leave;
    // Equal slopes step diagonally.
    if (nextX < nextY) {
      tx += sx;
      nextX += stepX;
    } else if (nextY < nextX) {
      ty += sy;
      nextY += stepY;
    } else {
      tx += sx;
      ty += sy;
      nextX += stepX;
      nextY += stepY;
    }
  }
  return true;
}

}  // namespace

void TslBlockGraph::DebugCrossing(const EvVector3& a, const EvVector3& b, float enter, float leave) {
  TslSceneGraph* scene = GetSceneGraph();
  if (!scene || !scene->IsDebugRayOn()) return;
  const EvVector3 d = Sub(b, a);
  scene->AddDebugLine(EvVector3(a.x + d.x * enter, a.y + d.y * enter, a.z + d.z * enter),
                      EvVector3(a.x + d.x * leave, a.y + d.y * leave, a.z + d.z * leave));
}

float TslBlockGraph::RayTrack(const EvVector3& start, const EvVector3& end, uint32_t flags, float* distance) {
  const EvVector3 d = Sub(end, start);
  const float L = d.Length();
  if (!(L > 0)) return 1.0f;
  EvVector3 a, b;
  EvVector3 lo(m_fOriginX, m_fOriginY, -1e9f), hi(m_fOriginX + 5120.0f, m_fOriginY + 5120.0f, 1e9f);
  if (!EvCollision_ClipSegmentBox(start, end, lo, hi, a, b)) return 1.0f;
  const EvVector3 dir(d.x / L, d.y / L, d.z / L);
  const bool surface = (flags & RAY_SURFACE) != 0, walk = (flags & RAY_WALK) != 0;
  const bool objects = (flags & RAY_TRACK_OBJECTS) != 0;
  TslSceneGraph* scene = GetSceneGraph();
  const uint32_t serial = objects && scene ? scene->NextRaySerial() : 0;
  int32_t lastCell = -1;
  float answer = 1.0f;
  WalkTiles(a, b, m_fOriginX, m_fOriginY, [&](int32_t tx, int32_t ty, float enter, float leave) {
    DebugCrossing(a, b, enter, leave);
    const int32_t cellIndex = (ty / CELL_TILES) * CELLS + tx / CELL_TILES;
    TslBlockCell& cell = m_cells[cellIndex];
    if (objects && cellIndex != lastCell) {
      lastCell = cellIndex;
      float touch = 0;
      if (EvCollision_SegmentBox(start, end, cell.min, cell.max, &touch))
        for (TslObject* o : cell.objects) {
          TslObjModel* model = CatalogueModel(o);
          if (!model || model->m_dwRaySerial == serial) continue;
          model->m_dwRaySerial = serial;
          const bool seeThrough = (model->m_wFlags & TslObjModel::FLAG_SEE_THROUGH_SWITCH) != 0;
          if (!(flags & (seeThrough ? RAY_SEE_THROUGH : RAY_OBJECT_BOX))) continue;
          if ((flags & RAY_PICKABLE_ONLY) && !(model->GetEntry() && model->GetEntry()->m_pickable)) continue;
          // The segment in the object's space against its own box, then
          // against its instance's skins.
          EvVector3 origin, along;
          ToObjectSpace(*model, start, dir, origin, along);
          const EvVector3 far(origin.x + along.x * L, origin.y + along.y * L, origin.z + along.z * L);
          const EvVector3 boxLo(model->m_centre.x - model->m_half.x, model->m_centre.y - model->m_half.y,
                                model->m_centre.z - model->m_half.z);
          const EvVector3 boxHi(model->m_centre.x + model->m_half.x, model->m_centre.y + model->m_half.y,
                                model->m_centre.z + model->m_half.z);
          float boxT = 0;
          if (!EvCollision_SegmentBox(origin, far, boxLo, boxHi, &boxT) || !model->GetInstance()) continue;
          float t = 0;
          const float pass = model->GetInstance()->RayTest(origin, along, &t, false, nullptr);
          if (pass >= 1.0f || !(t > 0) || !(t < L)) continue;
          answer *= pass;
          if (distance) *distance = t;
          if (answer < 0.001f) {
            answer = 0.0f;
            return false;
          }
        }
    }
    if (!surface && !walk) return true;
    float t = 0;
    if (!TileHit(start, dir, tx, ty, !surface, &t)) return true;
    if (t >= 0 && t < L) {
      if (distance) *distance = t;
      answer = 0.0f;
      return false;
    }
    return t < L;  // a hit past the end ends the walk
  });
  return answer;
}

int TslBlockGraph::PickRay(const EvVector3& start, const EvVector3& direction, float* distance, int32_t* tileX,
                           int32_t* tileY, uint32_t flags, TslObject** object, TslPickNode** hits) {
  const float dl = direction.Length();
  if (!(dl > 0)) return 0;
  const EvVector3 dir(direction.x / dl, direction.y / dl, direction.z / dl);
  const EvVector3 end(start.x + 10000.0f * dir.x, start.y + 10000.0f * dir.y, start.z + 10000.0f * dir.z);
  float best = 1e10f;
  if (distance) *distance = 1e10f;
  if (hits) *hits = nullptr;
  EvVector3 a, b;
  EvVector3 lo(m_fOriginX, m_fOriginY, -1e9f), hi(m_fOriginX + 5120.0f, m_fOriginY + 5120.0f, 1e9f);
  if (!EvCollision_ClipSegmentBox(start, end, lo, hi, a, b)) return 0;
  TslSceneGraph* scene = GetSceneGraph();
  const uint32_t serial = (flags & 0x1E2) && scene ? scene->NextRaySerial() : 0;
  TslObject* nearest = nullptr;
  float nearestDistance = 1e10f;
  int32_t lastCell = -1;
  bool terrainHit = false;
  float terrainDistance = 1e10f;
  int32_t hitX = 0, hitY = 0;
  const bool surface = (flags & RAY_SURFACE) != 0, walk = (flags & RAY_WALK) != 0;
  WalkTiles(a, b, m_fOriginX, m_fOriginY, [&](int32_t tx, int32_t ty, float enter, float leave) {
    DebugCrossing(a, b, enter, leave);
    const int32_t cell = (ty / CELL_TILES) * CELLS + tx / CELL_TILES;
    if ((flags & 0x1E2) && cell != lastCell) {
      lastCell = cell;
      for (TslObject* o : m_cells[cell].objects) {
        if (!o || o->m_dwRaySerial == serial) continue;
        o->m_dwRaySerial = serial;
        TslObject* target = o;
        if (o->GetKind() == TslObject::KIND_DUMMY) target = static_cast<TslObjDummy*>(o)->Resolve();
        if (!target) continue;
        EvVector3 mn, mx;
        bool take = false;
        float dist = 0;
        if (TslObjModel* m = CatalogueModel(target)) {
          const bool seeThrough = (m->m_wFlags & TslObjModel::FLAG_SEE_THROUGH_SWITCH) != 0;
          take = seeThrough ? (flags & RAY_SEE_THROUGH) != 0 : (flags & 0x182) != 0;
          if (!take) continue;
          if (flags & RAY_OBJECT_BOX) {
            target->GetBoundBox(mn, mx);
            float t = 0;
            if (!EvCollision_SegmentBox(start, end, mn, mx, &t)) continue;
            dist = t * 10000.0f;
          } else {
            // The first collision mesh, else the second (the walk surface),
            // each only when the ray asks for it.
            const int which = (flags & RAY_MESH1) ? 0 : (flags & RAY_MESH2) ? 1 : -1;
            const EV_SkinInstance* mesh = which >= 0 && m->GetInstance() ? m->GetCollisionMesh(which) : nullptr;
            if (!mesh) continue;
            EvVector3 origin, along;
            ToObjectSpace(*m, start, dir, origin, along);
            float t = 0;
            if (!EvMesh_RayIntersect(*mesh, origin, along, &t, false, nullptr) || t < 0) continue;
            dist = t;
          }
        } else if (flags & RAY_MARKERS) {
          const EvVector3 p = target->GetPosition();
          mn.Set(p.x - 20, p.y - 20, p.z - 20);
          mx.Set(p.x + 20, p.y + 20, p.z + 20);
          float t = 0;
          if (!EvCollision_SegmentBox(start, end, mn, mx, &t)) continue;
          dist = t * 10000.0f;
        } else {
          continue;
        }
        if (hits && scene) {
          // A new nearest goes first, any other right after the nearest.
          TslPickNode* node = scene->AllocPickNode();
          node->object = target;
          if (!*hits || !nearest || dist < nearestDistance) {
            node->next = *hits;
            *hits = node;
          } else {
            node->next = (*hits)->next;
            (*hits)->next = node;
          }
        }
        if (!nearest || dist < nearestDistance) {
          nearest = target;
          nearestDistance = dist;
        }
      }
    }
    if (!surface && !walk) return true;
    float t = 0;
    if (!TileHit(start, dir, tx, ty, !surface, &t) || t < 0) return true;
    terrainHit = true;
    terrainDistance = t;
    if (surface) {
      hitX = tx;
      hitY = ty;
    } else {
      hitX = tsl::TruncSat((start.x + dir.x * t - m_fOriginX) / 20.0f);
      hitY = tsl::TruncSat((start.y + dir.y * t - m_fOriginY) / 20.0f);
    }
    return false;
  });
  if (nearest && (!terrainHit || nearestDistance < terrainDistance)) {
    best = nearestDistance;
    if (distance) *distance = best;
    if (object) *object = nearest;
    return 1;
  }
  if (terrainHit) {
    if (distance) *distance = terrainDistance;
    if (tileX) *tileX = hitX;
    if (tileY) *tileY = hitY;
    return -1;
  }
  return 0;
}

int TslBlockGraph::PickSegment(const EvVector3& start, const EvVector3& end, float* distance, int32_t* tileX,
                               int32_t* tileY, uint32_t flags, TslObject** object) {
  const EvVector3 d = Sub(end, start);
  const float L = d.Length();
  float dist = 0;
  TslObject* hit = nullptr;
  const int answer = PickRay(start, d, &dist, tileX, tileY, flags, &hit, nullptr);
  if (answer == 0 || dist > L) return 0;
  if (distance) *distance = dist;
  if (object) *object = hit;
  return answer;
}

void TslBlockGraph::UpdateBounds(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  x0 = std::max(0, std::min(x0, 127));
  y0 = std::max(0, std::min(y0, 127));
  x1 = std::max(0, std::min(x1, 127));
  y1 = std::max(0, std::min(y1, 127));
  for (int cy = y0 / CELL_TILES; cy <= y1 / CELL_TILES; ++cy)
    for (int cx = x0 / CELL_TILES; cx <= x1 / CELL_TILES; ++cx) {
      TslBlockCell& c = Cell(cx, cy);
      float lo = 1e10f, hi = -1e10f;
      for (int y = 0; y <= CELL_TILES; ++y)
        for (int x = 0; x <= CELL_TILES; ++x) {
          const float h = Vertex(cx * CELL_TILES + x, cy * CELL_TILES + y).pos.z;
          lo = std::min(lo, h);
          hi = std::max(hi, h);
        }
      for (TslObject* o : c.objects)
        if (o && o->GetKind() == TslObject::KIND_ACTOR && static_cast<TslObjActor*>(o)->m_bIsModel) {
          EvVector3 mn, mx;
          o->GetBoundBox(mn, mx);
          hi = std::max(hi, mx.z);
        }
      c.min.z = lo;
      c.max.z = hi;
    }
  float lo = 1e10f, hi = -1e10f;
  for (const TslBlockCell& c : m_cells) {
    lo = std::min(lo, c.min.z);
    hi = std::max(hi, c.max.z);
  }
  m_boxMin.Set(m_fOriginX, m_fOriginY, lo);
  m_boxMax.Set(m_fOriginX + 5120.0f, m_fOriginY + 5120.0f, hi);
}

void TslBlockGraph::RefreshObjects() {
  for (TslBlockCell& c : m_cells)
    for (TslObject* o : c.objects)
      if (o && o->GetKind() == TslObject::KIND_ACTOR && static_cast<TslObjActor*>(o)->m_bIsModel && !o->IsActive())
        o->Load();
}

void TslBlockGraph::HeightImage(uint32_t* destination, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!destination) return;
  for (int32_t j = 0; j < height; ++j)
    for (int32_t i = 0; i < width; ++i) {
      const int32_t vx = x + i, vy = y + j;
      if (vx < 0 || vy < 0 || vx >= VERTS || vy >= VERTS) continue;
      destination[j * width + i] = HeightPair(vx, vy)[0] * 0x010101u;
    }
}

const void* TslBlockGraph::FindCellReference(uint16_t reference) const {
  (void)reference;
  return nullptr;
}

void TslBlockGraph::CollectVisibleCells(const EvFrustum& frustum, TslBlockCell*& chain) {
  for (TslBlockCell& c : m_cells)
    if (frustum.TestBox(c.min, c.max)) {
      c.pNextVisible = chain;
      chain = &c;
    }
}

void TslBlockGraph::CollectWeatherAreas() {
  m_weatherAreas.clear();
  TslSceneGraph* scene = GetSceneGraph();
  if (!scene) return;
  const float x0 = GetOriginX(), y0 = GetOriginY();
  const float x1 = x0 + 5120.0f, y1 = y0 + 5120.0f;
  for (TslWeatherGroup* g : scene->GetWeatherManager().GetGroups()) {
    const float w = g->m_range;
    for (TslWeatherArea* a : g->m_areas)
      // Touching edges count: a viewer on the border still feels the area.
      if (a->m_left - w <= x1 && a->m_right + w >= x0 && a->m_top - w <= y1 && a->m_bottom + w >= y0)
        m_weatherAreas.push_back(a);
  }
}
