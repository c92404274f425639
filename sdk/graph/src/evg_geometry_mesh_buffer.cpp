// Mesh buffers: vertex layouts, the two streams in system memory or device
// buffers, shapes written straight into them, whole-mesh edits, drawing and
// copying.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/math/ev_math.h"
#include "evg_geometry_shapes.h"
#include "graph/evg_device.h"
#include "graph/evg_geometry.h"

namespace ev_graph {
namespace {

int32_t g_slices = 20;
int32_t g_stacks = 20;

// The device's log: the "Graph" category, else the root.
void LogWarn(const char* text) {
  EvBase* base = EvGetBase();
  ev_base::EvLog* root = base ? base->GetRootLog() : nullptr;
  if (!root) return;
  ev_base::SmartPtr<ev_base::EvLog> graph = root->GetChild("Graph");
  (graph.IsNull() ? root : graph.Get())->Warn("%s", text);
}

// Writes every vertex of a shape: its position, normal where the layout has
// one, white where it has a colour, and the co-ordinates in every set.
class LayoutSink : public shapes::Sink {
 public:
  explicit LayoutSink(EvgMeshStream& s) : m_s(s) {}
  void Vertex(int32_t i, float x, float y, float z, float nx, float ny, float nz, float u, float v) override {
    const uint32_t k = static_cast<uint32_t>(i);
    m_s.SetPosition(k, x, y, z);
    m_s.SetNormal(k, nx, ny, nz);
    m_s.SetColor(k, 0xFFFFFFFFu);
    m_s.SetTexCoord(k, u, v, -1);
  }

