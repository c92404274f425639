#include "actor/ev_material_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/actor_sys.h"
#include "actor/effect/ev_effect_inst.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "graph/evg_device.h"

using namespace ev_graph;

EV_OBJECT_IMPLEMENT_ABSTRACT(EV_MtlInstance, EV_ObjectInst, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_MtlInstStandard, EV_MtlInstance, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_MtlInstBlend, EV_MtlInstance, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_MtlLibInstance, EV_ObjectInst, 0, nullptr)

namespace {

// The skin vertex layout: position, normal, one coordinate set.
const uint32_t kSkinVertexFormat = EVGVF_XYZ | EVGVF_NORMAL | EVGVF_TEX1;
const uint32_t kMsPerFrame = 33;

// The key track of a standard or blend material, the same for both kinds.
// Whether the material has keys driven by its owner's frame (or by its own
// clock when frameDriven is false).
template <class Mtl>
bool HasTrack(const Mtl* m, bool frameDriven) {
  return m && (m->m_bFrameDriven != 0) == frameDriven && !m->m_track.m_keys.empty();
}

// Advances an own clock; the frame it reaches, looping over the keys, or
// false when the keys span no time.
template <class Mtl>
bool AdvanceClock(const Mtl* m, uint32_t& clock, uint32_t elapsedMs, uint32_t* frame) {
  if (!m) return false;
  clock += elapsedMs;
  const uint32_t a = m->m_track.FirstKeyTime(), b = m->m_track.LastKeyTime();
  if (a == b) return false;
  *frame = a + (clock / kMsPerFrame) % (b - a);
  return true;
}

// The value at the frame; the old value stays where the track has none.
template <class Mtl, class Key>
void SampleTrack(const Mtl* m, uint32_t frame, Key& value) {
  if (!m) return;
  Key sampled = value;
  if (m->m_track.Sample(frame, sampled)) value = sampled;
}

bool MultiTexture(const EvgDevice* device) {
  return device && device->m_Ability.iMaxMultiTextures > 1 && device->m_Ability.iMaxBlendStages > 1;
}

int32_t MaxStages(const EvgDevice* device) {
  int32_t n = device ? device->m_Ability.iMaxBlendStages : 1;
  if (n > EVG_MAX_TEXTURE_STAGES) n = EVG_MAX_TEXTURE_STAGES;
  return n < 1 ? 1 : n;
}

bool TransparentMode(int mode) { return mode >= EV_BLEND_ALPHA && mode <= EV_BLEND_DOUBLE_MULTIPLY; }

// A stage that starts from nothing: the default record, no texture.
EvRenderStage& NewStage(EvRenderParam& p) {
  EvRenderStage& st = p.stages[p.stageCount];
  st = EvRenderStage();
  return st;
}

EvMatrix4 Mul4(const EvMatrix4& a, const EvMatrix4& b) {
  EvMatrix4 o;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[4 * r + k] * b.m[4 * k + c];
      o.m[4 * r + c] = s;
    }
  return o;
}

EvMatrix4 Scale3(const float* s) {
  EvMatrix4 m;
  m.SetIdentity();
  m.m[0] = s[0];
  m.m[5] = s[1];
  m.m[10] = s[2];
  return m;
}

EvMatrix4 Translate3(const float* t) {
  EvMatrix4 m;
  m.SetIdentity();
  m.m[12] = t[0];
  m.m[13] = t[1];
  m.m[14] = t[2];
  return m;
}

EvMatrix4 RotateZ(float angle) {
  EvMatrix4 m;
  m.SetIdentity();
  const float c = std::cos(angle), s = std::sin(angle);
  m.m[0] = c;
  m.m[1] = s;
  m.m[4] = -s;
  m.m[5] = c;
  return m;
}

// Made on first use; a handle belongs to the device that made it, so a new
// device makes its own.
uint32_t g_standardPixelShader = 0;
const char* const kStandardShader = "ps.1.0\ntex t0\ntex t1\nmul r0, v0, t0\nmul r1, v1, t1\nadd r0, r0, r1\n";
const EvgDevice* g_pixelShaderDevice = nullptr;

}  // namespace

// Scale about the centre (0.5, 0.5), rotate about it, then move: a 3x3
// row-vector matrix in the upper left of the stage matrix.
EvMatrix4 EvMaterialTexture2D(const TextureTransform& t) {
  const float c = std::cos(t.rotation[0]), s = std::sin(t.rotation[0]);
  const float a = t.scale[0] * c, b = t.scale[0] * s;
  const float d = -t.scale[1] * s, e = t.scale[1] * c;
  EvMatrix4 m;
  m.SetIdentity();
  m.m[0] = a;
  m.m[1] = b;
  m.m[4] = d;
  m.m[5] = e;
  m.m[8] = 0.5f - 0.5f * (a + d) + t.translation[0];
  m.m[9] = 0.5f - 0.5f * (b + e) + t.translation[1];
  return m;
}

