// Ribbon instances. The keyed ribbon opens a section at each key its pose
// frame passes and draws the last frames of two bones' recorded trails as a
// fading strip, or, when its definition names a point-grid skin of the
// owner's actor, a band through that skin's rows; the dynamic ribbon samples two live link points over real
// time and draws a strip through the samples. Bones, links or trail frames
// that are missing leave that part undrawn; the strips never read past the
// trail data or grid points they are given.
#pragma once

#include <list>
#include <vector>

#include "actor/effect/ev_effect_inst.h"
#include "actor/effect/ev_effect_ribbon.h"

struct SBone;
class EV_SkinSpec;

struct EV_RibbonSection {
  SRibbonKey m_key;
  int32_t m_startFrame = 0;
  int32_t m_endFrame = 0;
  int32_t m_textureFrame = 0;
  EvVector3 m_colour{1, 1, 1};
};

// Common to both kinds: render parameters and the two textures. Shared code
// only: the class registry knows the two kinds, under the effect instance.
class EV_EftInstRibbonBase : public EV_EffectInstance {
 public:
  EV_EftInstRibbonBase();
  bool WantsUpdate() override { return true; }
  bool Init(ev_graph::EvgDevice* device, EV_ActorInstance* owner) override;
  // The vertices of the last Render, as drawn.
  const std::vector<EV_EffectVertex>& GetVertices() const { return m_vertices; }

  ev_graph::EvgDevice* m_pDevice;
  EV_ActorInstance* m_pOwner;
  ev_graph::EvRenderParam m_param;
  uint32_t m_texture1;
  uint32_t m_texture2;

 protected:
  void ResetCommon(const EV_RibbonCommon& d);
  void ReleaseTextures();
  // Draws the strip once per texture pass with the definition's blend modes.
  void DrawPasses(ev_graph::EvgDevice* device, const EV_RibbonCommon& d, const EV_EffectVertex* vertices,
                  int vertexCount, const uint16_t* indices, int indexCount);

  std::vector<EV_EffectVertex> m_vertices;
  std::vector<uint16_t> m_indices;
};

class EV_EftInstRibbon : public EV_EftInstRibbonBase {
  EV_OBJECT_DECLARE(EV_EftInstRibbon)

 public:
  // A pose step this long or longer does not update the sections.
  enum { MAX_FRAME_STEP = 100 };

  EV_EftInstRibbon();
  ~EV_EftInstRibbon() override;
  void Attach() override;
  void Detach() override;
  void OnMessage(int code, uintptr_t value) override;
  void Update(uint32_t) override {}
  bool HasKeys() override;
  void SetFrame(int frame) override;
  void Render(ev_graph::EvgDevice* device, int pass) override;
  bool IsFinished() override { return m_sections.empty(); }
  // Builds the vertices (and, for a shape skin, the triangle indices) of
  // every section without drawing.
  void BuildStrip();
  // Each section's vertex count and index count (0: drawn as a strip).
  const std::vector<int>& GetSectionVertexCounts() const { return m_strips; }
  const std::vector<int>& GetSectionIndexCounts() const { return m_stripIndices; }
  const std::vector<uint16_t>& GetIndices() const { return m_indices; }

  EV_EffectRibbon* m_pRibbon;
  std::list<EV_RibbonSection> m_sections;
  const SBone* m_pBone1;
  const SBone* m_pBone2;
  // The owner's point-grid skin named by the definition, or null.
  const EV_SkinSpec* m_pShapeSkin;
  int32_t m_cursor;

 private:
  void BuildShapeRows(const EV_RibbonSection& s, int current, int n);
  void BuildBoneRows(const EV_RibbonSection& s, int current, int n);

  std::vector<int> m_strips;        // vertex count of each section
  std::vector<int> m_stripIndices;  // index count of each section, relative to its first vertex
};

struct EV_DynRibbonSample {
  uint32_t m_time = 0;
  EvVector3 m_point1{0, 0, 0};
  EvVector3 m_point2{0, 0, 0};
};

class EV_EftInstDynRibbon : public EV_EftInstRibbonBase {
  EV_OBJECT_DECLARE(EV_EftInstDynRibbon)

 public:
  EV_EftInstDynRibbon();
  ~EV_EftInstDynRibbon() override;
  void Attach() override;
  void Detach() override;
  void OnMessage(int code, uintptr_t value) override;
  void Update(uint32_t elapsedMs) override;
  bool HasKeys() override;
  void SetFrame(int frame) override;
  void Render(ev_graph::EvgDevice* device, int pass) override;
  bool IsFinished() override { return m_samples.empty(); }
  // Builds the strip vertices without drawing; false with fewer than two samples.
  bool BuildStrip();

  EV_EffectDynRibbon* m_pDyn;
  const EvMatrix43* m_pLink1;
  const EvMatrix43* m_pLink2;
  std::list<EV_DynRibbonSample> m_samples;  // oldest first
  uint32_t m_sinceSample;
  uint32_t m_totalTime;
  bool m_bEmitting;
  int32_t m_textureFrame;
};
