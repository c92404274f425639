// The drawing half of a skin instance: static buffers for skins that never
// change shape, the per-draw fill of the device's dynamic streams for the
// others, the walk over the material instances of a render kind, and the
// software lighting of the vertices.
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material_instance.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/math/ev_ligth.h"
#include "graph/evg_device.h"
#include "graph/evg_render_stream.h"

using namespace ev_graph;

namespace {

const uint32_t kGreen = 0xFF00FF00u;
const uint32_t kFillWire = 2;

// A layout the material asks for that the vertex writer does not know is
// drawn with the plain one.
int ClampLayout(int32_t layout) { return layout >= 1 && layout <= 3 ? layout : 0; }

// Every index of the section names a vertex of the instance.
bool IndicesFit(const SkinSection& section, size_t vertexCount) {
  return section.m_indices.empty() ||
         EV_SkinInstance::MaxIndex(section.m_indices.data(), section.m_indices.size()) < vertexCount;
}

// Restores the world transform saved for a billboard when it goes.
struct WorldRestore {
  EvgDevice* device = nullptr;
  EvMatrix4 saved;
  ~WorldRestore() {
    if (device) device->SetTransform(EVGTS_WORLD, saved);
  }
};

}  // namespace

namespace {

// The largest of <count> indices, copied to <out> on the way when kCopy.
template <bool kCopy>
uint16_t ScanIndices(uint16_t* out, const uint16_t* indices, size_t count) {
  size_t i = 0;
  uint16_t most = 0;
#ifdef __SSE2__
  if (count >= 8) {
    // Eight at a time: shifted by 0x8000, unsigned order is signed order.
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    __m128i m = _mm_set1_epi16(int16_t(0x8000));
    for (; i + 8 <= count; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
      if (kCopy) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
      m = _mm_max_epi16(m, _mm_xor_si128(v, flip));
    }
    m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    m = _mm_max_epi16(m, _mm_shufflelo_epi16(m, _MM_SHUFFLE(2, 3, 0, 1)));
    most = uint16_t(_mm_cvtsi128_si32(m) ^ 0x8000);
  }
#endif
  for (; i < count; ++i) {
    if (kCopy) out[i] = indices[i];
    most = indices[i] > most ? indices[i] : most;
  }
  return most;
}

}  // namespace

uint16_t EV_SkinInstance::MaxIndex(const uint16_t* indices, size_t count) {
  return ScanIndices<false>(nullptr, indices, count);
}

uint16_t EV_SkinInstance::CopyIndices(uint16_t* out, const uint16_t* indices, size_t count) {
  return ScanIndices<true>(out, indices, count);
}

uint32_t EV_SkinInstance::GetFormat(int layout) const {
  const uint32_t colour = m_pColours ? uint32_t(EVGVF_DIFFUSE) : 0u;
  const uint32_t sets = layout >= 1 && layout <= 3 ? uint32_t(EVGVF_TEX2) : uint32_t(EVGVF_TEX1);
  return uint32_t(EVGVF_XYZ) | uint32_t(EVGVF_NORMAL) | sets | colour;
}

bool EV_SkinInstance::BuildStaticBuffers(EvgDevice* device) {
  if (!device || !m_pSkin || m_vertices.empty() || m_pSkin->m_sections.empty() || m_pStaticVertices) return false;
  if (!m_pSkin->IsOpaqueStatic()) return false;
  EvRenderStream* vs = device->m_pVertexStreams;
  EvRenderStream* is = device->m_pIndexStreams;
  if (!vs || !is) return false;
  m_pDevice = device;
  const uint32_t stride = static_cast<uint32_t>(GetStride(0));
  const uint32_t bytes = static_cast<uint32_t>(m_vertices.size()) * stride;
  // One spare vertex: the pool aligns a part to its stride.
  m_pStaticVertices = vs->CreateStream(bytes + stride, true);
  m_staticVertexBytes = bytes + stride;
  void* out = vs->Lock(&m_staticVertexId, bytes, stride, nullptr, m_pStaticVertices);
  if (out) FillVertices(out, 0);
  vs->Unlock(m_staticVertexId);

  size_t indexCount = 0;
  for (const SkinSection& section : m_pSkin->m_sections) indexCount += section.m_indices.size();
  m_sectionIndexIds.clear();
  if (indexCount) m_pStaticIndices = is->CreateStream(static_cast<uint32_t>(indexCount * 2), true);
  for (const SkinSection& section : m_pSkin->m_sections)
    m_sectionIndexIds.push_back(section.m_indices.empty() ? 0u : FillIndices(device, section, m_pStaticIndices));
  return true;
}

void EV_SkinInstance::RebuildStaticBuffers() {
  if (!m_pStaticVertices) return;
  EvgDevice* device = m_pDevice;
  ReleaseStaticBuffers();
  BuildStaticBuffers(device);
}