// ---- EV_MtlInstance ---------------------------------------------------------------

EV_MtlInstance::EV_MtlInstance()
    : m_pMaterial(nullptr),
      m_emissiveAdd{0, 0, 0, 0},
      m_fOpacity(1.0f),
      m_bEnabled(false),
      m_bColorOverride(false),
      m_overrideColour{1, 1, 1, 1},
      m_clock(0),
      m_sectionIndex(0),
      m_pSkin(nullptr),
      m_pSection(nullptr),
      m_pDevice(nullptr) {
  m_param.srcBlend = EVGBLEND_SRCALPHA;
  m_param.destBlend = EVGBLEND_INVSRCALPHA;
  m_param.textureFactor = 0xFFFFFFFFu;
}

EV_MtlInstance::~EV_MtlInstance() {}

void EV_MtlInstance::Attach() {
  EV_ObjectInst::Attach();
  m_pMaterial = dynamic_cast<EV_Material*>(m_pData);
}

void EV_MtlInstance::Detach() {
  ReleaseTextures();
  EV_ObjectInst::Detach();
}

float EV_MtlInstance::SkinOpacity() const { return m_pSkin ? m_pSkin->GetAlpha() : 1.0f; }

uint32_t EV_MtlInstance::LoadTexture(const std::string& name) {
  if (name.empty()) return 0;
  const uint32_t id = m_pDevice ? EvEffectTextures()->Acquire(m_pDevice, name) : 0;
  if (!id)
    GetRootLog()->Warn("%s: texture %s not found, its stage uses the default texture\n", "EV_MtlInstance", name.c_str());
  return id;
}

void EV_MtlInstance::ReleaseTextures() {
  const int32_t n = m_param.stageCount < 0 ? 0 : std::min<int32_t>(m_param.stageCount, EVG_MAX_TEXTURE_STAGES);
  for (int32_t s = 0; s < n; ++s) {
    if (m_pDevice && m_param.stages[s].texture) EvEffectTextures()->Release(m_pDevice, m_param.stages[s].texture);
    m_param.stages[s].texture = 0;
  }
}

bool EV_MtlInstance::CanDraw() const {
  return m_pSkin && !m_pSkin->GetVertices().empty() && m_pSection && m_pSection->m_indices.size() >= 3;
}

void EV_MtlInstance::DrawSection(EvgDevice* device) {
  const std::vector<SkinVertex>& v = m_pSkin->GetVertices();
  const std::vector<uint16_t>& idx = m_pSection->m_indices;
  const int32_t count = static_cast<int32_t>(idx.size() - idx.size() % 3);
  // Indices past the vertices would read outside the buffer. One bound for
  // all of them; only a section that fails it is walked for the first one.
  // Bound to the device's streams, the skin instance has just bounded this
  // section's indices as it copied them.
  if (count > 0 && !m_pSkin->IsStreamBound() && EV_SkinInstance::MaxIndex(idx.data(), size_t(count)) >= v.size())
    for (int32_t i = 0; i < count; ++i)
      if (idx[i] >= v.size()) {
        GetRootLog()->Error("%s: section %d indexes vertex %u of %u\n", "EV_MtlInstance::Render", m_sectionIndex,
                            static_cast<unsigned>(idx[i]), static_cast<unsigned>(v.size()));
        return;
      }
  if (m_pSkin->IsStreamBound()) {
    // The skin instance has bound its vertices in the layout this material
    // asks for, with the format, and this section's indices.
    device->DrawIndexPrimitiveVB(EVGPT_TRIANGLELIST, 0, static_cast<int32_t>(v.size()), 0, count / 3);
  } else {
    const uint32_t format = device->GetVertexShader();
    device->SetVertexShader(kSkinVertexFormat);
    device->DrawIndexPrimitive(EVGPT_TRIANGLELIST, v.data(), static_cast<int32_t>(v.size()), idx.data(), count,
                               count / 3);
    device->SetVertexShader(format);
  }
  g_actorStats.m_actorTriangles += count / 3;
  g_actorStats.m_skinTriangles += count / 3;
}

void EV_MtlInstance::BeginTransparent(EvgDevice* device, bool transparent) {
  // Blending goes through the render parameters so that the source-alpha
  // factors reach the device with it and the device's record of the
  // parameters stays true; switched on behind their back, blending would
  // run with whatever factors were left (one and zero: opaque).
  m_param.blend = transparent ? 1 : 0;
  if (transparent) device->SetRenderState(EVGRS_DEPTH_WRITE, 0);
}

