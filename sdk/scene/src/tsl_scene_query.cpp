// Queries over the loaded blocks and the frame's object lists.
#include <algorithm>
#include <cmath>

#include "base/core/ev_assert.h"
#include "base/math/ev_camera.h"
#include "base/math/evm_collision.h"
#include "graph/evg_device.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_scene_graph.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"

namespace {

// Grid column and row of a world position without clamping; false outside.
bool GridBlock(const TslScene& scene, float x, float y, int32_t& column, int32_t& row) {
  const float gx = x + scene.GetOriginX() * tsl::BLOCK_SIZE, gy = y + scene.GetOriginY() * tsl::BLOCK_SIZE;
  if (!(gx >= 0.0f) || !(gy >= 0.0f)) return false;
  column = tsl::TruncSat(gx / tsl::BLOCK_SIZE);
  row = tsl::TruncSat(gy / tsl::BLOCK_SIZE);
  return column < scene.GetWidth() && row < scene.GetHeight();
}

}  // namespace

TslBlockGraph* TslSceneGraph::GetBlockAt(float x, float y) const {
  int32_t column, row;
  if (!m_pBlockMaps || !GridBlock(*this, x, y, column, row)) return nullptr;
  return dynamic_cast<TslBlockGraph*>(GetBlockRaw(column, row));
}

TslBlockGraph* TslSceneGraph::GetBlockAndTileAt(float x, float y, int32_t& tx, int32_t& ty) const {
  TslBlockGraph* block = GetBlockAt(x, y);
  if (block) WorldToTile(x, y, tx, ty);
  return block;
}

TslBlockGraph* TslSceneGraph::GetBlockAndTerrainTileAt(float x, float y, int32_t& tx, int32_t& ty) const {
  TslBlockGraph* block = GetBlockAt(x, y);
  if (block) WorldToTerrainTile(x, y, tx, ty);
  return block;
}

bool TslSceneGraph::GetGroundHeightAtPoint(const EvVector3& point, float& height, int32_t* tx, int32_t* ty,
                                           bool withObjects) {
  TslBlockGraph* block = GetBlockAt(point.x, point.y);
  if (!block) return false;
  int32_t lx = 0, ly = 0;
  if (!block->GetGroundHeight(point, &height, &lx, &ly, withObjects)) return false;
  if (tx) *tx = lx + block->GetColumn() * tsl::BLOCK_TERRAIN_TILES;
  if (ty) *ty = ly + block->GetRow() * tsl::BLOCK_TERRAIN_TILES;
  return true;
}

bool TslSceneGraph::GetGroundHeight(float x, float y, float& height, bool withObjects) {
  const float start = height >= 1.0f ? height : CAST_FROM;
  return GetGroundHeightAtPoint(EvVector3(x, y, start), height, nullptr, nullptr, withObjects);
}

bool TslSceneGraph::GetGroundHeightAndNormal(float x, float y, float& height, EvVector3& normal, bool withObjects) {
  TslBlockGraph* block = GetBlockAt(x, y);
  return block && block->GetGroundHeightAndNormal(x, y, &height, &normal, withObjects);
}

bool TslSceneGraph::GetSurfaceHeight(const EvVector3& point, float& height, int32_t* tx, int32_t* ty) {
  TslBlockGraph* block = GetBlockAt(point.x, point.y);
  if (!block) return false;
  int32_t lx = 0, ly = 0;
  if (!block->GetSurfaceHeight(point, &height, &lx, &ly)) return false;
  if (tx) *tx = lx + block->GetColumn() * tsl::BLOCK_TERRAIN_TILES;
  if (ty) *ty = ly + block->GetRow() * tsl::BLOCK_TERRAIN_TILES;
  return true;
}

bool TslSceneGraph::GetSurfaceHeightAt(float x, float y, float& height) {
  return GetSurfaceHeight(EvVector3(x, y, CAST_FROM), height, nullptr, nullptr);
}

