// Placing a present creature on the ground (terrain tilt and banking in
// flight), drawing it lit by the scene, and its projected ground shadow.
#include <cmath>

#include "present/present_scene.h"
#include "actor/actor_sys.h"
#include "actor/ev_material_instance.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "base/math/ev_camera.h"
#include "base/math/evm_vertex.h"
#include "graph/evg_device.h"
#include "graph/evg_render_param.h"
#include "graph/evg_texture.h"
#include "local_user.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "scene/tsl_block_graph.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/object_action.h"
#include "present/present.h"
#include "present/path_weapon.h"
#include "present/present_action.h"
#include "present/present_soulflash.h"
#include "present/present_weapon.h"
#include "present/hud.h"

EvVector3 CPresentCreature::s_aShadowVertex[SHADOW_MESH_POINTS];
uint16_t CPresentCreature::s_aShadowIndex[SHADOW_MESH_POINTS];
int32_t CPresentCreature::s_nShadowVertexCount = 0;
int32_t CPresentCreature::s_nShadowIndexCount = 0;

using namespace ev_graph;

namespace {

// Process-wide shadow resources, made on the first shadow. Texture ids are
// only good in the texture manager that gave them, so a new device (or one
// whose manager no longer knows the target) gets them made again.
uint32_t s_dwShadowTarget = 0;
uint32_t s_dwShadowAlpha = 0;
// "shadow_alpha" is asked for once per texture manager: a missing file is
// one line, not one a frame.
bool s_bShadowAlphaAsked = false;
const EvgTextureImp* s_pShadowTextures = nullptr;
ev_base::EvCamera* s_pLightCamera = nullptr;

const float kPi = 3.14159265358979f;

EvVector3 Cross(const EvVector3& a, const EvVector3& b) {
  return EvVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The unit vector, or the vector as it is when it has no direction to take.
EvVector3 Normalised(EvVector3 v) {
  EvVector3_TryNormalize(v);
  return v;
}

EvVector3 Transform(const EvVector3& p, const EvMatrix43& m) {
  return EvVector3(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + m.row[3].x,
                   p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + m.row[3].y,
                   p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + m.row[3].z);
}

}  // namespace

// ---- placement ----------------------------------------------------------------

int32_t CPresentCreature::_MakePosDir() {
  static const char* const kOp = "CPresentCreature::_MakePosDir";
  if (!PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp) || !PRESENT_CHECK(m_pModel, "m_pModel", kOp) ||
      !PRESENT_CHECK(m_pGraph, "m_pGraph", kOp))
    return 0;
  if (!m_pScene) return 1;
  EV_ActorInstance* placed = PlacedGraph();
  m_vPos = m_pGameCre->m_position;
  float ground = 0.0f;
  EvVector3 normal(0, 0, 1);
  if (m_pScene->GetGroundHeightAndNormal(m_vPos.x, m_vPos.y, ground, normal, true)) {
    if (m_pGameCre->m_airValue == 0) m_vPos.z = ground;
  }
  if (!EvVector3_TryNormalize(normal)) normal.Set(0, 0, 1);
  m_vGroundNormal = normal;
  // A facing too short (or too wild) to take a direction from is none: the
  // figure keeps the one it shows, north before it had any.
  EvVector3 facing(m_pGameCre->m_direction.x, m_pGameCre->m_direction.y, 0.0f);
  if (EvVector3_TryNormalize(facing))
    m_vDir = facing;
  else if (!EvVector3_TryNormalize(m_vDir))
    m_vDir.Set(0, 1, 0);

  const bool terrain = m_pModel->moveType == 2 || IsRiding();
  CAction* airAction = nullptr;
  if (!terrain && m_pGameCre->m_airValue != 0) {
    CObjectAction* slot = m_pGameCre->GetObjectAction();
    CAction* action = slot ? slot->GetAction() : nullptr;
    if (action && action->GetKind() == 12) airAction = action;
  }
  EvVector3 up(0, 0, 1);
  if (terrain) {
    up = m_vGroundNormal;
    EvVector3 along = Cross(up, Cross(m_vDir, up));
    if (EvVector3_TryNormalize(along)) m_vDir = along;
  } else if (airAction) {
    int32_t bank = static_cast<CActionAir*>(airAction)->m_bank;
    if (bank > 10000) bank = 10000;
    if (bank < -10000) bank = -10000;
    const EvVector3 side = Cross(m_vDir, EvVector3(0, 0, 1));
    const float b = static_cast<float>(bank) / 10000.0f;
    up = Normalised(EvVector3(side.x * b, side.y * b, 1.0f + side.z * b));
    m_vUp = up;
    EvVector3 along = Cross(up, Cross(m_vDir, up));
    if (EvVector3_TryNormalize(along)) m_vDir = along;
  }
  PlaceInstance(placed, up);
  if (!terrain) return 1;

