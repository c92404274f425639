#include "actor/effect/ev_effect_inst.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "base/core/ev_base.h"
#include "graph/evg_device.h"
#include "graph/evg_render_stream.h"

using namespace ev_graph;

EV_OBJECT_IMPLEMENT_ABSTRACT(EV_EffectInstance, EV_ObjectInst, 0, nullptr)

EV_EffectDrawActorFn g_pfnEffectDrawActor = EvActorDrawForEffect;

int32_t EvEffectRandomColumnFrame(int columns, int rows) {
  return EvEffectFrame(static_cast<int64_t>(std::rand() % columns) * rows + 1);
}

float EvEffectRandomFraction() { return static_cast<float>(std::rand() % 100) / 100.0f; }

EvMatrix43 EvEffectMul(const EvMatrix43& a, const EvMatrix43& b) {
  EvMatrix43 o;
  for (int i = 0; i < 4; ++i) {
    const EvVector3& r = a.row[i];
    for (int j = 0; j < 3; ++j)
      o.row[i][j] = r.x * b.row[0][j] + r.y * b.row[1][j] + r.z * b.row[2][j] + (i == 3 ? b.row[3][j] : 0.0f);
  }
  return o;
}

EvVector3 EvEffectTransform(const EvVector3& p, const EvMatrix43& m) {
  return EvVector3(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + m.row[3].x,
                   p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + m.row[3].y,
                   p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + m.row[3].z);
}

EvVector3 EvEffectRotate(const EvVector3& p, const EvMatrix43& m) {
  return EvVector3(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x,
                   p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y,
                   p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z);
}

EvMatrix43 EvEffectLinkWorld(const EvMatrix43* link, const EV_ActorInstance* owner) {
  if (!owner) {
    EvMatrix43 id;
    id.SetIdentity();
    return link ? *link : id;
  }
  return link ? EvEffectMul(*link, owner->GetWorldMatrix()) : owner->GetWorldMatrix();
}

// ---- blend modes ----------------------------------------------------------------

namespace {
// One process-wide pair: every apply is followed by its restore.
uint32_t g_savedFogEnabled = 0;
uint32_t g_savedFogColour = 0;

void SaveFog(EvgDevice* device) {
  g_savedFogEnabled = device->m_dwFogEnabled;
  g_savedFogColour = device->m_dwFogColor;
}
}  // namespace

void ApplyBlendMode(int mode, EvRenderParam& param, EvgDevice* device, float opacity) {
  param.srcBlend = EVGBLEND_SRCALPHA;
  param.destBlend = EVGBLEND_INVSRCALPHA;
  if (device) device->SetRenderState(EVGRS_ALPHA_REF, 1);
  switch (mode) {
    case EV_BLEND_ALPHA_TEST: {
      param.alphaTest = 1;
      float ref = opacity * 128.0f;
      if (!(ref > 0.0f)) ref = 0.0f;
      if (ref > 255.0f) ref = 255.0f;
      if (device) device->SetRenderState(EVGRS_ALPHA_REF, static_cast<uint32_t>(ref));
      break;
    }
    case EV_BLEND_ADD:
    case EV_BLEND_REV_SUBTRACT:
      param.blend = 1;
      param.destBlend = EVGBLEND_ONE;
      if (device) {
        SaveFog(device);
        device->SetFogColor(0);
        if (mode == EV_BLEND_REV_SUBTRACT) device->SetRenderState(EVGRS_BLEND_OP, EV_BLENDOP_REVSUBTRACT);
      }
      break;
    case EV_BLEND_MULTIPLY:
    case EV_BLEND_DOUBLE_MULTIPLY:
      param.blend = 1;
      param.srcBlend = EVGBLEND_DESTCOLOR;
      param.destBlend = mode == EV_BLEND_MULTIPLY ? EVGBLEND_ZERO : EVGBLEND_SRCCOLOR;
      if (device) {
        SaveFog(device);
        device->EnableFog(false);
      }
      break;
    default:
      break;
  }
}