bool TslSceneGraph::GetSurfaceHeightAndNormal(float x, float y, float& height, EvVector3& normal) {
  TslBlockGraph* block = GetBlockAt(x, y);
  return block && block->GetSurfaceHeightAndNormal(x, y, &height, &normal);
}

bool TslSceneGraph::GetObjectHeight(float x, float y, float& height, EvVector3* normal) {
  TslBlockGraph* block = GetBlockAt(x, y);
  const float start = height >= 1.0f ? height : CAST_FROM;
  return block && block->GetObjectHeight(EvVector3(x, y, start), &height, normal);
}

EvVector3 TslSceneGraph::GetTileColor(float x, float y) {
  TslBlockGraph* block = GetBlockAt(x, y);
  return block ? block->GetTileColor(x, y) : EvVector3(0, 0, 0);
}

EvVector3 TslSceneGraph::GetTileColorB(float x, float y) {
  TslBlockGraph* block = GetBlockAt(x, y);
  return block ? block->GetTileColorB(x, y) : EvVector3(0, 0, 0);
}

namespace {
// The block answers its colours on the byte scale already; scaling them by
// 255 once more would overflow every channel, so they are only truncated.
uint32_t ToArgb(const EvVector3& c) {
  auto byte = [](float v) { return static_cast<uint32_t>(v <= 0 ? 0 : v >= 255.0f ? 255 : static_cast<int>(v)); };
  return 0xFF000000u | byte(c.x) << 16 | byte(c.y) << 8 | byte(c.z);
}
}  // namespace

uint32_t TslSceneGraph::GetTileColorArgb(float x, float y) { return ToArgb(GetTileColor(x, y)); }
uint32_t TslSceneGraph::GetTileColorBArgb(float x, float y) { return ToArgb(GetTileColorB(x, y)); }

bool TslSceneGraph::GetTilePosition(int32_t tx, int32_t ty, EvVector3& point) {
  // The conversions give the tile's centre already.
  TileToWorld(tx, ty, point.x, point.y);
  float h = point.z;
  if (!GetGroundHeight(point.x, point.y, h, false)) return false;
  point.z = h;
  return true;
}

bool TslSceneGraph::GetTerrainTilePosition(int32_t tx, int32_t ty, EvVector3& point) {
  EvVector3 p(0, 0, point.z);
  TerrainTileToWorld(tx, ty, p.x, p.y);
  point.x = p.x;
  point.y = p.y;
  float h = 0;
  if (!GetSurfaceHeightAt(p.x, p.y, h)) return false;
  point.z = h;
  return true;
}

std::vector<TslLightRef> TslSceneGraph::CollectLights(const EvVector3& position, float searchDistance,
                                                      float extraRange, uint32_t flags, const TslLightRef* extra) {
  std::vector<TslLightRef> chain;
  if (flags & LIGHTS_SUN) chain.push_back({0.0f, &m_sunLight, nullptr});
  if (extra) chain.push_back(*extra);
  if (!(flags & LIGHTS_OBJECTS) || !m_pBlockMaps) return chain;
  const int32_t k = tsl::TruncSat(searchDistance / tsl::CELL_SIZE);
  float sx = position.x, sy = position.y;
  AddWorldOrigin(sx, sy);
  const int32_t cx = tsl::TruncSat(sx / tsl::CELL_SIZE), cy = tsl::TruncSat(sy / tsl::CELL_SIZE);
  const int32_t stamp = NextRaySerial();
  for (int32_t y = cy - k; y <= cy + k; ++y)
    for (int32_t x = cx - k; x <= cx + k; ++x) {
      TslBlockCell* cell = GetCell(x, y, false);
      if (!cell) continue;
      for (TslObject* o : cell->objects) {
        if (!o || o->GetKind() != TslObject::KIND_LIGHT) continue;
        TslObjLight* light = dynamic_cast<TslObjLight*>(o);
        // A light standing in several cells joins once.
        if (!light || light->m_dwRaySerial == static_cast<uint32_t>(stamp)) continue;
        light->m_dwRaySerial = static_cast<uint32_t>(stamp);
        const EvVector3 p = light->GetPosition();
        const float dx = p.x - position.x, dy = p.y - position.y, dz = p.z - position.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float reach = extraRange + light->m_desc.range;
        if (d2 > reach * reach) continue;
        light->m_fDistanceSq = d2;
        const TslLightRef ref{d2, &light->m_desc, light};
        auto at = std::find_if(chain.begin(), chain.end(), [&](const TslLightRef& r) { return r.key > d2; });
        chain.insert(at, ref);
      }
    }
  return chain;
}

