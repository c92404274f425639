// A skin worn by one actor instance: its own copy of the skin's vertices,
// deformed to the owner's frame, the opacity the frame gives, and the vertex
// colours it may take from the skin. Picking runs on the deformed vertices.
// Binding never fails; a skin without frames or bones keeps its vertices as
// bound, and a ray that meets no triangle answers false.
#pragma once

#include <cstdint>
#include <vector>

#include "actor/ev_object_data.h"
#include "actor/ev_skin.h"
#include "base/math/evm_frustum.h"

class EV_ActorInstance;
class EV_MtlLibInstance;

namespace ev_graph {
class EvgDevice;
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
  // the device and this instance.
  void Rebuild() override;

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

  // The stride of a layout (0 to 3) with or without colours.
  int GetStride(int layout) const;
  // Writes every vertex in the layout: position, normal, [colour], u, v,
  // [second u, v from the normal]. The buffer holds vertex count x stride.
  void FillVertices(void* buffer, int layout) const;

  // Extends the box by every vertex.
  void ExtendBox(EvBox& box) const;

  EV_Skin* GetSkin() const { return m_pSkin; }
  std::vector<SkinVertex>& GetVertices() { return m_vertices; }
  const std::vector<SkinVertex>& GetVertices() const { return m_vertices; }
  EV_ActorInstance* GetOwner() const { return m_pOwner; }
  bool WantsNormals() const { return m_bNormals; }

  float m_fSkinAlpha;

 private:
  EV_Skin* m_pSkin;
  std::vector<SkinVertex> m_vertices;
  const std::vector<uint32_t>* m_pColours;  // not owned
  uint32_t m_firstColour;
  bool m_bNormals;
  ev_graph::EvgDevice* m_pDevice;
  EV_ActorInstance* m_pOwner;
  EV_MtlLibInstance* m_pMaterials;  // owned through the engine

  void ReleaseMaterials();
  // Binds a new material library instance in place of the held one and
  // takes the normals flag from it.
  void UseMaterials(EV_MtlLibInstance* materials);
};

// The first triangle of the skin's sections that the ray meets, in model
// space, on the deformed vertices: the distance along the direction and,
// when asked, the front winding's normal (B - A) x (C - A), not normalised.
// Back faces count only when twoSided.
bool EvMesh_RayIntersect(const EV_SkinInstance& skin, const EvVector3& origin,
                         const EvVector3& direction, float* distance, bool twoSided,
                         EvVector3* normal);
