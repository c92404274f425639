#include "actor/effect/ev_eft_ribbon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_skin.h"
#include "graph/evg_device.h"

using namespace ev_graph;

// The two ribbon instances share their code through a common C++ base; the
// class registry lists them under the effect instance, beside the other
// kinds.
EV_OBJECT_IMPLEMENT(EV_EftInstRibbon, EV_EffectInstance, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_EftInstDynRibbon, EV_EffectInstance, 0, nullptr)

namespace {

int Cells(int32_t n) { return n < 1 ? 1 : n; }

EvVector3 Lerp(const EvVector3& a, const EvVector3& b, float f) {
  return EvVector3(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
}

// Visibility of a point of that age: fade in, hold, fade out.
float TimeFade(float age, float fadeIn, float hold, float fadeOut) {
  if (age < 0) return 0;
  if (age < fadeIn) return fadeIn > 0 ? age / fadeIn : 1.0f;
  if (age < fadeIn + hold) return 1;
  if (age < fadeIn + hold + fadeOut) return fadeOut > 0 ? 1 - (age - fadeIn - hold) / fadeOut : 0.0f;
  return 0;
}

float Edge(float v) { return v <= 0 ? 0.01f : (v >= 1 ? 0.99f : v); }

}  // namespace

// ---- common ---------------------------------------------------------------------

EV_EftInstRibbonBase::EV_EftInstRibbonBase()
    : m_pDevice(nullptr), m_pOwner(nullptr), m_texture1(0), m_texture2(0) {}

bool EV_EftInstRibbonBase::Init(EvgDevice* device, EV_ActorInstance* owner) {
  m_pDevice = device;
  m_pOwner = owner;
  OnMessage(0, 0);
  return true;
}

void EV_EftInstRibbonBase::ReleaseTextures() {
  if (m_pDevice) {
    EvEffectTextures()->Release(m_pDevice, m_texture1);
    EvEffectTextures()->Release(m_pDevice, m_texture2);
  }
  m_texture1 = m_texture2 = 0;
}

void EV_EftInstRibbonBase::ResetCommon(const EV_RibbonCommon& d) {
  m_param.stageCount = 1;
  m_param.twoSided = 1;
  m_param.alphaTest = 0;
  m_param.flag = 0;
  m_param.textureFactor = 0xFFFFFFFFu;
  EvRenderStage& st = m_param.stages[0];
  st.transformOn = 0;
  st.colorOp = EVGTOP_MODULATE;
  st.colorArg1 = EVGTA_TEXTURE;
  st.colorArg2 = EVGTA_DIFFUSE;
  st.alphaOp = EVGTOP_SELECTARG1;
  st.alphaArg1 = EVGTA_DIFFUSE;
  ReleaseTextures();
  if (m_pDevice) {
    if (!d.m_texture1.empty()) m_texture1 = EvEffectLoadTexture(m_pDevice, d.m_texture1);
    if (!d.m_texture2.empty()) m_texture2 = EvEffectLoadTexture(m_pDevice, d.m_texture2);
  }
}

void EV_EftInstRibbonBase::DrawPasses(EvgDevice* device, const EV_RibbonCommon& d, const EV_EffectVertex* vertices,
                                      int n, const uint16_t* indices, int indexCount) {
  const int triangles = indices ? indexCount / 3 : n - 2;
  if (triangles <= 0) return;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && !m_texture2) break;
    const int mode = pass == 0 ? d.m_blendMode1 : d.m_blendMode2;
    m_param.stages[0].texture = pass == 0 ? m_texture1 : m_texture2;
    m_param.blend = mode != 0;
    ApplyBlendMode(mode, m_param, device, 1.0f);
    device->BeginRenderParam(m_param);
    DrawVertices(device, indices ? EVGPT_TRIANGLELIST : EVGPT_TRIANGLESTRIP, vertices, n,
                 sizeof(EV_EffectVertex), indices, indexCount, triangles);
    RestoreBlendMode(mode, m_param, device);
    g_actorStats.m_actorTriangles += triangles;
    g_actorStats.m_effectTriangles += triangles;
    g_actorStats.m_ribbonTriangles += triangles;
  }
  m_param.stages[0].texture = 0;
}