void EV_MtlInstance::EndTransparent(EvgDevice* device) {
  device->SetRenderState(EVGRS_ALPHA_BLEND, 0);
  device->m_renderParamCache.blend = 0;
  device->SetRenderState(EVGRS_DEPTH_WRITE, 1);
}

void EV_MtlInstance::SetFixedMaterial(EvgDevice* device, const MaterialColours& c, bool overrideColour) {
  float emissive[4];
  for (int i = 0; i < 4; ++i) emissive[i] = c.emissive[i] + m_emissiveAdd[i];
  if (overrideColour) {
    const float* o = m_overrideColour;
    device->SetMaterialRgba(o, o, o, o, c.power);
  } else {
    device->SetMaterialRgba(c.diffuse, c.ambient, c.specular, emissive, c.power);
  }
}

// ---- EV_MtlInstKeyed ----------------------------------------------------------------

template <class Mtl, class Key>
void EV_MtlInstKeyed<Mtl, Key>::Attach() {
  EV_MtlInstance::Attach();
  m_pDef = dynamic_cast<Mtl*>(m_pData);
}

template <class Mtl, class Key>
void EV_MtlInstKeyed<Mtl, Key>::Detach() {
  EV_MtlInstance::Detach();
  m_pDef = nullptr;
}

template <class Mtl, class Key>
void EV_MtlInstKeyed<Mtl, Key>::OnMessage(int, uintptr_t) {
  Reset();
}

template <class Mtl, class Key>
bool EV_MtlInstKeyed<Mtl, Key>::WantsUpdate() {
  return HasTrack(m_pDef, false);
}

template <class Mtl, class Key>
bool EV_MtlInstKeyed<Mtl, Key>::HasKeys() {
  return HasTrack(m_pDef, true);
}

template <class Mtl, class Key>
void EV_MtlInstKeyed<Mtl, Key>::Update(uint32_t elapsedMs) {
  uint32_t frame = 0;
  if (AdvanceClock(m_pDef, m_clock, elapsedMs, &frame)) SetFrame(frame);
}

template <class Mtl, class Key>
void EV_MtlInstKeyed<Mtl, Key>::SetFrame(uint32_t frame) {
  SampleTrack(m_pDef, frame, m_value);
}

template <class Mtl, class Key>
bool EV_MtlInstKeyed<Mtl, Key>::Init(EvgDevice* device, EV_SkinInstance* skin, const SkinSection* section,
                                     int32_t sectionIndex) {
  m_pDevice = device;
  m_pSkin = skin;
  m_pSection = section;
  m_sectionIndex = sectionIndex;
  Reset();
  return true;
}

template class EV_MtlInstKeyed<EV_MtlStandard, SMtlStandardKey>;
template class EV_MtlInstKeyed<EV_MtlBlend, SMtlBlendKey>;

// ---- EV_MtlInstStandard -------------------------------------------------------------

EV_MtlInstStandard::EV_MtlInstStandard()
    : m_baseStage(-1), m_specularStage(-1), m_layerStage{-1, -1}, m_layerMaskStage{-1, -1} {}

uint32_t EV_MtlInstStandard::PixelShader() { return g_standardPixelShader; }

bool EV_MtlInstStandard::Init(EvgDevice* device, EV_SkinInstance* skin, const SkinSection* section,
                              int32_t sectionIndex) {
  if (device && device != g_pixelShaderDevice && device->m_Ability.bPixelShader) {
    g_pixelShaderDevice = device;
    g_standardPixelShader = device->CreatePixelShader(kStandardShader);
  }
  return EV_MtlInstKeyed::Init(device, skin, section, sectionIndex);
}