EvLightRecord TslSceneGraph::ToLightRecord(const TslLightDesc& d, const float* colour) {
  EvLightRecord r{};
  r.type = static_cast<int32_t>(d.type);
  for (int i = 0; i < 3; ++i) r.color[i] = colour ? colour[i] : d.colour[i];
  r.position = EvVector3(d.position[0], d.position[1], d.position[2]);
  r.direction = EvVector3(d.direction[0], d.direction[1], d.direction[2]);
  r.range = d.range;
  r.attenuation0 = d.attenuation[0];
  r.attenuation1 = d.attenuation[1];
  r.attenuation2 = d.attenuation[2];
  return r;
}

std::vector<EvLightRecord> TslSceneGraph::LightRecordsAt(const EvVector3& position, float searchDistance,
                                                         float extraRange, uint32_t flags) {
  const std::vector<TslLightRef> refs = CollectLights(position, searchDistance, extraRange, flags, nullptr);
  std::vector<EvLightRecord> lights;
  lights.reserve(refs.size());
  for (const TslLightRef& ref : refs) {
    if (!ref.desc) continue;
    if (ref.desc == &m_sunLight) {
      EvLightRecord sun = ToLightRecord(m_sunLight, m_terrainSun);
      sun.direction = m_vSunDir;
      lights.push_back(sun);
    } else {
      lights.push_back(ToLightRecord(*ref.desc, nullptr));
    }
  }
  // Linked once the list no longer moves.
  for (size_t i = 0; i + 1 < lights.size(); ++i) lights[i].next = &lights[i + 1];
  return lights;
}

TslBlockGraph* TslSceneGraph::FindTerrainTile(int32_t tx, int32_t ty, int32_t& localX, int32_t& localY) const {
  int32_t column = 0, row = 0;
  TslBlockGraph* block = dynamic_cast<TslBlockGraph*>(GetBlockTiles(tx, ty, &column, &row));
  if (!block) return nullptr;
  localX = tx + m_iOriginX * 128 - column * 128;
  localY = ty + m_iOriginY * 128 - row * 128;
  return block;
}

void TslSceneGraph::RecalcVertexNormal(int32_t tx, int32_t ty) {
  // Tiles are cut from corner 1 to corner 2, so the vertex meets six
  // neighbours, all found in the three tiles before it: (+1, 0) and
  // (+1, -1) in tile (tx, ty - 1), (0, +1) and (-1, +1) in tile (tx - 1, ty),
  // (0, -1) and (-1, 0) in both those and tile (tx - 1, ty - 1).
  TslTileCorner* below = GetTerrainTile(tx, ty - 1);
  TslTileCorner* left = GetTerrainTile(tx - 1, ty);
  TslTileCorner* diagonal = GetTerrainTile(tx - 1, ty - 1);
  TslTileCorner* own = GetTerrainTile(tx, ty);
  if (!below || !left || !diagonal || !own) return;
  TslTerrainVertex* v = own[0].pVertex;
  // Counter-clockwise seen from above, starting at (+1, 0).
  const EvVector3* ring[6] = {&below[3].pVertex->pos, &left[3].pVertex->pos, &left[2].pVertex->pos,
                              &left[0].pVertex->pos,  &below[0].pVertex->pos, &below[1].pVertex->pos};
  EvVector3 n(0, 0, 0);
  for (int i = 0; i < 6; ++i) {
    const EvVector3& p = *ring[i];
    const EvVector3& q = *ring[(i + 1) % 6];
    const EvVector3 e0(p.x - v->pos.x, p.y - v->pos.y, p.z - v->pos.z);
    const EvVector3 e1(q.x - v->pos.x, q.y - v->pos.y, q.z - v->pos.z);
    EvVector3 c;
    EvVector3_Cross(c, e0, e1);
    n.Set(n.x + c.x, n.y + c.y, n.z + c.z);
  }
  n.Normalize();
  v->normal = n;
}