// ---- keyed ribbon ---------------------------------------------------------------

EV_EftInstRibbon::EV_EftInstRibbon()
    : m_pRibbon(nullptr), m_pBone1(nullptr), m_pBone2(nullptr), m_pShapeSkin(nullptr), m_cursor(-1) {}

EV_EftInstRibbon::~EV_EftInstRibbon() {}

void EV_EftInstRibbon::Attach() {
  EV_EffectInstance::Attach();
  m_pRibbon = dynamic_cast<EV_EffectRibbon*>(m_pData);
}

void EV_EftInstRibbon::Detach() {
  ReleaseTextures();
  m_sections.clear();
  EV_EffectInstance::Detach();
}

void EV_EftInstRibbon::OnMessage(int, uintptr_t) {
  if (!m_pRibbon) return;
  ResetCommon(*m_pRibbon);
  m_pBone1 = m_pBone2 = nullptr;
  m_pShapeSkin = nullptr;
  EV_Actor* actor = m_pOwner ? m_pOwner->GetActor() : nullptr;
  if (!actor) return;
  for (const SBone& b : actor->m_bones) {
    if (!m_pBone1 && b.m_name == m_pRibbon->m_point1) m_pBone1 = &b;
    if (!m_pBone2 && b.m_name == m_pRibbon->m_point2) m_pBone2 = &b;
  }
  // Only a point-grid skin gives rows; any other skin of that name is not a shape.
  m_pShapeSkin = dynamic_cast<const EV_SkinSpec*>(actor->FindSkin(m_pRibbon->m_shapeSkin));
}

bool EV_EftInstRibbon::HasKeys() { return m_pRibbon && m_pRibbon->m_track.KeyCount() > 0; }

void EV_EftInstRibbon::SetFrame(int frame) {
  if (!m_pRibbon) return;
  const EV_EffectRibbon& d = *m_pRibbon;
  const int c = m_cursor;
  if (c >= 0) {
    if (const SRibbonKey* key = EvEffectFirstKeyIn(d.m_track, c, frame)) {
      const bool closing = m_pOwner && m_pOwner->IsShuttingDown();
      if (!closing && frame < key->m_endFrame) {
        EV_RibbonSection s;
        s.m_key = *key;
        s.m_startFrame = frame;
        s.m_endFrame = key->m_endFrame;
        s.m_colour = key->m_startColour;
        m_sections.push_back(s);
      }
    }
    if (frame < c) m_sections.clear();
    if (c < frame && frame < c + MAX_FRAME_STEP) {
      const int cols = Cells(d.m_gridColumns), rows = Cells(d.m_gridRows);
      for (int b = c; b < frame; ++b) {
        for (auto it = m_sections.begin(); it != m_sections.end();) {
          EV_RibbonSection& s = *it;
          if (s.m_endFrame < b) {
            it = m_sections.erase(it);
            continue;
          }
          const int64_t span = static_cast<int64_t>(s.m_endFrame) - s.m_startFrame;
          const float f = span ? static_cast<float>(frame - s.m_startFrame) / static_cast<float>(span) : 1.0f;
          const float m = s.m_key.m_middle;
          if (f < m)
            s.m_colour = Lerp(s.m_key.m_startColour, s.m_key.m_middleColour, m > 0 ? f / m : 1.0f);
          else
            s.m_colour = Lerp(s.m_key.m_middleColour, s.m_key.m_endColour, m < 1 ? (f - m) / (1 - m) : 1.0f);
          if (d.m_bAnimatedFrames)
            s.m_textureFrame = d.m_bRandomFrame ? EvEffectRandomColumnFrame(cols, rows)
                                                : (frame - s.m_startFrame) / Cells(d.m_frameDuration);
          ++it;
        }
      }
    }
  }
  m_cursor = frame;
}

