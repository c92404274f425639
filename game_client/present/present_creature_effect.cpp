// The effects hung on a present creature's model, kept by name in m_mapEffect.
#include <cmath>
#include <cstring>

#include "actor/actor_sys.h"
#include "present/actor_instance.h"
#include "graph/evg_graph.h"
#include "present/present_creature.h"
#include "shared/gs_creature/cre_tables.h"

namespace {

typedef std::multimap<std::string, CPresentCreature::SEffectData>::iterator EffectIt;

void DestroyInstance(EV_ActorInstance* instance) {
  if (!instance) return;
  if (EvEngineActor* engine = EvEngineActor_Get()) engine->DestroyInstance(instance);
}

}  // namespace

EffectIt CPresentCreature::EraseEffect(EffectIt it) {
  DestroyInstance(it->second.pGraph);
  return m_mapEffect.erase(it);
}

void CPresentCreature::PlaceInstance(EV_ActorInstance* instance, const EvVector3& up) {
  EvMatrix43& placement = instance->GetPlacementMatrix();
  // Before the first placement there is no facing yet, and a facing or an up
  // without a length to orient by is none: only the position.
  const float dirLength = m_vDir.Length(), upLength = up.Length();
  if (!(dirLength > 0.0f) || !(upLength > 0.0f) || !std::isfinite(dirLength) || !std::isfinite(upLength)) {
    placement.SetIdentity();
    placement.row[3] = m_vPos;
    return;
  }
  EvMatrix43_Orient(placement, m_vPos, &m_vDir, &up, EvVector3(1, 1, 1));
}

int32_t CPresentCreature::AddEffect(const char* name, int32_t loop, const char* bone, uint32_t flags, bool replace,
                                    const char* scheme, float scale) {
  static const char* const kOp = "CPresentCreature::AddEffect";
  if (!PRESENT_CHECK(name, "pcszEffName", kOp) || !PRESENT_CHECK(m_pGraph, "m_pGraph", kOp) ||
      !PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp))
    return 0;
  if (replace) RemoveEffect(name, 0);
  EV_ActorInstance* instance = MakeActorInstance(name);
  if (!instance) {
    PresentLogInfo("Can not find the effect %s.", name);
    return 0;
  }
  if (!instance->Create(EvGraph_GetDevice(), nullptr)) {
    PresentLogError("nRetCode", __LINE__, kOp);
    DestroyInstance(instance);
    return 0;
  }
  if (bone && *bone) {
    instance->SetScale(scale, scale, scale);
    if (!instance->LinkTo(m_pGraph, bone)) {
      PresentLogInfo("The effect %s can not link to model %s bone %s.", name, m_pModel ? m_pModel->act.c_str() : "",
                     bone);
      DestroyInstance(instance);
      return 0;
    }
  } else {
    const EvVector3 world = m_pGraph->GetWorldScale();
    instance->SetScale(world.x * scale, world.y * scale, world.z * scale);
  }
  PlaceInstance(instance, EvVector3(0, 0, 1));
  instance->PlayPose("effect", loop != 0, 1.0f, false, false, false);
  // Counted unsigned so that passing the largest id wraps without overflow.
  uint32_t next = static_cast<uint32_t>(m_nEffectId) + 1u;
  if (next == 0) next = 1;
  m_nEffectId = static_cast<int32_t>(next);
  SEffectData data;
  data.id = m_nEffectId;
  data.pGraph = instance;
  data.flags = flags;
  data.loop = loop & 0xFF;
  if (scheme) data.scheme = scheme;
  m_mapEffect.emplace(name, data);
  return data.id;
}

CPresentCreature::SEffectData CPresentCreature::GetEffect(const char* name, int32_t id) {
  if (!PRESENT_CHECK(name, "pcszEffName", "CPresentCreature::GetEffect")) return SEffectData();
  auto range = m_mapEffect.equal_range(name);
  for (EffectIt it = range.first; it != range.second; ++it)
    if (id == 0 || it->second.id == id) return it->second;
  return SEffectData();
}

