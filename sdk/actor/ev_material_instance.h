// Material instances: one per section of a worn skin, holding the animated
// values of its material (colours, opacity, texture transforms), the texture
// stages built once from the material, and the device states set around the
// section's draw. A material library instance pairs a skin instance's
// sections with the library's materials by name. A section whose material is
// not in the library gets no instance and is drawn by nothing (logged); a
// texture that cannot be had leaves its stage on the default texture (id 0,
// logged); a device without multi-texturing or stages keeps only the base
// stage. Nothing here throws on bad input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actor/ev_material.h"
#include "actor/ev_object_data.h"
#include "graph/evg_render_param.h"

class EV_SkinInstance;
struct SkinSection;

namespace ev_graph {
class EvgDevice;
}

// Render passes of a library instance: opaque only, transparent only (any
// other value), or everything.
enum { EV_PASS_TRANSPARENT = 1, EV_PASS_OPAQUE = 2, EV_PASS_ALL = 3 };

// A texture transform as a 2D stage matrix: scaled about the centre (0.5,
// 0.5), rotated about it by the angle, then moved by the translation.
EvMatrix4 EvMaterialTexture2D(const TextureTransform& t);

class EV_MtlInstance : public EV_ObjectInst {
  EV_OBJECT_DECLARE(EV_MtlInstance)

 public:
  EV_MtlInstance();
  ~EV_MtlInstance() override;

  void Attach() override;
  void Detach() override;

  virtual bool WantsUpdate() = 0;
  // Advances the own clock; the track loops at 33 ms a frame.
  virtual void Update(uint32_t elapsedMs) = 0;
  virtual bool HasKeys() = 0;
  // The value of the track at the frame; left alone outside the keys.
  virtual void SetFrame(uint32_t frame) = 0;
  virtual bool Init(ev_graph::EvgDevice* device, EV_SkinInstance* skin, const SkinSection* section,
                    int32_t sectionIndex) = 0;
  virtual void Render(ev_graph::EvgDevice* device, int pass) = 0;
  virtual bool IsTransparent() = 0;
  virtual int32_t GetMainLayerMode() = 0;
  virtual bool HasContent() = 0;
  virtual bool GetDrawInfo(int32_t& blendMode, uint32_t& baseTexture, const SkinSection*& section) = 0;

  // Skin opacity: the skin instance's alpha (actor, owner and frame), 1
  // without a skin instance.
  float SkinOpacity() const;
  const ev_graph::EvRenderParam& GetRenderParam() const { return m_param; }
  int32_t GetSectionIndex() const { return m_sectionIndex; }
  const SkinSection* GetSection() const { return m_pSection; }

  EV_Material* m_pMaterial;
  float m_emissiveAdd[4];
  float m_fOpacity;
  bool m_bEnabled;
  bool m_bColorOverride;
  float m_overrideColour[4];
  uint32_t m_clock;

 protected:
  // The texture of a name on the device; 0 with a log line when it cannot be
  // had, so the stage draws with the default texture.
  uint32_t LoadTexture(const std::string& name);
  void ReleaseTextures();
  // Checks the skin instance has vertices and the section indices.
  bool CanDraw() const;
  // Draws the section's triangles and counts them.
  void DrawSection(ev_graph::EvgDevice* device);
  // Blending on (with depth writes off) for a transparent draw, off for an
  // opaque one; EndTransparent switches blending off and depth writes on.
  void BeginTransparent(ev_graph::EvgDevice* device, bool transparent);
  void EndTransparent(ev_graph::EvgDevice* device);
  void SetFixedMaterial(ev_graph::EvgDevice* device, const MaterialColours& c, bool overrideColour);

  int32_t m_sectionIndex;
  EV_SkinInstance* m_pSkin;
  const SkinSection* m_pSection;
  ev_graph::EvRenderParam m_param;
  ev_graph::EvgDevice* m_pDevice;
};

