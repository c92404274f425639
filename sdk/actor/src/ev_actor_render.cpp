// Drawing side of a placed actor instance: the two render passes over its
// skins and effects, the flat shadow, the debug boxes switched on in the
// actor engine, the highlight colours handed to every material instance and
// the software lighting of the vertices. Without a device or a definition
// nothing is drawn.
#include "actor/actor_sys.h"
#include "actor/effect/ev_effect_inst.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material_instance.h"
#include "actor/ev_skin_instance.h"
#include "graph/evg_device.h"

using namespace ev_graph;

namespace {

const uint32_t kYellow = 0xFFFFFF00u;
const uint32_t kGreen = 0xFF00FF00u;

// The engine's switches; without a started engine everything draws and no
// debug drawing is on.
struct Switches {
  bool render = true, shadow = true, hidden = false, bones = false, boxes = false;
  Switches() {
    if (const EvEngineActor* e = EvEngineActor_Get()) {
      render = e->m_bRender;
      shadow = e->m_bShadow;
      hidden = e->m_bHiddenSkins;
      bones = e->m_bShowBones;
      boxes = e->m_bShowBoxes;
    }
  }
};

EvMatrix4 Matrix4(const EvMatrix43& m) {
  EvMatrix4 out;
  out.FromMatrix43(m);
  return out;
}

EvMatrix4 RenderIdentity() {
  EvMatrix4 m;
  m.SetIdentity();
  return m;
}

}  // namespace

void EvActorDrawForEffect(EV_ActorInstance* actor, EvgDevice* device, int mode) {
  if (!actor) return;
  if (mode == EV_DRAW_ACTOR_SKINS) {
    actor->RenderPass(device, EV_PASS_ALL, false, true);
    actor->RenderPass(device, EV_PASS_ALL, false, false);
  } else {
    actor->Render(device, EV_PASS_ALL);
  }
}

void EV_ActorInstance::Render(EvgDevice* device, int kind) {
  RenderPass(device, kind, false, true);
  RenderPass(device, kind, true, false);
}

void EV_ActorInstance::RenderPass(EvgDevice* device, int kind, bool effects, bool firstPass) {
  const Switches on;
  if (!on.render || !device || !m_pActor) return;
  g_actorStats.m_renderTime -= ActorCounter();
  device->SetTransform(EVGTS_WORLD, Matrix4(m_world));
  device->SetRenderState(EVGRS_NORMALIZE_NORMALS, IsScaled() ? 1 : 0);
  device->SetRenderState(EVGRS_LIGHTING, m_pActor->m_lightingMode == 1 ? 1 : 0);
  const bool depthOff = !m_pActor->m_bDepthTest;
  if (depthOff) device->SetRenderState(EVGRS_DEPTH_TEST, 0);
  for (EV_ObjectInst* o : m_skins) {
    EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(o);
    if (!skin || !skin->GetSkin() || skin->IsOpaqueStatic() != firstPass) continue;
    if (!skin->GetSkin()->m_bHidden || on.hidden) skin->Render(device, kind, firstPass);
  }
  if (depthOff) device->SetRenderState(EVGRS_DEPTH_TEST, 1);
  if (!firstPass) {
    if (kind != EV_PASS_OPAQUE && effects) EvEffectsRender(m_effects, device, kind);
    if (on.bones && (kind == EV_PASS_OPAQUE || kind == EV_PASS_ALL)) DrawBones(device);
  }
  if (on.boxes) DrawHitBox(device);
  g_actorStats.m_renderTime += ActorCounter();
}

void EV_ActorInstance::RenderShadow(EvgDevice* device) {
  const Switches on;
  if (!on.shadow || !device || !m_pActor || m_pActor->m_shadowMode != 2) return;
  g_actorStats.m_shadowTime -= ActorCounter();
  device->SetTransform(EVGTS_WORLD, Matrix4(m_world));
  for (EV_ObjectInst* o : m_skins) {
    EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(o);
    if (skin && skin->GetSkin() && !skin->GetSkin()->m_bHidden && skin->GetMaterials())
      skin->GetMaterials()->RenderShadow(device);
  }
  g_actorStats.m_shadowTime += ActorCounter();
}