void RestoreBlendMode(int mode, EvRenderParam& param, EvgDevice* device) {
  switch (mode) {
    case EV_BLEND_ALPHA_TEST:
      param.alphaTest = 0;
      if (device) device->SetRenderState(EVGRS_ALPHA_REF, 1);
      break;
    case EV_BLEND_ADD:
    case EV_BLEND_REV_SUBTRACT:
      if (device) {
        if (mode == EV_BLEND_REV_SUBTRACT) device->SetRenderState(EVGRS_BLEND_OP, EV_BLENDOP_ADD);
        device->EnableFog(g_savedFogEnabled != 0);
        device->SetFogColor(g_savedFogColour);
      }
      break;
    case EV_BLEND_MULTIPLY:
    case EV_BLEND_DOUBLE_MULTIPLY:
      if (device) device->EnableFog(g_savedFogEnabled != 0);
      break;
    default:
      break;
  }
}

// ---- EV_EffectInstance ----------------------------------------------------------

EV_EffectInstance::EV_EffectInstance() : m_pEffect(nullptr) {}

EV_EffectInstance::~EV_EffectInstance() {}

void EV_EffectInstance::Attach() {
  EV_ObjectInst::Attach();
  m_pEffect = dynamic_cast<EV_Effect*>(m_pData);
}

const std::string& EV_EffectInstance::GetText() const {
  static const std::string empty;
  return m_pEffect ? m_pEffect->m_text : empty;
}

void EV_EffectInstance::BeginDraw(EvgDevice* device, bool depthTestOff, SavedStates& saved) {
  saved.lighting = device->GetRenderState(EVGRS_LIGHTING);
  device->SetRenderState(EVGRS_LIGHTING, 0);
  device->SetVertexShader(EV_EFFECT_FVF);
  saved.diffuseSource = device->GetRenderState(EVGRS_DIFFUSE_SOURCE);
  device->SetRenderState(EVGRS_DIFFUSE_SOURCE, 1);
  device->SetRenderState(EVGRS_DEPTH_WRITE, 0);
  saved.depthOff = depthTestOff;
  if (depthTestOff) device->SetRenderState(EVGRS_DEPTH_TEST, 0);
}

void EV_EffectInstance::EndDraw(EvgDevice* device, EvRenderParam& param, const SavedStates& saved) {
  device->EndRenderParam(param);
  device->SetRenderState(EVGRS_LIGHTING, saved.lighting);
  device->SetRenderState(EVGRS_DIFFUSE_SOURCE, saved.diffuseSource);
  device->SetRenderState(EVGRS_DEPTH_WRITE, 1);
  if (saved.depthOff) device->SetRenderState(EVGRS_DEPTH_TEST, 1);
}

bool EV_EffectInstance::DrawVertices(EvgDevice* device, EvgPrimitiveType type, const void* vertices,
                                     int vertexCount, int stride, const uint16_t* indices,
                                     int indexCount, int primitives) {
  if (!device || vertexCount <= 0 || primitives <= 0) return false;
  EvRenderStream* vs = device->m_pVertexStreams;
  EvRenderStream* is = device->m_pIndexStreams;
  if (vs && (!indices || is)) {
    uint32_t vid = 0;
    void* v = vs->Lock(&vid, static_cast<uint32_t>(vertexCount * stride), static_cast<uint32_t>(stride),
                       nullptr, nullptr);
    if (v) {
      std::memcpy(v, vertices, static_cast<size_t>(vertexCount) * static_cast<size_t>(stride));
      vs->Unlock(vid);
      device->SetStream(0, vid);
      if (!indices) return device->DrawPrimitiveVB(type, 0, vertexCount, primitives);
      uint32_t iid = 0;
      void* ix = is->Lock(&iid, static_cast<uint32_t>(indexCount * 2), 2, nullptr, nullptr);
      if (ix) {
        std::memcpy(ix, indices, static_cast<size_t>(indexCount) * 2);
        is->Unlock(iid);
        device->SetIndices(iid);
        return device->DrawIndexPrimitiveVB(type, 0, vertexCount, 0, primitives);
      }
    }
  }
  if (!indices) return device->DrawPrimitive(type, vertices, vertexCount, primitives);
  return device->DrawIndexPrimitive(type, vertices, vertexCount, indices, indexCount, primitives);
}

