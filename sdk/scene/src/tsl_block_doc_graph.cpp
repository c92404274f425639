#include <cstring>
#include <vector>

#include "base/core/ev_assert.h"
#include "base/data/ev_archive.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tsl_terrain_manager.h"

namespace {
constexpr int N = TslBlockGraph::VERTEX_COUNT;

bool Raw(ev_base::EvArchive& ar, void* data, int size) { return ar.Serialize(data, size) == size && !ar.Error(); }
}  // namespace

void TslBlockDocGraph::OnLoaded(bool walk, bool terrain, bool extra, bool detail) {
  (void)walk;
  (void)terrain;
  (void)extra;
  (void)detail;
  Graph()->CollectWeatherAreas();
  Graph()->Build(false, false);
  // The next frame drops the objects the read marked (unknown models).
  Graph()->m_bDeletePending = 1;
}

bool TslBlockDocGraph::SerializeVertices(ev_base::EvArchive& ar, uint32_t v) {
  TslBlockGraph* g = Graph();
  std::vector<uint8_t> heights(N * 2), colours(N * 8), weights(N * 8);
  if (ar.IsStoring()) {
    std::memcpy(heights.data(), g->m_heights, N * 2);
    for (int i = 0; i < N; ++i) {
      std::memcpy(&colours[i * 8], &g->m_vertices[i].colourA, 4);
      std::memcpy(&colours[i * 8 + 4], &g->m_vertices[i].colourB, 4);
      std::memcpy(&weights[i * 8], g->m_vertices[i].weight, 8);
    }
    return tsl_rle::Serialize(ar, heights.data(), N, 2) && tsl_rle::Serialize(ar, colours.data(), N, 8) &&
           tsl_rle::Serialize(ar, weights.data(), N, 8);
  }
  if (v >= 257 && v <= 259) {
    if (!Raw(ar, heights.data(), N * 2)) return false;
  } else if (v >= 260 && v <= 3083) {
    if (!tsl_rle::Serialize(ar, heights.data(), N, 2)) return false;
  } else {
    std::vector<uint8_t> wide(N * 4);
    if (!Raw(ar, wide.data(), N * 4)) return false;
    for (int i = 0; i < N; ++i) {
      heights[i * 2] = wide[i * 4];
      heights[i * 2 + 1] = wide[i * 4 + 1];
    }
  }
  if (v <= 258)
    for (uint8_t& h : heights) h = static_cast<uint8_t>(h >> 1);
  const bool packed = v > 259;
  if (packed ? !tsl_rle::Serialize(ar, colours.data(), N, 8) : !Raw(ar, colours.data(), N * 8)) return false;
  if (packed ? !tsl_rle::Serialize(ar, weights.data(), N, 8) : !Raw(ar, weights.data(), N * 8)) return false;
  std::memcpy(g->m_heights, heights.data(), N * 2);
  for (int i = 0; i < N; ++i) {
    std::memcpy(&g->m_vertices[i].colourA, &colours[i * 8], 4);
    std::memcpy(&g->m_vertices[i].colourB, &colours[i * 8 + 4], 4);
    std::memcpy(g->m_vertices[i].weight, &weights[i * 8], 8);
  }
  return true;
}

bool TslBlockDocGraph::SerializeShadow(ev_base::EvArchive& ar, uint32_t v) {
  TslBlockGraph* g = Graph();
  const int S = TslBlockGraph::SHADOW_BYTES;
  if (ar.IsStoring()) {
    for (int i = 0; i < 3; ++i)
      if (!tsl_rle::Serialize(ar, g->ShadowPlane(i), S, 1)) return false;
    return true;
  }
  std::vector<uint8_t> planes(3 * S);
  if (v <= 259) {
    if (!Raw(ar, planes.data(), S)) return false;
    std::memcpy(&planes[S], planes.data(), S);
    std::memcpy(&planes[2 * S], planes.data(), S);
  } else {
    for (int i = 0; i < 3; ++i)
      if (!tsl_rle::Serialize(ar, &planes[i * S], S, 1)) return false;
  }
  for (int i = 0; i < 3; ++i) std::memcpy(g->ShadowPlane(i), &planes[i * S], S);
  return true;
}

bool TslBlockDocGraph::SerializeLayers(ev_base::EvArchive& ar) {
  TslBlockGraph* g = Graph();
  uint32_t ids[TslBlockGraph::LAYERS];
  for (int i = 0; i < TslBlockGraph::LAYERS; ++i) ids[i] = g->m_layers[i] ? g->m_layers[i]->m_id : g->m_layerIds[i];
  if (!Raw(ar, ids, sizeof ids)) return false;
  if (ar.IsLoading()) {
    TslSceneGraph* scene = g->GetSceneGraph();
    for (int i = 0; i < TslBlockGraph::LAYERS; ++i) {
      g->m_layerIds[i] = ids[i];
      g->m_layers[i] = ids[i] && scene ? scene->GetTerrainManager().FindTexture(ids[i]) : nullptr;
    }
  }
  return true;
}