namespace {

void RenderShadowTree(EV_ActorInstance* instance, EvgDevice* device) {
  instance->RenderShadow(device);
  for (EV_ActorInstance* child = instance->GetFirstChild(); child; child = child->GetNextSibling())
    RenderShadowTree(child, device);
}

}  // namespace

void EV_ActorInstance::RenderShadowCaster(EvgDevice* device) {
  if (!device) return;
  const uint32_t depth = device->GetRenderState(EVGRS_DEPTH_TEST);
  const uint32_t lighting = device->GetRenderState(EVGRS_LIGHTING);
  device->SetRenderState(EVGRS_DEPTH_TEST, 0);
  device->SetRenderState(EVGRS_LIGHTING, 0);
  RenderShadowTree(this, device);
  device->SetRenderState(EVGRS_LIGHTING, lighting);
  device->SetRenderState(EVGRS_DEPTH_TEST, depth);
}

void EV_ActorInstance::DrawHitBox(EvgDevice* device) {
  if (!device) return;
  device->SetTransform(EVGTS_WORLD, RenderIdentity());
  const uint32_t lighting = device->GetRenderState(EVGRS_LIGHTING);
  device->SetRenderState(EVGRS_LIGHTING, 0);
  const EvVector3& c = m_worldHitBox.m_centre;
  const EvVector3& h = m_worldHitBox.m_half;
  device->DrawBoxMinMax(EvVector3(c.x - h.x, c.y - h.y, c.z - h.z), EvVector3(c.x + h.x, c.y + h.y, c.z + h.z),
                        &kYellow);
  device->SetRenderState(EVGRS_LIGHTING, lighting);
}

void EV_ActorInstance::DrawBones(EvgDevice* device) {
  if (!device) return;
  device->SetTransform(EVGTS_WORLD, RenderIdentity());
  const uint32_t lighting = device->GetRenderState(EVGRS_LIGHTING);
  device->SetRenderState(EVGRS_LIGHTING, 0);
  const EvVector3 half(0.5f, 0.5f, 0.5f);
  for (const EvMatrix43& link : m_linkTransforms) {
    EvMatrix43 m = link;
    m.NormalizeAxes();
    m.Multiply(m, m_world);
    device->DrawBox(half, Matrix4(m), &kGreen);
  }
  device->SetRenderState(EVGRS_LIGHTING, lighting);
}

void EV_ActorInstance::SetEmissiveAdd(float red, float green, float blue) {
  for (EV_ObjectInst* o : m_skins) {
    EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(o);
    if (!skin || !skin->GetMaterials()) continue;
    for (EV_MtlInstance* inst : skin->GetMaterials()->m_instances) {
      inst->m_emissiveAdd[0] = red;
      inst->m_emissiveAdd[1] = green;
      inst->m_emissiveAdd[2] = blue;
      inst->m_emissiveAdd[3] = 0.0f;
    }
  }
}

void EV_ActorInstance::SetColorOverride(bool on, float red, float green, float blue) {
  for (EV_ObjectInst* o : m_skins) {
    EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(o);
    if (!skin || !skin->GetMaterials()) continue;
    for (EV_MtlInstance* inst : skin->GetMaterials()->m_instances) {
      inst->m_overrideColour[0] = red;
      inst->m_overrideColour[1] = green;
      inst->m_overrideColour[2] = blue;
      inst->m_overrideColour[3] = 1.0f;
      inst->m_bColorOverride = on;
    }
  }
}

bool EV_ActorInstance::LightVertices(const EvMatrix43& matrix, std::vector<uint32_t>& out, const EvVector3& ambient,
                                     const EvLightRecord* lights) {
  if (!m_pActor || m_pActor->m_lightingMode == 0) {
    out.clear();
    return false;
  }
  size_t total = out.size();
  for (EV_ObjectInst* o : m_skins)
    if (EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(o)) total += skin->GetVertices().size();
  out.reserve(total);
  for (EV_ObjectInst* o : m_skins) {
    EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(o);
    if (skin && skin->GetSkin() && !skin->GetSkin()->m_bHidden) skin->LightVertices(matrix, out, ambient, lights);
  }
  return true;
}
