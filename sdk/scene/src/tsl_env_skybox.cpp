#include "scene/tsl_env_skybox.h"

#include <cmath>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material.h"
#include "actor/ev_material_instance.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_assert.h"
#include "base/math/ev_camera.h"
#include "graph/evg_device.h"
#include "graph/evg_geometry.h"

namespace {
enum { ACTOR_TYPE = 0 };
}

TslEnvSky::TslEnvSky()
    : m_fOpacity(1.0f), m_fScale(1.0f), m_dwColor(0xFFFFFFFFu), m_pDevice(nullptr), m_pSky(nullptr),
      m_pMovie(nullptr), m_pBand(nullptr) {
  m_bandMatrix[0].SetIdentity();
  m_bandMatrix[1].SetIdentity();
  // The band is seen from inside, so both faces are drawn.
  m_bandParam.twoSided = 1;
}

TslEnvSky::~TslEnvSky() {
  // The actor instances hang in the actor engine's tree; give them back
  // even when the derived class did not.
  DestroyActor(m_pSky);
  DestroyActor(m_pMovie);
  if (m_pBand) ev_graph::EvgMesh::Free(m_pBand);
}

TslEnvSkyBox::~TslEnvSkyBox() {
  if (m_pDevice) Release();
}

EV_ActorInstance* TslEnvSky::CreateActor(const char* file) {
  EvEngineActor* engine = EvEngineActor_Get();
  if (!engine || !file || !*file) return nullptr;
  EV_ObjectInst* inst = engine->CreateInstance(ACTOR_TYPE, file);
  EV_ActorInstance* actor = dynamic_cast<EV_ActorInstance*>(inst);
  if (!actor) {
    if (inst) engine->DestroyInstance(inst);
    return nullptr;
  }
  actor->Create(m_pDevice, nullptr);
  return actor;
}

void TslEnvSky::DestroyActor(EV_ActorInstance*& instance) {
  if (!instance) return;
  if (EvEngineActor* engine = EvEngineActor_Get()) engine->DestroyInstance(instance);
  instance = nullptr;
}

void TslEnvSkyBox::Create() {
  if (!m_pSky) m_pSky = CreateActor(SKY_ACTOR);
  BuildBand(m_fSize);
}

void TslEnvSky::BuildBand(float radius) {
  m_fSize = radius;
  if (m_pBand) {
    ev_graph::EvgMesh::Free(m_pBand);
    m_pBand = nullptr;
  }
  ev_graph::EvgGeometry fallback;
  ev_graph::EvgGeometry* geometry = m_pDevice && m_pDevice->GetGeometry() ? m_pDevice->GetGeometry() : &fallback;
  const float height = radius / 1.5f;
  m_pBand = geometry->CreateCylinderMesh(BAND_FORMAT, radius, radius, height, 0xFFFFFFFFu,
                                         ev_graph::EvgGeometry::TEX_WRAPPED);
  if (!m_pBand) return;
  // The top row sits exactly on v = 0, where a clamped band texture bleeds
  // its first texel row; pull it a little inside.
  const float lower = 1500.0f - height / 2.0f;
  for (int32_t i = 0; i < m_pBand->vertexCount; ++i) {
    float u = 0, v = 0, p[3];
    m_pBand->GetTexCoord(i, 0, &u, &v);
    if (v < 0.00001f) m_pBand->SetTexCoord(i, 0, u, 0.01f);
    m_pBand->GetPosition(i, p);
    m_pBand->SetPosition(i, p[0], p[1], p[2] - lower);
    m_pBand->SetDiffuse(i, m_dwColor);
  }
}

bool TslEnvSky::SetMaterial(const char* name) {
  if (!m_pSky || !name || !*name || m_material == name) return false;
  EV_SkinInstance* pSkinInstance =
      m_pSky->GetSkins().empty() ? nullptr : dynamic_cast<EV_SkinInstance*>(m_pSky->GetSkins()[0]);
  EV_ASSERT(pSkinInstance);
  // A library the pool does not have leaves the skin's own materials on.
  pSkinInstance->SetMaterialLib(name);
  m_material = name;
  return true;
}

void TslEnvSky::SetMovieActor(const char* name) {
  const std::string wanted = name ? name : "";
  if (wanted == m_movieActor) return;
  m_movieActor = wanted;
  DestroyActor(m_pMovie);
  if (wanted.empty()) return;
  m_pMovie = CreateActor(wanted.c_str());
  if (m_pMovie) m_pMovie->PlayPose(MOVIE_POSE, true, 1.0f, false, false, false);
}