void EV_EffectInstance::SetWorld(EvgDevice* device, const EvMatrix43& m) {
  EvMatrix4 w;
  w.FromMatrix43(m);
  device->SetTransform(EVGTS_WORLD, w);
}

// ---- the owner's side -------------------------------------------------------------

#include "actor/effect/ev_eft_emitter.h"

namespace {

// Whether making `shown` for the effect of the owner closes a loop: up the
// chain of makers, as long as each step was made by an effect of the
// maker's own definition, some maker shows that definition. An effect that
// an instance was given apart from its definition starts no loop.
bool ShowsItself(const EV_ActorInstance* owner, const EV_ObjectData* effect, const EV_Actor* shown) {
  for (const EV_ActorInstance* at = owner; at && effect; effect = at->GetMadeByEffect(), at = at->GetMadeFor()) {
    const EV_Actor* def = at->GetActor();
    if (!def || std::find(def->m_effects.begin(), def->m_effects.end(), effect) == def->m_effects.end())
      return false;
    if (def == shown) return true;
  }
  return false;
}

}  // namespace

EV_ActorInstance* EvEffectMakeActor(const std::string& name, EV_ActorInstance* owner, const EV_ObjectData* effect,
                                    EvgDevice* device, const char* who, bool* refused) {
  if (refused) *refused = false;
  EvEngineActor* engine = EvEngineActor_Get();
  if (!engine || name.empty()) return nullptr;
  EV_ObjectInst* made = engine->CreateInstance(EV_DATA_ACTOR, name.c_str());
  if (!made) return nullptr;
  EV_ActorInstance* actor = dynamic_cast<EV_ActorInstance*>(made);
  if (!actor) {
    GetRootLog()->Error("%s: [%s] holds no actor\n", who, name.c_str());
    engine->DestroyInstance(made);
    return nullptr;
  }
  // Checked before Create, which would make this actor's effects and with
  // them, for an actor that shows itself, the same actor again.
  if (ShowsItself(owner, effect, actor->GetActor())) {
    GetRootLog()->Error("%s: actor [%s] shows itself in its own effect, refused\n", who, name.c_str());
    engine->DestroyInstance(actor);
    if (refused) *refused = true;
    return nullptr;
  }
  actor->SetMadeFor(owner, effect);
  actor->Create(device, nullptr);
  return actor;
}

bool EvEffectInit(EV_ObjectInst* effect, EvgDevice* device, EV_ActorInstance* owner) {
  EV_EffectInstance* e = dynamic_cast<EV_EffectInstance*>(effect);
  return e && e->Init(device, owner);
}

void EvEffectsSetFrame(const std::vector<EV_ObjectInst*>& effects, int frame) {
  for (EV_ObjectInst* o : effects)
    if (EV_EffectInstance* e = dynamic_cast<EV_EffectInstance*>(o))
      if (e->HasKeys()) e->SetFrame(frame);
}

void EvEffectsTick(const std::vector<EV_ObjectInst*>& effects, uint32_t elapsedMs) {
  for (EV_ObjectInst* o : effects)
    if (EV_EffectInstance* e = dynamic_cast<EV_EffectInstance*>(o))
      if (e->WantsUpdate()) e->Update(elapsedMs);
}

void EvEffectsNewPose(const std::vector<EV_ObjectInst*>& effects) {
  for (EV_ObjectInst* o : effects)
    if (EV_EftInstEmitter* e = dynamic_cast<EV_EftInstEmitter*>(o)) e->ResetBurstCursor();
}

bool EvEffectsFinished(const std::vector<EV_ObjectInst*>& effects) {
  for (EV_ObjectInst* o : effects) {
    EV_EffectInstance* e = dynamic_cast<EV_EffectInstance*>(o);
    if (e && !e->IsFinished()) return false;
  }
  return true;
}

void EvEffectsRender(const std::vector<EV_ObjectInst*>& effects, EvgDevice* device, int pass) {
  for (EV_ObjectInst* o : effects)
    if (EV_EffectInstance* e = dynamic_cast<EV_EffectInstance*>(o)) e->Render(device, pass);
}