  // Refining the tilt from three points on top of the bound box.
  const SActorBox& box = placed->GetBoundBox();
  const EvVector3 s = placed->GetWorldScale();
  const EvVector3& e = box.m_half;
  const EvVector3& c = box.m_centre;
  const EvMatrix43& placement = placed->GetPlacementMatrix();
  EvVector3 p[3] = {Transform(EvVector3(c.x + e.x * s.x, c.y + e.y * s.y, c.z + e.z * s.z), placement),
                    Transform(EvVector3(c.x - e.x * s.x, c.y + e.y * s.y, c.z + e.z * s.z), placement),
                    Transform(EvVector3(c.x, c.y - e.y * s.y, c.z + e.z * s.z), placement)};
  for (EvVector3& point : p) {
    float distance = 0.0f;
    int32_t tx = 0, ty = 0;
    if (m_pScene->PickRay(point, EvVector3(0, 0, -1), &distance, &tx, &ty, 257, nullptr) != 0 &&
        distance <= 20000.0f)
      point.z -= distance;
  }
  const float limit = e.y * s.y;
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (std::fabs(p[i].z - p[j].z) > limit) return 1;
  EvVector3 refined = Cross(EvVector3(p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z),
                            EvVector3(p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z));
  // A degenerate or upside-down triangle keeps the plain tilt.
  if (!EvVector3_TryNormalize(refined) || refined.z <= 0.0f) return 1;
  m_vGroundNormal = refined;
  EvVector3 along = Cross(refined, Cross(m_vDir, refined));
  if (EvVector3_TryNormalize(along)) m_vDir = along;
  PlaceInstance(placed, refined);
  return 1;
}

// ---- drawing ------------------------------------------------------------------

void CPresentCreature::Draw(const ev_base::EvCamera* view, ev_graph::EvgDevice* device, uint32_t passFlags) {
  Render(const_cast<ev_base::EvCamera*>(view), device, static_cast<int32_t>(passFlags));
}

void CPresentCreature::Render(void* frame, ev_graph::EvgDevice* device, int32_t pass) {
  if (!PRESENT_CHECK(m_pGraph, "m_pGraph", "CPresentCreature::Render")) return;
  if (m_pScene) {
    const EvVector3 light = m_pScene->GetTileColor(m_vPos.x, m_vPos.y);
    const EvVector3 lit(std::fmax(light.x * 0.5f, 0.3f), std::fmax(light.y * 0.5f, 0.3f),
                        std::fmax(light.z * 0.5f, 0.3f));
    for (EV_ActorInstance* instance : {m_pRideGraph, m_pGraph}) {
      if (!instance) continue;
      // The engine's emissive add is its model colour.
      instance->SetEmissiveAdd(lit.x, lit.y, lit.z);
      instance->SetAlpha(m_fAlpha);
    }
  }
  if (device) {
    if (m_pRideGraph) m_pRideGraph->Render(device, pass);
    m_pGraph->Render(device, pass);
  }
  if (pass == 1 && !(m_pRideGraph && m_pGameCre && m_pGameCre->m_airRouteId != 0)) RenderShadow(device);
  RenderEffects(frame, device, pass);
  for (CPresentWeapon*& weapon : m_apWeapon) {
    if (!weapon) continue;
    weapon->Render(frame, device, pass);
    if (!weapon->m_nActiveFlag) {
      weapon->Shutdown(0);
      delete weapon;
      weapon = nullptr;
    }
  }
  if (m_pSoulFlash) {
    m_pSoulFlash->Render(frame, device, pass);
    if (!m_pSoulFlash->m_nActiveFlag) {
      m_pSoulFlash->Shutdown(0);
      delete m_pSoulFlash;
      m_pSoulFlash = nullptr;
    }
  }
  if (m_bActive && m_pAction) {
    m_pAction->Render(frame, device, pass);
    if (!m_pAction->m_bActive) ClearPresentAction();
  }
}

