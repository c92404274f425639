#include "actor/ev_skin.h"

#include <cmath>
#include <cstdio>

#ifdef __SSE2__
#include <xmmintrin.h>
#endif

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_material.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "ev_actor_io.h"

using ev_actor_io::Stream;

EV_OBJECT_IMPLEMENT_ABSTRACT(EV_Skin, EV_ObjectData, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_VaSkin, EV_Skin, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_SkelSkin, EV_Skin, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_SkinSpec, EV_Skin, 0, nullptr)

namespace {

// Smallest stored sizes, for judging counts against what is left.
const uint32_t kMinSection = 13;
const uint32_t kMinVertex = 32;
const uint32_t kMinFrame = 17;
const uint32_t kMinSkelVertex = 25;
const uint32_t kMinInfluence = 30;

// A list count on reading. One that was read whole but cannot be that many
// entries in what is left of the file is refused with a line naming the
// skin and what was counted; a file cut inside the count itself fails
// with the object reader's own line.
bool SkinCount(Stream& io, uint32_t& n, uint32_t minSize, const char* who, const std::string& skin,
               const char* what) {
  if (!io.Loading()) return io.Count(n, minSize);
  io.Value(n);
  if (!io.Ok()) return false;
  if (io.Fits(n, minSize)) return true;
  io.Fail();
  GetRootLog()->Error("%s: [%s] %u %s do not fit in the file\n", who, skin.c_str(), n, what);
  return false;
}

void SkinFlag(Stream& io, bool& flag) {
  uint8_t b = flag ? 1 : 0;
  io.Value(b);
  if (io.Loading() && io.Ok()) flag = b != 0;
}

void Vec(Stream& io, EvVector3& v) {
  io.Value(v.x);
  io.Value(v.y);
  io.Value(v.z);
}

// A list of plain elements: count, then the bytes of each.
template <class T>
void List(Stream& io, std::vector<T>& list) {
  uint32_t n = static_cast<uint32_t>(list.size());
  if (!io.Count(n, sizeof(T))) return;
  if (io.Loading()) list.resize(n);
  if (n) io.Bytes(list.data(), static_cast<int>(n * sizeof(T)));
}

void VecList(Stream& io, std::vector<EvVector3>& list) {
  uint32_t n = static_cast<uint32_t>(list.size());
  if (!io.Count(n, 12)) return;
  if (io.Loading()) list.assign(n, EvVector3(0, 0, 0));
  for (uint32_t i = 0; i < n && io.Ok(); ++i) Vec(io, list[i]);
}

// A position and normal in file order, the v flipped: files hold 1 - v.
void RenderVertex(Stream& io, SkinVertex& v) {
  Vec(io, v.position);
  Vec(io, v.normal);
  io.Value(v.u);
  float flipped = 1.0f - v.v;
  io.Value(flipped);
  if (io.Loading()) v.v = 1.0f - flipped;
}

// x * row0 + y * row1 + z * row2 (+ row3 for a point).
inline void Transform(const EvMatrix43& m, const EvVector3& p, float w, EvVector3& out) {
  out.x += w * (p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + m.row[3].x);
  out.y += w * (p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + m.row[3].y);
  out.z += w * (p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + m.row[3].z);
}

#ifdef __SSE2__
// A row as x, y, z, 0, read without going past its three floats.
inline __m128 Row(const EvVector3& r) {
  return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&r.x)), _mm_load_ss(&r.z));
}

inline void Store(__m128 v, EvVector3& out) {
  _mm_storel_pi(reinterpret_cast<__m64*>(&out.x), v);
  _mm_store_ss(&out.z, _mm_movehl_ps(v, v));
}
#endif

inline void Rotate(const EvMatrix43& m, const EvVector3& p, float w, EvVector3& out) {
  out.x += w * (p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x);
  out.y += w * (p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y);
  out.z += w * (p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z);
}

// A signed field of the given width at the given bit.
inline int SignedField(uint32_t packed, int shift, int bits) {
  const uint32_t mask = (1u << bits) - 1u;
  const uint32_t raw = (packed >> shift) & mask;
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int>(raw ^ sign) - static_cast<int>(sign);
}

// Linking and the dumps are the engine's own business: its "Base" category
// (which still reaches the root's outputs), or the root before there is one.
ev_base::EvLog* EngineLog() {
  ev_base::EvLog* log = GetBaseLog();
  return log ? log : GetRootLog();
}

}  // namespace