void EV_MtlInstStandard::Reset() {
  ReleaseTextures();
  m_baseStage = m_specularStage = -1;
  m_layerStage[0] = m_layerStage[1] = m_layerMaskStage[0] = m_layerMaskStage[1] = -1;
  m_param.stageCount = 0;
  m_param.alphaTest = m_param.blend = m_param.flag = 0;
  if (!m_pDef) return;
  const EV_MtlStandard& d = *m_pDef;
  m_value = d.m_defaultKey;
  m_param.twoSided = d.m_bTwoSided ? 1 : 0;

  if (!d.m_baseTexture.empty()) {
    EvRenderStage& st = NewStage(m_param);
    st.texture = LoadTexture(d.m_baseTexture);
    st.transformOn = d.m_bBaseTransform ? 1 : 0;
    st.colorOp = EVGTOP_MODULATE;
    st.colorArg1 = EVGTA_TEXTURE;
    st.colorArg2 = EVGTA_DIFFUSE;
    if (d.m_blendMode == 1 || d.m_blendMode == 2) {
      st.alphaOp = EVGTOP_MODULATE;
      st.alphaArg1 = EVGTA_TEXTURE;
      st.alphaArg2 = EVGTA_TFACTOR;
    } else {
      st.alphaOp = EVGTOP_SELECTARG1;
      st.alphaArg1 = EVGTA_TFACTOR;
    }
    st.resultArg = EVGTA_CURRENT;
    m_baseStage = m_param.stageCount++;
  }
  if (!MultiTexture(m_pDevice)) return;
  const int32_t maxStages = MaxStages(m_pDevice);

  if (d.m_specularMode == 2 && !d.m_specularTexture.empty()) {
    if (m_param.stageCount >= maxStages) return;
    EvRenderStage& st = NewStage(m_param);
    st.texture = LoadTexture(d.m_specularTexture);
    st.colorOp = EVGTOP_MULTIPLYADD;
    st.colorArg0 = EVGTA_CURRENT;
    st.colorArg1 = EVGTA_SPECULAR;
    st.colorArg2 = EVGTA_TEXTURE;
    st.alphaOp = EVGTOP_SELECTARG1;
    st.alphaArg1 = EVGTA_CURRENT;
    st.texCoordIndex = EVGTCS_SET0;
    m_specularStage = m_param.stageCount++;
  }

  struct Layer {
    const std::string& texture;
    const std::string& mask;
    bool transform;
    int source;
    int op;
  };
  const Layer layers[2] = {
      {d.m_layer1Texture, d.m_layer1MaskTexture, d.m_bLayer1Transform, d.m_layer1CoordSource, d.m_layer1Op},
      {d.m_layer2Texture, d.m_layer2MaskTexture, d.m_bLayer2Transform, d.m_layer2CoordSource, d.m_layer2Op}};
  for (int l = 0; l < 2; ++l) {
    const Layer& ly = layers[l];
    const int32_t named = (ly.texture.empty() ? 0 : 1) + (ly.mask.empty() ? 0 : 1);
    // The combining stage also needs a slot in the record.
    if (named == 0 || m_param.stageCount + named > maxStages ||
        m_param.stageCount + named + 1 > EVG_MAX_TEXTURE_STAGES)
      continue;
    if (!ly.texture.empty()) {
      EvRenderStage& st = NewStage(m_param);
      st.texture = LoadTexture(ly.texture);
      st.transformOn = ly.transform ? 1 : 0;
      switch (ly.source) {
        case 0: st.texCoordIndex = EVGTCS_SET0; break;
        case 1: case 2: case 3: st.texCoordIndex = EVGTCS_SET0 + 1; break;
        case 4: st.texCoordIndex = EVGTCS_CAMERASPACEPOSITION; break;
        case 5: st.texCoordIndex = EVGTCS_CAMERASPACENORMAL; break;
        case 6: st.texCoordIndex = EVGTCS_CAMERASPACEREFLECTION; break;
        default: st.texCoordIndex = EVGTCS_SET0; break;
      }
      if (ly.source >= 4 && ly.source <= 6) st.transformFlags = 3;
      if (l == 0) {
        st.colorOp = EVGTOP_MODULATE;
        st.colorArg1 = EVGTA_TEXTURE;
        st.colorArg2 = EVGTA_TFACTOR;
      } else {
        st.colorOp = EVGTOP_SELECTARG1;
        st.colorArg1 = EVGTA_TEXTURE;
      }
      st.alphaOp = EVGTOP_SELECTARG1;
      st.alphaArg1 = EVGTA_CURRENT;
      st.resultArg = EVGTA_TEMP;
      m_layerStage[l] = m_param.stageCount++;
    }
    if (!ly.mask.empty()) {
      EvRenderStage& st = NewStage(m_param);
      st.texture = LoadTexture(ly.mask);
      st.colorOp = EVGTOP_MODULATE;
      st.colorArg1 = EVGTA_TEMP;
      st.colorArg2 = EVGTA_TEXTURE;
      st.alphaOp = EVGTOP_SELECTARG1;
      st.alphaArg1 = EVGTA_CURRENT;
      st.resultArg = EVGTA_TEMP;
      st.texCoordIndex = EVGTCS_SET0;
      m_layerMaskStage[l] = m_param.stageCount++;
    }
    EvRenderStage& st = NewStage(m_param);
    switch (ly.op) {
      case 4: st.colorOp = EVGTOP_SUBTRACT; break;
      case 5: st.colorOp = EVGTOP_MODULATE; break;
      case 6: st.colorOp = EVGTOP_MODULATE2X; break;
      default: st.colorOp = EVGTOP_ADD; break;
    }
    st.colorArg1 = EVGTA_CURRENT;
    st.colorArg2 = EVGTA_TEMP;
    st.alphaOp = EVGTOP_SELECTARG1;
    st.alphaArg1 = EVGTA_CURRENT;
    ++m_param.stageCount;
  }
}

