// Procedural geometry and self-contained meshes. EvgGeometry writes simple
// solids (quad, trapezoid, box, disc, tube, cone, sphere, torus, arrow) as
// indexed triangle lists in any engine vertex format, into caller buffers or
// into an EvgMesh record it allocates. EvgMeshBuffer keeps one mesh's
// vertices and 16-bit indices in system memory or in device buffers, writes
// the same shapes straight into them, edits and draws them.
//
// World space is Z-up: flat shapes lie in the XY plane facing +Z, round
// shapes turn about Z, angles are degrees from +X towards +Y, and every
// triangle's front (counter-clockwise seen from outside) faces outward.
//
// Failure rule: a buffer too small for a shape is a false result with
// nothing written; element access out of range, on an unlocked stream or for
// an element the layout lacks is false or null with nothing written; a
// refused draw raises the engine assertion with its fixed text. Counts below
// one (strips, grids) give an empty result or one cell, never a loop.
#pragma once

#include <cstdint>

#include "base/math/evm_matrix.h"
#include "base/math/evm_vertex.h"

namespace ev_graph {

class EvgDevice;

// Bytes of one vertex of an engine vertex-format code (the last answer kept).
int32_t EvgVertexSize(uint32_t code);

// One heap block: this header, the vertices, then the indices.
struct EvgMesh {
  enum Kind {
    QUAD = 0, TRAPEZOID = 1, BOX = 2, DISC = 3, CONE = 4, CYLINDER = 5, SPHERE = 6, TORUS = 7, ARROW = 8,
    CLOSED_CONE = 9
  };

  int32_t kind;
  uint32_t format;
  uint8_t* vertices;
  uint16_t* indices;
  int32_t vertexCount;
  int32_t indexCount;

  bool SetPosition(int32_t i, float x, float y, float z);
  bool GetPosition(int32_t i, float* xyz) const;
  bool SetNormal(int32_t i, float x, float y, float z);
  bool GetNormal(int32_t i, float* xyz) const;
  bool SetDiffuse(int32_t i, uint32_t colour);
  bool SetDiffuse(int32_t i, float r, float g, float b, float a);
  uint32_t GetDiffuse(int32_t i) const;
  // Sets 0 up to the count the format's texture bits give (the first of
  // 0x10, 0x20, 0x40, 0x80 that is set: 1 to 4 sets); any other set is false.
  bool SetTexCoord(int32_t i, int32_t set, float u, float v);
  bool GetTexCoord(int32_t i, int32_t set, float* u, float* v) const;
  bool SetIndex(int32_t position, uint16_t index);
  uint16_t GetIndex(int32_t position) const;
  // False when the buffer holds fewer than indexCount x 2 bytes.
  bool CopyIndices(void* buffer, uint32_t bytes) const;
  // Converts into another format: position always, normal, colour and
  // texture set k when both formats count it; the rest of the target stays.
  bool CopyVertices(uint32_t targetFormat, void* buffer, uint32_t bytes) const;
  bool CopyTo(uint32_t targetFormat, void* vertexBuffer, uint32_t vertexBytes, void* indexBuffer,
              uint32_t indexBytes) const;
  // An indexed triangle list from memory.
  void Draw(EvgDevice* device) const;
  static void Free(EvgMesh* mesh);
};

class EvgGeometry {
 public:
  enum { DEFAULT_DETAIL = 20 };
  // Texture modes of the round shapes: 2 planar, anything else wrapped/grid.
  enum { TEX_WRAPPED = 0, TEX_PLANAR = 2 };

  EvgGeometry() : m_iSlices(DEFAULT_DETAIL), m_iStacks(DEFAULT_DETAIL) {}
  // 10, 15 or 30 divisions for levels 0, 1, 2; 20 for any other.
  void SetDetail(int32_t level);
  int32_t GetSlices() const { return m_iSlices; }
  int32_t GetStacks() const { return m_iStacks; }

  bool BuildQuad(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float width,
                 float height, uint32_t colour);
  bool BuildTrapezoid(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float topWidth,
                      float bottomWidth, float height, uint32_t colour);
  bool BuildBox(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float sx, float sy,
                float sz, uint32_t colour);
  bool BuildDisc(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float radius,
                 float startAngle, float endAngle, uint32_t colour);
  bool BuildTube(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float startAngle,
                 float endAngle, float bottomRadius, float topRadius, float height, uint32_t colour, int32_t texMode);
  bool BuildSphere(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float radius,
                   float latFrom, float latTo, float lonFrom, float lonTo, uint32_t colour, int32_t texMode);
  bool BuildTorus(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float innerRadius,
                  float outerRadius, float majorFrom, float majorTo, float minorFrom, float minorTo, uint32_t colour);
  bool BuildArrow(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, uint32_t colour,
                  int32_t texMode);
  bool BuildClosedCone(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes,
                       uint32_t coneColour, uint32_t baseColour, int32_t texMode);
  // Full turns.
  bool BuildCircle(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float radius,
                   uint32_t colour);
  bool BuildCylinder(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float bottomRadius,
                     float topRadius, float height, uint32_t colour, int32_t texMode);
  bool BuildCone(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float radius,
                 float height, uint32_t colour, int32_t texMode);
  bool BuildFullSphere(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes, float radius,
                       uint32_t colour, int32_t texMode);
  bool BuildFullTorus(uint32_t format, void* vb, uint32_t vbBytes, uint16_t* ib, uint32_t ibBytes,
                      float outerRadius, float innerRadius, uint32_t colour);