EvVector3 EvUnpackSkinNormal(uint32_t packed) {
  return EvVector3(static_cast<float>(SignedField(packed, 0, 11)) / 1000.0f,
                   static_cast<float>(SignedField(packed, 11, 11)) / 1000.0f,
                   static_cast<float>(SignedField(packed, 22, 10)) / 500.0f);
}

// ---- EV_Skin ------------------------------------------------------------------

EV_Skin::EV_Skin() {}

EV_Skin::~EV_Skin() { delete m_pMaterialLibrary; }

bool EV_Skin::Serialize(ev_base::EvArchive& ar) {
  if (!ev_actor_io::Properties(ar, m_properties)) return false;
  Stream io(ar);
  io.Marker();
  io.Text(m_skinName);
  SkinFlag(io, m_bBillboard);
  uint32_t n = static_cast<uint32_t>(m_sections.size());
  if (!SkinCount(io, n, kMinSection, "EV_Skin::Serialize", m_skinName, "sections")) return false;
  if (io.Loading()) m_sections.assign(n, SkinSection());
  for (uint32_t i = 0; i < n && io.Ok(); ++i) {
    SkinSection& s = m_sections[i];
    io.Text(s.m_materialName);
    io.Text(s.m_textureName);
    List(io, s.m_indices);
    io.Marker();
  }
  if (!io.Ok()) return false;
  if (io.Loading()) {
    delete m_pMaterialLibrary;
    m_pMaterialLibrary = nullptr;
    EvClassType* type = ar.ReadClass();
    if (!type || !type->IsDerivedFrom(&EV_MaterialLib::ms_classType)) {
      GetRootLog()->Error("%s: [%s] holds no material library\n", "EV_Skin::Serialize",
                       m_skinName.c_str());
      return false;
    }
    m_pMaterialLibrary = static_cast<EV_MaterialLib*>(ar.ReadObject(type));
    if (!m_pMaterialLibrary) return false;
    m_pMaterialLibrary->m_kind = EV_OBJKIND_EMBEDDED;
  } else {
    // A skin made in memory without materials writes an empty library.
    EV_MaterialLib empty;
    EV_MaterialLib* lib = m_pMaterialLibrary ? m_pMaterialLibrary : &empty;
    if (!ar.WriteObject(lib, true)) return false;
  }
  SkinFlag(io, m_bHidden);
  SkinFlag(io, m_bDeformAlways);
  io.Marker();
  return io.Ok();
}

EV_ObjectInst* EV_Skin::CreateInstance() { return new EV_SkinInstance(); }

void EV_Skin::OnLoaded() {
  if (m_pMaterialLibrary) m_pMaterialLibrary->OnLoaded();
}

void EV_Skin::OnUnload() {
  if (m_pMaterialLibrary) m_pMaterialLibrary->OnUnload();
}

bool EV_Skin::CheckIndices(uint32_t vertexCount) {
  for (const SkinSection& s : m_sections)
    for (uint16_t i : s.m_indices)
      if (i >= vertexCount) {
        GetRootLog()->Error("%s: [%s] index %u beyond %u vertices\n", "EV_Skin::Serialize",
                         m_skinName.c_str(), static_cast<unsigned>(i), vertexCount);
        return false;
      }
  return true;
}

// ---- EV_VaSkin ----------------------------------------------------------------