void TslBlockDocGraph::OnGraphSerializeObject(ev_base::EvArchive& ar, TslBlockCell& cell) {
  uint32_t count = static_cast<uint32_t>(cell.objects.size());
  ar.Serialize(&count, 4);
  if (ar.IsStoring()) {
    for (TslObject* o : cell.objects) {
      if (!o) EvAssertFailed("TslBlockDocGraph::OnGraphSerializeObject NULL OBJECT", __FILE__, __LINE__);
      uint32_t uid = o->GetUid();
      ar.Serialize(&uid, 4);
    }
    return;
  }
  cell.objects.clear();
  for (uint32_t i = 0; i < count && !ar.Error(); ++i) {
    uint32_t uid = 0;
    ar.Serialize(&uid, 4);
    if (ar.Error()) break;
    // A uid the object list lacks is no link.
    if (TslObject* o = Graph()->GetObjMgr().FindObject(uid)) {
      cell.objects.push_back(o);
      if (TslSceneGraph* scene = Graph()->GetSceneGraph()) {
        const int index = static_cast<int>(&cell - &Graph()->Cell(0, 0));
        TslBlockMap* map = Graph()->GetBlockMap();
        const int32_t column = map ? map->m_iColumn : 0, row = map ? map->m_iRow : 0;
        scene->GetObjectList(uid).push_back({column * TslBlockGraph::CELLS + index % TslBlockGraph::CELLS,
                                             row * TslBlockGraph::CELLS + index / TslBlockGraph::CELLS});
      }
    }
  }
}

bool TslBlockDocGraph::SerializeObjects(ev_base::EvArchive& ar, uint32_t v) {
  TslBlockGraph* g = Graph();
  if (!g->GetObjMgr().Serialize(ar)) return false;
  // A block streamed in again names the same cells again: its objects' cell
  // links start afresh rather than pile up at every load.
  if (ar.IsLoading())
    if (TslSceneGraph* scene = g->GetSceneGraph())
      for (const auto& entry : g->GetObjMgr().GetObjects())
        if (std::vector<TslObjCellLink>* links = scene->FindObjectList(entry.first)) links->clear();
  for (int i = 0; i < TslBlockGraph::CELLS * TslBlockGraph::CELLS && !ar.Error(); ++i) {
    TslBlockCell& c = g->Cell(i % 16, i / 16);
    ar.Serialize(&c.min.z, 4);
    ar.Serialize(&c.max.z, 4);
    ar.Serialize(&c.attribute, 1);
    ar.Serialize(&c.flags, 2);
    if (c.flags & 1) ar.Serialize(&c.reference, 2);
    uint8_t n = static_cast<uint8_t>(c.values.size());
    ar.Serialize(&n, 1);
    if (ar.IsLoading()) c.values.assign(n, 0);
    if (n) ar.Serialize(c.values.data(), n * 2);
    if (v > 257) {
      ar.Serialize(&c.waterId, 1);
      ar.Serialize(&c.waterHeight, 1);
      if (ar.IsLoading() && v <= 258) c.waterHeight = static_cast<uint8_t>(c.waterHeight >> 1);
    } else if (ar.IsLoading()) {
      c.waterId = c.waterHeight = 0;
    }
    if (ar.Error()) return false;
    OnGraphSerializeObject(ar, c);
  }
  return ar.Error() == 0;
}

bool TslBlockDocGraph::SerializeBlc(ev_base::EvArchive& ar, bool terrain, bool detail) {
  TslBlockGraph* g = Graph();
  uint32_t magic = BLC_MAGIC, version = VERSION;
  ar.Serialize(&magic, 4);
  ar.Serialize(&version, 4);
  if (ar.Error() || magic != BLC_MAGIC) return false;
  const bool loading = ar.IsLoading();
  const bool wantTerrain = !loading || (terrain && !g->m_bTerrainPresent);
  const bool wantDetail = !loading || (detail && !g->m_bDetailPresent);
  Chunk c;
  // Height range.
  if (!BeginChunk(ar, CHUNK_BLC_RANGE, c)) return false;
  if (wantTerrain) {
    float lo = g->m_boxMin.z, hi = g->m_boxMax.z;
    ar.Serialize(&lo, 4);
    ar.Serialize(&hi, 4);
    if (loading && !ar.Error()) {
      g->m_boxMin.z = lo;
      g->m_boxMax.z = hi;
    }
  }
  if (!EndChunk(ar, c)) return false;
  // Vertices.
  if (!BeginChunk(ar, CHUNK_BLC_VERTICES, c)) return false;
  if (wantTerrain && !SerializeVertices(ar, version)) return false;
  if (!EndChunk(ar, c)) return false;
  // Shadow planes.
  if (!BeginChunk(ar, CHUNK_BLC_SHADOW, c)) return false;
  if (wantDetail && !SerializeShadow(ar, version)) return false;
  if (!EndChunk(ar, c)) return false;
  // Texture layers.
  if (!BeginChunk(ar, CHUNK_BLC_LAYERS, c)) return false;
  if (wantDetail && !SerializeLayers(ar)) return false;
  if (!EndChunk(ar, c)) return false;
  // Objects and cells.
  if (!BeginChunk(ar, CHUNK_BLC_OBJECTS, c)) return false;
  if (wantDetail && !SerializeObjects(ar, version)) return false;
  if (!EndChunk(ar, c)) return false;
  uint32_t tail = BLC_MAGIC;
  ar.Serialize(&tail, 4);
  return ar.Error() == 0;
}