namespace {

// What every vertex of one sub-step row of a section shares: its colour and
// texture coordinates before the repeat and the mirror.
struct RibbonRowLook {
  uint32_t colour;
  float along;
  float across1, across2;  // the two edges of a bone band
};

RibbonRowLook LookOfRow(const EV_EffectRibbon& d, const EV_RibbonSection& s, int current, int F, int r, int a) {
  const SRibbonKey& k = s.m_key;
  const int cols = Cells(d.m_gridColumns), rows = Cells(d.m_gridRows);
  const float fadeIn = static_cast<float>(k.m_fadeIn), hold = static_cast<float>(k.m_hold),
              fadeOut = static_cast<float>(k.m_fadeOut);
  const float life = fadeIn + hold + fadeOut;
  const float age = static_cast<float>(current - F) * 1000.0f / 30.0f - r * 33.333332f / static_cast<float>(a + 1);
  float trail = 1.0f;
  const int64_t S = k.m_fadeFrame, E = s.m_endFrame;
  if (F > S && E > S)
    trail = 1.0f - static_cast<float>((a + 1) * (F - S) + r) / static_cast<float>((a + 1) * (E - S));
  const float alpha = TimeFade(age, fadeIn, hold, fadeOut) * trail * k.m_opacity;
  RibbonRowLook look;
  look.colour = EvEffectArgb(alpha, s.m_colour.x, s.m_colour.y, s.m_colour.z);
  const float clamped = life > 0 ? std::min(std::max(age / life, 0.0f), 1.0f) : 1.0f;
  look.along = 1.0f - clamped;
  look.across1 = 0.01f;
  look.across2 = 0.99f;
  if (d.m_bAnimatedFrames) {
    look.along = 1.0f - (static_cast<float>(s.m_textureFrame / rows) + clamped) / rows;
    look.across1 = static_cast<float>(s.m_textureFrame % cols) / cols;
    look.across2 = static_cast<float>(s.m_textureFrame % cols + 1) / cols;
  }
  return look;
}

EV_EffectVertex RibbonVertex(const EV_EffectRibbon& d, float x, float y, float z, uint32_t colour, float across,
                             float along) {
  EV_EffectVertex v{x, y, z, colour, across * d.m_uRepeat, along * d.m_vRepeat};
  if (d.m_bMirrorU) v.u = 1 - v.u;
  if (d.m_bMirrorV) v.v = 1 - v.v;
  return v;
}

}  // namespace

void EV_EftInstRibbon::BuildStrip() {
  m_vertices.clear();
  m_indices.clear();
  m_strips.clear();
  m_stripIndices.clear();
  if (!m_pRibbon || (!m_pShapeSkin && (!m_pBone1 || !m_pBone2))) return;
  const int current = m_cursor;
  for (const EV_RibbonSection& s : m_sections) {
    const size_t first = m_vertices.size();
    const size_t firstIndex = m_indices.size();
    const SRibbonKey& k = s.m_key;
    // Wide arithmetic: the durations come from the file.
    const int64_t length = (static_cast<int64_t>(k.m_hold) + k.m_fadeIn + k.m_fadeOut) * 30 / 1000 + 1;
    const int n = static_cast<int>(std::min<int64_t>(length, current - s.m_startFrame));
    if (m_pShapeSkin)
      BuildShapeRows(s, current, n);
    else
      BuildBoneRows(s, current, n);
    m_strips.push_back(static_cast<int>(m_vertices.size() - first));
    m_stripIndices.push_back(static_cast<int>(m_indices.size() - firstIndex));
  }
}