bool EV_VaSkin::Serialize(ev_base::EvArchive& ar) {
  if (!EV_Skin::Serialize(ar)) return false;
  Stream io(ar);
  SkinFlag(io, m_bFramesHaveNormals);
  SkinFlag(io, m_bFramesHaveTexCoords);
  uint32_t n = static_cast<uint32_t>(m_baseVertices.size());
  if (!SkinCount(io, n, kMinVertex, "EV_VaSkin::Serialize", m_skinName, "vertices")) return false;
  if (io.Loading()) m_baseVertices.resize(n);
  for (uint32_t i = 0; i < n && io.Ok(); ++i) RenderVertex(io, m_baseVertices[i]);
  n = static_cast<uint32_t>(m_frames.size());
  if (!SkinCount(io, n, kMinFrame, "EV_VaSkin::Serialize", m_skinName, "frames")) return false;
  if (io.Loading()) m_frames.assign(n, VaFrame());
  for (uint32_t i = 0; i < n && io.Ok(); ++i) {
    VaFrame& f = m_frames[i];
    List(io, f.m_positions);
    List(io, f.m_normals);
    List(io, f.m_texCoords);
    io.Value(f.m_alpha);
    io.Marker();
  }
  if (m_bBillboard) {
    Vec(io, m_pivot);
    VecList(io, m_framePivots);
  }
  SkinFlag(io, m_bStoredFlag);
  uint8_t more = 0;
  io.Value(more);
  if (io.Ok() && more == 0) {
    List(io, m_colours);
    io.Marker();
  } else if (io.Loading()) {
    m_colours.clear();
  }
  if (!io.Ok()) return false;
  if (!io.Loading()) return true;
  // What Deform and the draw will index must be there.
  const uint32_t vertices = static_cast<uint32_t>(m_baseVertices.size());
  for (size_t i = 0; i < m_frames.size(); ++i) {
    const VaFrame& f = m_frames[i];
    const size_t moved = f.m_positions.size();
    if (moved > vertices || (m_bFramesHaveNormals && f.m_normals.size() < moved) ||
        (m_bFramesHaveTexCoords && f.m_texCoords.size() < moved)) {
      GetRootLog()->Error("%s: [%s] frame %d does not fit %u vertices\n", "EV_VaSkin::Serialize",
                       m_skinName.c_str(), static_cast<int>(i), vertices);
      return false;
    }
  }
  if (m_bBillboard && m_framePivots.size() < m_frames.size()) {
    GetRootLog()->Error("%s: [%s] %d pivots for %d frames\n", "EV_VaSkin::Serialize",
                     m_skinName.c_str(), static_cast<int>(m_framePivots.size()),
                     static_cast<int>(m_frames.size()));
    return false;
  }
  if (!m_colours.empty() && m_colours.size() != vertices) {
    GetRootLog()->Error("%s: [%s] %d colours for %u vertices\n", "EV_VaSkin::Serialize",
                     m_skinName.c_str(), static_cast<int>(m_colours.size()), vertices);
    return false;
  }
  return CheckIndices(vertices);
}

bool EV_VaSkin::GetVertices(std::vector<SkinVertex>& out) {
  out = m_baseVertices;
  return true;
}

bool EV_VaSkin::Deform(float frame, std::vector<SkinVertex>& out, float& alpha, bool) {
  if (m_frames.empty() || !(frame >= 0.0f)) return false;
  // A fractional frame shows the earlier one; there is no blending.
  const float whole = std::trunc(frame);
  if (whole >= static_cast<float>(m_frames.size())) return false;
  const size_t k = static_cast<size_t>(whole);
  const VaFrame& f = m_frames[k];
  const size_t n = f.m_positions.size();
  if (out.size() < n || n > m_baseVertices.size()) return false;
  if ((m_bFramesHaveNormals && f.m_normals.size() < n) ||
      (m_bFramesHaveTexCoords && f.m_texCoords.size() < n) ||
      (m_bBillboard && k >= m_framePivots.size()))
    return false;
  if (m_bBillboard) m_pivot = m_framePivots[k];
  alpha = f.m_alpha;
  for (size_t i = 0; i < n; ++i) {
    SkinVertex& o = out[i];
    const VaFrame::Position& p = f.m_positions[i];
    o.position.Set(p.x / 100.0f, p.y / 100.0f, p.z / 100.0f);
    o.normal = m_bFramesHaveNormals ? EvUnpackSkinNormal(f.m_normals[i]) : m_baseVertices[i].normal;
    if (m_bFramesHaveTexCoords) {
      o.u = f.m_texCoords[i].u / 255.0f;
      o.v = 1.0f - f.m_texCoords[i].v / 255.0f;
    } else {
      o.u = m_baseVertices[i].u;
      o.v = m_baseVertices[i].v;
    }
  }
  g_actorStats.m_vaSkinVertices += static_cast<int32_t>(n);
  return true;
}

bool EV_VaSkin::GetPivot(EvVector3& out) {
  out = m_pivot;
  return true;
}

void EV_VaSkin::Dump() {
  ev_base::EvLog* log = EngineLog();
  log->Info("VaSkin Info\n");
  log->Info("name = %s,rs = %d,ver = %d\n", m_skinName.c_str(), static_cast<int>(m_sections.size()),
            static_cast<int>(m_baseVertices.size()));
}

bool EV_VaSkin::IsOpaqueStatic() {
  if (!m_frames.empty()) return false;
  if (!m_pMaterialLibrary) return true;
  for (EV_Material* m : m_pMaterialLibrary->m_materials)
    if (m->GetMainLayerMode() != 0) return false;
  return true;
}