  // The mesh builders: a record of exactly the shape's size (free it with
  // EvgMesh::Free).
  EvgMesh* CreateQuadMesh(uint32_t format, float width, float height, uint32_t colour);
  EvgMesh* CreateTrapezoidMesh(uint32_t format, float topWidth, float bottomWidth, float height, uint32_t colour);
  EvgMesh* CreateBoxMesh(uint32_t format, float sx, float sy, float sz, uint32_t colour);
  EvgMesh* CreateCircleMesh(uint32_t format, float radius, uint32_t colour);
  EvgMesh* CreateConeMesh(uint32_t format, float radius, float height, uint32_t colour, int32_t texMode);
  EvgMesh* CreateCylinderMesh(uint32_t format, float bottomRadius, float topRadius, float height, uint32_t colour,
                              int32_t texMode);
  EvgMesh* CreateSphereMesh(uint32_t format, float radius, uint32_t colour, int32_t texMode);
  EvgMesh* CreateTorusMesh(uint32_t format, float outerRadius, float innerRadius, uint32_t colour);
  EvgMesh* CreateArrowMesh(uint32_t format, uint32_t colour, int32_t texMode);
  EvgMesh* CreateClosedConeMesh(uint32_t format, uint32_t coneColour, uint32_t baseColour, int32_t texMode);

  // The builders above chosen by kind (EvgMesh::Kind). The sizes are taken in
  // the order the kind's builder takes them (a, b, c); the arrow and the
  // closed cone use none, only the closed cone uses the second colour. An
  // unknown kind gives null.
  struct MeshShape {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t colour2 = 0xFFFFFFFFu;
    int32_t texMode = TEX_WRAPPED;
  };
  EvgMesh* CreateMesh(int32_t kind, uint32_t format, const MeshShape& shape);

 private:
  EvgMesh* AllocMesh(int32_t kind, uint32_t format, int32_t vertices, int32_t indices);

  int32_t m_iSlices;
  int32_t m_iStacks;
};

// ---- mesh buffers ----

struct EvgVertexLayout {
  enum { MAX_SETS = 8 };
  uint32_t stride;
  uint32_t positionComponents;
  int32_t normalOffset;
  int32_t diffuseOffset;
  int32_t texOffset;
  uint32_t texSets;
  uint32_t setComponents[MAX_SETS];
  uint32_t setOffsets[MAX_SETS];

  EvgVertexLayout();
  // One of the 21 known codes; any other leaves the layout as it was (false).
  bool FromFormat(uint32_t code);
  // position p (3 or 4), normal, colour, n sets (components per set, or 2).
  void Build(uint32_t p, bool normal, bool diffuse, uint32_t sets, const uint32_t* components = nullptr);
};

struct EvgMeshStream {
  enum Storage { SYSTEM = 0, DEVICE = 1 };
  enum Kind { VERTICES = 0, INDICES = 1 };

  EvgMeshStream(int32_t kind, EvgDevice* device);
  ~EvgMeshStream();
  EvgMeshStream(const EvgMeshStream&) = delete;
  EvgMeshStream& operator=(const EvgMeshStream&) = delete;

  bool Allocate(uint32_t count);
  void ReleaseData();
  void* Lock();
  void Unlock();
  uint32_t Bytes() const;

  bool SetPosition(uint32_t i, float x, float y, float z);
  bool SetPosition(uint32_t i, const EvVector3& p) { return SetPosition(i, p.x, p.y, p.z); }
  bool GetPosition(uint32_t i, EvVector3& out) const;
  bool SetNormal(uint32_t i, float x, float y, float z);
  bool GetNormal(uint32_t i, EvVector3& out) const;
  bool SetColor(uint32_t i, uint32_t colour);
  bool SetColor(uint32_t i, float r, float g, float b, float a);
  bool GetColor(uint32_t i, uint32_t* colour) const;
  void* VertexPtr(uint32_t i) const;
  float* NormalPtr(uint32_t i) const;
  uint32_t* ColorPtr(uint32_t i) const;
  float* TexPtr(uint32_t i) const;
  // set -1 writes every set (u, v, w, 1 as each has components).
  bool SetTexCoord(uint32_t i, float u, float v, float w, int32_t set);
  bool SetTexCoord(uint32_t i, float u, float v, int32_t set) { return SetTexCoord(i, u, v, 0.0f, set); }
  bool GetTexCoord(uint32_t i, int32_t set, float* u, float* v) const;
  bool SetIndex(uint32_t i, uint16_t index);
  bool GetIndex(uint32_t i, uint16_t* index) const;