void TslEnvSky::LoadBandTexture() {
  ClearBandTexture();
  if (!m_pDevice || m_texture.empty()) return;
  m_bandParam.stages[0].texture = m_pDevice->CreateTexture(m_texture.c_str(), 0, true, 1, 0, true);
  m_bandParam.stageCount = m_bandParam.stages[0].texture ? 1 : 0;
}

void TslEnvSky::ClearBandTexture() {
  if (m_pDevice && m_bandParam.stageCount > 0) m_pDevice->ReleaseRenderParamTextures(m_bandParam);
  m_bandParam.stages[0].texture = 0;
  m_bandParam.stageCount = 0;
}

void TslEnvSky::SetTexture(const char* name) {
  const std::string wanted = name ? name : "";
  if (wanted == m_texture) {
    // Naming the current texture again takes it off.
    m_texture.clear();
    ClearBandTexture();
    return;
  }
  m_texture = wanted;
  if (m_pDevice) LoadBandTexture();
}

void TslEnvSky::SetColor(uint32_t colour) {
  m_dwColor = colour;
  if (!m_pBand) return;
  for (int32_t i = 0; i < m_pBand->vertexCount; ++i) m_pBand->SetDiffuse(i, colour);
}

void TslEnvSky::Release() {
  DestroyActor(m_pSky);
  DestroyActor(m_pMovie);
  ClearBandTexture();
  if (m_pBand) {
    ev_graph::EvgMesh::Free(m_pBand);
    m_pBand = nullptr;
  }
  m_pDevice = nullptr;
  // Forget the movie's name too: the weather names the same movie every
  // frame, and only a new name makes the movie actor again.
  m_movieActor.clear();
}

void TslEnvSky::DrawActor(EV_ActorInstance* instance, const EvVector3& at, ev_graph::EvgDevice* device) {
  // The sky lies behind everything: its materials never write depth, even
  // after a material library was swapped in.
  for (EV_ObjectInst* inst : instance->GetSkins()) {
    EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(inst);
    EV_MtlLibInstance* materials = skin ? skin->GetMaterials() : nullptr;
    if (!materials) continue;
    for (EV_MtlInstance* m : materials->m_instances)
      if (m && m->m_pMaterial &&
          (dynamic_cast<EV_MtlStandard*>(m->m_pMaterial) || dynamic_cast<EV_MtlBlend*>(m->m_pMaterial)))
        m->m_pMaterial->m_bNoDepthWrite = true;
  }
  instance->SetPosition(at.x, at.y, 0.0f);
  instance->SetScale(m_fScale, m_fScale, m_fScale);
  instance->UpdateMatrices();
  instance->Render(device, 2);
  instance->Render(device, 1);
  instance->SetAlpha(m_fOpacity);
}

void TslEnvSky::Draw(ev_base::EvCamera* view, ev_graph::EvgDevice* device) {
  if (!device || !view) return;
  if (!m_pDevice) {
    m_pDevice = device;
    Create();
    if (!m_texture.empty())
      LoadBandTexture();
    else
      ClearBandTexture();
  }
  if (m_fOpacity == 0.0f) return;

  const EvVector3 eye = view->m_vPosition;
  for (EvMatrix4& m : m_bandMatrix) {
    m.SetIdentity();
    m.SetRow(3, eye);
  }

  const uint32_t depthWrite = device->GetRenderState(ev_graph::EVGRS_DEPTH_WRITE);
  const uint32_t lighting = device->GetRenderState(ev_graph::EVGRS_LIGHTING);
  EvMatrix4 world;
  device->GetTransform(ev_graph::EVGTS_WORLD, world);
  // Everything of the sky is far behind the world and coloured by itself:
  // it must neither hide the world nor be lit.
  device->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 0);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);

  if (m_pSky) DrawActor(m_pSky, eye, device);
  if (m_pMovie) DrawActor(m_pMovie, eye, device);

  if (!m_texture.empty() && m_pBand) {
    device->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 0);
    device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
    device->SetTransform(ev_graph::EVGTS_WORLD, m_bandMatrix[0]);
    device->BeginRenderParam(m_bandParam);
    // A refused draw only loses the band for this frame.
    device->SetVertexShader(m_pBand->format);
    device->DrawIndexPrimitive(ev_graph::EVGPT_TRIANGLELIST, m_pBand->vertices, m_pBand->vertexCount,
                               m_pBand->indices, m_pBand->indexCount, -1);
    device->EndRenderParam(m_bandParam);
  }

  device->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, depthWrite);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, lighting);
  device->SetTransform(ev_graph::EVGTS_WORLD, world);
}
