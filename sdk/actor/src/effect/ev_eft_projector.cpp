#include "actor/effect/ev_eft_projector.h"

#include <algorithm>
#include <cmath>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "graph/evg_device.h"

using namespace ev_graph;

EV_OBJECT_IMPLEMENT(EV_EftInstProjector, EV_EffectInstance, 0, nullptr)

namespace {

const float kPi = 3.14159265f;
uint16_t g_groundIndices[EV_EftInstProjector::GROUND_CAPACITY];
EV_GroundVertex g_groundVertices[EV_EftInstProjector::GROUND_CAPACITY];

EvMatrix43 ProjectorIdentity() {
  EvMatrix43 m;
  m.SetIdentity();
  return m;
}

EvMatrix43 Rot(int axis, float a) {
  EvMatrix43 m = ProjectorIdentity();
  const float c = std::cos(a), s = std::sin(a);
  if (axis == 0) {
    m.row[1].Set(0, c, s);
    m.row[2].Set(0, -s, c);
  } else if (axis == 1) {
    m.row[0].Set(c, 0, -s);
    m.row[2].Set(s, 0, c);
  } else {
    m.row[0].Set(c, s, 0);
    m.row[1].Set(-s, c, 0);
  }
  return m;
}

EvMatrix4 Mul4(const EvMatrix4& a, const EvMatrix4& b) {
  EvMatrix4 o;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[4 * i + k] * b.m[4 * k + j];
      o.m[4 * i + j] = s;
    }
  return o;
}

}  // namespace

const float* EV_EftInstProjector::GroundPositions() { return g_actorGroundPoints; }
const uint16_t* EV_EftInstProjector::GroundIndices() { return g_groundIndices; }

EV_EftInstProjector::EV_EftInstProjector()
    : m_pProjector(nullptr), m_pDevice(nullptr), m_pOwner(nullptr), m_pLink(nullptr), m_stage1(-1),
      m_stage2(-1), m_boxMin(0, 0, 0), m_boxMax(0, 0, 0), m_fov(30), m_aspect(1) {
  for (EvVector3& c : m_corners) c.Set(0, 0, 0);
  m_view.SetIdentity();
  m_projection.SetIdentity();
}

void EV_EftInstProjector::Attach() {
  EV_EffectInstance::Attach();
  m_pProjector = dynamic_cast<EV_EffectProjector*>(m_pData);
}

// Like every effect, the projector gives back the texture references it
// holds as it goes; nothing else would.
void EV_EftInstProjector::Detach() {
  if (m_pDevice) {
    EvEffectTextures()->Release(m_pDevice, m_param.stages[0].texture);
    EvEffectTextures()->Release(m_pDevice, m_param.stages[1].texture);
  }
  m_param.stages[0].texture = m_param.stages[1].texture = 0;
  EV_EffectInstance::Detach();
}

bool EV_EftInstProjector::Init(EvgDevice* device, EV_ActorInstance* owner) {
  m_pDevice = device;
  m_pOwner = owner;
  OnMessage(0, 0);
  return true;
}

bool EV_EftInstProjector::HasKeys() { return m_pProjector && m_pProjector->m_track.KeyCount() > 0; }

void EV_EftInstProjector::SetFrame(int frame) {
  if (!m_pProjector || frame < 0) return;
  m_pProjector->m_track.Sample(static_cast<uint32_t>(frame), m_value);
}

EvMatrix43 EV_EftInstProjector::WorldMatrix() const {
  const EV_EffectProjector& d = *m_pProjector;
  EvMatrix43 m = EvEffectMul(EvEffectMul(Rot(2, d.m_rotation.z), Rot(1, d.m_rotation.y)), Rot(0, d.m_rotation.x));
  m.row[3] = d.m_offset;
  return EvEffectMul(m, EvEffectLinkWorld(m_pLink, m_pOwner));
}

void EV_EftInstProjector::SetCamera(float fovRadians) {
  const EV_EffectProjector& d = *m_pProjector;
  m_projection.Perspective(fovRadians, d.m_aspect, d.m_near, d.m_far);
  m_view.FromMatrix43(WorldMatrix());
  if (!m_view.Invert()) m_view.SetIdentity();
}