// ---- shadow -------------------------------------------------------------------

int32_t CPresentCreature::BuildShadowMesh(const EvVector3& half, const EvVector3& centre) {
  if (!m_pScene) return 0;
  int32_t vertices = SHADOW_MESH_POINTS, indices = SHADOW_MESH_POINTS;
  const EvVector3 low(centre.x - half.x, centre.y - half.y, centre.z - half.z);
  const EvVector3 high(centre.x + half.x, centre.y + half.y, centre.z + half.z);
  if (m_pScene->CollectGroundMesh(low, high, s_aShadowVertex, vertices, s_aShadowIndex, indices, 1.0f) &&
      vertices != 0) {
    s_nShadowVertexCount = vertices;
    s_nShadowIndexCount = indices;
    return 1;
  }
  const float ys[3] = {centre.y + half.y, centre.y, centre.y - half.y};
  const float xs[3] = {centre.x - half.x, centre.x, centre.x + half.x};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) s_aShadowVertex[3 * row + col].Set(xs[col], ys[row], centre.z + 1.0f);
  const uint16_t grid[24] = {0, 3, 4, 0, 4, 1, 1, 4, 5, 1, 5, 2, 3, 6, 7, 3, 7, 4, 4, 7, 8, 4, 8, 5};
  for (int i = 0; i < 24; ++i) s_aShadowIndex[i] = grid[i];
  s_nShadowVertexCount = 9;
  s_nShadowIndexCount = 24;
  return 1;
}

namespace {
// The device's address modes count from wrap (0); 2 clamps.
constexpr int32_t kAddressClamp = 2;
}  // namespace