void TslSceneGraph::RelightVertex(int32_t tx, int32_t ty, int32_t option) {
  (void)option;
  int32_t lx, ly;
  if (TslBlockGraph* block = FindTerrainTile(tx, ty, lx, ly)) block->RelightVertex(lx, ly);
}

TslTileCorner* TslSceneGraph::GetTerrainTile(int32_t tx, int32_t ty) {
  int32_t lx, ly;
  TslBlockGraph* block = FindTerrainTile(tx, ty, lx, ly);
  return block ? block->Tile(lx, ly) : nullptr;
}

uint8_t TslSceneGraph::GetHeightByte(int32_t tx, int32_t ty, int which) {
  int32_t lx, ly;
  TslBlockGraph* block = FindTerrainTile(tx, ty, lx, ly);
  return block && (which == 0 || which == 1) ? block->HeightPair(lx, ly)[which] : 0;
}

void TslSceneGraph::SetHeightByte(int32_t tx, int32_t ty, bool first, bool second, uint8_t value) {
  int32_t lx, ly;
  TslBlockGraph* block = FindTerrainTile(tx, ty, lx, ly);
  if (!block) return;
  if (first) block->HeightPair(lx, ly)[0] = value;
  if (second) block->HeightPair(lx, ly)[1] = value;
}