void EV_EftInstProjector::OnMessage(int, uintptr_t) {
  if (!m_pProjector) return;
  const EV_EffectProjector& d = *m_pProjector;
  m_pLink = m_pOwner && !d.m_link.empty() ? m_pOwner->FindLinkPoint(d.m_link.c_str()) : nullptr;
  const float scale = m_pOwner ? m_pOwner->GetWorldScale().x : 1.0f;
  SetCamera(d.m_fov * kPi / 180.0f * scale);
  if (m_pDevice) {
    EvEffectTextures()->Release(m_pDevice, m_param.stages[0].texture);
    EvEffectTextures()->Release(m_pDevice, m_param.stages[1].texture);
  }
  m_param = EvRenderParam();
  m_param.textureFactor = 0xFFFFFFFFu;
  m_param.twoSided = 1;
  m_param.alphaTest = m_param.blend = m_param.flag = 0;
  m_param.stageCount = 0;
  m_stage1 = m_stage2 = -1;
  auto projected = [&](EvRenderStage& st) {
    st.texCoordIndex = EVGTCS_CAMERASPACEPOSITION;
    st.transformOn = 1;
    st.transformFlags = 4 | 256;  // four coordinates, projected
  };
  if (!d.m_texture1.empty()) {
    EvRenderStage& st = m_param.stages[m_param.stageCount];
    st.texture = m_pDevice ? EvEffectLoadTexture(m_pDevice, d.m_texture1) : 0;
    st.colorOp = EVGTOP_MODULATE;
    st.colorArg1 = EVGTA_TEXTURE;
    st.colorArg2 = EVGTA_TFACTOR;
    st.alphaOp = EVGTOP_SELECTARG1;
    st.alphaArg1 = EVGTA_TFACTOR;
    projected(st);
    m_stage1 = m_param.stageCount++;
  }
  if (!d.m_texture2.empty()) {
    EvRenderStage& st = m_param.stages[m_param.stageCount];
    st.texture = m_pDevice ? EvEffectLoadTexture(m_pDevice, d.m_texture2) : 0;
    st.colorOp = EVGTOP_MODULATE;
    st.colorArg1 = EVGTA_CURRENT;
    st.colorArg2 = EVGTA_TEXTURE;
    st.alphaOp = EVGTOP_SELECTARG1;
    st.alphaArg1 = EVGTA_TFACTOR;
    projected(st);
    m_stage2 = m_param.stageCount++;
  }
  if (d.m_bDiffuseStage) {
    EvRenderStage& st = m_param.stages[m_param.stageCount++];
    st.texture = 0;
    st.colorOp = EVGTOP_MODULATE;
    st.colorArg1 = EVGTA_CURRENT;
    st.colorArg2 = EVGTA_DIFFUSE;
    st.alphaOp = EVGTOP_SELECTARG1;
    st.alphaArg1 = EVGTA_TFACTOR;
  }
}

void EV_EftInstProjector::Update(uint32_t) {
  if (!m_pProjector) return;
  const EV_EffectProjector& d = *m_pProjector;
  const float fov = d.m_fov * kPi / 180.0f;
  SetCamera(fov);
  m_fov = d.m_fov;
  m_aspect = d.m_aspect;
  const EvMatrix43 W = WorldMatrix();
  bool first = true;
  int corner = 0;
  for (float dist : {d.m_far, d.m_near}) {
    const float w = std::tan(fov / 2) * dist;
    const float h = d.m_aspect != 0 ? w / d.m_aspect : w;
    const float corners[4][2] = {{-w, h}, {w, h}, {-w, -h}, {w, -h}};
    for (const auto& c : corners) {
      const EvVector3 p = EvEffectTransform(EvVector3(c[0], c[1], -dist), W);
      m_corners[corner++] = p;
      if (first) {
        m_boxMin = m_boxMax = p;
        first = false;
      }
      for (int i = 0; i < 3; ++i) {
        m_boxMin[i] = std::min(m_boxMin[i], p[i]);
        m_boxMax[i] = std::max(m_boxMax[i], p[i]);
      }
    }
  }
}

