// A skin worn by one actor instance: its own copy of the skin's vertices,
// deformed to the owner's frame, the opacity the frame gives, and the vertex
// colours it may take from the skin. Picking runs on the deformed vertices.
// A skin that never changes shape keeps its vertices and indices in static
// device buffers; every other skin refills the device's dynamic streams per
// draw. Binding never fails; a skin without frames or bones keeps its
// vertices as bound, a ray that meets no triangle answers false, a skin
// without vertices, sections or materials draws nothing, and a device
// without buffer pools gets its sections drawn from memory.
#pragma once

#include <cstdint>
#include <vector>

#include "actor/ev_object_data.h"
#include "actor/ev_skin.h"
#include "base/math/evm_frustum.h"

class EV_ActorInstance;
struct EvLightRecord;
class EV_MtlLibInstance;

namespace ev_graph {
class EvgDevice;
struct EvHWStream;
}

class EV_SkinInstance : public EV_ObjectInst {
  EV_OBJECT_DECLARE(EV_SkinInstance)

 public:
  // Strides of the vertex layouts written by FillVertices.
  enum { STRIDE = 32, STRIDE_COLOUR = 36, STRIDE_TWO_SETS = 40, STRIDE_TWO_SETS_COLOUR = 44 };

  EV_SkinInstance();
  ~EV_SkinInstance() override;

  // Registers with the skin and takes its typed pointer.
  void Attach() override;
  // Also gives back the material library instance.
  void Detach() override;
  // A new material library instance from the skin's own library, bound to
  // the graph engine's device and this instance.
  void Rebuild() override;
  // The same, bound to the device this instance was bound to (the actor
  // instance's ReacquireMaterials).
  void ReacquireMaterials();

  // Links the skin to the owner's definition, copies its vertices, deforms a
  // hidden skin once and takes the skin's own colours.
  bool Bind(EV_ActorInstance* owner, ev_graph::EvgDevice* device);
  // Deforms to the frame unless the skin is hidden and not always deformed;
  // a shown skin's materials take the frame too.
  void SetFrame(float frame);
  // Takes the pooled material library of that name in place of the one it
  // has; false (nothing changed) when there is none of the name.
  bool SetMaterialLib(const char* name);
  // Moves the materials' own clocks on when the skin is shown.
  void UpdateMaterials(uint32_t elapsedMs);
  EV_MtlLibInstance* GetMaterials() const { return m_pMaterials; }
  // Definition alpha x owner's alpha x the skin's frame alpha.
  float GetAlpha() const;
  // Colours of the owner's for this skin's vertices from `first` on; false
  // when the skin has colours of its own.
  bool SetVertexColours(const std::vector<uint32_t>* colours, uint32_t first);
  // The colours the vertices are drawn with (the skin's own or the
  // owner's), none when they carry no colour.
  const std::vector<uint32_t>* GetVertexColours() const { return m_pColours; }
  uint32_t GetFirstColour() const { return m_firstColour; }
  bool HasVertexColours() const { return m_pColours != nullptr; }

  // The stride of a layout (0 to 3) with or without colours.
  int GetStride(int layout) const;
  // Writes every vertex in the layout: position, normal, [colour], u, v,
  // [second u, v from the normal]. The buffer holds vertex count x stride.
  void FillVertices(void* buffer, int layout) const;