bool TslSceneGraph::CollectGroundMesh(const EvVector3& corner0, const EvVector3& corner1, EvVector3* vertices,
                                      int32_t& vertexCapacity, uint16_t* indices, int32_t& indexCapacity,
                                      float zOffset) {
  const float minX = std::min(corner0.x, corner1.x), minY = std::min(corner0.y, corner1.y);
  const float maxX = std::max(corner0.x, corner1.x), maxY = std::max(corner0.y, corner1.y);
  int32_t x0, y0, x1, y1;
  WorldToTerrainTile(minX, minY, x0, y0);
  WorldToTerrainTile(maxX, maxY, x1, y1);
  int32_t nv = 0, ni = 0;
  // Indices are 16-bit: a part past that range does not fit either.
  const auto fits = [&](size_t v, size_t i) {
    return nv + static_cast<int64_t>(v) <= vertexCapacity && ni + static_cast<int64_t>(i) <= indexCapacity &&
           nv + static_cast<int64_t>(v) <= 65536;
  };
  bool full = false;
  for (int32_t ty = y0; ty <= y1 && !full; ++ty)
    for (int32_t tx = x0; tx <= x1; ++tx) {
      TslTileCorner* tile = GetTerrainTile(tx, ty);
      if (!tile) continue;
      if (!fits(4, 6)) {
        full = true;
        break;
      }
      for (int k = 0; k < 4; ++k) {
        vertices[nv + k] = tile[k].pVertex->pos;
        vertices[nv + k].z += zOffset;
      }
      static const uint16_t quad[6] = {0, 1, 2, 1, 3, 2};
      for (int k = 0; k < 6; ++k) indices[ni + k] = static_cast<uint16_t>(nv + quad[k]);
      nv += 4;
      ni += 6;
    }
  // Then the walk surfaces of the loaded models standing in the cells under
  // the rectangle (a bridge, a floor), each once.
  int32_t cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
  float ax = minX, ay = minY, bx = maxX, by = maxY;
  AddWorldOrigin(ax, ay);
  AddWorldOrigin(bx, by);
  if (bx >= 0 && by >= 0) {
    cx0 = std::max(0, tsl::TruncSat(std::max(ax, 0.0f) / tsl::CELL_SIZE));
    cy0 = std::max(0, tsl::TruncSat(std::max(ay, 0.0f) / tsl::CELL_SIZE));
    cx1 = tsl::TruncSat(bx / tsl::CELL_SIZE);
    cy1 = tsl::TruncSat(by / tsl::CELL_SIZE);
  }
  std::vector<const TslObjModel*> done;
  for (int32_t cy = cy0; cy <= cy1 && !full; ++cy)
    for (int32_t cx = cx0; cx <= cx1 && !full; ++cx) {
      TslBlockCell* cell = GetCell(cx, cy, false);
      if (!cell) continue;
      for (TslObject* o : cell->objects) {
        if (!o || o->GetKind() != TslObject::KIND_ACTOR || !static_cast<TslObjActor*>(o)->m_bIsModel) continue;
        const TslObjModel* model = static_cast<const TslObjModel*>(o);
        const EV_SkinInstance* mesh = model->GetCollisionMesh(1);
        if (!mesh || !mesh->GetSkin() || std::find(done.begin(), done.end(), model) != done.end()) continue;
        done.push_back(model);
        const std::vector<SkinVertex>& source = mesh->GetVertices();
        size_t count = 0;
        for (const SkinSection& section : mesh->GetSkin()->m_sections) count += section.m_indices.size() / 3 * 3;
        if (!fits(source.size(), count)) {
          full = true;
          break;
        }
        for (size_t i = 0; i < source.size(); ++i) {
          EvVector3_Transform(vertices[nv + static_cast<int32_t>(i)], source[i].position, model->GetMatrix());
          vertices[nv + static_cast<int32_t>(i)].z += zOffset;
        }
        for (const SkinSection& section : mesh->GetSkin()->m_sections)
          for (size_t i = 0; i + 2 < section.m_indices.size(); i += 3)
            for (size_t k = 0; k < 3; ++k) {
              // An index past the vertices (a skin bound from another) points at the first.
              const uint16_t at = section.m_indices[i + k];
              indices[ni++] = static_cast<uint16_t>(nv + (at < source.size() ? at : 0));
            }
        nv += static_cast<int32_t>(source.size());
      }
    }
  vertexCapacity = nv;
  indexCapacity = ni;
  return true;
}

bool TslSceneGraph::CollectGroundMesh(const EvVector3& centre, float halfSize, EvVector3* vertices,
                                      int32_t& vertexCapacity, uint16_t* indices, int32_t& indexCapacity,
                                      float zOffset) {
  const float h = std::fabs(halfSize);
  const EvVector3 low(centre.x - h, centre.y - h, centre.z), high(centre.x + h, centre.y + h, centre.z);
  return CollectGroundMesh(low, high, vertices, vertexCapacity, indices, indexCapacity, zOffset);
}

bool TslSceneGraph::CollectGroundMesh(const float* area, EvVector3* vertices, int32_t& vertexCapacity,
                                      uint16_t* indices, int32_t& indexCapacity, float zOffset) {
  if (!area) {
    vertexCapacity = indexCapacity = 0;
    return true;
  }
  const EvVector3 corner0(area[3] - area[0], area[4] - area[1], area[5] - area[2]);
  const EvVector3 corner1(area[3] + area[0], area[4] + area[1], area[5] + area[2]);
  return CollectGroundMesh(corner0, corner1, vertices, vertexCapacity, indices, indexCapacity, zOffset);
}