void EV_EftInstProjector::BuildGround(int& vertexCount, int& indexCount) {
  const float cx = (m_boxMin.x + m_boxMax.x) / 2, cy = (m_boxMin.y + m_boxMax.y) / 2,
              cz = (m_boxMin.z + m_boxMax.z) / 2;
  const float ex = (m_boxMax.x - m_boxMin.x) / 2, ey = (m_boxMax.y - m_boxMin.y) / 2,
              ez = (m_boxMax.z - m_boxMin.z) / 2;
  const float ground = (m_pOwner ? m_pOwner->GetWorldMatrix().row[3].z : 0.0f) + 3.0f;
  vertexCount = indexCount = 0;
  EvEngineActor* engine = EvEngineActor_Get();
  if (engine && engine->m_pfnGroundHook) {
    const float area[6] = {ex, ey, ez, cx, cy, cz};
    int nv = GROUND_CAPACITY, ni = GROUND_CAPACITY;
    if (engine->m_pfnGroundHook(area, g_actorGroundPoints, &nv, g_groundIndices, &ni, 1.0f) && nv > 0) {
      // Counts beyond what the buffers hold are the hook's fault: not used.
      if (nv <= GROUND_CAPACITY && ni >= 0 && ni <= GROUND_CAPACITY) {
        bool inRange = true;
        for (int i = 0; i < ni && inRange; ++i) inRange = g_groundIndices[i] < nv;
        if (inRange) {
          vertexCount = nv;
          indexCount = ni - ni % 3;
          return;
        }
      }
      EvGetBase()->GetRootLog()->Error("%s: the ground query overran its buffers\n", "EV_EftInstProjector::Render");
    }
  }
  const float xs[3] = {cx - ex, cx, cx + ex};
  const float ys[3] = {cy + ey, cy, cy - ey};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float* p = g_actorGroundPoints + 3 * (3 * r + c);
      p[0] = xs[c];
      p[1] = ys[r];
      p[2] = ground;
    }
  static const uint16_t grid[24] = {0, 3, 4, 0, 4, 1, 1, 4, 5, 1, 5, 2, 3, 6, 7, 3, 7, 4, 4, 7, 8, 4, 8, 5};
  std::copy(grid, grid + 24, g_groundIndices);
  vertexCount = 9;
  indexCount = 24;
}

uint32_t EV_EftInstProjector::TextureFactor() const {
  const float o = m_value.colours.opacity;
  const int mode = m_pProjector ? m_pProjector->m_render.blendMode : 3;
  if (mode == EV_BLEND_MULTIPLY || mode == EV_BLEND_DOUBLE_MULTIPLY)
    return EvEffectArgb(o, m_value.tint[0] * o, m_value.tint[1] * o, m_value.tint[2] * o);
  return EvEffectArgb(o, m_value.tint[0], m_value.tint[1], m_value.tint[2]);
}