// A point-grid skin holds (sub-steps + 1) rows of m points per frame; each
// row written is joined to the one written before it by m - 1 quads.
void EV_EftInstRibbon::BuildShapeRows(const EV_RibbonSection& s, int current, int n) {
  const EV_EffectRibbon& d = *m_pRibbon;
  const EV_SkinSpec& shape = *m_pShapeSkin;
  const int64_t m = shape.m_pointsPerRow, steps = shape.m_subSteps;
  // A row of fewer than two points makes no quad.
  if (m < 2 || steps < 0) return;
  // Only the rows the grid holds are drawn. The walk starts at the last
  // frame and row that exist: counts read from a file may be far larger
  // than the points behind them, and neither the walk nor a point's number
  // may grow with them.
  const int64_t rows = static_cast<int64_t>(shape.m_points.size()) / m;
  if (rows == 0) return;
  const int64_t lastFrame = std::min<int64_t>(current, (rows - 1) / (steps + 1));
  const size_t first = m_vertices.size();
  int64_t previous = -1;  // first vertex of the row written before, within the section
  for (int64_t F = lastFrame; F >= int64_t(current) - n && F >= 0; --F) {
    const int a = static_cast<int>(steps);
    const int64_t base = (steps + 1) * F;
    for (int64_t r = std::min<int64_t>(a, rows - 1 - base); r >= 0; --r) {
      const int64_t start = (base + r) * m;
      const int64_t row = static_cast<int64_t>(m_vertices.size() - first);
      // The indices of one section are 16-bit.
      if (row + m > 0xFFFF) return;
      const RibbonRowLook look = LookOfRow(d, s, current, static_cast<int>(F), static_cast<int>(r), a);
      for (int64_t j = 0; j < m; ++j) {
        const EvVector3& p = shape.m_points[static_cast<size_t>(start + j)];
        const float across = Edge(static_cast<float>(j) / static_cast<float>(m - 1));
        m_vertices.push_back(RibbonVertex(d, p.x, p.y, p.z, look.colour, across, look.along));
      }
      if (previous >= 0)
        for (int64_t j = 0; j + 1 < m; ++j) {
          const uint16_t p = static_cast<uint16_t>(previous + j), q = static_cast<uint16_t>(row + j);
          const uint16_t tri[6] = {p, static_cast<uint16_t>(p + 1), q, static_cast<uint16_t>(p + 1),
                                   static_cast<uint16_t>(q + 1), q};
          m_indices.insert(m_indices.end(), tri, tri + 6);
        }
      previous = row;
    }
  }
}

void EV_EftInstRibbon::BuildBoneRows(const EV_RibbonSection& s, int current, int n) {
  const EV_EffectRibbon& d = *m_pRibbon;
  for (int F = current; F >= current - n && F >= 0; --F) {
    // Only the frames both trails hold are drawn.
    if (static_cast<size_t>(F) >= m_pBone1->m_trails.size() || static_cast<size_t>(F) >= m_pBone2->m_trails.size())
      continue;
    const STrailFrame& t1 = m_pBone1->m_trails[static_cast<size_t>(F)];
    const STrailFrame& t2 = m_pBone2->m_trails[static_cast<size_t>(F)];
    const int a = t1.m_value;
    if (a < 0) continue;
    for (int r = a; r >= 0; --r) {
      if (static_cast<size_t>(r) >= t1.m_points.size() || static_cast<size_t>(r) >= t2.m_points.size()) continue;
      const RibbonRowLook look = LookOfRow(d, s, current, F, r, a);
      const STrailPoint& p1 = t1.m_points[static_cast<size_t>(r)];
      const STrailPoint& p2 = t2.m_points[static_cast<size_t>(r)];
      m_vertices.push_back(
          RibbonVertex(d, p1.x / 100.0f, p1.y / 100.0f, p1.z / 100.0f, look.colour, look.across1, look.along));
      m_vertices.push_back(
          RibbonVertex(d, p2.x / 100.0f, p2.y / 100.0f, p2.z / 100.0f, look.colour, look.across2, look.along));
    }
  }
}