bool EV_MtlInstStandard::IsTransparent() {
  if (!m_pDef) return false;
  if (TransparentMode(m_pDef->m_blendMode)) return true;
  return std::fabs(SkinOpacity() * m_value.colours.opacity - 1.0f) >= 0.05f;
}

int32_t EV_MtlInstStandard::GetMainLayerMode() { return m_pDef ? m_pDef->GetMainLayerMode() : 0; }

bool EV_MtlInstStandard::GetDrawInfo(int32_t& blendMode, uint32_t& baseTexture, const SkinSection*& section) {
  blendMode = m_pDef ? m_pDef->m_blendMode : 0;
  baseTexture = m_param.stageCount > 0 ? m_param.stages[0].texture : 0;
  section = m_pSection;
  return true;
}

void EV_MtlInstStandard::Render(EvgDevice* device, int) {
  if (!device || !m_pDef || !CanDraw()) return;
  const EV_MtlStandard& d = *m_pDef;
  m_fOpacity = m_value.colours.opacity;
  uint32_t savedAmbient = 0;
  if (m_bColorOverride) savedAmbient = device->GetRenderState(EVGRS_AMBIENT);
  SetFixedMaterial(device, m_value.colours, m_bColorOverride);
  if (d.m_specularMode) device->SetRenderState(EVGRS_SPECULAR_ENABLE, 1);
  const float alpha = SkinOpacity() * m_fOpacity;
  m_param.textureFactor = EvEffectArgb(alpha, m_value.tint[0], m_value.tint[1], m_value.tint[2]);

  const bool transparent = IsTransparent();
  BeginTransparent(device, transparent);
  if (transparent && d.m_blendMode <= 1 && !d.m_bNoDepthWrite) device->SetRenderState(EVGRS_DEPTH_WRITE, 1);
  m_param.srcBlend = EVGBLEND_SRCALPHA;
  m_param.destBlend = EVGBLEND_INVSRCALPHA;
  ApplyBlendMode(d.m_blendMode, m_param, device, alpha);

  if (MultiTexture(device)) {
    if (m_baseStage >= 0 && d.m_bBaseTransform)
      m_param.stages[m_baseStage].matrix = EvMaterialTexture2D(m_value.transforms[0]);
    const bool flags[2] = {d.m_bLayer1Transform, d.m_bLayer2Transform};
    const int sources[2] = {d.m_layer1CoordSource, d.m_layer2CoordSource};
    for (int l = 0; l < 2; ++l) {
      if (m_layerStage[l] < 0 || !flags[l]) continue;
      const TextureTransform& t = m_value.transforms[1 + l];
      m_param.stages[m_layerStage[l]].matrix =
          sources[l] >= 4 && sources[l] <= 6
              ? Mul4(Mul4(Scale3(t.scale), Translate3(t.translation)), RotateZ(t.rotation[0]))
              : EvMaterialTexture2D(t);
    }
    if (m_specularStage >= 0) m_param.stages[m_specularStage].texCoordIndex = EVGTCS_SET0;
  }
  // Coloured vertices (the skin's own or baked by the owner) light the
  // material as its emissive part. The sources are given back after the draw
  // so that later coloured geometry (terrain weights) keeps its diffuse.
  const bool coloured = m_pSkin->HasVertexColours();
  uint32_t sources[3] = {0, 0, 0};
  if (coloured) {
    sources[0] = device->GetRenderState(EVGRS_DIFFUSE_SOURCE);
    sources[1] = device->GetRenderState(EVGRS_AMBIENT_SOURCE);
    sources[2] = device->GetRenderState(EVGRS_EMISSIVE_SOURCE);
    device->SetRenderState(EVGRS_DIFFUSE_SOURCE, 0);
    device->SetRenderState(EVGRS_AMBIENT_SOURCE, 0);
    device->SetRenderState(EVGRS_EMISSIVE_SOURCE, 1);
  }
  bool shader = false;
  if (device->m_Ability.bPixelShader && g_standardPixelShader && device == g_pixelShaderDevice && m_baseStage >= 0 && m_specularStage >= 0 &&
      m_param.stageCount == 2) {
    shader = device->SetPixelShader(g_standardPixelShader);
    if (!shader) {
      // A device made where a destroyed one stood does not know the handle
      // kept for that one: it gets its own.
      g_standardPixelShader = device->CreatePixelShader(kStandardShader);
      shader = g_standardPixelShader && device->SetPixelShader(g_standardPixelShader);
    }
  }

  device->BeginRenderParam(m_param);
  DrawSection(device);
  device->EndRenderParam(m_param);
  RestoreBlendMode(d.m_blendMode, m_param, device);

  if (m_bColorOverride) device->SetRenderState(EVGRS_AMBIENT, savedAmbient);
  if (transparent && !d.m_bNoDepthWrite) EndTransparent(device);
  if (d.m_specularMode) device->SetRenderState(EVGRS_SPECULAR_ENABLE, 0);
  if (shader) device->SetPixelShader(0);
  if (coloured) {
    device->SetRenderState(EVGRS_DIFFUSE_SOURCE, sources[0]);
    device->SetRenderState(EVGRS_AMBIENT_SOURCE, sources[1]);
    device->SetRenderState(EVGRS_EMISSIVE_SOURCE, sources[2]);
  }
}

