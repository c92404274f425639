// The shape generator and mesh records: vertex layouts of engine codes,
// size checks, the shapes written through a format's layout, and the record's
// element access, conversion and drawing.
#include "graph/evg_geometry.h"

#include <cstdlib>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/math/ev_math.h"
#include "evg_geometry_shapes.h"
#include "graph/evg_device.h"

namespace ev_graph {
namespace {

// Where the elements of one engine code sit: normal, colour and the first
// texture set follow a three-float position, whatever its kind.
struct FormatLayout {
  uint32_t code;
  int32_t stride;
  int32_t normal;   // -1 when absent
  int32_t diffuse;  // -1 when absent
  int32_t tex;      // offset of set 0 (sets are 8 bytes apart, as many as TexSetCount)
};

// The texture-set bits are a count, not a set of flags: the first of them
// that is set gives the number of sets, and only that many have room in a
// vertex. Every writer and reader of texture sets asks this count.
int32_t TexSetCount(uint32_t code) {
  if (code & EVGVF_TEX1) return 1;
  if (code & EVGVF_TEX2) return 2;
  if (code & EVGVF_TEX3) return 3;
  if (code & EVGVF_TEX4) return 4;
  return 0;
}

int32_t ComputeSize(uint32_t code) {
  int32_t size = 0;
  if (code & EVGVF_XYZ) size += 12;
  if (code & EVGVF_XYZRHW) size += 16;
  if (code & EVGVF_NORMAL) size += 12;
  if (code & EVGVF_DIFFUSE) size += 4;
  return size + 8 * TexSetCount(code);
}

// Filling thousands of vertices of one format works the layout out once.
const FormatLayout& LayoutOf(uint32_t code) {
  static FormatLayout last = {0xFFFFFFFFu, 0, -1, -1, -1};
  if (last.code == code) return last;
  last.code = code;
  last.stride = ComputeSize(code);
  last.normal = (code & EVGVF_NORMAL) ? 12 : -1;
  last.diffuse = (code & EVGVF_DIFFUSE) ? ((code & EVGVF_NORMAL) ? 24 : 12) : -1;
  last.tex = 12 + ((code & EVGVF_NORMAL) ? 12 : 0) + ((code & EVGVF_DIFFUSE) ? 4 : 0);
  return last;
}

// Writes shapes into vertices of one format with one colour.
class FormatSink : public shapes::Sink {
 public:
  FormatSink(uint32_t format, void* vb, uint32_t colour)
      : m_format(format), m_l(LayoutOf(format)), m_vb(static_cast<uint8_t*>(vb)), m_colour(colour) {}
  void SetColour(uint32_t colour) { m_colour = colour; }
  void Vertex(int32_t i, float x, float y, float z, float nx, float ny, float nz, float u, float v) override {
    uint8_t* p = m_vb + static_cast<size_t>(i) * static_cast<size_t>(m_l.stride);
    const float pos[3] = {x, y, z};
    std::memcpy(p, pos, sizeof pos);
    if (m_l.normal >= 0) {
      const float n[3] = {nx, ny, nz};
      std::memcpy(p + m_l.normal, n, sizeof n);
    }
    if (m_l.diffuse >= 0) std::memcpy(p + m_l.diffuse, &m_colour, 4);
    if (m_format & EVGVF_TEX1) {
      const float uv[2] = {u, v};
      std::memcpy(p + m_l.tex, uv, sizeof uv);
    }
  }