float TslSceneGraph::RayTrack(const EvVector3& from, const EvVector3& to, uint32_t flags, float* distance) {
  int32_t c0, r0, c1, r1;
  const bool a = m_pBlockMaps && GridBlock(*this, from.x, from.y, c0, r0);
  const bool b = m_pBlockMaps && GridBlock(*this, to.x, to.y, c1, r1);
  std::vector<TslBlockGraph*> blocks;
  auto add = [&](int32_t col, int32_t row) {
    TslBlockGraph* g = dynamic_cast<TslBlockGraph*>(GetBlockRaw(col, row));
    if (g && std::find(blocks.begin(), blocks.end(), g) == blocks.end()) blocks.push_back(g);
  };
  if (a) add(c0, r0);
  if (b) add(c1, r1);
  if (a && b && c0 != c1 && r0 != r1) {
    add(c1, r0);
    add(c0, r1);
  }
  float best = 1.0f;
  for (TslBlockGraph* g : blocks) {
    const float f = g->RayTrack(from, to, flags, distance);
    if (f < best) best = f;
    if (best <= 0) return 0;
  }
  return best;
}

TslPickNode* TslSceneGraph::AllocPickNode() {
  if (m_pickNodesUsed == m_pickNodes.size()) m_pickNodes.emplace_back();
  TslPickNode* node = &m_pickNodes[m_pickNodesUsed++];
  *node = TslPickNode();
  return node;
}

int32_t TslSceneGraph::PickRay(const EvVector3& origin, const EvVector3& direction, float* distance, int32_t* tx,
                               int32_t* ty, uint32_t flags, TslObject** object) {
  ResetPickNodes();
  float best = 1e10f;
  int32_t result = 0;
  for (TslBlockGraph* g : m_visibleBlocks) {
    float d = 1e10f;
    int32_t lx = 0, ly = 0;
    TslObject* hit = nullptr;
    const int r = g->PickRay(origin, direction, &d, &lx, &ly, flags, &hit, nullptr);
    if (r == 0 || !(d < best)) continue;
    best = d;
    result = r;
    const int32_t per = (flags & TslBlockGraph::RAY_SURFACE) ? tsl::BLOCK_TERRAIN_TILES : tsl::BLOCK_TILES;
    if (tx) *tx = lx + g->GetColumn() * per;
    if (ty) *ty = ly + g->GetRow() * per;
    if (object) *object = hit;
  }
  if (distance) *distance = best;
  return result;
}

int32_t TslSceneGraph::PickSegment(const EvVector3& from, const EvVector3& to, float* distance, int32_t* tx,
                                   int32_t* ty, uint32_t flags, TslObject** object) {
  const EvVector3 dir(to.x - from.x, to.y - from.y, to.z - from.z);
  const float length = dir.Length();
  float d = 1e10f;
  const int32_t r = PickRay(from, dir, &d, tx, ty, flags, object);
  if (distance) *distance = d;
  return r != 0 && d <= length ? r : 0;
}

// ---- draw list -----------------------------------------------------------------

EvVector3 TslSceneGraph::CameraPosition() const {
  if (m_pDevice && m_pDevice->GetCamera()) return m_pDevice->GetCamera()->m_vPosition;
  return m_vCamera;
}

void TslSceneGraph::AddToDrawList(const EvVector3& position, TslObject* object, bool focus) {
  if (!object || IsInDrawList(object)) return;
  // Any kind of object may load itself; a model is loaded only when it has
  // something to draw with.
  TslObjModel* model = dynamic_cast<TslObjModel*>(object);
  if (!object->IsActive() || (model && !model->GetDrawInstance())) object->Load();
  if (model && !model->GetDrawInstance()) return;
  // Ranked where the caller says the object stands this frame.
  const EvVector3 eye = CameraPosition();
  const float dx = position.x - eye.x, dy = position.y - eye.y, dz = position.z - eye.z;
  object->m_fDrawKey = std::sqrt(dx * dx + dy * dy + dz * dz);
  object->m_pDrawPrev = object->m_pDrawNext = nullptr;
  if (!m_pDrawHead) {
    m_pDrawHead = object;
  } else if (object->m_fDrawKey < m_pDrawHead->m_fDrawKey) {
    // After the last element whose key is not smaller.
    TslObject* after = m_pDrawHead;
    while (after->m_pDrawNext && !(after->m_pDrawNext->m_fDrawKey < object->m_fDrawKey)) after = after->m_pDrawNext;
    object->m_pDrawNext = after->m_pDrawNext;
    object->m_pDrawPrev = after;
    if (after->m_pDrawNext) after->m_pDrawNext->m_pDrawPrev = object;
    after->m_pDrawNext = object;
  } else {
    object->m_pDrawNext = m_pDrawHead;
    m_pDrawHead->m_pDrawPrev = object;
    m_pDrawHead = object;
  }
  object->m_bInDrawList = 1;
  if (model) model->m_pLightRefs[0] = nullptr;
  if (model && model->GetInstance()) model->GetInstance()->SetActive(true, false);
  if (focus) m_pFocus = object;
}