int32_t CPresentCreature::RenderShadow(ev_graph::EvgDevice* device) {
  CGameUser* user = GetUser();
  if (!user || present_detail::UserSceneDrawsNoShadows(user) || !m_pPresent || !device) return 0;
  const int32_t mode = m_pPresent->m_nShadowLevel;
  if (mode == 0) return 0;
  if ((mode == 1 || mode == 2) && m_pGameCre != static_cast<CGameCreature*>(user)) return 0;
  if (m_pGameCre && m_pGameCre->m_airRouteId != 0) return 0;
  if (!m_pGraph) return 0;
  EV_ActorInstance* caster = PlacedGraph();

  EvgTextureImp* textures = device->GetTextureManager();
  if (s_dwShadowTarget &&
      (textures != s_pShadowTextures || !textures || textures->GetTextureSize(s_dwShadowTarget)[0] != SHADOW_TARGET_SIZE))
    s_dwShadowTarget = s_dwShadowAlpha = 0, s_bShadowAlphaAsked = false;
  if (textures != s_pShadowTextures) s_bShadowAlphaAsked = false;
  s_pShadowTextures = textures;
  if (!s_dwShadowTarget) s_dwShadowTarget = device->CreateRenderTargetTexture(SHADOW_TARGET_SIZE, SHADOW_TARGET_SIZE, false);
  if (!s_dwShadowTarget) return 0;
  if (!s_dwShadowAlpha && !s_bShadowAlphaAsked) {
    s_bShadowAlphaAsked = true;
    s_dwShadowAlpha = device->CreateTexture("shadow_alpha", 0, true, 1, 0, false);
  }
  const bool twoStages = s_dwShadowAlpha && device->m_Ability.iMaxMultiTextures >= 2;
  if (!s_pLightCamera) s_pLightCamera = new ev_base::EvCamera();

  caster->UpdateMatrices();
  const SActorBox& hit = caster->GetHitBox();
  float size = 0.0f;
  size = std::fmax(size, hit.m_centre.x + hit.m_half.x);
  size = std::fmax(size, hit.m_centre.y + hit.m_half.y);
  size = std::fmax(size, hit.m_centre.z + hit.m_half.z);
  const float f = size * 0.5f * 1.5f;
  if (f == 0.0f) return 0;
  const EvMatrix43& world = caster->GetWorldMatrix();
  const EvVector3 at(world.row[3].x, world.row[3].y, world.row[3].z);
  const float a = 2.0f * f;
  s_pLightCamera->SetProjection(12.5f * kPi / 180.0f, 1.0f, 10.0f, 3000.0f);
  s_pLightCamera->LookAt(EvVector3(at.x + 2.5f * a, at.y - 2.5f * a, at.z + 6.0f * a),
                         EvVector3(at.x, at.y, at.z + 0.5f * f), EvVector3(0, 0, 1));

  ev_base::EvCamera* previous = device->GetCamera();
  if (device->PushRenderTarget(s_dwShadowTarget, 0)) {
    device->Clear(false, true, false, 0, 1.0f, 0);
    device->SetCamera(s_pLightCamera);
    caster->RenderShadowCaster(device);
    device->PopRenderTarget();
    device->SetCamera(previous);
  }

  if (!BuildShadowMesh(EvVector3(a, a, a), at)) return 0;
  struct SShadowVertex {
    float x, y, z, u0, v0, u1, v1;
  };
  static SShadowVertex s_vertices[SHADOW_MESH_POINTS];
  const EvMatrix4& vp = s_pLightCamera->m_matViewProj;
  for (int32_t i = 0; i < s_nShadowVertexCount; ++i) {
    const EvVector3& p = s_aShadowVertex[i];
    const float X = p.x * vp.m[0] + p.y * vp.m[4] + p.z * vp.m[8] + vp.m[12];
    const float Y = p.x * vp.m[1] + p.y * vp.m[5] + p.z * vp.m[9] + vp.m[13];
    const float W = p.x * vp.m[3] + p.y * vp.m[7] + p.z * vp.m[11] + vp.m[15];
    const float u = W != 0.0f ? 0.5f + 0.5f * X / W : 0.5f;
    const float v = W != 0.0f ? 1.0f - (0.5f + 0.5f * Y / W) : 0.5f;
    s_vertices[i] = SShadowVertex{p.x, p.y, p.z, u, v, u, v};
  }
  EvMatrix4 identity;
  EvMatrix4_Identity(identity);
  device->SetTransform(EVGTS_WORLD, identity);
  device->SetVertexShader(EVGVF_XYZ | EVGVF_TEX2);
  // The silhouette's grey takes that share of the ground's colour away:
  // the target's colour times the ground's, then the ground keeps the rest.
  EvRenderParam param;
  param.blend = 1;
  param.srcBlend = EVGBLEND_ZERO;
  param.destBlend = EVGBLEND_INVSRCCOLOR;
  param.stageCount = twoStages ? 2 : 1;
  param.stages[0].texture = s_dwShadowTarget;
  param.stages[0].colorOp = EVGTOP_SELECTARG1;
  param.stages[0].colorArg1 = EVGTA_TEXTURE;
  if (twoStages) {
    param.stages[1].texture = s_dwShadowAlpha;
    param.stages[1].colorOp = EVGTOP_MODULATE;
    param.stages[1].colorArg1 = EVGTA_TEXTURE;
    param.stages[1].colorArg2 = EVGTA_CURRENT;
    param.stages[1].texCoordIndex = 1;
  }
  device->SetRenderState(EVGRS_LIGHTING, 0);
  device->SetRenderState(EVGRS_DEPTH_WRITE, 0);
  // The ground mesh (whole terrain tiles, walk surfaces) reaches past what
  // the light camera sees: clamped, those points take the target's cleared
  // edge instead of a repeat of the silhouette far from the creature.
  const int32_t address = device->GetAddressMode();
  device->SetAddressMode(kAddressClamp);
  device->BeginRenderParam(param);
  device->DrawIndexPrimitive(EVGPT_TRIANGLELIST, s_vertices, s_nShadowVertexCount, s_aShadowIndex,
                             s_nShadowIndexCount, s_nShadowIndexCount / 3);
  device->EndRenderParam(param);
  device->SetAddressMode(address);
  device->SetRenderState(EVGRS_DEPTH_WRITE, 1);
  device->SetRenderState(EVGRS_LIGHTING, 1);
  return 1;
}