void EV_SkinInstance::ReleaseStaticBuffers() {
  if (m_pDevice && m_pStaticVertices && m_pDevice->m_pVertexStreams)
    m_pDevice->m_pVertexStreams->ReleaseStream(m_pStaticVertices);
  if (m_pDevice && m_pStaticIndices && m_pDevice->m_pIndexStreams)
    m_pDevice->m_pIndexStreams->ReleaseStream(m_pStaticIndices);
  m_pStaticVertices = nullptr;
  m_pStaticIndices = nullptr;
  m_staticVertexId = 0;
  m_staticVertexBytes = 0;
  m_sectionIndexIds.clear();
}

uint32_t EV_SkinInstance::FillIndices(EvgDevice* device, const SkinSection& section, EvHWStream* stream,
                                      uint16_t* most) {
  EvRenderStream* is = device ? device->m_pIndexStreams : nullptr;
  if (!is || section.m_indices.empty()) return 0;
  g_actorStats.m_bufferFillTime -= ActorCounter();
  const uint32_t bytes = static_cast<uint32_t>(section.m_indices.size() * 2);
  uint32_t id = 0;
  void* out = is->Lock(&id, bytes, 2, nullptr, stream);
  if (out && most)
    *most = CopyIndices(static_cast<uint16_t*>(out), section.m_indices.data(), section.m_indices.size());
  else if (out)
    std::memcpy(out, section.m_indices.data(), bytes);
  is->Unlock(id);
  g_actorStats.m_bufferFillTime += ActorCounter();
  return out ? id : 0;
}

bool EV_SkinInstance::BindVertices(EvgDevice* device, int layout) {
  EvRenderStream* vs = device->m_pVertexStreams;
  if (!vs) return false;
  const uint32_t stride = static_cast<uint32_t>(GetStride(layout));
  uint32_t id = 0;
  void* out = vs->Lock(&id, static_cast<uint32_t>(m_vertices.size()) * stride, stride, nullptr, nullptr);
  if (out) FillVertices(out, layout);
  vs->Unlock(id);
  return out && device->SetStream(0, id);
}

void EV_SkinInstance::DrawWireFrame(EvgDevice* device) {
  const uint32_t fill = device->GetRenderState(EVGRS_FILL_MODE);
  device->SetRenderState(EVGRS_FILL_MODE, kFillWire);
  EvRenderParam plain;
  plain.stageCount = 1;
  plain.stages[0].colorOp = EVGTOP_SELECTARG1;
  plain.stages[0].colorArg1 = EVGTA_TFACTOR;
  plain.stages[0].alphaOp = EVGTOP_SELECTARG1;
  plain.stages[0].alphaArg1 = EVGTA_TFACTOR;
  plain.textureFactor = kGreen;
  const float green[4] = {0, 1, 0, 1};
  device->SetMaterialRgba(green, green, green, green, 0);
  device->BeginRenderParam(plain);
  DrawAll(device);
  device->EndRenderParam(plain);
  device->SetRenderState(EVGRS_FILL_MODE, fill);
}

int EV_SkinInstance::DrawAll(EvgDevice* device) {
  if (!device || !m_pSkin || m_vertices.empty()) return 0;
  int triangles = 0;
  const uint32_t format = device->GetVertexShader();
  device->SetVertexShader(EVGVF_XYZ | EVGVF_NORMAL | EVGVF_TEX1);
  const int32_t vertexCount = static_cast<int32_t>(m_vertices.size());
  const bool streams = device->m_pVertexStreams && device->m_pIndexStreams;
  bool bound = false;
  for (const SkinSection& section : m_pSkin->m_sections) {
    const int32_t count = static_cast<int32_t>(section.m_indices.size() - section.m_indices.size() % 3);
    if (count < 3) continue;
    if (!IndicesFit(section, m_vertices.size())) {
      GetRootLog()->Error("%s: a section of %s indexes past its %d vertices\n", "EV_SkinInstance::Render",
                   m_pSkin->m_skinName.c_str(), vertexCount);
      continue;
    }
    if (!streams) {
      device->DrawIndexPrimitive(EVGPT_TRIANGLELIST, m_vertices.data(), vertexCount, section.m_indices.data(), count,
                                 count / 3);
      triangles += count / 3;
      continue;
    }
    // Vertices of the plain layout without colours: format 21 whatever the skin carries.
    if (!bound) {
      uint32_t id = 0;
      void* out = device->m_pVertexStreams->Lock(&id, static_cast<uint32_t>(vertexCount) * STRIDE, STRIDE, nullptr,
                                                 nullptr);
      if (out) std::memcpy(out, m_vertices.data(), m_vertices.size() * sizeof(SkinVertex));
      device->m_pVertexStreams->Unlock(id);
      if (!out || !device->SetStream(0, id)) break;
      bound = true;
    }
    const uint32_t indices = FillIndices(device, section);
    if (indices && device->SetIndices(indices)) {
      device->DrawIndexPrimitiveVB(EVGPT_TRIANGLELIST, 0, vertexCount, 0, count / 3);
      triangles += count / 3;
    }
  }
  device->SetVertexShader(format);
  return triangles;
}