void TslSceneGraph::RemoveFromDrawList(TslObject* object) {
  if (!object || !object->m_bInDrawList) return;
  if (object->m_pDrawPrev)
    object->m_pDrawPrev->m_pDrawNext = object->m_pDrawNext;
  else if (m_pDrawHead == object)
    m_pDrawHead = object->m_pDrawNext;
  if (object->m_pDrawNext) object->m_pDrawNext->m_pDrawPrev = object->m_pDrawPrev;
  object->m_pDrawPrev = object->m_pDrawNext = nullptr;
  object->m_bInDrawList = 0;
  if (m_pFocus == object) m_pFocus = nullptr;
}

void TslSceneGraph::RemoveFromDrawListById(uint32_t id) {
  for (TslObject* o = m_pDrawHead; o; o = o->m_pDrawNext)
    if (o->GetUid() == id) {
      RemoveFromDrawList(o);
      return;
    }
}

bool TslSceneGraph::IsInDrawList(const TslObject* object) const {
  for (TslObject* o = m_pDrawHead; o; o = o->m_pDrawNext)
    if (o == object) return true;
  return false;
}

bool TslSceneGraph::IsInDrawListById(uint32_t id) const {
  for (TslObject* o = m_pDrawHead; o; o = o->m_pDrawNext)
    if (o->GetUid() == id) return true;
  return false;
}

void TslSceneGraph::ClearFrameLists() {
  TslObject* o = m_pDrawHead;
  while (o) {
    TslObject* next = o->m_pDrawNext;
    if (TslObjModel* model = dynamic_cast<TslObjModel*>(o))
      if (model->GetInstance()) model->GetInstance()->SetActive(false, false);
    o->m_pDrawPrev = o->m_pDrawNext = nullptr;
    o->m_bInDrawList = 0;
    o = next;
  }
  m_pDrawHead = nullptr;
  m_pFocus = nullptr;
  // The visible cells and the terrain quads with their layer lists go back
  // too; the visible blocks stay for the picks until the next culling.
  m_visibleCells.clear();
  m_quads.clear();
  m_iLayerLists = 0;
}

int32_t TslSceneGraph::AddDynamicObject(TslObject* object) {
  if (!object) return 0;
  const int32_t id = m_iNextDynamic++;
  if (TslObjModel* model = dynamic_cast<TslObjModel*>(object))
    if (model->GetInstance()) model->GetInstance()->SetActive(false, false);
  object->SetUid(static_cast<uint32_t>(id));
  m_dynamic[id] = object;
  return id;
}

void TslSceneGraph::RemoveDynamicObject(int32_t id) { m_dynamic.erase(id); }

TslObject* TslSceneGraph::FindDynamicObject(int32_t id) const {
  auto it = m_dynamic.find(id);
  return it == m_dynamic.end() ? nullptr : it->second;
}

int32_t TslSceneGraph::PickDynamicObject(const EvVector3& origin, const EvVector3& direction) {
  const float length = direction.Length();
  if (!(length > 0)) return 0;
  const EvVector3 end(origin.x + direction.x / length * 10000.0f, origin.y + direction.y / length * 10000.0f,
                      origin.z + direction.z / length * 10000.0f);
  for (auto& kv : m_dynamic) {
    EvVector3 min, max;
    kv.second->GetBoundBox(min, max);
    float t = 0;
    if (EvCollision_SegmentBox(origin, end, min, max, &t)) return kv.first;
  }
  return 0;
}