uint32_t EV_VaSkin::AddVertex(const SkinVertex& vertex, bool withColour, uint32_t colour) {
  auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
  for (size_t i = 0; i < m_baseVertices.size(); ++i) {
    const SkinVertex& v = m_baseVertices[i];
    if (!near(v.position.x, vertex.position.x) || !near(v.position.y, vertex.position.y) ||
        !near(v.position.z, vertex.position.z) || !near(v.normal.x, vertex.normal.x) ||
        !near(v.normal.y, vertex.normal.y) || !near(v.normal.z, vertex.normal.z) ||
        !near(v.u, vertex.u) || !near(v.v, vertex.v))
      continue;
    if (withColour && (i >= m_colours.size() || m_colours[i] != colour)) continue;
    return static_cast<uint32_t>(i);
  }
  m_baseVertices.push_back(vertex);
  if (withColour) {
    // Colours stay one per vertex even when earlier vertices came without.
    m_colours.resize(m_baseVertices.size() - 1, 0xFFFFFFFFu);
    m_colours.push_back(colour);
  }
  return static_cast<uint32_t>(m_baseVertices.size() - 1);
}

// ---- EV_SkelSkin --------------------------------------------------------------

bool EV_SkelSkin::Serialize(ev_base::EvArchive& ar) {
  if (!EV_Skin::Serialize(ar)) return false;
  Stream io(ar);
  uint32_t n = static_cast<uint32_t>(m_vertices.size());
  if (!SkinCount(io, n, kMinSkelVertex, "EV_SkelSkin::Serialize", m_skinName, "vertices")) return false;
  if (io.Loading()) m_vertices.assign(n, SkelVertex());
  for (uint32_t i = 0; i < n && io.Ok(); ++i) {
    SkelVertex& v = m_vertices[i];
    Vec(io, v.m_normal);
    io.Value(v.m_u);
    float flipped = 1.0f - v.m_v;
    io.Value(flipped);
    if (io.Loading()) v.m_v = 1.0f - flipped;
    uint32_t m = static_cast<uint32_t>(v.m_influences.size());
    if (!SkinCount(io, m, kMinInfluence, "EV_SkelSkin::Serialize", m_skinName, "influences")) return false;
    if (io.Loading()) v.m_influences.assign(m, BoneInfluence());
    for (uint32_t j = 0; j < m && io.Ok(); ++j) {
      BoneInfluence& b = v.m_influences[j];
      io.Value(b.m_bone);
      io.Value(b.m_weight);
      Vec(io, b.m_position);
      Vec(io, b.m_normal);
      io.Marker();
    }
    io.Marker();
  }
  io.Marker();
  if (!io.Ok()) return false;
  return !io.Loading() || CheckIndices(static_cast<uint32_t>(m_vertices.size()));
}

bool EV_SkelSkin::GetVertices(std::vector<SkinVertex>& out) {
  out.resize(m_vertices.size());
  for (size_t i = 0; i < m_vertices.size(); ++i) {
    out[i].position.Set(0, 0, 0);
    out[i].normal.Set(0, 0, 0);
    out[i].u = m_vertices[i].m_u;
    out[i].v = m_vertices[i].m_v;
  }
  return true;
}

bool EV_SkelSkin::Deform(float, std::vector<SkinVertex>& out, float& alpha, bool normals) {
  const size_t n = m_vertices.size();
  if (out.size() < n) return false;
  // Bones are known only once linked.
  if (!m_pLinkedActor) return false;
  alpha = 1.0f;
  g_actorStats.m_skelSkinVertices += static_cast<int32_t>(n);
#ifdef __SSE2__
  // The same sums as Transform and Rotate, in the same order, the three
  // axes side by side: the posed vertices are the same to the bit.
  for (size_t i = 0; i < n; ++i) {
    const SkelVertex& v = m_vertices[i];
    SkinVertex& o = out[i];
    __m128 p = _mm_setzero_ps(), nrm = _mm_setzero_ps();
    const size_t count = v.m_influences.size();
    for (const BoneInfluence& b : v.m_influences) {
      if (!b.m_pBone) continue;  // only an influence added after linking
      const __m128 w = _mm_set1_ps(count == 1 ? 1.0f : b.m_weight);
      const EvMatrix43& m = b.m_pBone->m_current;
      __m128 t = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(b.m_position.x), Row(m.row[0])),
                            _mm_mul_ps(_mm_set1_ps(b.m_position.y), Row(m.row[1])));
      t = _mm_add_ps(_mm_add_ps(t, _mm_mul_ps(_mm_set1_ps(b.m_position.z), Row(m.row[2]))), Row(m.row[3]));
      p = _mm_add_ps(p, _mm_mul_ps(w, t));
      if (normals) {
        const EvMatrix43& r = b.m_pBone->m_currentRotation;
        __m128 q = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(b.m_normal.x), Row(r.row[0])),
                              _mm_mul_ps(_mm_set1_ps(b.m_normal.y), Row(r.row[1])));
        q = _mm_add_ps(q, _mm_mul_ps(_mm_set1_ps(b.m_normal.z), Row(r.row[2])));
        nrm = _mm_add_ps(nrm, _mm_mul_ps(w, q));
      }
    }
    Store(p, o.position);
    if (normals)
      Store(nrm, o.normal);
    else
      o.normal = v.m_normal;
  }
  return true;
