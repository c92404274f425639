// Culling of a frame: the visible blocks and cells, the terrain quads at four
// detail levels with their cracks closed towards coarser cells, the texture
// layer lists, the objects of the visible cells with distance fading, the
// water quads and the four terrain shadow-map slots.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/math/ev_camera.h"
#include "graph/evg_device.h"
#include "base/math/evm_frustum.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_obj_catalog.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tsl_water_manager.h"

namespace {

constexpr int32_t kCellTiles = TslBlockGraph::CELL_TILES;
constexpr int32_t kTiles = TslBlockGraph::TERRAIN_TILES;
// Ground closer than this below the water surface needs the water drawn per
// terrain tile, so the shore follows the ground.
constexpr float kShoreDepth = 40.0f;
constexpr float kBlockSize = 5120.0f;

// The terrain vertex at block-local vertex coordinates 0..128 (the far
// edges are the corners of the last tiles, which may be a neighbour's).
const TslTerrainVertex* VertexAt(TslBlockGraph* block, int32_t vx, int32_t vy) {
  vx = std::max(0, std::min(vx, kTiles));
  vy = std::max(0, std::min(vy, kTiles));
  const int corner = (vx == kTiles ? 1 : 0) | (vy == kTiles ? 2 : 0);
  return block->Tile(std::min(vx, kTiles - 1), std::min(vy, kTiles - 1))[corner].pVertex;
}

float HeightAt(TslBlockGraph* block, int32_t vx, int32_t vy) { return VertexAt(block, vx, vy)->pos.z; }

uint8_t FadeAlpha(float d, float factor, float view, float fade) {
  const float span = factor * (view - fade);
  if (!(span > 0.0f)) return 100;  // no fade band: shown whole up to the view distance
  const float a = (factor * view - d) * 100.0f / span;
  return static_cast<uint8_t>(a < 0.0f ? 0.0f : a > 100.0f ? 100.0f : a);
}

}  // namespace

int TslSceneGraph::DetailLevel(int32_t d, const int32_t thresholds[3]) {
  if (d < thresholds[0]) return 0;
  if (d < thresholds[1]) return 1;
  if (d < thresholds[2]) return 2;
  return 3;
}

TslSceneGraph::LayerList& TslSceneGraph::NextLayerList(TslBlockGraph* block, int layer,
                                                       const TslTerrainTexture* record) {
  // Lists are reused across frames; their quad storage is kept.
  if (m_iLayerLists == static_cast<int32_t>(m_layerLists.size())) m_layerLists.emplace_back();
  LayerList& list = m_layerLists[static_cast<size_t>(m_iLayerLists++)];
  list.block = block;
  list.layer = layer;
  list.record = record;
  list.quads.clear();
  return list;
}

void TslSceneGraph::Cull(const ev_base::EvCamera* frustum) {
  ClearFrameLists();
  m_visibleBlocks.clear();
  m_visibleCells.clear();
  m_quads.clear();
  m_iLayerLists = 0;
  m_iWaterLists = 0;
  m_plantBatch.clear();
  NextLayerList(nullptr, -1, nullptr);  // the default layer

  for (int32_t row = 0; row < m_iHeight; ++row)
    for (int32_t col = 0; col < m_iWidth; ++col) {
      TslBlockGraph* block = dynamic_cast<TslBlockGraph*>(GetBlockRaw(col, row));
      if (!block || !block->IsLoaded()) continue;
      if (block->m_bDeletePending) {
        // Loaded since the last frame, or one of its models could not be
        // loaded: drop the objects marked, seen or not.
        block->GetObjMgr().RemoveDeleted();
        block->m_bDeletePending = 0;
      }
      if (frustum && !frustum->IsBoxVisible(block->m_boxMin, block->m_boxMax)) continue;
      if (std::find(m_visibleBlocks.begin(), m_visibleBlocks.end(), block) == m_visibleBlocks.end())
        m_visibleBlocks.push_back(block);
    }

  const EvVector3 eye = frustum ? frustum->m_vPosition : CameraPosition();
  int32_t camX = 0, camY = 0;
  WorldToTerrainTile(eye.x, eye.y, camX, camY);
  EvFrustum planes;
  if (frustum) planes.FromCamera(frustum);
  for (TslBlockGraph* block : m_visibleBlocks) {
    // Eight layer lists per block, in layer order, right after the default.
    const int32_t first = m_iLayerLists;
    for (int layer = 0; layer < TslBlockGraph::LAYERS; ++layer) NextLayerList(block, layer, block->m_layers[layer]);
    // The block prepends its cells that meet the frustum to the chain;
    // without one every cell is taken, in the same order.
    TslBlockCell* chain = nullptr;
    if (frustum) {
      block->CollectVisibleCells(planes, chain);
    } else {
      for (int32_t cy = 0; cy < TslBlockGraph::CELLS; ++cy)
        for (int32_t cx = 0; cx < TslBlockGraph::CELLS; ++cx) {
          TslBlockCell& cell = block->Cell(cx, cy);
          cell.pNextVisible = chain;
          chain = &cell;
        }
    }
    std::vector<TslBlockCell*> cells;
    for (TslBlockCell* cell = chain; cell; cell = cell->pNextVisible) {
      cell->pBlock = block;
      cells.push_back(cell);
    }
    // The newest block's cells go first.
    m_visibleCells.insert(m_visibleCells.begin(), cells.begin(), cells.end());
    for (TslBlockCell* cell : cells) {
      CullCell(cell, frustum, camX, camY);
      CullObjects(cell, frustum);
    }
    // Only non-empty layers are chained for drawing.
    int32_t keep = first;
    for (int32_t i = first; i < m_iLayerLists; ++i) {
      if (m_layerLists[static_cast<size_t>(i)].quads.empty()) continue;
      if (i != keep) std::swap(m_layerLists[static_cast<size_t>(keep)], m_layerLists[static_cast<size_t>(i)]);
      ++keep;
    }
    m_iLayerLists = keep;
  }
  if (m_bShadow) UpdateShadowMaps();
}