  int32_t storage;
  int32_t kind;
  void* data;
  void* locked;
  EvgVertexLayout layout;
  uint32_t count;
  EvgDevice* device;

  // Where the data now held lives: `storage` only says where the next
  // allocation goes, and freeing must follow the data.
  int32_t DataStorage() const { return m_dataStorage; }

 private:
  uint8_t* Element(uint32_t i, int32_t offset, uint32_t bytes) const;
  int32_t m_dataStorage;
};

class EvgMeshBuffer {
 public:
  explicit EvgMeshBuffer(EvgDevice* device);
  ~EvgMeshBuffer();
  EvgMeshBuffer(const EvgMeshBuffer&) = delete;
  EvgMeshBuffer& operator=(const EvgMeshBuffer&) = delete;

  static void SetDetail(int32_t level);
  static int32_t GetSlices();
  static int32_t GetStacks();

  void SetStorage(int32_t storage);
  void SetVertexFormat(uint32_t code);
  bool Allocate(uint32_t vertexCount, uint32_t triangleCount, uint32_t indexCount);
  void Release();

  bool CreateQuad(float width, float height);
  bool CreateGrid(float width, float height, int32_t columns, int32_t rows);
  bool CreateTrapezoid(float topWidth, float bottomWidth, float height);
  bool CreateBox(float sx, float sy, float sz);
  bool CreateStrip(int32_t count, float totalWidth, float height);
  bool CreateDisc(float radius, float startAngle, float endAngle);
  bool CreateTube(float startAngle, float endAngle, float bottomRadius, float topRadius, float height);
  bool CreateSphere(float radius, float latFrom, float latTo, float lonFrom, float lonTo);
  bool CreateTorus(float innerRadius, float outerRadius, float majorFrom, float majorTo, float minorFrom,
                   float minorTo);
  bool CreateCircle(float radius) { return CreateDisc(radius, 90.0f, 450.0f); }
  bool CreateCylinder(float bottomRadius, float topRadius, float height) {
    return CreateTube(90.0f, 450.0f, bottomRadius, topRadius, height);
  }
  bool CreateCone(float radius, float height) { return CreateCylinder(radius, 0.0f, height); }
  bool CreateFullSphere(float radius) { return CreateSphere(radius, -90.0f, 90.0f, 90.0f, 450.0f); }
  bool CreateFullTorus(float innerRadius, float outerRadius) {
    return CreateTorus(innerRadius, outerRadius, 0.0f, 360.0f, 0.0f, 360.0f);
  }

  void SetColor(int32_t r, int32_t g, int32_t b, int32_t a);
  void SetColor(float r, float g, float b, float a);
  void SetGradient(int32_t r, int32_t g, int32_t b);
  void SetGradient(float r, float g, float b);
  void Translate(float dx, float dy, float dz);
  void Transform(EvMatrix4 matrix);
  void OffsetTexCoords(float du, float dv, int32_t set);
  // mode 0: light is a point; mode 2: light is the direction itself.
  void BakeLightVectors(const EvVector3& light, int32_t mode);
  // T = (-N.y, N.x, 0), or (1, 0, 0) on the Z axis; B = N x T.
  static void TangentFrame(const EvVector3& normal, EvVector3& tangent, EvVector3& binormal);

  void ApplyFormat();
  void Draw(int32_t primitiveType);
  void DrawRange(int32_t primitiveType, uint32_t firstVertex, uint32_t vertexCount, uint32_t firstIndex,
                 uint32_t indexCount, uint32_t triangleCount);
  void CopyTo(EvgMeshBuffer& target) const;

  uint32_t GetVertexFormat() const { return m_dwFormat; }
  uint32_t GetVertexCount() const { return m_dwVertexCount; }
  uint32_t GetTriangleCount() const { return m_dwTriangleCount; }
  uint32_t GetIndexCount() const { return m_dwIndexCount; }
  int32_t GetStorage() const { return m_iStorage; }
  const EvgVertexLayout& GetLayout() const { return m_layout; }
  EvgMeshStream& Vertices() { return m_vertices; }
  EvgMeshStream& Indices() { return m_indices; }

 private:
  template <typename F>
  void ForEachVertex(F f);

  uint32_t m_dwFormat;
  EvgDevice* m_pDevice;
  uint32_t m_dwVertexCount;
  uint32_t m_dwTriangleCount;
  uint32_t m_dwIndexCount;
  EvgMeshStream m_vertices;
  EvgMeshStream m_indices;
  EvgVertexLayout m_layout;
  int32_t m_iStorage;
};

}  // namespace ev_graph