// What a standard and a blend instance share: the material seen as its own
// kind while attached, its key track (driven by the owner's frame or by the
// own clock) sampled into the value, and the set-up that keeps the section and
// builds the stages. Each kind gives Reset.
template <class Mtl, class Key>
class EV_MtlInstKeyed : public EV_MtlInstance {
 public:
  void Attach() override;
  void Detach() override;
  // Any message rebuilds the stages.
  void OnMessage(int code, uintptr_t value) override;
  bool WantsUpdate() override;
  void Update(uint32_t elapsedMs) override;
  bool HasKeys() override;
  void SetFrame(uint32_t frame) override;
  bool Init(ev_graph::EvgDevice* device, EV_SkinInstance* skin, const SkinSection* section,
            int32_t sectionIndex) override;
  bool HasContent() override { return true; }
  virtual void Reserved1(uintptr_t, uintptr_t, uintptr_t) {}
  virtual void Reserved2(uintptr_t, uintptr_t, uintptr_t) {}

  // Rebuilds the stages from the definition and puts the default key back.
  virtual void Reset() = 0;

  Key m_value;

 protected:
  EV_MtlInstKeyed() : m_pDef(nullptr) {}

  Mtl* m_pDef;  // m_pMaterial as its kind, null when it is another
};

extern template class EV_MtlInstKeyed<EV_MtlStandard, SMtlStandardKey>;
extern template class EV_MtlInstKeyed<EV_MtlBlend, SMtlBlendKey>;

class EV_MtlInstStandard : public EV_MtlInstKeyed<EV_MtlStandard, SMtlStandardKey> {
  EV_OBJECT_DECLARE(EV_MtlInstStandard)

 public:
  EV_MtlInstStandard();

  // Also makes the shared pixel shader on a device that has none yet.
  bool Init(ev_graph::EvgDevice* device, EV_SkinInstance* skin, const SkinSection* section,
            int32_t sectionIndex) override;
  void Render(ev_graph::EvgDevice* device, int pass) override;
  bool IsTransparent() override;
  int32_t GetMainLayerMode() override;
  bool GetDrawInfo(int32_t& blendMode, uint32_t& baseTexture, const SkinSection*& section) override;

  void Reset() override;
  // The pixel shader shared by every standard instance (0 before first use).
  static uint32_t PixelShader();

  int32_t m_baseStage;
  int32_t m_specularStage;
  int32_t m_layerStage[2];
  int32_t m_layerMaskStage[2];
};

class EV_MtlInstBlend : public EV_MtlInstKeyed<EV_MtlBlend, SMtlBlendKey> {
  EV_OBJECT_DECLARE(EV_MtlInstBlend)

 public:
  EV_MtlInstBlend();

  void Render(ev_graph::EvgDevice* device, int pass) override;
  bool IsTransparent() override;
  int32_t GetMainLayerMode() override;
  bool GetDrawInfo(int32_t& blendMode, uint32_t& baseTexture, const SkinSection*& section) override;

  void Reset() override;

  int32_t m_maskStage;
  int32_t m_texture1Stage;
  int32_t m_texture2Stage;
};

class EV_MtlLibInstance : public EV_ObjectInst {
  EV_OBJECT_DECLARE(EV_MtlLibInstance)

 public:
  EV_MtlLibInstance();
  // Gives back every material instance.
  ~EV_MtlLibInstance() override;

  void Attach() override;
  // Gives back every material instance and empties the list.
  void Detach() override;
  void OnMessage(int, uintptr_t) override {}

  // One instance per section of the skin whose material is in the library,
  // in section order; always true.
  bool Bind(ev_graph::EvgDevice* device, EV_SkinInstance* skin);
  bool HasContent() const;
  void Update(uint32_t elapsedMs);
  void SetFrame(uint32_t frame);
  EV_MtlInstance* GetAt(int32_t index) const;
  // The first instance whose material's name is exactly the name.
  EV_MtlInstance* Find(const std::string& name) const;
  void Render(ev_graph::EvgDevice* device, int pass, bool draw);
  // The flat grey shadow pass over every enabled instance.
  void RenderShadow(ev_graph::EvgDevice* device);

  // Whether an enabled instance is drawn in the pass.
  static bool InPass(EV_MtlInstance& instance, int pass);

  std::vector<EV_MtlInstance*> m_instances;  // owned, in section order
  EV_SkinInstance* m_pSkin;
  EV_MaterialLib* m_pLibrary;

 private:
  void DestroyInstances();
};