void TslSceneGraph::CullCell(TslBlockCell* cell, const ev_base::EvCamera* frustum, int32_t camX, int32_t camY) {
  (void)frustum;
  TslBlockGraph* block = cell->pBlock;
  const int32_t cx = cell->firstX, cy = cell->firstY;
  // Detail levels of the cell and of its four neighbours (left, right,
  // above, below), from the cell centre's distance to the camera in tiles.
  int level = 0;
  int side[4] = {0, 0, 0, 0};
  if (m_bDetailLevels && !m_bAttr) {
    const int64_t a = int64_t(block->GetColumn()) * kTiles + cx - camX + 4;
    const int64_t c = int64_t(block->GetRow()) * kTiles + cy - camY + 4;
    auto lv = [this](int64_t d) {
      return DetailLevel(static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX)), m_detailThreshold);
    };
    level = lv(a * a + c * c);
    side[0] = lv(c * c + (a - 8) * (a - 8));
    side[1] = lv(c * c + (a + 8) * (a + 8));
    side[2] = lv(a * a + (c - 8) * (c - 8));
    side[3] = lv(a * a + (c + 8) * (c + 8));
  }
  const int32_t s = 1 << level;
  const int32_t n = kCellTiles / s;
  const uint32_t firstQuad = static_cast<uint32_t>(m_quads.size());
  for (int32_t qy = 0; qy < n; ++qy)
    for (int32_t qx = 0; qx < n; ++qx) {
      const int32_t x0 = cx + qx * s, y0 = cy + qy * s;
      TerrainQuad q;
      q.block = block;
      q.v[0] = block->Tile(x0, y0)[0].pVertex;
      q.v[1] = block->Tile(x0 + s - 1, y0)[1].pVertex;
      q.v[2] = block->Tile(x0, y0 + s - 1)[2].pVertex;
      q.v[3] = block->Tile(x0 + s - 1, y0 + s - 1)[3].pVertex;
      for (int k = 0; k < 4; ++k) q.h[k] = q.v[k]->pos.z;
      m_quads.push_back(q);
    }

  // Cracks: along an edge whose neighbour is coarser, the quads of a pair
  // meet the neighbour's straight edge at its midpoint.
  struct Edge {
    bool alongX;     // the edge runs along x (top and bottom)
    bool far;        // right or bottom edge
    int nearCorner, farCorner;
  };
  static const Edge edges[4] = {
      {false, false, 0, 2}, {false, true, 1, 3}, {true, false, 0, 1}, {true, true, 2, 3}};
  for (int e = 0; e < 4; ++e) {
    if (side[e] <= level) continue;
    const int32_t S = 1 << side[e];
    const Edge& edge = edges[e];
    for (int32_t k = 0; k < n; ++k) {
      const int32_t qx = edge.alongX ? k : (edge.far ? n - 1 : 0);
      const int32_t qy = edge.alongX ? (edge.far ? n - 1 : 0) : k;
      TerrainQuad& q = m_quads[firstQuad + static_cast<uint32_t>(qy * n + qx)];
      // Vertex coordinates along the edge: the fixed one and the moving one.
      const int32_t fixed = edge.alongX ? (edge.far ? cy + kCellTiles : cy) : (edge.far ? cx + kCellTiles : cx);
      const int32_t base = edge.alongX ? cx : cy;
      const int32_t nearAt = base + k * s, farAt = base + (k + 1) * s;
      auto h = [&](int32_t along) {
        return edge.alongX ? HeightAt(block, along, fixed) : HeightAt(block, fixed, along);
      };
      if (k % 2 == 0)
        q.h[edge.farCorner] = 0.5f * (h(nearAt) + h(nearAt + S));
      else
        q.h[edge.nearCorner] = 0.5f * (h(farAt) + h(farAt - S));
    }
  }

  // Texture layers: a quad joins each layer of its block that has a texture
  // and weight at one of its corners; the first layer it joins covers it.
  const uint32_t end = static_cast<uint32_t>(m_quads.size());
  LayerList* lists = nullptr;
  for (int32_t i = m_iLayerLists - TslBlockGraph::LAYERS; i < m_iLayerLists; ++i)
    if (m_layerLists[static_cast<size_t>(i)].block == block && m_layerLists[static_cast<size_t>(i)].layer == 0) {
      lists = &m_layerLists[static_cast<size_t>(i)];
      break;
    }
  for (uint32_t qi = firstQuad; qi < end; ++qi) {
    const TerrainQuad& q = m_quads[qi];
    bool joined = false;
    for (int layer = 0; layer < TslBlockGraph::LAYERS; ++layer) {
      if (!block->m_layers[layer] || !lists) continue;
      LayerQuad lq;
      lq.quad = qi;
      bool any = false;
      for (int k = 0; k < 4; ++k) {
        lq.w[k] = q.v[k]->weight[layer];
        any = any || lq.w[k] != 0;
      }
      if (!any) continue;
      if (!joined) std::memset(lq.w, 0xFF, sizeof lq.w);
      joined = true;
      lists[layer].quads.push_back(lq);
    }
    if (!joined) {
      LayerQuad lq;
      lq.quad = qi;
      std::memset(lq.w, 0xFF, sizeof lq.w);
      m_layerLists[0].quads.push_back(lq);
    }
  }
}