void EV_SkinInstance::Render(EvgDevice* device, int kind, bool firstPass) {
  if (!device || !m_pSkin || m_vertices.empty() || m_pSkin->m_sections.empty()) return;
  if (!firstPass && m_pSkin->m_bHidden) {
    DrawWireFrame(device);
    return;
  }
  WorldRestore restore;
  if (m_pSkin->m_bBillboard) {
    device->GetTransform(EVGTS_WORLD, restore.saved);
    restore.device = device;
    EvVector3 pivot(0, 0, 0), placed;
    m_pSkin->GetPivot(pivot);
    EvVector3_Transform(placed, pivot, restore.saved);
    // The camera's axes (the inverse view rotation) at the pivot's place.
    EvMatrix4 world = device->m_matBillboard;
    world.m[12] = placed.x;
    world.m[13] = placed.y;
    world.m[14] = placed.z;
    world.m[15] = 1.0f;
    device->SetTransform(EVGTS_WORLD, world);
  }
  if (!m_pMaterials) return;
  g_actorStats.m_coreRenderTime -= ActorCounter();
  const uint32_t format = device->GetVertexShader();
  const bool streams = device->m_pVertexStreams && device->m_pIndexStreams;
  const bool isStatic = m_pStaticVertices != nullptr;
  if (isStatic) {
    device->SetStream(0, m_staticVertexId);
    device->SetVertexShader(GetFormat(0));
  }
  int filled = -1;
  const size_t sections = m_pSkin->m_sections.size();
  for (EV_MtlInstance* inst : m_pMaterials->m_instances) {
    if (!inst->m_bEnabled) continue;
    if (kind != EV_PASS_ALL && inst->IsTransparent() == (kind == EV_PASS_OPAQUE)) continue;
    const int32_t index = inst->GetSectionIndex();
    if (index < 0 || static_cast<size_t>(index) >= sections) continue;
    const SkinSection& section = m_pSkin->m_sections[index];
    if (section.m_indices.empty()) continue;
    // Indices copied for this draw are bounded in the pass that copies them;
    // the others are scanned here.
    const bool copied = streams && !(isStatic && static_cast<size_t>(index) < m_sectionIndexIds.size());
    if (!copied && !IndicesFit(section, m_vertices.size())) {
      PastItsVertices(index);
      continue;
    }
    m_bStreamBound = false;
    if (streams) {
      bool ready = true;
      if (!isStatic) {
        const int layout = ClampLayout(inst->GetMainLayerMode());
        if (layout != filled) {
          ready = BindVertices(device, layout);
          filled = ready ? layout : -1;
        }
        device->SetVertexShader(GetFormat(layout));
      }
      uint16_t most = 0;
      const uint32_t indices = copied ? FillIndices(device, section, nullptr, &most) : m_sectionIndexIds[index];
      if (copied && indices && most >= m_vertices.size()) {
        PastItsVertices(index);
        continue;
      }
      // Bound, the material draws what was checked here without a scan of
      // its own; unbound, it checks the indices it draws itself.
      m_bStreamBound = ready && indices && device->SetIndices(indices);
    }
    inst->Render(device, kind);
    m_bStreamBound = false;
  }
  device->SetVertexShader(format);
  g_actorStats.m_coreRenderTime += ActorCounter();
}

void EV_SkinInstance::PastItsVertices(int section) const {
  GetRootLog()->Error("%s: section %d of %s indexes past its %u vertices\n", "EV_SkinInstance::Render", section,
                      m_pSkin->m_skinName.c_str(), static_cast<unsigned>(m_vertices.size()));
}

void EV_SkinInstance::LightVertices(const EvMatrix43& matrix, std::vector<uint32_t>& out, const EvVector3& ambient,
                                    const EvLightRecord* lights) {
  if (!m_pSkin) return;
  // Posed at frame 0 in a copy, so that the pose on show stays as it is.
  std::vector<SkinVertex> posed = m_vertices;
  float alpha = 1.0f;
  m_pSkin->Deform(0.0f, posed, alpha, true);
  EvMatrix43 normals = matrix;
  normals.row[3].Set(0, 0, 0);
  MaterialColours colours;
  colours.emissive[0] = colours.emissive[1] = colours.emissive[2] = 0.0f;
  EV_MtlInstStandard* first =
      m_pMaterials && !m_pMaterials->m_instances.empty() ? dynamic_cast<EV_MtlInstStandard*>(m_pMaterials->m_instances[0])
                                                         : nullptr;
  if (first) colours = first->m_value.colours;
  const float* a = colours.ambient;
  const float* d = colours.diffuse;
  const float* e = colours.emissive;
  out.reserve(out.size() + posed.size());
  for (const SkinVertex& v : posed) {
    EvVector3 p, n;
    EvVector3_MulMatrix33(p, v.position, matrix);
    p.Set(p.x + matrix.row[3].x, p.y + matrix.row[3].y, p.z + matrix.row[3].z);
    EvVector3_MulMatrix33(n, v.normal, normals);
    out.push_back(LightVertexList(p, n, a[0], a[1], a[2], d[0], d[1], d[2], e[0], e[1], e[2], ambient, lights,
                                  d[3]));
  }
}