void EV_EftInstProjector::Render(EvgDevice* device, int) {
  if (!m_pProjector) return;
  const EV_EffectProjector& d = *m_pProjector;
  int nv = 0, ni = 0;
  BuildGround(nv, ni);
  if (!device) return;

  // Texture matrices: camera space back to world, the projector's view and
  // projection, the key's transform (first texture only), then clip to UV.
  EvMatrix4 G;
  G.Set(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1);
  const TextureTransform& t = m_value.transform;
  EvMatrix4 S, R, T;
  S.SetIdentity();
  S.m[0] = t.scale[0];
  S.m[5] = t.scale[1];
  S.m[10] = t.scale[2];
  R.FromMatrix43(Rot(2, t.rotation[0]));
  T.SetIdentity();
  T.m[12] = t.translation[0];
  T.m[13] = t.translation[1];
  T.m[14] = t.translation[2];
  const EvMatrix4 K = Mul4(Mul4(S, R), T);
  EvMatrix4 D = device->m_matView;
  if (!D.Invert()) D.SetIdentity();
  const EvMatrix4 DVP = Mul4(Mul4(D, m_view), m_projection);
  if (m_stage1 >= 0) m_param.stages[m_stage1].matrix = Mul4(Mul4(DVP, K), G);
  if (m_stage2 >= 0) m_param.stages[m_stage2].matrix = Mul4(DVP, G);

  for (int i = 0; i < nv; ++i) {
    const float* p = g_actorGroundPoints + 3 * i;
    g_groundVertices[i] = {p[0], p[1], p[2], 0, 0, 1, 0, 0};
  }
  m_param.textureFactor = TextureFactor();
  // The addressing is set either way: a draw before may have left clamping.
  device->SetAddressMode(d.m_bClamp ? ADDRESS_CLAMP : ADDRESS_WRAP);
  EvMatrix43 id = ProjectorIdentity();
  SetWorld(device, id);
  const int mode = d.m_render.blendMode;
  ApplyBlendMode(mode, m_param, device, m_value.colours.opacity);
  if (mode == EV_BLEND_MULTIPLY || mode == EV_BLEND_DOUBLE_MULTIPLY) {
    m_param.srcBlend = EVGBLEND_ZERO;
    m_param.destBlend = EVGBLEND_INVSRCCOLOR;
  }
  device->BeginRenderParam(m_param);
  const uint32_t format = device->GetVertexShader();
  device->SetVertexShader(EV_EFFECT_GROUND_FVF);
  const uint32_t depthWrite = device->GetRenderState(EVGRS_DEPTH_WRITE);
  device->SetRenderState(EVGRS_DEPTH_WRITE, 0);
  if (ni >= 3) {
    DrawVertices(device, EVGPT_TRIANGLELIST, g_groundVertices, nv, sizeof(EV_GroundVertex), g_groundIndices, ni,
                 ni / 3);
    g_actorStats.m_actorTriangles += ni / 3;
    g_actorStats.m_effectTriangles += ni / 3;
    g_actorStats.m_projectorTriangles += ni / 3;
  }
  device->SetRenderState(EVGRS_DEPTH_WRITE, depthWrite);
  // The projection falls on the owner's own skins too, drawn where the owner
  // stands with the same stages.
  if (m_pOwner) {
    SetWorld(device, m_pOwner->GetWorldMatrix());
    if (d.m_bDrawOnOwner)
      for (EV_ObjectInst* s : m_pOwner->GetSkins())
        if (EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(s)) {
          const int triangles = skin->DrawAll(device);
          g_actorStats.m_actorTriangles += triangles;
          g_actorStats.m_effectTriangles += triangles;
          g_actorStats.m_projectorTriangles += triangles;
        }
  }
  device->EndRenderParam(m_param);
  device->SetVertexShader(format);
  RestoreBlendMode(mode, m_param, device);
  if (d.m_bClamp) device->SetAddressMode(ADDRESS_WRAP);

  EvEngineActor* engine = EvEngineActor_Get();
  if (engine && engine->m_bProjectorDebug) {
    std::vector<EV_LineVertex> lines;
    BuildOutline(lines);
    SetWorld(device, id);
    device->SetVertexShader(EVGVF_XYZ | EVGVF_DIFFUSE);
    DrawVertices(device, EVGPT_LINELIST, lines.data(), static_cast<int>(lines.size()), sizeof(EV_LineVertex),
                 nullptr, 0, static_cast<int>(lines.size() / 2));
    device->SetVertexShader(format);
  }
}

void EV_EftInstProjector::BuildOutline(std::vector<EV_LineVertex>& lines) const {
  lines.clear();
  if (!m_pProjector) return;
  auto line = [&](const EvVector3& a, const EvVector3& b, uint32_t c) {
    lines.push_back({a.x, a.y, a.z, c});
    lines.push_back({b.x, b.y, b.z, c});
  };
  // The twelve edges of a box given by its two corners.
  auto box = [&](const EvVector3& lo, const EvVector3& hi, uint32_t c) {
    for (int i = 0; i < 4; ++i) {
      const float x = (i & 1) ? hi.x : lo.x, y = (i & 2) ? hi.y : lo.y;
      line(EvVector3(x, y, lo.z), EvVector3(x, y, hi.z), c);
      const float a = (i & 1) ? hi.y : lo.y, b = (i & 2) ? hi.z : lo.z;
      line(EvVector3(lo.x, a, b), EvVector3(hi.x, a, b), c);
      const float e = (i & 1) ? hi.x : lo.x, f = (i & 2) ? hi.z : lo.z;
      line(EvVector3(e, lo.y, f), EvVector3(e, hi.y, f), c);
    }
  };
  const EvMatrix43 W = WorldMatrix();
  const EvVector3& at = W.row[3];
  box(EvVector3(at.x - 5, at.y - 5, at.z - 5), EvVector3(at.x + 5, at.y + 5, at.z + 5), 0xFF7F7FFFu);
  const uint32_t axis[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (int i = 0; i < 3; ++i)
    line(at, EvVector3(at.x + W.row[i].x * 20, at.y + W.row[i].y * 20, at.z + W.row[i].z * 20), axis[i]);
  const uint32_t green = 0xFF00FF00u;
  box(m_boxMin, m_boxMax, green);
  // Corners of each rectangle: (-w, h), (w, h), (-w, -h), (w, -h).
  const int ring[4] = {0, 1, 3, 2};
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 4; ++i) line(m_corners[4 * r + ring[i]], m_corners[4 * r + ring[(i + 1) % 4]], green);
  for (int i = 0; i < 4; ++i) line(m_corners[i], m_corners[4 + i], green);
}