void TslSceneGraph::CullObjects(TslBlockCell* cell, const ev_base::EvCamera* frustum) {
  for (TslObject* o : cell->objects) {
    if (!o || !o->MarkVisited()) continue;
    if (o->GetKind() == TslObject::KIND_DUMMY) {
      o = static_cast<TslObjDummy*>(o)->Resolve();
      if (!o || (o->GetKind() != TslObject::KIND_DUMMY && !o->MarkVisited())) continue;
    }
    switch (o->GetKind()) {
      case TslObject::KIND_AUDIO:
      case TslObject::KIND_LIGHT:
        if (m_bIcon) AddToDrawList(o->GetPosition(), o, false);
        break;
      case TslObject::KIND_ACTOR: {
        EvVector3 min, max;
        o->GetBoundBox(min, max);
        if (frustum && !frustum->IsBoxVisible(min, max)) break;
        TslObjActor* actor = static_cast<TslObjActor*>(o);
        TslObjModel* model = actor->m_bIsModel ? static_cast<TslObjModel*>(actor) : nullptr;
        if (!model || model->GetModelId() == 0) {
          // Actors without model data draw whatever they carry.
          if (actor->GetDrawable()) AddToDrawList(o->GetPosition(), o, false);
          break;
        }
        CullModel(model);
        break;
      }
      default:
        break;
    }
  }
}

void TslSceneGraph::CullModel(TslObjModel* model) {
  if (!m_bModel) return;
  if (!m_bPlant && (model->m_wFlags & 4)) return;
  const TslObjEntry* entry = model->GetEntry();
  if (!entry) return;
  const EvVector3 p = model->GetPosition();
  const float dx = p.x - m_vViewer.x, dy = p.y - m_vViewer.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  const float V = m_fViewDistance, F = m_fFadeStart;
  const bool hasFar = entry->m_hasFarImage != 0;
  const float n = entry->m_nearFactor, f = entry->m_farFactor;
  if (n != 0.0f && d < n * V) {
    model->m_bFar = 0;
    model->m_byDistanceAlpha = (d < n * F || hasFar) ? 100 : FadeAlpha(d, n, V, F);
    // A model that shares its entry's instance has none of its own: the
    // owner's instance is what it draws with.
    auto drawable = [&]() {
      const TslObjModel* owner = entry->m_pInstanceOwner;
      return model->GetDrawable() != nullptr || (m_bSharedModels && entry->m_shared && owner && owner != model &&
                                                 owner->GetInstance() != nullptr && model->IsActive());
    };
    if (!drawable()) model->Load();
    if (!drawable()) return;
  } else if (hasFar && d < f * V) {
    model->m_bFar = 1;
    model->m_byDistanceAlpha = d < f * F ? 100 : FadeAlpha(d, f, V, F);
  } else {
    return;
  }
  if (m_bPlantOpt && entry->m_shared)
    m_plantBatch.push_back(model);
  else
    AddToDrawList(p, model, false);
}