void EV_EftInstRibbon::Render(EvgDevice* device, int) {
  if (!m_pRibbon || m_sections.empty() || (!m_pShapeSkin && (!m_pBone1 || !m_pBone2))) return;
  BuildStrip();
  if (!device || !m_pOwner) return;
  const EV_EffectRibbon& d = *m_pRibbon;
  SavedStates saved;
  BeginDraw(device, !d.m_bDepthTest, saved);
  EvMatrix43 world = m_pOwner->GetUnscaledWorldMatrix();
  const EvVector3 s = m_pOwner->GetWorldScale();
  for (int i = 0; i < 3; ++i) world.row[i].Set(world.row[i].x * s[i], world.row[i].y * s[i], world.row[i].z * s[i]);
  SetWorld(device, world);
  // Each section is drawn on its own from its stretch of the shared vertex
  // and index lists, which keep their room from frame to frame.
  size_t at = 0, indexAt = 0;
  for (size_t i = 0; i < m_strips.size(); ++i) {
    const int count = m_strips[i];
    const int indexCount = m_stripIndices[i];
    const EV_EffectVertex* vertices = m_vertices.data() + at;
    at += static_cast<size_t>(count);
    if (m_pShapeSkin) {
      if (indexCount > 0) DrawPasses(device, d, vertices, count, m_indices.data() + indexAt, indexCount);
      indexAt += static_cast<size_t>(indexCount);
    } else {
      DrawPasses(device, d, vertices, count, nullptr, 0);
    }
  }
  EndDraw(device, m_param, saved);
}

// ---- dynamic ribbon ---------------------------------------------------------------

EV_EftInstDynRibbon::EV_EftInstDynRibbon()
    : m_pDyn(nullptr), m_pLink1(nullptr), m_pLink2(nullptr), m_sinceSample(0), m_totalTime(0),
      m_bEmitting(true), m_textureFrame(1) {}

EV_EftInstDynRibbon::~EV_EftInstDynRibbon() {}

void EV_EftInstDynRibbon::Attach() {
  EV_EffectInstance::Attach();
  m_pDyn = dynamic_cast<EV_EffectDynRibbon*>(m_pData);
}

void EV_EftInstDynRibbon::Detach() {
  ReleaseTextures();
  m_samples.clear();
  EV_EffectInstance::Detach();
}

void EV_EftInstDynRibbon::OnMessage(int, uintptr_t) {
  if (!m_pDyn) return;
  ResetCommon(*m_pDyn);
  m_pLink1 = m_pOwner ? m_pOwner->FindLinkPoint(m_pDyn->m_point1.c_str()) : nullptr;
  m_pLink2 = m_pOwner ? m_pOwner->FindLinkPoint(m_pDyn->m_point2.c_str()) : nullptr;
}

bool EV_EftInstDynRibbon::HasKeys() { return m_pDyn && m_pDyn->m_track.KeyCount() > 0; }

void EV_EftInstDynRibbon::SetFrame(int frame) {
  if (!m_pDyn || frame < 0) return;
  SDynRibbonKey key;
  key.m_bActive = m_bEmitting;
  if (m_pDyn->m_track.Sample(static_cast<uint32_t>(frame), key)) m_bEmitting = key.m_bActive;
}

