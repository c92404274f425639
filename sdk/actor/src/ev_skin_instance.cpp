#include "actor/ev_skin_instance.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material_instance.h"
#include "base/math/evm_collision.h"
#include "graph/evg_graph.h"

EV_OBJECT_IMPLEMENT(EV_SkinInstance, EV_ObjectInst, 0, nullptr)

EV_SkinInstance::EV_SkinInstance()
    : m_fSkinAlpha(1.0f),
      m_pSkin(nullptr),
      m_pColours(nullptr),
      m_firstColour(0),
      m_bNormals(false),
      m_pDevice(nullptr),
      m_pOwner(nullptr),
      m_pMaterials(nullptr),
      m_pStaticVertices(nullptr),
      m_staticVertexId(0),
      m_staticVertexBytes(0),
      m_pStaticIndices(nullptr),
      m_bStreamBound(false) {}

EV_SkinInstance::~EV_SkinInstance() {
  ReleaseMaterials();
  ReleaseStaticBuffers();
}

namespace {
// A material library instance of a library the skin owns (not pooled).
EV_MtlLibInstance* MakeMaterials(EV_MaterialLib* library) {
  if (!library) return nullptr;
  EvEngineActor* engine = EvEngineActor_Get();
  EV_ObjectInst* made = engine ? engine->CreateInstanceFromData(EV_DATA_MATERIAL_LIB, library) : nullptr;
  if (!engine && (made = library->CreateInstance())) {
    made->m_pData = library;
    made->Attach();
  }
  EV_MtlLibInstance* materials = dynamic_cast<EV_MtlLibInstance*>(made);
  if (made && !materials) {
    made->Detach();
    delete made;
  }
  return materials;
}
}  // namespace

void EV_SkinInstance::ReleaseMaterials() {
  if (!m_pMaterials) return;
  // Only a pooled library (SetMaterialLib) holds a reference to give back;
  // the skin's own library is the skin's.
  EvEngineActor* engine = EvEngineActor_Get();
  const EV_ObjectData* data = m_pMaterials->GetData();
  if (engine && data && data->m_kind == EV_OBJKIND_POOLED) {
    engine->DestroyInstance(m_pMaterials);
  } else {
    m_pMaterials->Detach();
    delete m_pMaterials;
  }
  m_pMaterials = nullptr;
}

void EV_SkinInstance::UseMaterials(EV_MtlLibInstance* materials, ev_graph::EvgDevice* device) {
  ReleaseMaterials();
  m_pMaterials = materials;
  if (!m_pMaterials) return;
  m_pMaterials->Bind(device, this);
  m_bNormals = m_pMaterials->HasContent();
}

void EV_SkinInstance::Rebuild() {
  // The graph engine's device; without one, the device it was bound to.
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  UseMaterials(MakeMaterials(m_pSkin ? m_pSkin->m_pMaterialLibrary : nullptr), device ? device : m_pDevice);
}

void EV_SkinInstance::ReacquireMaterials() {
  UseMaterials(MakeMaterials(m_pSkin ? m_pSkin->m_pMaterialLibrary : nullptr), m_pDevice);
}

bool EV_SkinInstance::SetMaterialLib(const char* name) {
  EvEngineActor* engine = EvEngineActor_Get();
  EV_ObjectInst* made = engine && name ? engine->CreateInstance(EV_DATA_MATERIAL_LIB, name) : nullptr;
  if (!made) return false;
  EV_MtlLibInstance* materials = dynamic_cast<EV_MtlLibInstance*>(made);
  if (!materials) {
    engine->DestroyInstance(made);
    return false;
  }
  UseMaterials(materials, m_pDevice);
  return true;
}

void EV_SkinInstance::UpdateMaterials(uint32_t elapsedMs) {
  if (m_pMaterials && m_pSkin && !m_pSkin->m_bHidden) m_pMaterials->Update(elapsedMs);
}

void EV_SkinInstance::Attach() {
  EV_ObjectInst::Attach();
  m_pSkin = dynamic_cast<EV_Skin*>(m_pData);
}

void EV_SkinInstance::Detach() {
  ReleaseMaterials();
  ReleaseStaticBuffers();
  EV_ObjectInst::Detach();
  m_pSkin = nullptr;
}

bool EV_SkinInstance::Bind(EV_ActorInstance* owner, ev_graph::EvgDevice* device) {
  m_pDevice = device;
  m_pOwner = owner;
  ReleaseMaterials();
  if (!m_pSkin) return true;
  if (owner && owner->GetActor()) m_pSkin->LinkActor(owner->GetActor());
  m_pSkin->GetVertices(m_vertices);
  if (m_pSkin->m_bHidden && !m_pSkin->m_bDeformAlways) {
    float dropped = 0;
    m_pSkin->Deform(0.0f, m_vertices, dropped, false);
  }
  UseMaterials(MakeMaterials(m_pSkin->m_pMaterialLibrary), m_pDevice);
  if (m_pSkin->HasVertexColours()) {
    m_pColours = m_pSkin->GetVertexColours();
    m_firstColour = 0;
  }
  return true;
}

void EV_SkinInstance::SetFrame(float frame) {
  if (!m_pSkin || (m_pSkin->m_bHidden && !m_pSkin->m_bDeformAlways)) return;
  g_actorStats.m_skinTime -= ActorCounter();
  float alpha = m_fSkinAlpha;
  if (m_pSkin->Deform(frame, m_vertices, alpha, m_bNormals)) m_fSkinAlpha = alpha;
  g_actorStats.m_skinTime += ActorCounter();
  if (m_pMaterials && !m_pSkin->m_bHidden) m_pMaterials->SetFrame(frame > 0.0f ? (frame < 4.0e9f ? static_cast<uint32_t>(frame) : 4000000000u) : 0u);
}