// ---- EV_MtlInstBlend ----------------------------------------------------------------

EV_MtlInstBlend::EV_MtlInstBlend() : m_maskStage(-1), m_texture1Stage(-1), m_texture2Stage(-1) {}

void EV_MtlInstBlend::Reset() {
  ReleaseTextures();
  m_maskStage = m_texture1Stage = m_texture2Stage = -1;
  m_param.stageCount = 0;
  m_param.alphaTest = m_param.blend = m_param.flag = 0;
  if (!m_pDef) return;
  const EV_MtlBlend& d = *m_pDef;
  m_value = d.m_defaultKey;
  m_param.twoSided = d.m_renderState.twoSided ? 1 : 0;

  {
    EvRenderStage& st = NewStage(m_param);
    if (!d.m_maskTexture.empty()) {
      st.texture = LoadTexture(d.m_maskTexture);
      st.colorOp = EVGTOP_SELECTARG1;
      st.colorArg1 = EVGTA_TEXTURE;
      st.transformOn = d.m_bMaskTransform ? 1 : 0;
    } else {
      st.colorOp = EVGTOP_SELECTARG1;
      st.colorArg1 = EVGTA_TFACTOR;
    }
    st.alphaOp = EVGTOP_SELECTARG1;
    st.alphaArg1 = EVGTA_TFACTOR;
    st.resultArg = EVGTA_TEMP;
    m_maskStage = m_param.stageCount++;
  }
  if (!d.m_texture1.empty()) {
    EvRenderStage& st = NewStage(m_param);
    st.texture = LoadTexture(d.m_texture1);
    st.colorOp = EVGTOP_SELECTARG1;
    st.colorArg1 = EVGTA_TEXTURE;
    st.transformOn = d.m_bTexture1Transform ? 1 : 0;
    if (d.m_renderState.blendMode != 0) {
      st.alphaOp = EVGTOP_MODULATE;
      st.alphaArg1 = EVGTA_TEXTURE;
      st.alphaArg2 = EVGTA_TFACTOR;
    } else {
      st.alphaOp = EVGTOP_SELECTARG1;
      st.alphaArg1 = EVGTA_TFACTOR;
    }
    m_texture1Stage = m_param.stageCount++;
  }
  if (!d.m_texture2.empty()) {
    // LERP: arg0 weights arg1, (1 - arg0) weights arg2.
    EvRenderStage& st = NewStage(m_param);
    st.texture = LoadTexture(d.m_texture2);
    st.colorOp = EVGTOP_LERP;
    st.colorArg0 = EVGTA_TEMP;
    st.colorArg1 = EVGTA_CURRENT;
    st.colorArg2 = EVGTA_TEXTURE;
    st.alphaOp = EVGTOP_SELECTARG1;
    st.alphaArg1 = EVGTA_CURRENT;
    st.transformOn = d.m_bTexture2Transform ? 1 : 0;
    m_texture2Stage = m_param.stageCount++;
  }
  EvRenderStage& st = NewStage(m_param);
  st.colorOp = EVGTOP_MODULATE;
  st.colorArg1 = EVGTA_CURRENT;
  st.colorArg2 = EVGTA_DIFFUSE;
  st.alphaOp = EVGTOP_SELECTARG1;
  st.alphaArg1 = EVGTA_CURRENT;
  ++m_param.stageCount;
}

bool EV_MtlInstBlend::IsTransparent() {
  if (!m_pDef) return false;
  if (TransparentMode(m_pDef->m_renderState.blendMode)) return true;
  return std::fabs(SkinOpacity() * m_value.colours.opacity - 1.0f) >= 0.05f;
}

int32_t EV_MtlInstBlend::GetMainLayerMode() { return m_pDef ? m_pDef->GetMainLayerMode() : 0; }