 private:
  uint32_t m_format;
  FormatLayout m_l;
  uint8_t* m_vb;
  uint32_t m_colour;
};

// True when both buffers hold the shape.
bool Fits(uint32_t format, uint32_t vbBytes, uint32_t ibBytes, int64_t vertices, int64_t indices, const void* vb,
          const void* ib) {
  if (!vb || !ib || vertices <= 0 || indices <= 0 || vertices > 65536) return false;
  return static_cast<int64_t>(vbBytes) >= vertices * EvgVertexSize(format) &&
         static_cast<int64_t>(ibBytes) >= indices * 2;
}

bool HasTexSet(uint32_t format, int32_t set) { return set >= 0 && set < TexSetCount(format); }

}  // namespace

int32_t EvgVertexSize(uint32_t code) {
  static uint32_t lastCode = 0xFFFFFFFFu;
  static int32_t lastSize = 0;
  if (code != lastCode) {
    lastCode = code;
    lastSize = ComputeSize(code);
  }
  return lastSize;
}

// ---- the generator ----

void EvgGeometry::SetDetail(int32_t level) {
  const int32_t n = level == 0 ? 10 : level == 1 ? 15 : level == 2 ? 30 : 20;
  m_iSlices = m_iStacks = n;
}

bool EvgGeometry::BuildQuad(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float w,
                            float h, uint32_t colour) {
  if (!Fits(format, vbBytes, ibBytes, 4, 6, vb, ib)) return false;
  FormatSink sink(format, vb, colour);
  shapes::Quad(sink, 0, ib, w, h);
  return true;
}

bool EvgGeometry::BuildTrapezoid(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes,
                                 float top, float bottom, float h, uint32_t colour) {
  if (!Fits(format, vbBytes, ibBytes, 4, 6, vb, ib)) return false;
  FormatSink sink(format, vb, colour);
  shapes::Trapezoid(sink, 0, ib, top, bottom, h);
  return true;
}

bool EvgGeometry::BuildBox(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float sx,
                           float sy, float sz, uint32_t colour) {
  if (!Fits(format, vbBytes, ibBytes, 24, 36, vb, ib)) return false;
  FormatSink sink(format, vb, colour);
  shapes::Box(sink, 0, ib, sx, sy, sz);
  return true;
}

bool EvgGeometry::BuildDisc(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float r,
                            float a, float b, uint32_t colour) {
  const int32_t n = m_iSlices;
  if (!Fits(format, vbBytes, ibBytes, n + 2, 3 * n, vb, ib)) return false;
  FormatSink sink(format, vb, colour);
  shapes::Disc(sink, 0, ib, n, r, a, b, 0.0f);
  return true;
}

bool EvgGeometry::BuildTube(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float a,
                            float b, float rb, float rt, float h, uint32_t colour, int32_t mode) {
  const int32_t n = m_iSlices;
  if (!Fits(format, vbBytes, ibBytes, 2 * n + 2, 6 * n, vb, ib)) return false;
  FormatSink sink(format, vb, colour);
  shapes::Tube(sink, 0, ib, n, a, b, rb, rt, h, mode, 0.0f);
  return true;
}

bool EvgGeometry::BuildSphere(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float r,
                              float l0, float l1, float g0, float g1, uint32_t colour, int32_t mode) {
  const int64_t n = m_iSlices, s = m_iStacks;
  if (!Fits(format, vbBytes, ibBytes, (n + 1) * (s + 1), 6 * n * s, vb, ib)) return false;
  FormatSink sink(format, vb, colour);
  shapes::Sphere(sink, 0, ib, m_iSlices, m_iStacks, r, l0, l1, g0, g1, mode);
  return true;
}

bool EvgGeometry::BuildTorus(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float ri,
                             float ro, float a0, float a1, float b0, float b1, uint32_t colour) {
  const int64_t n = m_iSlices, s = m_iStacks;
  if (!Fits(format, vbBytes, ibBytes, 2 * s * (n + 1), 6 * n * s, vb, ib)) return false;
  FormatSink sink(format, vb, colour);
  shapes::Torus(sink, 0, ib, m_iSlices, m_iStacks, ri, ro, a0, a1, b0, b1);
  return true;
}

bool EvgGeometry::BuildArrow(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes,
                             uint32_t colour, int32_t mode) {
  const int32_t n = m_iSlices;
  if (!Fits(format, vbBytes, ibBytes, 6 * n + 8, 18 * n, vb, ib)) return false;
  FormatSink sink(format, vb, colour);
  int32_t base = 0;
  uint16_t* out = ib;
  shapes::Tube(sink, base, out, n, 90.0f, 450.0f, 5.0f, 10.0f, 30.0f, mode, 15.0f);
  base += 2 * n + 2;
  out += 6 * n;
  shapes::Tube(sink, base, out, n, 90.0f, 450.0f, 24.0f, 0.0f, 10.0f, 0, 35.0f);
  base += 2 * n + 2;
  out += 6 * n;
  shapes::Disc(sink, base, out, n, 24.0f, 90.0f, 450.0f, 30.0f);
  base += n + 2;
  out += 3 * n;
  shapes::Disc(sink, base, out, n, 5.0f, 90.0f, 450.0f, 0.0f);
  return true;
}

bool EvgGeometry::BuildClosedCone(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes,
                                  uint32_t coneColour, uint32_t baseColour, int32_t mode) {
  const int32_t n = m_iSlices;
  if (!Fits(format, vbBytes, ibBytes, 3 * n + 4, 9 * n, vb, ib)) return false;
  FormatSink sink(format, vb, coneColour);
  shapes::Tube(sink, 0, ib, n, 90.0f, 450.0f, 24.0f, 0.0f, 10.0f, mode, 5.0f);
  sink.SetColour(baseColour);
  shapes::Disc(sink, 2 * n + 2, ib + 6 * n, n, 24.0f, 90.0f, 450.0f, 0.0f);
  return true;
}

bool EvgGeometry::BuildCircle(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float r,
                              uint32_t colour) {
  return BuildDisc(format, vb, vbBytes, ib, ibBytes, r, 90.0f, 450.0f, colour);
}

bool EvgGeometry::BuildCylinder(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float rb,
                                float rt, float h, uint32_t colour, int32_t mode) {
  return BuildTube(format, vb, vbBytes, ib, ibBytes, 90.0f, 450.0f, rb, rt, h, colour, mode);
}

bool EvgGeometry::BuildCone(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float r,
                            float h, uint32_t colour, int32_t mode) {
  return BuildTube(format, vb, vbBytes, ib, ibBytes, 90.0f, 450.0f, r, 0.0f, h, colour, mode);
}

bool EvgGeometry::BuildFullSphere(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes,
                                  float r, uint32_t colour, int32_t mode) {
  return BuildSphere(format, vb, vbBytes, ib, ibBytes, r, -90.0f, 90.0f, 90.0f, 450.0f, colour, mode);
}

bool EvgGeometry::BuildFullTorus(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes,
                                 float ro, float ri, uint32_t colour) {
  return BuildTorus(format, vb, vbBytes, ib, ibBytes, ri, ro, 0.0f, 360.0f, 0.0f, 360.0f, colour);
}

// ---- mesh records ----

EvgMesh* EvgGeometry::AllocMesh(int32_t kind, uint32_t format, int32_t vertices, int32_t indices) {
  const size_t vbytes = static_cast<size_t>(vertices) * static_cast<size_t>(EvgVertexSize(format));
  auto* m = static_cast<EvgMesh*>(std::malloc(sizeof(EvgMesh) + vbytes + static_cast<size_t>(indices) * 2));
  if (!m) return nullptr;
  m->kind = kind;
  m->format = format;
  m->vertices = reinterpret_cast<uint8_t*>(m + 1);
  m->indices = reinterpret_cast<uint16_t*>(m->vertices + vbytes);
  m->vertexCount = vertices;
  m->indexCount = indices;
  return m;
}

namespace {
// Runs the generator into a fresh record; a generator that refuses frees it.
template <typename F>
EvgMesh* Fill(EvgMesh* m, F build) {
  if (!m) return nullptr;
  const uint32_t vbytes = static_cast<uint32_t>(m->vertexCount * EvgVertexSize(m->format));
  if (!build(m->vertices, vbytes, m->indices, static_cast<uint32_t>(m->indexCount) * 2)) {
    EvgMesh::Free(m);
    return nullptr;
  }
  return m;
}
}  // namespace

EvgMesh* EvgGeometry::CreateQuadMesh(uint32_t format, float w, float h, uint32_t colour) {
  return Fill(AllocMesh(EvgMesh::QUAD, format, 4, 6), [&](void* vb, uint32_t vn, uint16_t* ib, uint32_t in) {
    return BuildQuad(format, vb, vn, ib, in, w, h, colour);
  });
}

EvgMesh* EvgGeometry::CreateTrapezoidMesh(uint32_t format, float top, float bottom, float h, uint32_t colour) {
  return Fill(AllocMesh(EvgMesh::TRAPEZOID, format, 4, 6), [&](void* vb, uint32_t vn, uint16_t* ib, uint32_t in) {
    return BuildTrapezoid(format, vb, vn, ib, in, top, bottom, h, colour);
  });
}

EvgMesh* EvgGeometry::CreateBoxMesh(uint32_t format, float sx, float sy, float sz, uint32_t colour) {
  return Fill(AllocMesh(EvgMesh::BOX, format, 24, 36), [&](void* vb, uint32_t vn, uint16_t* ib, uint32_t in) {
    return BuildBox(format, vb, vn, ib, in, sx, sy, sz, colour);
  });
}

EvgMesh* EvgGeometry::CreateCircleMesh(uint32_t format, float r, uint32_t colour) {
  const int32_t n = m_iSlices;
  return Fill(AllocMesh(EvgMesh::DISC, format, n + 2, 3 * n), [&](void* vb, uint32_t vn, uint16_t* ib, uint32_t in) {
    return BuildCircle(format, vb, vn, ib, in, r, colour);
  });
}

EvgMesh* EvgGeometry::CreateConeMesh(uint32_t format, float r, float h, uint32_t colour, int32_t mode) {
  const int32_t n = m_iSlices;
  return Fill(AllocMesh(EvgMesh::CONE, format, 2 * n + 2, 6 * n),
              [&](void* vb, uint32_t vn, uint16_t* ib, uint32_t in) {
                return BuildCone(format, vb, vn, ib, in, r, h, colour, mode);
              });
}

EvgMesh* EvgGeometry::CreateCylinderMesh(uint32_t format, float rb, float rt, float h, uint32_t colour, int32_t mode) {
  const int32_t n = m_iSlices;
  return Fill(AllocMesh(EvgMesh::CYLINDER, format, 2 * n + 2, 6 * n),
              [&](void* vb, uint32_t vn, uint16_t* ib, uint32_t in) {
                return BuildCylinder(format, vb, vn, ib, in, rb, rt, h, colour, mode);
              });
}

EvgMesh* EvgGeometry::CreateSphereMesh(uint32_t format, float r, uint32_t colour, int32_t mode) {
  const int32_t n = m_iSlices, s = m_iStacks;
  return Fill(AllocMesh(EvgMesh::SPHERE, format, (n + 1) * (s + 1), 6 * n * s),
              [&](void* vb, uint32_t vn, uint16_t* ib, uint32_t in) {
                return BuildFullSphere(format, vb, vn, ib, in, r, colour, mode);
              });
}

EvgMesh* EvgGeometry::CreateTorusMesh(uint32_t format, float ro, float ri, uint32_t colour) {
  const int32_t n = m_iSlices, s = m_iStacks;
  return Fill(AllocMesh(EvgMesh::TORUS, format, 2 * s * (n + 1), 6 * n * s),
              [&](void* vb, uint32_t vn, uint16_t* ib, uint32_t in) {
                return BuildFullTorus(format, vb, vn, ib, in, ro, ri, colour);
              });
}

EvgMesh* EvgGeometry::CreateArrowMesh(uint32_t format, uint32_t colour, int32_t mode) {
  const int32_t n = m_iSlices;
  return Fill(AllocMesh(EvgMesh::ARROW, format, 6 * n + 8, 18 * n),
              [&](void* vb, uint32_t vn, uint16_t* ib, uint32_t in) {
                return BuildArrow(format, vb, vn, ib, in, colour, mode);
              });
}

EvgMesh* EvgGeometry::CreateClosedConeMesh(uint32_t format, uint32_t coneColour, uint32_t baseColour, int32_t mode) {
  const int32_t n = m_iSlices;
  return Fill(AllocMesh(EvgMesh::CLOSED_CONE, format, 3 * n + 4, 9 * n),
              [&](void* vb, uint32_t vn, uint16_t* ib, uint32_t in) {
                return BuildClosedCone(format, vb, vn, ib, in, coneColour, baseColour, mode);
              });
}

EvgMesh* EvgGeometry::CreateMesh(int32_t kind, uint32_t format, const MeshShape& p) {
  switch (kind) {
    case EvgMesh::QUAD: return CreateQuadMesh(format, p.a, p.b, p.colour);
    case EvgMesh::TRAPEZOID: return CreateTrapezoidMesh(format, p.a, p.b, p.c, p.colour);
    case EvgMesh::BOX: return CreateBoxMesh(format, p.a, p.b, p.c, p.colour);
    case EvgMesh::DISC: return CreateCircleMesh(format, p.a, p.colour);
    case EvgMesh::CONE: return CreateConeMesh(format, p.a, p.b, p.colour, p.texMode);
    case EvgMesh::CYLINDER: return CreateCylinderMesh(format, p.a, p.b, p.c, p.colour, p.texMode);
    case EvgMesh::SPHERE: return CreateSphereMesh(format, p.a, p.colour, p.texMode);
    case EvgMesh::TORUS: return CreateTorusMesh(format, p.a, p.b, p.colour);
    case EvgMesh::ARROW: return CreateArrowMesh(format, p.colour, p.texMode);
    case EvgMesh::CLOSED_CONE: return CreateClosedConeMesh(format, p.colour, p.colour2, p.texMode);
    default: return nullptr;
  }
}

// ---- record access ----

namespace {
uint8_t* At(const EvgMesh* m, int32_t i) {
  if (!m || i < 0 || i >= m->vertexCount) return nullptr;
  return m->vertices + static_cast<size_t>(i) * static_cast<size_t>(LayoutOf(m->format).stride);
}
}  // namespace

bool EvgMesh::SetPosition(int32_t i, float x, float y, float z) {
  uint8_t* p = At(this, i);
  if (!p) return false;
  const float v[3] = {x, y, z};
  std::memcpy(p, v, sizeof v);
  return true;
}

bool EvgMesh::GetPosition(int32_t i, float* xyz) const {
  const uint8_t* p = At(this, i);
  if (!p || !xyz) return false;
  std::memcpy(xyz, p, 12);
  return true;
}

bool EvgMesh::SetNormal(int32_t i, float x, float y, float z) {
  uint8_t* p = At(this, i);
  if (!p || !(format & EVGVF_NORMAL)) return false;
  const float v[3] = {x, y, z};
  std::memcpy(p + 12, v, sizeof v);
  return true;
}

bool EvgMesh::GetNormal(int32_t i, float* xyz) const {
  const uint8_t* p = At(this, i);
  if (!p || !xyz || !(format & EVGVF_NORMAL)) return false;
  std::memcpy(xyz, p + 12, 12);
  return true;
}

bool EvgMesh::SetDiffuse(int32_t i, uint32_t colour) {
  uint8_t* p = At(this, i);
  if (!p || !(format & EVGVF_DIFFUSE)) return false;
  std::memcpy(p + LayoutOf(format).diffuse, &colour, 4);
  return true;
}

bool EvgMesh::SetDiffuse(int32_t i, float r, float g, float b, float a) {
  return SetDiffuse(i, MakeArgb(static_cast<int>(r * 255.0f), static_cast<int>(g * 255.0f),
                                static_cast<int>(b * 255.0f), static_cast<int>(a * 255.0f)));
}

uint32_t EvgMesh::GetDiffuse(int32_t i) const {
  const uint8_t* p = At(this, i);
  uint32_t c = 0;
  if (p && (format & EVGVF_DIFFUSE)) std::memcpy(&c, p + LayoutOf(format).diffuse, 4);
  return c;
}

bool EvgMesh::SetTexCoord(int32_t i, int32_t set, float u, float v) {
  uint8_t* p = At(this, i);
  if (!p || !HasTexSet(format, set)) return false;
  const float uv[2] = {u, v};
  std::memcpy(p + LayoutOf(format).tex + 8 * set, uv, sizeof uv);
  return true;
}

bool EvgMesh::GetTexCoord(int32_t i, int32_t set, float* u, float* v) const {
  const uint8_t* p = At(this, i);
  if (!p || !HasTexSet(format, set) || !u || !v) return false;
  float uv[2];
  std::memcpy(uv, p + LayoutOf(format).tex + 8 * set, sizeof uv);
  *u = uv[0];
  *v = uv[1];
  return true;
}

bool EvgMesh::SetIndex(int32_t position, uint16_t index) {
  if (position < 0 || position >= indexCount) return false;
  indices[position] = index;
  return true;
}

uint16_t EvgMesh::GetIndex(int32_t position) const {
  return position >= 0 && position < indexCount ? indices[position] : 0;
}

bool EvgMesh::CopyIndices(void* buffer, uint32_t bytes) const {
  if (!buffer || bytes < static_cast<uint32_t>(indexCount) * 2) return false;
  std::memcpy(buffer, indices, static_cast<size_t>(indexCount) * 2);
  return true;
}

bool EvgMesh::CopyVertices(uint32_t target, void* buffer, uint32_t bytes) const {
  const int32_t tstride = EvgVertexSize(target);
  if (!buffer || static_cast<int64_t>(bytes) < static_cast<int64_t>(vertexCount) * tstride) return false;
  const FormatLayout src = LayoutOf(format);
  if (target == format) {
    std::memcpy(buffer, vertices, static_cast<size_t>(vertexCount) * static_cast<size_t>(src.stride));
    return true;
  }
  const FormatLayout dst = LayoutOf(target);
  auto* out = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i < vertexCount; ++i) {
    const uint8_t* s = vertices + static_cast<size_t>(i) * static_cast<size_t>(src.stride);
    uint8_t* d = out + static_cast<size_t>(i) * static_cast<size_t>(dst.stride);
    std::memcpy(d, s, 12);
    if (src.normal >= 0 && dst.normal >= 0) std::memcpy(d + dst.normal, s + src.normal, 12);
    if (src.diffuse >= 0 && dst.diffuse >= 0) std::memcpy(d + dst.diffuse, s + src.diffuse, 4);
    for (int32_t k = 0; k < 4; ++k)
      if (HasTexSet(format, k) && HasTexSet(target, k)) std::memcpy(d + dst.tex + 8 * k, s + src.tex + 8 * k, 8);
  }
  return true;
}

bool EvgMesh::CopyTo(uint32_t target, void* vb, uint32_t vbBytes, void* ib, uint32_t ibBytes) const {
  if (!ib || ibBytes < static_cast<uint32_t>(indexCount) * 2) return false;
  if (!CopyVertices(target, vb, vbBytes)) return false;
  return CopyIndices(ib, ibBytes);
}

void EvgMesh::Draw(EvgDevice* device) const {
  device->SetVertexShader(format);
  if (!device->DrawIndexPrimitive(EVGPT_TRIANGLELIST, vertices, vertexCount, indices, indexCount, -1))
    EvAssertFailed("DrawIndexPrimitive失败", "evg_geometry.cpp", 241);
}

void EvgMesh::Free(EvgMesh* mesh) { std::free(mesh); }

}  // namespace ev_graph