  // The engine vertex format of a layout with or without colours: 21, 29,
  // 37 or 45.
  uint32_t GetFormat(int layout) const;
  // Static vertex and index buffers, once, for a skin whose vertices never
  // change and that has sections; false when none were made.
  bool BuildStaticBuffers(ev_graph::EvgDevice* device);
  bool HasStaticBuffers() const { return m_pStaticVertices != nullptr; }
  // Static buffers made again, so that a change of colours after they were
  // built reaches them in the matching layout; nothing without them.
  void RebuildStaticBuffers();
  // Bytes and stride of the static vertex buffer (0 without one).
  uint32_t GetStaticVertexBytes() const { return m_staticVertexBytes; }
  // The section's indices in an index buffer of the device's pool: a part of
  // the given static stream, or a dynamic one without it. The entry id, 0
  // when the section has no index or the device no pool.
  // With `most`, the largest index is found in the same pass that copies
  // them (left alone when nothing was written).
  uint32_t FillIndices(ev_graph::EvgDevice* device, const SkinSection& section,
                       ev_graph::EvHWStream* stream = nullptr, uint16_t* most = nullptr);
  // The largest of `count` indices, 0 for none: one pass that bounds them
  // all, for the checks that every index of a section names a vertex.
  static uint16_t MaxIndex(const uint16_t* indices, size_t count);
  // Copies `count` indices to `out` and gives the largest, as MaxIndex does.
  static uint16_t CopyIndices(uint16_t* out, const uint16_t* indices, size_t count);
  // Draws the materials of the kind (2 opaque, 3 all, others transparent);
  // a hidden skin in the second pass is a green wire frame instead.
  void Render(ev_graph::EvgDevice* device, int kind, bool firstPass);
  // Every section from one vertex buffer in format 21, one indexed draw each;
  // the number of triangles drawn.
  int DrawAll(ev_graph::EvgDevice* device);
  // Appends one lit colour per vertex of the skin posed at frame 0, placed by
  // the matrix, lit by the ambient colour and the light list.
  void LightVertices(const EvMatrix43& matrix, std::vector<uint32_t>& out, const EvVector3& ambient,
                     const EvLightRecord* lights);
  // While the skin instance has bound its vertices and a section's indices
  // on the device, its material instances draw from them.
  bool IsStreamBound() const { return m_bStreamBound; }

  bool IsOpaqueStatic() const { return m_pSkin && m_pSkin->IsOpaqueStatic(); }
  void Dump() const {
    if (m_pSkin) m_pSkin->Dump();
  }
  // Extends the box by every vertex.
  void ExtendBox(EvBox& box) const;
  static void ClearBox(EvBox& box);
  // Packed frame values of vertex-animated skins: hundredths of a unit; the
  // 11:11:10 normal; bytes of u and of v flipped.
  static EvVector3 DecodePosition(const int16_t packed[3]);
  static EvVector3 DecodeNormal(uint32_t packed);
  static void DecodeTexCoord(const uint8_t packed[2], float& u, float& v);

  EV_Skin* GetSkin() const { return m_pSkin; }
  std::vector<SkinVertex>& GetVertices() { return m_vertices; }
  const std::vector<SkinVertex>& GetVertices() const { return m_vertices; }
  EV_ActorInstance* GetOwner() const { return m_pOwner; }
  bool WantsNormals() const { return m_bNormals; }

  float m_fSkinAlpha;

 private:
  // Logs a section whose indices reach past the instance's vertices.
  void PastItsVertices(int section) const;
  EV_Skin* m_pSkin;
  std::vector<SkinVertex> m_vertices;
  const std::vector<uint32_t>* m_pColours;  // not owned
  uint32_t m_firstColour;
  bool m_bNormals;
  ev_graph::EvgDevice* m_pDevice;
  EV_ActorInstance* m_pOwner;
  EV_MtlLibInstance* m_pMaterials;  // owned through the engine

  ev_graph::EvHWStream* m_pStaticVertices;  // from the device's vertex pool
  uint32_t m_staticVertexId;
  uint32_t m_staticVertexBytes;
  ev_graph::EvHWStream* m_pStaticIndices;  // from the device's index pool
  std::vector<uint32_t> m_sectionIndexIds;  // 0 for a section without indices
  bool m_bStreamBound;

  void ReleaseMaterials();
  void ReleaseStaticBuffers();
  // Fills a dynamic vertex buffer in the layout and makes it stream 0.
  bool BindVertices(ev_graph::EvgDevice* device, int layout);
  void DrawWireFrame(ev_graph::EvgDevice* device);
  // Binds a new material library instance in place of the held one and
  // takes the normals flag from it.
  void UseMaterials(EV_MtlLibInstance* materials, ev_graph::EvgDevice* device);
};

// The first triangle of the skin's sections that the ray meets, in model
// space, on the deformed vertices: the distance along the direction and,
// when asked, the front winding's normal (B - A) x (C - A), not normalised.
// Back faces count only when twoSided.
bool EvMesh_RayIntersect(const EV_SkinInstance& skin, const EvVector3& origin,
                         const EvVector3& direction, float* distance, bool twoSided,
                         EvVector3* normal);