bool EV_MtlInstBlend::GetDrawInfo(int32_t& blendMode, uint32_t& baseTexture, const SkinSection*& section) {
  blendMode = m_pDef ? m_pDef->m_renderState.blendMode : 0;
  baseTexture = m_param.stageCount > 0 ? m_param.stages[0].texture : 0;
  section = m_pSection;
  return true;
}

void EV_MtlInstBlend::Render(EvgDevice* device, int) {
  if (!device || !m_pDef || !CanDraw()) return;
  const EV_MtlBlend& d = *m_pDef;
  m_fOpacity = m_value.colours.opacity;
  SetFixedMaterial(device, m_value.colours, false);
  const float alpha = SkinOpacity() * m_fOpacity;
  const float f = m_value.blendFactor;
  m_param.textureFactor = EvEffectArgb(alpha, f, f, f);
  const int mode = d.m_renderState.blendMode;

  const bool transparent = IsTransparent();
  BeginTransparent(device, transparent);
  m_param.srcBlend = EVGBLEND_SRCALPHA;
  m_param.destBlend = EVGBLEND_INVSRCALPHA;
  ApplyBlendMode(mode, m_param, device, alpha);

  if (MultiTexture(device)) {
    struct Named {
      int32_t stage;
      bool named;
      bool transform;
      int32_t source;
      const TextureTransform& t;
    };
    const Named named[3] = {
        {m_maskStage, !d.m_maskTexture.empty(), d.m_bMaskTransform, d.m_maskCoordSource, m_value.layers[2].transform},
        {m_texture1Stage, !d.m_texture1.empty(), d.m_bTexture1Transform, d.m_texture1CoordSource,
         m_value.layers[0].transform},
        {m_texture2Stage, !d.m_texture2.empty(), d.m_bTexture2Transform, d.m_texture2CoordSource,
         m_value.layers[1].transform}};
    for (const Named& n : named) {
      if (n.stage < 0 || !n.named) continue;
      EvRenderStage& st = m_param.stages[n.stage];
      if (n.transform) {
        st.matrix = n.source ? Mul4(Mul4(Scale3(n.t.scale), RotateZ(n.t.rotation[0])), Translate3(n.t.translation))
                             : EvMaterialTexture2D(n.t);
        st.transformFlags = n.source ? 3 : 2;
      }
      switch (n.source) {
        case 1: st.texCoordIndex = EVGTCS_CAMERASPACEPOSITION; break;
        case 2: st.texCoordIndex = EVGTCS_CAMERASPACENORMAL; break;
        case 3: st.texCoordIndex = EVGTCS_CAMERASPACEREFLECTION; break;
        default: st.texCoordIndex = EVGTCS_SET0; break;
      }
    }
  }

  device->BeginRenderParam(m_param);
  DrawSection(device);
  device->EndRenderParam(m_param);
  RestoreBlendMode(mode, m_param, device);
  if (transparent && !d.m_bNoDepthWrite) EndTransparent(device);
}

// ---- EV_MtlLibInstance ----------------------------------------------------------------

EV_MtlLibInstance::EV_MtlLibInstance() : m_pSkin(nullptr), m_pLibrary(nullptr) {}

EV_MtlLibInstance::~EV_MtlLibInstance() { DestroyInstances(); }

void EV_MtlLibInstance::Attach() {
  EV_ObjectInst::Attach();
  m_pLibrary = dynamic_cast<EV_MaterialLib*>(m_pData);
}

void EV_MtlLibInstance::Detach() {
  DestroyInstances();
  EV_ObjectInst::Detach();
}

void EV_MtlLibInstance::DestroyInstances() {
  // Through the actor engine, which has nothing to unload for a material its
  // library owns; a material that is no library's (made by hand) is only
  // let go of.
  EvEngineActor* engine = EvEngineActor_Get();
  for (EV_MtlInstance* inst : m_instances) {
    const EV_ObjectData* data = inst->m_pData;
    if (engine && data && (data->m_kind == EV_OBJKIND_EMBEDDED || data->m_kind == EV_OBJKIND_OWNED)) {
      engine->DestroyInstance(inst);
      continue;
    }
    inst->Detach();
    delete inst;
  }
  m_instances.clear();
}