float EV_SkinInstance::GetAlpha() const {
  const float owner = m_pOwner ? m_pOwner->GetAlphaFactor() : 1.0f;
  return owner * m_fSkinAlpha;
}

bool EV_SkinInstance::SetVertexColours(const std::vector<uint32_t>* colours, uint32_t first) {
  if (m_pSkin && m_pSkin->HasVertexColours()) return false;
  m_pColours = colours;
  m_firstColour = first;
  return true;
}

int EV_SkinInstance::GetStride(int layout) const {
  const bool colours = m_pColours != nullptr;
  if (layout >= 1 && layout <= 3) return colours ? STRIDE_TWO_SETS_COLOUR : STRIDE_TWO_SETS;
  return colours ? STRIDE_COLOUR : STRIDE;
}

void EV_SkinInstance::FillVertices(void* buffer, int layout) const {
  g_actorStats.m_bufferFillTime -= ActorCounter();
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const int stride = GetStride(layout);
  const bool second = layout >= 1 && layout <= 3;
  if (!m_pColours && !second && stride == int(sizeof(SkinVertex))) {
    // The plain layout is the posed vertex as it is kept: position, normal,
    // texture coordinates.
#ifdef __SSE2__
    const __m128i* in = reinterpret_cast<const __m128i*>(m_vertices.data());
    __m128i* to = reinterpret_cast<__m128i*>(out);
    for (size_t i = 0; i < m_vertices.size(); ++i, in += 2, to += 2) {
      const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1);
      _mm_storeu_si128(to, a);
      _mm_storeu_si128(to + 1, b);
    }
#else
    std::memcpy(out, m_vertices.data(), m_vertices.size() * sizeof(SkinVertex));
#endif
    g_actorStats.m_bufferFillTime += ActorCounter();
    return;
  }
  for (size_t i = 0; i < m_vertices.size(); ++i, out += stride) {
    const SkinVertex& v = m_vertices[i];
    uint8_t* p = out;
    std::memcpy(p, &v.position, 24);
    p += 24;
    if (m_pColours) {
      // A colour list shorter than the skin gives white past its end.
      const size_t c = m_firstColour + i;
      const uint32_t colour = c < m_pColours->size() ? (*m_pColours)[c] : 0xFFFFFFFFu;
      std::memcpy(p, &colour, 4);
      p += 4;
    }
    std::memcpy(p, &v.u, 8);
    p += 8;
    if (second) {
      const float uv[3][2] = {{v.normal.x, v.normal.y}, {v.normal.y, v.normal.z}, {v.normal.z, v.normal.x}};
      std::memcpy(p, uv[layout - 1], 8);
    }
  }
  g_actorStats.m_bufferFillTime += ActorCounter();
}

void EV_SkinInstance::ClearBox(EvBox& box) {
  box.min.Set(0, 0, 0);
  box.max.Set(0, 0, 0);
}

EvVector3 EV_SkinInstance::DecodePosition(const int16_t packed[3]) {
  return EvVector3(packed[0] / 100.0f, packed[1] / 100.0f, packed[2] / 100.0f);
}

EvVector3 EV_SkinInstance::DecodeNormal(uint32_t packed) { return EvUnpackSkinNormal(packed); }

void EV_SkinInstance::DecodeTexCoord(const uint8_t packed[2], float& u, float& v) {
  u = packed[0] / 255.0f;
  v = 1.0f - packed[1] / 255.0f;
}

void EV_SkinInstance::ExtendBox(EvBox& box) const {
  for (const SkinVertex& v : m_vertices)
    for (int k = 0; k < 3; ++k) {
      if (v.position[k] < box.min[k])
        box.min[k] = v.position[k];
      else if (v.position[k] > box.max[k])
        box.max[k] = v.position[k];
    }
}

bool EvMesh_RayIntersect(const EV_SkinInstance& skin, const EvVector3& origin,
                         const EvVector3& direction, float* distance, bool twoSided,
                         EvVector3* normal) {
  const EV_Skin* s = skin.GetSkin();
  if (!s) return false;
  const std::vector<SkinVertex>& v = skin.GetVertices();
  float t = 0;
  for (const SkinSection& section : s->m_sections) {
    const std::vector<uint16_t>& idx = section.m_indices;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      // Indices were checked against the skin when it was read; vertices
      // bound from another skin may be fewer.
      if (idx[i] >= v.size() || idx[i + 1] >= v.size() || idx[i + 2] >= v.size()) continue;
      const EvVector3& a = v[idx[i]].position;
      const EvVector3& b = v[idx[i + 1]].position;
      const EvVector3& c = v[idx[i + 2]].position;
      bool hit = EvCollision_RayTriangle(origin, direction, a, b, c, &t) != 0;
      if (!hit && twoSided) hit = EvCollision_RayTriangle(origin, direction, a, c, b, &t) != 0;
      if (!hit) continue;
      if (distance) *distance = t;
      if (normal) {
        const EvVector3 ab(b.x - a.x, b.y - a.y, b.z - a.z);
        const EvVector3 ac(c.x - a.x, c.y - a.y, c.z - a.z);
        normal->SetCross(ab, ac);
      }
      return true;
    }
  }
  return false;
}