#endif
  for (size_t i = 0; i < n; ++i) {
    const SkelVertex& v = m_vertices[i];
    SkinVertex& o = out[i];
    EvVector3 p(0, 0, 0);
    EvVector3 nrm(0, 0, 0);
    const size_t count = v.m_influences.size();
    for (const BoneInfluence& b : v.m_influences) {
      if (!b.m_pBone) continue;  // only an influence added after linking
      // A single influence places the vertex whatever its weight.
      const float w = count == 1 ? 1.0f : b.m_weight;
      Transform(b.m_pBone->m_current, b.m_position, w, p);
      if (normals) Rotate(b.m_pBone->m_currentRotation, b.m_normal, w, nrm);
    }
    o.position = p;
    o.normal = normals ? nrm : v.m_normal;
  }
  return true;
}

EV_SkelSkin::~EV_SkelSkin() {
  if (m_pLinkedActor) m_pLinkedActor->RemoveLinkedSkin(this);
}

void EV_SkelSkin::UnlinkActor(EV_Actor* actor) {
  if (!actor || actor != m_pLinkedActor) return;
  for (SkelVertex& v : m_vertices)
    for (BoneInfluence& b : v.m_influences) b.m_pBone = nullptr;
  m_pLinkedActor = nullptr;
}

bool EV_SkelSkin::LinkActor(EV_Actor* actor) {
  if (!actor) return false;
  if (m_pLinkedActor && m_pLinkedActor != actor) {
    EngineLog()->Error("%s: multi link actor error [%s]\n", "EV_SkelSkin::LinkActor",
                     m_skinName.c_str());
    return false;
  }
  for (SkelVertex& v : m_vertices) {
    for (size_t j = 0; j < v.m_influences.size();) {
      BoneInfluence& b = v.m_influences[j];
      b.m_pBone = actor->GetBone(b.m_bone);
      if (b.m_pBone) {
        ++j;
        continue;
      }
      EngineLog()->Error("%s: skin = %s,can't find bone [%d]\n", "EV_SkelSkin::LinkActor",
                       m_key.c_str(), static_cast<int>(b.m_bone));
      v.m_influences.erase(v.m_influences.begin() + static_cast<long>(j));
    }
  }
  m_pLinkedActor = actor;
  actor->AddLinkedSkin(this);
  return true;
}

void EV_SkelSkin::Dump() {
  ev_base::EvLog* log = EngineLog();
  log->Info("SkelSkin Info\n");
  log->Info("name = %s, rs = %d, ver = %d\n", m_skinName.c_str(),
            static_cast<int>(m_sections.size()), static_cast<int>(m_vertices.size()));
  int total = 0;
  for (const SkinSection& s : m_sections) {
    const int tri = static_cast<int>(s.m_indices.size() / 3);
    log->Info("texture = %s, tri = %d\n", s.m_textureName.c_str(), tri);
    total += tri;
  }
  log->Info("total tri = %d\n", total);
  for (const SkelVertex& v : m_vertices) {
    std::string line;
    for (const BoneInfluence& b : v.m_influences) {
      char part[64];
      std::snprintf(part, sizeof part, "idx = %d, weight = %.2f ", static_cast<int>(b.m_bone),
                    static_cast<double>(b.m_weight));
      line += part;
    }
    log->Info("%s\n", line.c_str());
  }
}

// ---- EV_SkinSpec --------------------------------------------------------------

bool EV_SkinSpec::Serialize(ev_base::EvArchive& ar) {
  if (!EV_Skin::Serialize(ar)) return false;
  Stream io(ar);
  io.Value(m_pointsPerRow);
  io.Value(m_subSteps);
  VecList(io, m_points);
  io.Marker();
  return io.Ok();
}