bool EV_MtlLibInstance::Bind(EvgDevice* device, EV_SkinInstance* skin) {
  DestroyInstances();
  m_pSkin = skin;
  EV_Skin* def = skin ? skin->GetSkin() : nullptr;
  if (!def || !m_pLibrary) return true;
  for (size_t i = 0; i < def->m_sections.size(); ++i) {
    const SkinSection& section = def->m_sections[i];
    EV_Material* material = m_pLibrary->Find(section.m_materialName);
    if (!material) {
      GetRootLog()->Warn("%s: no material %s for section %d, the section is not drawn\n", "EV_MtlLibInstance::Bind",
                  section.m_materialName.c_str(), static_cast<int>(i));
      continue;
    }
    EV_ObjectInst* made = nullptr;
    if (EvEngineActor* engine = EvEngineActor_Get()) {
      made = engine->CreateInstanceFromData(EV_DATA_MATERIAL_LIB, material);
    } else if ((made = material->CreateInstance()) != nullptr) {
      made->m_pData = material;
      made->Attach();
    }
    EV_MtlInstance* inst = dynamic_cast<EV_MtlInstance*>(made);
    if (!inst) {
      if (made) {
        made->Detach();
        delete made;
      }
      continue;
    }
    inst->m_bEnabled = true;
    inst->Init(device, skin, &section, static_cast<int32_t>(i));
    m_instances.push_back(inst);
  }
  return true;
}

bool EV_MtlLibInstance::HasContent() const {
  for (EV_MtlInstance* inst : m_instances)
    if (inst->HasContent()) return true;
  return false;
}

void EV_MtlLibInstance::Update(uint32_t elapsedMs) {
  for (EV_MtlInstance* inst : m_instances)
    if (inst->WantsUpdate()) inst->Update(elapsedMs);
}

void EV_MtlLibInstance::SetFrame(uint32_t frame) {
  for (EV_MtlInstance* inst : m_instances)
    if (inst->HasKeys()) inst->SetFrame(frame);
}

EV_MtlInstance* EV_MtlLibInstance::GetAt(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_instances.size()) return nullptr;
  return m_instances[index];
}

EV_MtlInstance* EV_MtlLibInstance::Find(const std::string& name) const {
  for (EV_MtlInstance* inst : m_instances)
    if (inst->m_pMaterial && inst->m_pMaterial->m_materialName == name) return inst;
  return nullptr;
}

bool EV_MtlLibInstance::InPass(EV_MtlInstance& instance, int pass) {
  if (!instance.m_bEnabled) return false;
  if (pass == EV_PASS_ALL) return true;
  if (pass == EV_PASS_OPAQUE) return !instance.IsTransparent();
  return instance.IsTransparent();
}

void EV_MtlLibInstance::Render(EvgDevice* device, int pass, bool draw) {
  for (EV_MtlInstance* inst : m_instances)
    if (InPass(*inst, pass) && draw) inst->Render(device, pass);
}

void EV_MtlLibInstance::RenderShadow(EvgDevice* device) {
  if (!device || !m_pSkin || m_pSkin->GetVertices().empty()) return;
  const std::vector<SkinVertex>& v = m_pSkin->GetVertices();
  const uint32_t format = device->GetVertexShader();
  device->SetVertexShader(kSkinVertexFormat);
  for (EV_MtlInstance* inst : m_instances) {
    int32_t mode = 0;
    uint32_t texture = 0;
    const SkinSection* section = nullptr;
    if (!inst->m_bEnabled || !inst->GetDrawInfo(mode, texture, section) || !section) continue;
    if (section->m_indices.size() < 3 || mode == EV_BLEND_ADD || mode == EV_BLEND_REV_SUBTRACT) continue;
    const int32_t count = static_cast<int32_t>(section->m_indices.size() - section->m_indices.size() % 3);
    bool inRange = true;
    for (int32_t i = 0; i < count && inRange; ++i) inRange = section->m_indices[i] < v.size();
    if (!inRange) continue;
    EvRenderParam p;
    p.stageCount = 1;
    EvRenderStage& st = p.stages[0];
    st.colorOp = EVGTOP_SELECTARG1;
    st.colorArg1 = EVGTA_TFACTOR;
    if (mode == EV_BLEND_ALPHA) {
      p.blend = 1;
      p.srcBlend = EVGBLEND_SRCALPHA;
      p.destBlend = EVGBLEND_ONE;
      st.texture = texture;
      st.alphaOp = EVGTOP_SELECTARG1;
      st.alphaArg1 = EVGTA_TEXTURE;
    } else {
      st.alphaOp = EVGTOP_DISABLE;
      if (mode == EV_BLEND_ALPHA_TEST) {
        st.texture = texture;
        p.alphaTest = 1;
      }
    }
    p.textureFactor = 0xFF7F7F7Fu;
    device->BeginRenderParam(p);
    device->DrawIndexPrimitive(EVGPT_TRIANGLELIST, v.data(), static_cast<int32_t>(v.size()),
                               section->m_indices.data(), count, count / 3);
    device->EndRenderParam(p);
  }
  device->SetVertexShader(format);
}
