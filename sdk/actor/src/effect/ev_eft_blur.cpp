#include "actor/effect/ev_eft_blur.h"

#include <cmath>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "graph/evg_device.h"

using namespace ev_graph;

EV_OBJECT_IMPLEMENT(EV_EftInstBlur, EV_EffectInstance, 0, nullptr)

EV_EftInstBlur::EV_EftInstBlur()
    : m_pBlur(nullptr), m_pDevice(nullptr), m_pOwner(nullptr), m_sinceCapture(0), m_bEnabled(true),
      m_pGhostModel(nullptr) {
  m_lastMatrix.SetIdentity();
}

EV_EftInstBlur::~EV_EftInstBlur() { DropModel(); }

void EV_EftInstBlur::Attach() {
  EV_EffectInstance::Attach();
  m_pBlur = dynamic_cast<EV_EffectBlur*>(m_pData);
}

void EV_EftInstBlur::DropModel() {
  if (m_pGhostModel)
    if (EvEngineActor* engine = EvEngineActor_Get()) engine->DestroyInstance(m_pGhostModel);
  m_pGhostModel = nullptr;
}

void EV_EftInstBlur::Detach() {
  DropModel();
  EV_EffectInstance::Detach();
}

void EV_EftInstBlur::OnMessage(int, uintptr_t) {
  DropModel();
  if (!m_pBlur || m_pBlur->m_ghostModel.empty()) return;
  // A ghost model that is the carrying actor itself is refused: the
  // carrier is then drawn again as the ghosts, as without a model.
  m_pGhostModel = EvEffectMakeActor(m_pBlur->m_ghostModel, m_pOwner, m_pData, m_pDevice, "EV_EftInstBlur::Reset");
}

bool EV_EftInstBlur::Init(EvgDevice* device, EV_ActorInstance* owner) {
  m_pDevice = device;
  m_pOwner = owner;
  OnMessage(0, 0);
  return true;
}

bool EV_EftInstBlur::HasKeys() { return m_pBlur && m_pBlur->m_track.KeyCount() > 0; }

void EV_EftInstBlur::SetFrame(int frame) {
  if (!m_pBlur || frame < 0) return;
  SBlurKey key;
  key.m_bActive = m_bEnabled;
  if (m_pBlur->m_track.Sample(static_cast<uint32_t>(frame), key)) m_bEnabled = key.m_bActive;
}

void EV_EftInstBlur::Update(uint32_t elapsed) {
  if (!m_pBlur) return;
  const EV_EffectBlur& d = *m_pBlur;
  m_sinceCapture += elapsed;
  for (auto it = m_ghosts.begin(); it != m_ghosts.end();) {
    it->m_delay -= elapsed;
    if (it->m_delay > 0) {
      ++it;
      continue;
    }
    const uint64_t aged = static_cast<uint64_t>(it->m_age) + elapsed;
    it->m_age = aged > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(aged);
    if (static_cast<int64_t>(it->m_age) >= d.m_ghostLife)
      it = m_ghosts.erase(it);
    else
      ++it;
  }
  if (!m_pOwner || !m_bEnabled) return;
  if (static_cast<int64_t>(m_sinceCapture) <= d.m_captureInterval) return;
  m_sinceCapture = 0;
  EvMatrix4 world;
  world.FromMatrix43(m_pOwner->GetWorldMatrix());
  bool moved = false;
  for (int i = 0; i < 16 && !moved; ++i) moved = std::fabs(world.m[i] - m_lastMatrix.m[i]) > 0.01f;
  if (!moved) return;
  EV_BlurGhost g;
  g.m_matrix = m_pOwner->GetWorldMatrix();
  const float f = m_pOwner->GetFrame();
  g.m_frame = std::isfinite(f) && std::fabs(f) < 1e9f ? static_cast<int32_t>(f) : 0;
  g.m_delay = d.m_captureInterval;
  m_ghosts.push_back(g);
  m_lastMatrix = world;
}

float EV_EftInstBlur::GhostAlpha(const EV_BlurGhost& ghost) const {
  const EV_EffectBlur& d = *m_pBlur;
  // A life of zero or less would divide by zero: such a ghost is at its end.
  const float t = d.m_ghostLife > 0 ? static_cast<float>(ghost.m_age) / static_cast<float>(d.m_ghostLife) : 1.0f;
  return d.m_startAlpha + t * (d.m_endAlpha - d.m_startAlpha);
}

void EV_EftInstBlur::Render(EvgDevice* device, int) {
  if (!m_pBlur || !m_bEnabled) return;
  const bool depthOff = m_pBlur->m_bDepthTestOff;
  if (depthOff && device) device->SetRenderState(EVGRS_DEPTH_TEST, 0);
  if (m_pGhostModel) {
    for (const EV_BlurGhost& g : m_ghosts) {
      m_pGhostModel->SetAlpha(GhostAlpha(g));
      m_pGhostModel->SetDrawWorldMatrix(g.m_matrix);
      // The model's skins follow its bones only once they are evaluated.
      m_pGhostModel->EvaluateFrame(static_cast<float>(g.m_frame));
      if (g_pfnEffectDrawActor) g_pfnEffectDrawActor(m_pGhostModel, device, EV_DRAW_ACTOR_WHOLE);
    }
  } else if (m_pOwner) {
    // The owner is drawn again where it was; its own world is given back
    // afterwards, so that picking and its next update see where it is.
    const float ownAlpha = m_pOwner->GetAlpha();
    const EvMatrix43 world = m_pOwner->GetWorldMatrix();
    for (const EV_BlurGhost& g : m_ghosts) {
      if (g.m_delay > 0) continue;
      m_pOwner->SetAlpha(GhostAlpha(g));
      m_pOwner->SetDrawWorldMatrix(g.m_matrix);
      if (g_pfnEffectDrawActor) g_pfnEffectDrawActor(m_pOwner, device, EV_DRAW_ACTOR_SKINS);
    }
    m_pOwner->SetAlpha(ownAlpha);
    m_pOwner->SetDrawWorldMatrix(world);
  }
  if (depthOff && device) device->SetRenderState(EVGRS_DEPTH_TEST, 1);
}