int32_t CPresentCreature::ShutdownEffect(const char* name, int32_t id) {
  if (!PRESENT_CHECK(name, "pcszEffName", "CPresentCreature::ShutdownEffect")) return 0;
  auto range = m_mapEffect.equal_range(name);
  if (range.first == range.second) return 0;
  for (EffectIt it = range.first; it != range.second; ++it)
    if ((id == 0 || it->second.id == id) && it->second.pGraph && !it->second.pGraph->IsShuttingDown())
      it->second.pGraph->Shutdown();
  return 1;
}

int32_t CPresentCreature::RemoveEffect(const char* name, int32_t id) {
  if (!PRESENT_CHECK(name, "pcszEffName", "CPresentCreature::RemoveEffect")) return 0;
  auto range = m_mapEffect.equal_range(name);
  if (range.first == range.second) return 0;
  for (EffectIt it = range.first; it != range.second;)
    it = id == 0 || it->second.id == id ? EraseEffect(it) : std::next(it);
  return 1;
}

int32_t CPresentCreature::RemoveSchemeEffect(const char* scheme) {
  if (!PRESENT_CHECK(scheme, "pcszSceme", "CPresentCreature::RemoveSchemeEffect")) return 0;
  for (EffectIt it = m_mapEffect.begin(); it != m_mapEffect.end();)
    it = it->second.scheme == scheme ? EraseEffect(it) : std::next(it);
  return 1;
}

int32_t CPresentCreature::RemoveReleaseEffects() {
  for (EffectIt it = m_mapEffect.begin(); it != m_mapEffect.end();)
    it = it->first.compare(0, 4, "reff") == 0 ? EraseEffect(it) : std::next(it);
  return 1;
}

int32_t CPresentCreature::RemoveAllEffects() {
  for (EffectIt it = m_mapEffect.begin(); it != m_mapEffect.end();) it = EraseEffect(it);
  return 1;
}

int32_t CPresentCreature::RemoveEffectsByFlag(uint32_t mask) {
  for (EffectIt it = m_mapEffect.begin(); it != m_mapEffect.end();)
    it = (it->second.flags & mask) ? EraseEffect(it) : std::next(it);
  return 1;
}

int32_t CPresentCreature::RemoveEquipEffect(const char* scheme) {
  static const char* const kOp = "CPresentCreature::RemoveEquipEffect";
  if (!PRESENT_CHECK(m_pModel, "m_pModel", kOp) || !PRESENT_CHECK(m_pGraph, "m_pGraph", kOp)) return 0;
  RemoveSchemeEffect(scheme);
  if (scheme && std::strcmp(scheme, "armet") == 0 && m_astrPartSkin[SKIN_HAIR].empty() && !m_pModel->hairSkin.empty()) {
    if (m_pGraph->AddSkin(m_pModel->hairSkin.c_str()))
      m_astrPartSkin[SKIN_HAIR] = m_pModel->hairSkin;
    else
      PresentLogInfo("Load model %d hair skin error.", m_pModel->id);
  }
  return 1;
}

void CPresentCreature::TickEffects() {
  for (EffectIt it = m_mapEffect.begin(); it != m_mapEffect.end();) {
    EV_ActorInstance* instance = it->second.pGraph;
    if (!instance) {
      it = m_mapEffect.erase(it);
      continue;
    }
    if (!it->second.loop && !instance->GetCurrentPose() && !instance->IsShuttingDown()) instance->Shutdown();
    if (instance->IsShuttingDown() && instance->IsShutdownFinished()) {
      it = EraseEffect(it);
      continue;
    }
    ++it;
  }
}

void CPresentCreature::RenderEffects(void*, ev_graph::EvgDevice* device, int32_t pass) {
  for (auto& entry : m_mapEffect) {
    EV_ActorInstance* instance = entry.second.pGraph;
    if (!instance) continue;
    instance->SetAlpha(m_fAlpha);
    if (device) instance->Render(device, pass);
  }
}