 private:
  EvgMeshStream& m_s;
};

}  // namespace

// ---- layouts ----

EvgVertexLayout::EvgVertexLayout()
    : stride(0), positionComponents(3), normalOffset(-1), diffuseOffset(-1), texOffset(-1), texSets(0),
      setComponents{}, setOffsets{} {}

bool EvgVertexLayout::FromFormat(uint32_t code) {
  static const uint32_t kKnown[21] = {5, 9, 10, 17, 18, 21, 25, 26, 29, 33, 34, 37, 41, 42, 45, 69, 73, 77, 133, 137, 141};
  if (std::find(std::begin(kKnown), std::end(kKnown), code) == std::end(kKnown)) return false;
  const uint32_t sets = (code & EVGVF_TEX1) ? 1 : (code & EVGVF_TEX2) ? 2 : (code & EVGVF_TEX3) ? 3 : (code & EVGVF_TEX4) ? 4 : 0;
  Build((code & EVGVF_XYZRHW) ? 4 : 3, (code & EVGVF_NORMAL) != 0, (code & EVGVF_DIFFUSE) != 0, sets);
  return true;
}

void EvgVertexLayout::Build(uint32_t p, bool normal, bool diffuse, uint32_t sets, const uint32_t* components) {
  sets = std::min<uint32_t>(sets, MAX_SETS);
  positionComponents = p;
  uint32_t at = 4 * p;
  normalOffset = normal ? static_cast<int32_t>(at) : -1;
  if (normal) at += 12;
  diffuseOffset = diffuse ? static_cast<int32_t>(at) : -1;
  if (diffuse) at += 4;
  texSets = sets;
  texOffset = sets ? static_cast<int32_t>(at) : -1;
  for (uint32_t k = 0; k < MAX_SETS; ++k) {
    setComponents[k] = k < sets ? (components ? std::min<uint32_t>(std::max<uint32_t>(components[k], 1), 4) : 2) : 0;
    setOffsets[k] = k < sets ? at : 0;
    if (k < sets) at += 4 * setComponents[k];
  }
  stride = at;
}

// ---- streams ----

EvgMeshStream::EvgMeshStream(int32_t k, EvgDevice* d)
    : storage(SYSTEM), kind(k), data(nullptr), locked(nullptr), count(0), device(d), m_dataStorage(SYSTEM) {}

EvgMeshStream::~EvgMeshStream() { ReleaseData(); }

uint32_t EvgMeshStream::Bytes() const { return count * (kind == VERTICES ? layout.stride : 2u); }

bool EvgMeshStream::Allocate(uint32_t n) {
  ReleaseData();
  count = n;
  const uint64_t bytes = uint64_t(n) * (kind == VERTICES ? layout.stride : 2u);
  if (bytes > 0x7FFFFFFFu) {
    count = 0;
    return false;
  }
  if (storage == DEVICE && device) {
    void* buffer = nullptr;
    const bool made = kind == VERTICES ? device->CreateVertexBuffer(static_cast<uint32_t>(bytes), &buffer, 0x8)
                                       : device->CreateIndexBuffer(static_cast<uint32_t>(bytes), &buffer, 0x8);
    if (made && buffer) {
      data = buffer;
      m_dataStorage = DEVICE;
      return true;
    }
  }
  // Without a device buffer the data lives in system memory.
  storage = SYSTEM;
  m_dataStorage = SYSTEM;
  data = std::calloc(static_cast<size_t>(bytes ? bytes : 1), 1);
  return data != nullptr;
}

void EvgMeshStream::ReleaseData() {
  if (!data) return;
  if (m_dataStorage == DEVICE && device) {
    if (locked) Unlock();
    const bool ok = kind == VERTICES ? device->ReleaseVertexBuffer(data) : device->ReleaseIndexBuffer(data);
    if (!ok) LogWarn(kind == VERTICES ? "ERROR: Release Vertex Buffer Error.\n" : "ERROR: Release Index Buffer Error.\n");
  } else {
    std::free(data);
  }
  data = nullptr;
  locked = nullptr;
}

void* EvgMeshStream::Lock() {
  if (!data) return nullptr;
  if (m_dataStorage == SYSTEM) return locked = data;
  void* p = nullptr;
  const bool ok = kind == VERTICES ? device->LockVertexBuffer(data, &p, 0, 0, EVGLK_DISCARD)
                                   : device->LockIndexBuffer(data, &p, 0, 0, EVGLK_DISCARD);
  return locked = ok ? p : nullptr;
}

void EvgMeshStream::Unlock() {
  if (locked && m_dataStorage == DEVICE && data) {
    if (kind == VERTICES)
      device->UnLockVertexBuffer(data);
    else
      device->UnLockIndexBuffer(data);
  }
  locked = nullptr;
}

uint8_t* EvgMeshStream::Element(uint32_t i, int32_t offset, uint32_t bytes) const {
  if (!locked || kind != VERTICES || i >= count || offset < 0) return nullptr;
  if (static_cast<uint32_t>(offset) + bytes > layout.stride) return nullptr;
  return static_cast<uint8_t*>(locked) + size_t(i) * layout.stride + static_cast<uint32_t>(offset);
}

bool EvgMeshStream::SetPosition(uint32_t i, float x, float y, float z) {
  uint8_t* p = Element(i, 0, 12);
  if (!p) return false;
  const float v[3] = {x, y, z};
  std::memcpy(p, v, sizeof v);
  return true;
}

bool EvgMeshStream::GetPosition(uint32_t i, EvVector3& out) const {
  const uint8_t* p = Element(i, 0, 12);
  if (!p) return false;
  std::memcpy(&out.x, p, 12);
  return true;
}

bool EvgMeshStream::SetNormal(uint32_t i, float x, float y, float z) {
  uint8_t* p = Element(i, layout.normalOffset, 12);
  if (!p) return false;
  const float v[3] = {x, y, z};
  std::memcpy(p, v, sizeof v);
  return true;
}

bool EvgMeshStream::GetNormal(uint32_t i, EvVector3& out) const {
  const uint8_t* p = Element(i, layout.normalOffset, 12);
  if (!p) return false;
  std::memcpy(&out.x, p, 12);
  return true;
}

bool EvgMeshStream::SetColor(uint32_t i, uint32_t colour) {
  uint8_t* p = Element(i, layout.diffuseOffset, 4);
  if (!p) return false;
  std::memcpy(p, &colour, 4);
  return true;
}

bool EvgMeshStream::SetColor(uint32_t i, float r, float g, float b, float a) {
  return SetColor(i, MakeArgb(static_cast<int>(r * 255.0f), static_cast<int>(g * 255.0f),
                              static_cast<int>(b * 255.0f), static_cast<int>(a * 255.0f)));
}

bool EvgMeshStream::GetColor(uint32_t i, uint32_t* colour) const {
  const uint8_t* p = Element(i, layout.diffuseOffset, 4);
  if (!p || !colour) return false;
  std::memcpy(colour, p, 4);
  return true;
}

void* EvgMeshStream::VertexPtr(uint32_t i) const { return Element(i, 0, 0); }
float* EvgMeshStream::NormalPtr(uint32_t i) const { return reinterpret_cast<float*>(Element(i, layout.normalOffset, 12)); }
uint32_t* EvgMeshStream::ColorPtr(uint32_t i) const {
  return reinterpret_cast<uint32_t*>(Element(i, layout.diffuseOffset, 4));
}
float* EvgMeshStream::TexPtr(uint32_t i) const { return reinterpret_cast<float*>(Element(i, layout.texOffset, 4)); }

bool EvgMeshStream::SetTexCoord(uint32_t i, float u, float v, float w, int32_t set) {
  const float values[4] = {u, v, w, 1.0f};
  if (set < 0) {
    if (layout.texSets == 0 || !Element(i, 0, 0)) return false;
    for (uint32_t k = 0; k < layout.texSets; ++k) {
      uint8_t* p = Element(i, static_cast<int32_t>(layout.setOffsets[k]), 4 * layout.setComponents[k]);
      if (p) std::memcpy(p, values, 4 * layout.setComponents[k]);
    }
    return true;
  }
  if (static_cast<uint32_t>(set) >= layout.texSets) return false;
  uint8_t* p = Element(i, static_cast<int32_t>(layout.setOffsets[set]), 4 * layout.setComponents[set]);
  if (!p) return false;
  std::memcpy(p, values, 4 * layout.setComponents[set]);
  return true;
}

bool EvgMeshStream::GetTexCoord(uint32_t i, int32_t set, float* u, float* v) const {
  if (set < 0 || static_cast<uint32_t>(set) >= layout.texSets || !u || !v) return false;
  const uint8_t* p = Element(i, static_cast<int32_t>(layout.setOffsets[set]), 8);
  if (!p) return false;
  std::memcpy(u, p, 4);
  std::memcpy(v, p + 4, 4);
  return true;
}

bool EvgMeshStream::SetIndex(uint32_t i, uint16_t index) {
  if (!locked || kind != INDICES || i >= count) return false;
  static_cast<uint16_t*>(locked)[i] = index;
  return true;
}

bool EvgMeshStream::GetIndex(uint32_t i, uint16_t* index) const {
  if (!locked || kind != INDICES || i >= count || !index) return false;
  *index = static_cast<const uint16_t*>(locked)[i];
  return true;
}

// ---- the buffer ----

EvgMeshBuffer::EvgMeshBuffer(EvgDevice* device)
    : m_dwFormat(25),
      m_pDevice(device),
      m_dwVertexCount(0),
      m_dwTriangleCount(0),
      m_dwIndexCount(0),
      m_vertices(EvgMeshStream::VERTICES, device),
      m_indices(EvgMeshStream::INDICES, device),
      m_iStorage(0) {
  m_vertices.layout.FromFormat(m_dwFormat);
  m_layout = m_vertices.layout;
}

EvgMeshBuffer::~EvgMeshBuffer() { Release(); }

void EvgMeshBuffer::SetDetail(int32_t level) {
  g_slices = g_stacks = level == 0 ? 10 : level == 1 ? 15 : level == 2 ? 30 : 20;
}
int32_t EvgMeshBuffer::GetSlices() { return g_slices; }
int32_t EvgMeshBuffer::GetStacks() { return g_stacks; }

void EvgMeshBuffer::SetStorage(int32_t storage) {
  m_iStorage = storage;
  m_vertices.storage = storage;
  m_indices.storage = storage;
}

void EvgMeshBuffer::SetVertexFormat(uint32_t code) {
  m_dwFormat = code;
  m_vertices.layout.FromFormat(code);
  m_layout = m_vertices.layout;
}

bool EvgMeshBuffer::Allocate(uint32_t vertexCount, uint32_t triangleCount, uint32_t indexCount) {
  m_vertices.ReleaseData();
  m_indices.ReleaseData();
  m_vertices.storage = m_indices.storage = m_iStorage;
  m_dwVertexCount = vertexCount;
  m_dwTriangleCount = triangleCount;
  m_dwIndexCount = indexCount;
  m_vertices.count = m_indices.count = 0;
  if (vertexCount) m_vertices.Allocate(vertexCount);
  if (indexCount) m_indices.Allocate(indexCount);
  if (vertexCount && indexCount) {
    // Both streams live in the same kind of memory.
    if (m_vertices.storage != m_indices.storage) {
      EvgMeshStream& device = m_vertices.storage == EvgMeshStream::DEVICE ? m_vertices : m_indices;
      const uint32_t n = device.count;
      device.ReleaseData();
      device.storage = EvgMeshStream::SYSTEM;
      device.Allocate(n);
    }
    m_iStorage = (m_vertices.storage == EvgMeshStream::DEVICE && m_indices.storage == EvgMeshStream::DEVICE) ? 1 : 0;
  } else if (vertexCount) {
    m_iStorage = m_vertices.storage;
  } else if (indexCount) {
    m_iStorage = m_indices.storage;
  }
  return true;
}

void EvgMeshBuffer::Release() {
  m_vertices.ReleaseData();
  m_indices.ReleaseData();
  m_vertices.count = m_indices.count = 0;
  m_dwVertexCount = m_dwTriangleCount = m_dwIndexCount = 0;
}

namespace {
// Allocates, then runs the shape with both streams locked.
template <typename F>
bool MeshFill(EvgMeshBuffer& b, uint32_t vertices, uint32_t triangles, F shape) {
  if (vertices == 0 || vertices > 65536 || triangles == 0) {
    b.Release();
    return false;
  }
  b.Allocate(vertices, triangles, triangles * 3);
  void* v = b.Vertices().Lock();
  auto* i = static_cast<uint16_t*>(b.Indices().Lock());
  if (!v || !i) {
    b.Vertices().Unlock();
    b.Indices().Unlock();
    return false;
  }
  LayoutSink sink(b.Vertices());
  shape(sink, i);
  b.Vertices().Unlock();
  b.Indices().Unlock();
  return true;
}
}  // namespace

bool EvgMeshBuffer::CreateQuad(float w, float h) {
  return MeshFill(*this, 4, 2, [&](shapes::Sink& s, uint16_t* ib) { shapes::Quad(s, 0, ib, w, h); });
}

bool EvgMeshBuffer::CreateGrid(float w, float h, int32_t c, int32_t r) {
  c = std::max(c, 1);
  r = std::max(r, 1);
  const uint64_t vertices = uint64_t(r + 1) * uint64_t(c + 1);
  if (vertices > 65536) return false;
  return MeshFill(*this, static_cast<uint32_t>(vertices), static_cast<uint32_t>(2 * c * r),
              [&](shapes::Sink& s, uint16_t* ib) { shapes::Grid(s, ib, w, h, c, r); });
}

bool EvgMeshBuffer::CreateTrapezoid(float top, float bottom, float h) {
  return MeshFill(*this, 4, 2, [&](shapes::Sink& s, uint16_t* ib) { shapes::Trapezoid(s, 0, ib, top, bottom, h); });
}

bool EvgMeshBuffer::CreateBox(float sx, float sy, float sz) {
  return MeshFill(*this, 24, 12, [&](shapes::Sink& s, uint16_t* ib) { shapes::Box(s, 0, ib, sx, sy, sz); });
}

bool EvgMeshBuffer::CreateStrip(int32_t n, float w, float h) {
  if (n < 1 || n > 16384) {
    Release();
    return false;
  }
  return MeshFill(*this, static_cast<uint32_t>(4 * n), static_cast<uint32_t>(2 * n),
              [&](shapes::Sink& s, uint16_t* ib) { shapes::Strip(s, ib, n, w, h); });
}

bool EvgMeshBuffer::CreateDisc(float r, float a, float b) {
  const int32_t n = g_slices;
  return MeshFill(*this, static_cast<uint32_t>(n + 2), static_cast<uint32_t>(n),
              [&](shapes::Sink& s, uint16_t* ib) { shapes::Disc(s, 0, ib, n, r, a, b, 0.0f); });
}

bool EvgMeshBuffer::CreateTube(float a, float b, float rb, float rt, float h) {
  const int32_t n = g_slices;
  return MeshFill(*this, static_cast<uint32_t>(2 * n + 2), static_cast<uint32_t>(2 * n),
              [&](shapes::Sink& s, uint16_t* ib) { shapes::Tube(s, 0, ib, n, a, b, rb, rt, h, 0, 0.0f); });
}

bool EvgMeshBuffer::CreateSphere(float r, float l0, float l1, float g0, float g1) {
  const int32_t n = g_slices, st = g_stacks;
  return MeshFill(*this, static_cast<uint32_t>((n + 1) * (st + 1)), static_cast<uint32_t>(2 * n * st),
              [&](shapes::Sink& s, uint16_t* ib) { shapes::Sphere(s, 0, ib, n, st, r, l0, l1, g0, g1, 0); });
}

bool EvgMeshBuffer::CreateTorus(float ri, float ro, float a0, float a1, float b0, float b1) {
  const int32_t n = g_slices, st = g_stacks;
  return MeshFill(*this, static_cast<uint32_t>(2 * st * (n + 1)), static_cast<uint32_t>(2 * n * st),
              [&](shapes::Sink& s, uint16_t* ib) { shapes::Torus(s, 0, ib, n, st, ri, ro, a0, a1, b0, b1); });
}

// ---- edits ----

template <typename F>
void EvgMeshBuffer::ForEachVertex(F f) {
  if (!m_vertices.Lock()) return;
  for (uint32_t i = 0; i < m_vertices.count; ++i) f(i);
  m_vertices.Unlock();
}

void EvgMeshBuffer::SetColor(int32_t r, int32_t g, int32_t b, int32_t a) {
  const uint32_t c = MakeArgb(r, g, b, a);
  ForEachVertex([&](uint32_t i) { m_vertices.SetColor(i, c); });
}

void EvgMeshBuffer::SetColor(float r, float g, float b, float a) {
  SetColor(static_cast<int32_t>(r * 255.0f), static_cast<int32_t>(g * 255.0f), static_cast<int32_t>(b * 255.0f),
           static_cast<int32_t>(a * 255.0f));
}

void EvgMeshBuffer::SetGradient(int32_t r, int32_t g, int32_t b) {
  const int32_t quads = static_cast<int32_t>(m_vertices.count / 4);
  if (quads == 0) return;
  ForEachVertex([&](uint32_t i) {
    const int32_t q = static_cast<int32_t>(i / 4), k = static_cast<int32_t>(i % 4);
    const int32_t a = (k == 0 || k == 3) ? 255 * (quads - q) / (2 * quads) : (255 * (quads - q) - 255) / (2 * quads);
    if (q < quads) m_vertices.SetColor(i, MakeArgb(r, g, b, a));
  });
}

void EvgMeshBuffer::SetGradient(float r, float g, float b) {
  SetGradient(static_cast<int32_t>(r * 255.0f), static_cast<int32_t>(g * 255.0f), static_cast<int32_t>(b * 255.0f));
}

void EvgMeshBuffer::Translate(float dx, float dy, float dz) {
  ForEachVertex([&](uint32_t i) {
    EvVector3 p;
    if (m_vertices.GetPosition(i, p)) m_vertices.SetPosition(i, p.x + dx, p.y + dy, p.z + dz);
  });
}

void EvgMeshBuffer::Transform(EvMatrix4 matrix) {
  ForEachVertex([&](uint32_t i) {
    EvVector3 p, out;
    if (!m_vertices.GetPosition(i, p)) return;
    EvVector3_Transform(out, p, matrix);
    m_vertices.SetPosition(i, out);
  });
}

void EvgMeshBuffer::OffsetTexCoords(float du, float dv, int32_t set) {
  ForEachVertex([&](uint32_t i) {
    float u, v;
    if (m_vertices.GetTexCoord(i, set, &u, &v)) m_vertices.SetTexCoord(i, u + du, v + dv, set);
  });
}

void EvgMeshBuffer::TangentFrame(const EvVector3& n, EvVector3& t, EvVector3& b) {
  if (n.x == 0.0f && n.y == 0.0f)
    t.Set(1.0f, 0.0f, 0.0f);
  else
    t.Set(-n.y, n.x, 0.0f);
  b.Set(n.y * t.z - n.z * t.y, n.z * t.x - n.x * t.z, n.x * t.y - n.y * t.x);
}

void EvgMeshBuffer::BakeLightVectors(const EvVector3& light, int32_t mode) {
  if (m_vertices.layout.diffuseOffset < 0) return;
  ForEachVertex([&](uint32_t i) {
    EvVector3 n(0.0f, 0.0f, 1.0f), p(0.0f, 0.0f, 0.0f), t, b;
    m_vertices.GetNormal(i, n);
    m_vertices.GetPosition(i, p);
    TangentFrame(n, t, b);
    EvVector3 l = light;
    if (mode == 0) {
      l.Set(light.x - p.x, light.y - p.y, light.z - p.z);
      const float len = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
      if (len > 0.0f) l.Set(l.x / len, l.y / len, l.z / len);
    }
    const float vx = l.x * t.x + l.y * b.x + l.z * n.x;
    const float vy = l.x * t.y + l.y * b.y + l.z * n.y;
    const float vz = l.x * t.z + l.y * b.z + l.z * n.z;
    m_vertices.SetColor(i, MakeArgb(static_cast<int>(vx * 255.0f), static_cast<int>(vy * 255.0f),
                                    static_cast<int>(vz * 255.0f), 0));
  });
}

// ---- drawing and copying ----

void EvgMeshBuffer::ApplyFormat() {
  if (m_pDevice) m_pDevice->SetVertexShader(m_dwFormat);
}

void EvgMeshBuffer::Draw(int32_t type) {
  ApplyFormat();
  const auto pt = static_cast<EvgPrimitiveType>(type);
  // Decided by where the data is, not by a storage set for the next
  // allocation: a device handle is no vertex memory.
  const bool device = m_vertices.DataStorage() == EvgMeshStream::DEVICE || m_indices.DataStorage() == EvgMeshStream::DEVICE;
  if (!device) {
    if (!m_pDevice) return;
    if (m_dwIndexCount) {
      if (!m_pDevice->DrawIndexPrimitive(pt, m_vertices.data, static_cast<int32_t>(m_dwVertexCount),
                                         static_cast<const uint16_t*>(m_indices.data),
                                         static_cast<int32_t>(m_dwIndexCount), static_cast<int32_t>(m_dwTriangleCount)))
        EvAssertFailed("DrawIndexPrimitive失败", "evg_geometry.cpp", 1384);
    } else if (!m_pDevice->DrawPrimitive(pt, m_vertices.data, static_cast<int32_t>(m_dwVertexCount),
                                         static_cast<int32_t>(m_dwTriangleCount))) {
      EvAssertFailed("DrawPrimitive失败", "evg_geometry.cpp", 1390);
    }
    return;
  }
  // Device-stored buffers are not bound to streams here: drawing one is a bug.
  if (m_dwIndexCount) EvAssertFailed("DrawIndexPrimitiveVB失败", "evg_geometry.cpp", 1399);
  EvAssertFailed("DrawPrimitiveVB失败", "evg_geometry.cpp", 1405);
}

void EvgMeshBuffer::DrawRange(int32_t type, uint32_t firstVertex, uint32_t vertexCount, uint32_t firstIndex,
                              uint32_t indexCount, uint32_t triangleCount) {
  if (m_vertices.DataStorage() != EvgMeshStream::SYSTEM || m_indices.DataStorage() != EvgMeshStream::SYSTEM ||
      !m_pDevice || !m_vertices.data || !m_indices.data)
    return;
  // A range outside the streams would read past them.
  if (uint64_t(firstVertex) + vertexCount > m_vertices.count || uint64_t(firstIndex) + indexCount > m_indices.count)
    return;
  const uint8_t* v = static_cast<const uint8_t*>(m_vertices.data) + size_t(firstVertex) * m_vertices.layout.stride;
  const uint16_t* i = static_cast<const uint16_t*>(m_indices.data) + firstIndex;
  ApplyFormat();
  m_pDevice->DrawIndexPrimitive(static_cast<EvgPrimitiveType>(type), v, static_cast<int32_t>(vertexCount), i,
                                static_cast<int32_t>(indexCount), static_cast<int32_t>(triangleCount));
}

void EvgMeshBuffer::CopyTo(EvgMeshBuffer& target) const {
  target.Release();
  target.m_dwFormat = m_dwFormat;
  target.m_vertices.layout = m_vertices.layout;
  target.m_layout = m_layout;
  target.SetStorage(m_iStorage);
  target.Allocate(m_dwVertexCount, m_dwTriangleCount, m_dwIndexCount);
  // A device-stored source is read with a read-only lock: the streams' own
  // lock discards, which would hand over undefined bytes.
  auto readLock = [](const EvgMeshStream& s) -> const void* {
    if (!s.data) return nullptr;
    if (s.DataStorage() == EvgMeshStream::SYSTEM || !s.device) return s.data;
    void* p = nullptr;
    const bool ok = s.kind == EvgMeshStream::VERTICES ? s.device->LockVertexBuffer(s.data, &p, 0, 0, EVGLK_READONLY)
                                                      : s.device->LockIndexBuffer(s.data, &p, 0, 0, EVGLK_READONLY);
    return ok ? p : nullptr;
  };
  auto readUnlock = [](const EvgMeshStream& s) {
    if (!s.data || s.DataStorage() == EvgMeshStream::SYSTEM || !s.device) return;
    if (s.kind == EvgMeshStream::VERTICES)
      s.device->UnLockVertexBuffer(s.data);
    else
      s.device->UnLockIndexBuffer(s.data);
  };
  const void* sv = readLock(m_vertices);
  void* tv = target.m_vertices.Lock();
  if (sv && tv) std::memcpy(tv, sv, std::min(size_t(m_dwVertexCount) * m_vertices.layout.stride, size_t(target.m_vertices.Bytes())));
  readUnlock(m_vertices);
  target.m_vertices.Unlock();
  const void* si = readLock(m_indices);
  void* ti = target.m_indices.Lock();
  if (si && ti) std::memcpy(ti, si, std::min(size_t(m_dwIndexCount) * 2, size_t(target.m_indices.Bytes())));
  readUnlock(m_indices);
  target.m_indices.Unlock();
}

}  // namespace ev_graph