void EV_EftInstDynRibbon::Update(uint32_t elapsed) {
  if (!m_pDyn) return;
  const EV_EffectDynRibbon& d = *m_pDyn;
  m_sinceSample += elapsed;
  m_totalTime += elapsed;
  const bool closing = m_pOwner && m_pOwner->IsShuttingDown();
  if (static_cast<int64_t>(m_sinceSample) > d.m_sampleInterval && !closing) {
    m_sinceSample = 0;
    if (m_bEmitting) {
      EvMatrix43 id;
      id.SetIdentity();
      const bool both = m_pLink1 && m_pLink2;
      const EvVector3 p1 = EvEffectLinkWorld(both ? m_pLink1 : &id, m_pOwner).row[3];
      const EvVector3 p2 = EvEffectLinkWorld(both ? m_pLink2 : &id, m_pOwner).row[3];
      auto far = [](const EvVector3& a, const EvVector3& b) {
        const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
        return x * x + y * y + z * z > 1.0f;
      };
      if (elapsed < 1000 &&
          (m_samples.empty() || far(p1, m_samples.back().m_point1) || far(p2, m_samples.back().m_point2))) {
        EV_DynRibbonSample s;
        s.m_time = m_totalTime;
        s.m_point1 = p1;
        s.m_point2 = p2;
        m_samples.push_back(s);
      }
    }
  }
  const int64_t life = d.SampleLife();
  while (!m_samples.empty() && static_cast<int64_t>(m_totalTime - m_samples.front().m_time) > life)
    m_samples.pop_front();
  // Samples are in time order, so a later one can outlive an earlier only
  // when the life is negative; drop any left over.
  m_samples.remove_if([&](const EV_DynRibbonSample& s) { return static_cast<int64_t>(m_totalTime - s.m_time) > life; });
  const int64_t cells = static_cast<int64_t>(Cells(d.m_gridRows)) * Cells(d.m_gridColumns);
  m_textureFrame = EvEffectFrame(d.m_bRandomFrame ? std::rand() % cells + 1
                                                  : static_cast<int64_t>(m_totalTime / static_cast<uint32_t>(Cells(d.m_frameDuration))) % cells + 1);
}

bool EV_EftInstDynRibbon::BuildStrip() {
  m_vertices.clear();
  if (!m_pDyn || m_samples.size() < 2) return false;
  const EV_EffectDynRibbon& d = *m_pDyn;
  const int cols = Cells(d.m_gridColumns), rows = Cells(d.m_gridRows);
  const float T = static_cast<float>(d.SampleLife());
  const float tm = T * d.m_middle;
  const size_t n = m_samples.size();
  size_t i = 0;
  for (const EV_DynRibbonSample& s : m_samples) {
    const float g = static_cast<float>(m_totalTime - s.m_time);
    const float fade = TimeFade(g, static_cast<float>(d.m_fadeIn), static_cast<float>(d.m_hold), static_cast<float>(d.m_fadeOut));
    EvVector3 c;
    if (tm > g)
      c = Lerp(d.m_startColour, d.m_middleColour, tm > 0 ? g / tm : 1.0f);
    else {
      const float rest = T * (1 - d.m_middle);
      c = Lerp(d.m_middleColour, d.m_endColour, rest > 0 ? (g - tm) / rest : 1.0f);
    }
    const uint32_t colour = EvEffectArgb(d.m_opacity * fade, c.x, c.y, c.z);
    float v = Edge(1.0f - static_cast<float>(i) / static_cast<float>(n - 1));
    float a1 = 0.01f, a2 = 0.99f;
    if (d.m_bAnimatedFrames) {
      v = (static_cast<float>(m_textureFrame / rows) + v) / rows;
      a1 = static_cast<float>(m_textureFrame % cols) / cols;
      a2 = static_cast<float>(m_textureFrame % cols + 1) / cols;
    }
    m_vertices.push_back({s.m_point1.x, s.m_point1.y, s.m_point1.z, colour, a1, 1 - v});
    m_vertices.push_back({s.m_point2.x, s.m_point2.y, s.m_point2.z, colour, a2, 1 - v});
    ++i;
  }
  return true;
}

void EV_EftInstDynRibbon::Render(EvgDevice* device, int) {
  if (!m_pDyn || m_samples.empty() || !m_pLink1 || !m_pLink2) return;
  if (!BuildStrip() || !device) return;
  SavedStates saved;
  BeginDraw(device, !m_pDyn->m_bDepthTest, saved);
  EvMatrix43 id;
  id.SetIdentity();
  SetWorld(device, id);
  DrawPasses(device, *m_pDyn, m_vertices.data(), static_cast<int>(m_vertices.size()), nullptr, 0);
  EndDraw(device, m_param, saved);
}