void TslSceneGraph::BuildWaterQuads() {
  m_iWaterLists = 0;
  const int32_t last = kCellTiles - 1;
  for (TslBlockCell* cell : m_visibleCells) {
    if (!cell->waterId) continue;
    // Ids come from block files: those without a water record are skipped.
    if (!m_pWater->IsInUse(cell->waterId) || !m_pWater->GetWater(cell->waterId)) continue;
    WaterList* list = nullptr;
    for (int32_t i = 0; i < m_iWaterLists && !list; ++i)
      if (m_waterLists[static_cast<size_t>(i)].id == cell->waterId) list = &m_waterLists[static_cast<size_t>(i)];
    if (!list) {
      if (m_iWaterLists == static_cast<int32_t>(m_waterLists.size())) m_waterLists.emplace_back();
      list = &m_waterLists[static_cast<size_t>(m_iWaterLists++)];
      list->id = cell->waterId;
      list->quads.clear();
    }
    TslBlockGraph* block = cell->pBlock;
    const float height = cell->waterHeight * 8.0f;
    bool shore = false;
    for (int32_t ty = 0; ty <= last && !shore; ++ty)
      for (int32_t tx = 0; tx <= last && !shore; ++tx) {
        const TslTileCorner* c = block->Tile(cell->firstX + tx, cell->firstY + ty);
        for (int k = 0; k < 4; ++k)
          if (c[k].pVertex->pos.z > height - kShoreDepth) shore = true;
      }
    if (shore) {
      for (int32_t ty = 0; ty <= last; ++ty)
        for (int32_t tx = 0; tx <= last; ++tx) {
          const TslTileCorner* c = block->Tile(cell->firstX + tx, cell->firstY + ty);
          list->quads.push_back({{c[0].pVertex, c[1].pVertex, c[2].pVertex, c[3].pVertex}, height});
        }
    } else {
      const int32_t x0 = cell->firstX, y0 = cell->firstY;
      list->quads.push_back({{block->Tile(x0, y0)[0].pVertex, block->Tile(x0 + last, y0)[1].pVertex,
                              block->Tile(x0, y0 + last)[2].pVertex, block->Tile(x0 + last, y0 + last)[3].pVertex},
                             height});
    }
  }
}

// ---- shadow maps ---------------------------------------------------------------

void TslSceneGraph::UpdateShadowMaps() {
  // The four visible blocks nearest the camera, nearer first.
  const EvVector3 eye = CameraPosition();
  std::vector<std::pair<float, TslBlockGraph*>> ranked;
  for (TslBlockGraph* b : m_visibleBlocks) {
    const float dx = b->GetOriginX() + kBlockSize / 2 - eye.x, dy = b->GetOriginY() + kBlockSize / 2 - eye.y;
    ranked.emplace_back(dx * dx + dy * dy, b);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const std::pair<float, TslBlockGraph*>& a, const std::pair<float, TslBlockGraph*>& b) {
                     return a.first < b.first;
                   });
  if (ranked.size() > SHADOW_SLOTS) ranked.resize(SHADOW_SLOTS);
  auto chosen = [&](const ShadowSlot& s) {
    for (const auto& r : ranked)
      if (r.second == s.block && r.second->GetColumn() == s.column && r.second->GetRow() == s.row) return true;
    return false;
  };
  for (ShadowSlot& s : m_shadowSlots)
    if (s.inUse && !chosen(s)) {
      s.inUse = 0;
      s.block = nullptr;
    }
  for (const auto& r : ranked) {
    bool held = false;
    for (const ShadowSlot& s : m_shadowSlots) held = held || (s.inUse && s.block == r.second);
    if (held) continue;
    for (ShadowSlot& s : m_shadowSlots) {
      if (s.inUse) continue;
      s.inUse = 1;
      s.upload = 1;
      s.block = r.second;
      s.column = r.second->GetColumn();
      s.row = r.second->GetRow();
      break;
    }
  }
  if (!m_pDevice) return;
  for (ShadowSlot& s : m_shadowSlots) {
    if (!s.inUse || !s.block || !s.upload || !s.texture) continue;
    m_shadowUpload.resize(static_cast<size_t>(SHADOW_SIZE) * SHADOW_SIZE);
    const uint8_t* plane = s.block->ShadowPlane(0);
    // Each byte is the darkness: alpha over black.
    for (size_t i = 0; i < m_shadowUpload.size(); ++i) m_shadowUpload[i] = static_cast<uint32_t>(plane[i]) << 24;
    if (m_pDevice->UpdateTextureDynamic(s.texture, m_shadowUpload.data())) s.upload = 0;
  }
}

void TslSceneGraph::OnDeviceLost() {
  for (ShadowSlot& s : m_shadowSlots) s.upload = 1;
}

void TslSceneGraph::HDeviceLost(ev_graph::EvgDevice*) { OnDeviceLost(); }