std::vector<TslObjCellLink>* TslSceneGraph::FindObjectList(uint32_t objectId) {
  auto it = m_cellLinks.find(objectId);
  return it == m_cellLinks.end() ? nullptr : &it->second;
}

TslBlockCell* TslSceneGraph::GetCell(int32_t cx, int32_t cy, bool load) {
  if (cx < 0 || cy < 0 || !m_pBlockMaps) return nullptr;
  const int32_t column = cx / tsl::BLOCK_CELLS, row = cy / tsl::BLOCK_CELLS;
  if (column >= m_iWidth || row >= m_iHeight) return nullptr;
  TslBlockMap* map = GetBlockMapRaw(column, row);
  if (!map || map->m_id == 0) return nullptr;
  if (!map->IsBlockLoaded()) {
    if (!load) return nullptr;
    if (!map->LoadBlockMap(true, true, true, true)) {
      EvAssertFailed("不能载入场景块", __FILE__, 3413);
      return nullptr;
    }
  }
  TslBlockGraph* block = dynamic_cast<TslBlockGraph*>(map->m_pBlock);
  return block ? &block->Cell(cx % tsl::BLOCK_CELLS, cy % tsl::BLOCK_CELLS) : nullptr;
}

TslBlockCell* TslSceneGraph::GetCellAt(float x, float y) {
  float sx = x, sy = y;
  AddWorldOrigin(sx, sy);
  if (!(sx >= 0) || !(sy >= 0)) return nullptr;
  return GetCell(tsl::TruncSat(sx / tsl::CELL_SIZE), tsl::TruncSat(sy / tsl::CELL_SIZE), false);
}

int32_t TslSceneGraph::RemoveObject(TslObject* object) {
  if (!object || object->GetUid() == 0) return 1;
  const uint32_t uid = object->GetUid();
  RemoveFromDrawListById(uid);
  TslBlockMap* map = FindBlockMapByObjectId(uid);
  if (!map) return 0;
  int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  object->GetTileRect(x0, y0, x1, y1);
  // Tile rectangles are cells, grid-relative. An entry refers to the object
  // by its id: the object itself or a placeholder standing for it in a
  // neighbouring block. Counting loads the blocks it covers; removing skips
  // those that are not loaded.
  const auto refers = [uid](const TslObject* o) { return o && o->GetUid() == uid; };
  int32_t count = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x)
      if (TslBlockCell* cell = GetCell(x, y, true))
        count += static_cast<int32_t>(std::count_if(cell->objects.begin(), cell->objects.end(), refers));
  if (count == 0 || !map->m_pBlock) return 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x)
      if (TslBlockCell* cell = GetCell(x, y, false))
        cell->objects.erase(std::remove_if(cell->objects.begin(), cell->objects.end(), refers), cell->objects.end());
  return count;
}

void TslSceneGraph::AddDebugLine(const EvVector3& from, const EvVector3& to) {
  m_debugLines.push_back(from);
  m_debugLines.push_back(to);
}

void TslSceneGraph::DrawDebugLines(ev_graph::EvgDevice* device) {
  if (!device || m_debugLines.size() < 2) return;
  EvMatrix4 world;
  world.SetIdentity();
  device->SetTransform(ev_graph::EVGTS_WORLD, world);
  static const uint32_t kColours[3] = {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u};
  for (size_t i = 0; i + 1 < m_debugLines.size(); i += 2)
    device->DrawLine(m_debugLines[i], m_debugLines[i + 1], &kColours[(i / 2) % 3]);
}

void TslSceneGraph::SetDebugRay(const EvVector3& from, const EvVector3& to) {
  m_debugRay[0] = from;
  m_debugRay[1] = to;
  m_bDebugRay = 1;
}
