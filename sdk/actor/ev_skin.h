// Skins: the shared description of one renderable mesh of an actor: render
// vertices, triangle sections that each name a material of the embedded
// material library, and what moves the vertices over time: stored frames
// (vertex-animated), weighted bone-space positions (skeletal), or baked
// point rows for ribbons (point grid). A skin never changes after loading,
// except that linking a skeletal skin drops influences of bones the actor
// lacks. A file whose counts disagree (indices past the vertices, frames
// moving more vertices than the skin has, short normal or colour lists)
// fails to read with a line on the root log; Deform refuses a frame or an
// output array it cannot fill and leaves its outputs alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actor/ev_object_data.h"
#include "base/math/evm_vertex.h"

class EV_Actor;
class EV_MaterialLib;
struct SBone;

// The render vertex shared with the skin instance.
struct SkinVertex {
  EvVector3 position;
  EvVector3 normal;
  float u, v;
};
static_assert(sizeof(SkinVertex) == 32, "eight floats");

struct SkinSection {
  std::string m_materialName;
  std::string m_textureName;  // informational
  std::vector<uint16_t> m_indices;  // three per triangle
};

class EV_Skin : public EV_ObjectData {
  EV_OBJECT_DECLARE(EV_Skin)

 public:
  EV_Skin();
  // Deletes the material library.
  ~EV_Skin() override;

  bool Serialize(ev_base::EvArchive& ar) override;
  void OnLoaded() override;
  void OnUnload() override;
  // A new, unattached EV_SkinInstance.
  EV_ObjectInst* CreateInstance() override;

  virtual bool GetVertices(std::vector<SkinVertex>& out) = 0;
  // Fills out with the frame's vertices and its opacity; false (outputs
  // untouched) when the frame or the array does not fit.
  virtual bool Deform(float frame, std::vector<SkinVertex>& out, float& alpha, bool normals) = 0;
  virtual bool LinkActor(EV_Actor* actor) = 0;
  virtual bool GetPivot(EvVector3& out) = 0;
  virtual void Dump() {}
  virtual int32_t GetVertexCount() { return 0; }
  virtual bool IsOpaqueStatic() { return false; }
  virtual bool HasVertexColours() { return false; }
  virtual const std::vector<uint32_t>* GetVertexColours() { return nullptr; }

  std::string m_skinName;
  bool m_bBillboard = false;
  bool m_bHidden = false;
  bool m_bDeformAlways = false;
  std::vector<SkinSection> m_sections;
  EV_MaterialLib* m_pMaterialLibrary = nullptr;  // owned

 protected:
  // False, with a line on the root log, when a section index reaches past
  // the given number of render vertices.
  bool CheckIndices(uint32_t vertexCount);
};

// A frame of a vertex-animated skin.
struct VaFrame {
  struct Position {
    int16_t x, y, z;  // hundredths of a unit
  };
  struct TexCoord {
    uint8_t u, v;
  };
  std::vector<Position> m_positions;
  std::vector<uint32_t> m_normals;  // packed 11:11:10
  std::vector<TexCoord> m_texCoords;
  float m_alpha = 1.0f;
};

// The packed normal of a frame: bits 0-10 x, 11-21 y, 22-31 z, signed;
// x and y in thousandths, z in five-hundredths.
EvVector3 EvUnpackSkinNormal(uint32_t packed);

class EV_VaSkin : public EV_Skin {
  EV_OBJECT_DECLARE(EV_VaSkin)

 public:
  bool Serialize(ev_base::EvArchive& ar) override;
  bool GetVertices(std::vector<SkinVertex>& out) override;
  bool Deform(float frame, std::vector<SkinVertex>& out, float& alpha, bool normals) override;
  bool LinkActor(EV_Actor*) override { return true; }
  bool GetPivot(EvVector3& out) override;
  void Dump() override;
  int32_t GetVertexCount() override { return static_cast<int32_t>(m_baseVertices.size()); }
  bool IsOpaqueStatic() override;
  bool HasVertexColours() override { return !m_colours.empty(); }
  const std::vector<uint32_t>* GetVertexColours() override { return &m_colours; }

  // The first base vertex within 0.01 of the given one on every component
  // (and of the same colour when withColour), else the vertex appended.
  uint32_t AddVertex(const SkinVertex& vertex, bool withColour, uint32_t colour);

  bool m_bFramesHaveTexCoords = false;
  bool m_bFramesHaveNormals = false;
  bool m_bStoredFlag = false;
  std::vector<SkinVertex> m_baseVertices;
  std::vector<VaFrame> m_frames;
  EvVector3 m_pivot{0, 0, 0};
  std::vector<EvVector3> m_framePivots;
  std::vector<uint32_t> m_colours;
};

struct BoneInfluence {
  uint8_t m_bone = 0;
  float m_weight = 0.0f;
  EvVector3 m_position{0, 0, 0};
  EvVector3 m_normal{0, 0, 0};
  SBone* m_pBone = nullptr;  // the linked actor's bone record
};

struct SkelVertex {
  EvVector3 m_normal{0, 0, 0};
  float m_u = 0.0f, m_v = 0.0f;
  std::vector<BoneInfluence> m_influences;
};

class EV_SkelSkin : public EV_Skin {
  EV_OBJECT_DECLARE(EV_SkelSkin)

 public:
  bool Serialize(ev_base::EvArchive& ar) override;
  bool GetVertices(std::vector<SkinVertex>& out) override;
  bool Deform(float frame, std::vector<SkinVertex>& out, float& alpha, bool normals) override;
  ~EV_SkelSkin() override;
  // Resolves every influence's bone; influences of bones the actor lacks
  // are dropped with a log line. False when linked to another actor before.
  bool LinkActor(EV_Actor* actor) override;
  // Lets go of that definition's bones (it is being deleted): unlinked again,
  // the skin deforms nothing until it is linked anew.
  void UnlinkActor(EV_Actor* actor);
  bool GetPivot(EvVector3&) override { return false; }
  void Dump() override;
  int32_t GetVertexCount() override { return static_cast<int32_t>(m_vertices.size()); }

  std::vector<SkelVertex> m_vertices;
  EV_Actor* m_pLinkedActor = nullptr;
};

class EV_SkinSpec : public EV_Skin {
  EV_OBJECT_DECLARE(EV_SkinSpec)

 public:
  bool Serialize(ev_base::EvArchive& ar) override;
  bool GetVertices(std::vector<SkinVertex>&) override { return false; }
  bool Deform(float, std::vector<SkinVertex>&, float&, bool) override { return false; }
  bool LinkActor(EV_Actor*) override { return true; }
  bool GetPivot(EvVector3&) override { return false; }
  int32_t GetVertexCount() override { return m_pointsPerRow; }

  int32_t m_pointsPerRow = 0;
  int32_t m_subSteps = 0;
  std::vector<EvVector3> m_points;
};
