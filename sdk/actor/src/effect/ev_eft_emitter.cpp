#include "actor/effect/ev_eft_emitter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "graph/evg_device.h"

using namespace ev_graph;

EV_OBJECT_IMPLEMENT(EV_EftInstEmitter, EV_EffectInstance, 0, nullptr)

namespace {

EvVector3 Lerp(const EvVector3& a, const EvVector3& b, float f) {
  return EvVector3(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
}

EvVector3 RandomBetween(const EvVector3& a, const EvVector3& b) {
  EvVector3 v;
  for (int i = 0; i < 3; ++i) v[i] = a[i] + EvEffectRandomFraction() * (b[i] - a[i]);
  return v;
}

inline EvMatrix43 Identity() {
  EvMatrix43 m;
  m.row[0].Set(1, 0, 0);
  m.row[1].Set(0, 1, 0);
  m.row[2].Set(0, 0, 1);
  m.row[3].Set(0, 0, 0);
  return m;
}

EvMatrix43 RotX(float a) {
  EvMatrix43 m = Identity();
  const float c = std::cos(a), s = std::sin(a);
  m.row[1].Set(0, c, s);
  m.row[2].Set(0, -s, c);
  return m;
}

EvMatrix43 RotY(float a) {
  EvMatrix43 m = Identity();
  const float c = std::cos(a), s = std::sin(a);
  m.row[0].Set(c, 0, -s);
  m.row[2].Set(s, 0, c);
  return m;
}

EvMatrix43 RotZ(float a) {
  EvMatrix43 m = Identity();
  const float c = std::cos(a), s = std::sin(a);
  m.row[0].Set(c, s, 0);
  m.row[1].Set(-s, c, 0);
  return m;
}

void NormaliseRows(EvMatrix43& m) {
  for (int i = 0; i < 3; ++i) {
    EvVector3& r = m.row[i];
    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    if (len > 0) r.Set(r.x / len, r.y / len, r.z / len);
  }
}

EvVector3 Cross(const EvVector3& a, const EvVector3& b) {
  return EvVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

EvVector3 Normalised(const EvVector3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return len > 0 ? EvVector3(v.x / len, v.y / len, v.z / len) : v;
}

// Where a particle is shown: as it is, moved with the emitter, or carried
// by the emitter's matrix (from the owner's position towards a target).
inline EvVector3 ShownAt(int mode, const EvVector3& p, const EvMatrix43& world, const EvVector3& owner) {
  switch (mode) {
    case 1:
      return EvVector3(p.x + world.row[3].x, p.y + world.row[3].y, p.z + world.row[3].z);
    case 2:
      return EvEffectTransform(p, world);
    case 3:
      return EvEffectTransform(EvVector3(p.x - owner.x, p.y - owner.y, p.z - owner.z), world);
    default:
      return p;
  }
}

// Grid sizes below 1 would divide by zero: a bad file gets a one-cell grid.
int Cells(int32_t n) { return n < 1 ? 1 : n; }

}  // namespace

EV_EftInstEmitter::EV_EftInstEmitter()
    : m_pEmitter(nullptr), m_accumulator(0), m_pTargetLink(nullptr), m_pEmitterLink(nullptr),
      m_burstCursor(-1), m_bEmitting(true), m_rate(0), m_burstCount(0), m_pDevice(nullptr),
      m_pOwner(nullptr), m_pSharedActor(nullptr), m_prevPosition(0, 0, 0), m_bStarted(false),
      m_serial(0), m_pLive(nullptr), m_pFree(nullptr) {
  m_emitterMatrix.SetIdentity();
}

EV_EftInstEmitter::~EV_EftInstEmitter() { FreeAll(); }

void EV_EftInstEmitter::Attach() {
  EV_EffectInstance::Attach();
  m_pEmitter = dynamic_cast<EV_EffectEmitter*>(m_pData);
}

void EV_EftInstEmitter::FreeAll() {
  EvEngineActor* engine = EvEngineActor_Get();
  for (EV_Particle* p = m_pLive; p; p = p->m_pNext)
    if (p->m_pActor && engine) engine->DestroyInstance(p->m_pActor);
  m_pLive = m_pFree = nullptr;
  m_blocks.clear();
  m_blockUsed = 0;
  m_liveCount = 0;
  if (m_pSharedActor && engine) engine->DestroyInstance(m_pSharedActor);
  m_pSharedActor = nullptr;
}

void EV_EftInstEmitter::Detach() {
  if (m_pDevice) EvEffectTextures()->Release(m_pDevice, m_param.stages[0].texture);
  m_param.stages[0].texture = 0;
  FreeAll();
  EV_EffectInstance::Detach();
}

bool EV_EftInstEmitter::HasKeys() { return m_pEmitter && m_pEmitter->m_track.KeyCount() > 0; }

int EV_EftInstEmitter::CountLive() const { return m_liveCount; }

EV_ActorInstance* EV_EftInstEmitter::MakeActor(bool playFromStart) {
  if (m_bActorRefused || m_pEmitter->m_particleActor.empty()) return nullptr;
  EV_ActorInstance* a =
      EvEffectMakeActor(m_pEmitter->m_particleActor, m_pOwner, m_pData, m_pDevice, "EV_EftInstEmitter",
                        &m_bActorRefused);
  if (!a) return nullptr;
  a->PlayPose(m_pEmitter->m_particlePose.c_str(), m_pEmitter->m_bLoopPose, 1.0f, false, false, false);
  if (playFromStart)
    if (const SPose* pose = a->GetCurrentPose()) a->SetFrame(static_cast<float>(pose->m_first));
  return a;
}

void EV_EftInstEmitter::OnMessage(int, uintptr_t) {
  if (!m_pEmitter) return;
  const EV_EffectEmitter& d = *m_pEmitter;
  m_bActorRefused = false;
  m_rate = d.m_defaultRate;
  m_burstCount = 0;
  m_bEmitting = true;
  m_param.stageCount = 1;
  if (!d.m_texture.empty() && m_pDevice) {
    const uint32_t id = EvEffectLoadTexture(m_pDevice, d.m_texture);
    EvEffectTextures()->Release(m_pDevice, m_param.stages[0].texture);
    m_param.stages[0].texture = id;
  }
  m_param.twoSided = 1;
  m_param.alphaTest = 0;
  m_param.blend = 1;
  m_param.flag = 0;
  m_param.textureFactor = 0xFFFFFFFFu;
  EvRenderStage& st = m_param.stages[0];
  st.transformOn = 0;
  st.colorOp = EVGTOP_MODULATE;
  st.colorArg1 = EVGTA_TEXTURE;
  st.colorArg2 = EVGTA_DIFFUSE;
  st.alphaOp = EVGTOP_SELECTARG1;
  st.alphaArg1 = EVGTA_DIFFUSE;
  switch (d.m_blendMode) {
    case EV_BLEND_ALPHA_TEST:
    case EV_BLEND_ALPHA:
      m_param.alphaTest = d.m_blendMode == EV_BLEND_ALPHA_TEST;
      m_param.flag = d.m_blendMode == EV_BLEND_ALPHA_TEST;
      m_param.srcBlend = EVGBLEND_SRCALPHA;
      m_param.destBlend = EVGBLEND_INVSRCALPHA;
      st.alphaOp = EVGTOP_MODULATE;
      st.alphaArg1 = EVGTA_DIFFUSE;
      st.alphaArg2 = EVGTA_TEXTURE;
      break;
    case EV_BLEND_ADD:
    case EV_BLEND_REV_SUBTRACT:
      m_param.srcBlend = EVGBLEND_SRCALPHA;
      m_param.destBlend = EVGBLEND_ONE;
      break;
    case EV_BLEND_MULTIPLY:
      m_param.srcBlend = EVGBLEND_ZERO;
      m_param.destBlend = EVGBLEND_SRCCOLOR;
      break;
    default:
      break;
  }
  m_pEmitterLink = m_pTargetLink = nullptr;
  if (m_pOwner) {
    if (d.m_spaceMode == 0) m_pEmitterLink = m_pOwner->FindLinkPoint(d.m_emitterLink.c_str());
    if (d.m_spaceMode == 1) m_pTargetLink = m_pOwner->FindLinkPoint(d.m_targetLink.c_str());
  }
  if (d.m_particleKind == 2) {
    EvEngineActor* engine = EvEngineActor_Get();
    if (m_pSharedActor && engine) engine->DestroyInstance(m_pSharedActor);
    m_pSharedActor = MakeActor(false);
  }
}

bool EV_EftInstEmitter::Init(EvgDevice* device, EV_ActorInstance* owner) {
  m_pDevice = device;
  m_pOwner = owner;
  m_accumulator = 0;
  OnMessage(0, 0);
  return true;
}

void EV_EftInstEmitter::SetFrame(int frame) {
  if (!m_pEmitter) return;
  const EV_EffectEmitter& d = *m_pEmitter;
  SEmitterKey key;
  key.m_bEmit = m_bEmitting;
  key.m_fRate = m_rate;
  if (frame >= 0 && d.m_track.Sample(static_cast<uint32_t>(frame), key)) {
    m_rate = key.m_fRate;
    m_bEmitting = key.m_bEmit;
  }
  m_burstCount = 0;
  if (d.m_emissionMode == 1 && m_burstCursor >= 0) {
    if (const SEmitterKey* k = EvEffectFirstKeyIn(d.m_track, m_burstCursor, frame)) {
      const float n = k->m_fRate;
      m_burstCount = n > 0 ? (n < MAX_BORN_PER_UPDATE ? static_cast<int32_t>(n) : MAX_BORN_PER_UPDATE) : 0;
    }
  }
  m_burstCursor = frame;
}

EV_Particle* EV_EftInstEmitter::NewParticle() {
  EV_Particle* p = m_pFree;
  if (p) {
    m_pFree = p->m_pNext;
    *p = EV_Particle();
  } else {
    // Records come in blocks, so that a walk over the live list stays
    // within a few pages; they are recycled, never freed one by one.
    if (m_blocks.empty() || m_blockUsed == BLOCK_PARTICLES) {
      m_blocks.emplace_back(new EV_Particle[BLOCK_PARTICLES]);
      m_blockUsed = 0;
    }
    p = &m_blocks.back()[m_blockUsed++];
  }
  p->m_serial = m_serial++;
  ++m_liveCount;
  return p;
}

void EV_EftInstEmitter::Spawn(int count, const EvVector3& position, const EvVector3& scale) {
  const EV_EffectEmitter& d = *m_pEmitter;
  for (int k = 1; k <= count; ++k) {
    EV_Particle* p = NewParticle();
    const float f = EvEffectRandomFraction();
    p->m_halfSize = Lerp(d.m_halfSizeMin, d.m_halfSizeMax, f);
    // One batch is spread along the emitter's path since the last update.
    EvVector3 at = position;
    if (m_bStarted)
      at = Lerp(m_prevPosition, position, static_cast<float>(count - k) / static_cast<float>(count));
    const EvVector3 box = RandomBetween(d.m_spawnMin, d.m_spawnMax);
    p->m_position.Set(box.x * scale.x + at.x, box.y * scale.y + at.y, box.z * scale.z + at.z);
    if (d.m_particleKind == 1) p->m_pActor = MakeActor(true);
    if (d.m_spaceMode == 0) {
      p->m_velocity = RandomBetween(d.m_velocityMin, d.m_velocityMax);
      p->m_accel = RandomBetween(d.m_accelMin, d.m_accelMax);
      if (d.m_bEmitterSpace) p->m_velocity = EvEffectRotate(p->m_velocity, m_emitterMatrix);
    } else {
      p->m_accel.Set(0, 0, 0);
      if (d.m_flightTime > 0) {
        const float t = static_cast<float>(d.m_flightTime) / 1000.0f;
        p->m_velocity.Set((at.x - p->m_position.x) / t, (at.y - p->m_position.y) / t,
                          (at.z - p->m_position.z) / t);
        if (d.m_slowDown > 0) {
          const float keep = 1.0f - static_cast<float>(std::rand() % d.m_slowDown) / 100.0f;
          p->m_velocity.Set(p->m_velocity.x * keep, p->m_velocity.y * keep, p->m_velocity.z * keep);
        }
      } else {
        // No flight time: the particle is at its target at once.
        p->m_position = at;
        p->m_velocity.Set(0, 0, 0);
      }
    }
    if (d.m_bAnimatedFrames && d.m_bRandomFrame)
      p->m_frame = EvEffectRandomColumnFrame(Cells(d.m_gridColumns), Cells(d.m_gridRows));
    p->m_pNext = m_pLive;
    m_pLive = p;
  }
}

// The definition's life curves, copied once an update so that the particle
// loop keeps them in registers instead of reloading them after every store.
struct EV_EftInstEmitter::AgeParams {
  float seconds;
  float life, mid, rest;
  float alpha[3];
  EvVector3 colour[3], scale[3], rotation[3];
  bool fields;
  bool animated, random;
  int cols, rows;
  float frame[3];
  EvVector3 ownerScale;
};

inline __attribute__((always_inline)) void EV_EftInstEmitter::Age(EV_Particle& p, uint32_t elapsed, const AgeParams& a) {
  const float s = a.seconds;
  const int64_t age64 = static_cast<int64_t>(p.m_age) + elapsed;
  const int32_t aged = age64 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(age64);
  p.m_age = aged;
  // The new velocity goes to both of its fields from registers: read back
  // from the record just after its stores it would hold up every particle.
  const float vx = p.m_velocity.x + p.m_accel.x * s;
  const float vy = p.m_velocity.y + p.m_accel.y * s;
  const float vz = p.m_velocity.z + p.m_accel.z * s;
  p.m_position.Set(p.m_position.x + vx * s * a.ownerScale.x, p.m_position.y + vy * s * a.ownerScale.y,
                   p.m_position.z + vz * s * a.ownerScale.z);
  p.m_velocity.Set(vx, vy, vz);
  p.m_prevVelocity.Set(vx, vy, vz);
  if (a.fields) {
    const EV_EffectEmitter& d = *m_pEmitter;
    const EvVector3 centre = m_emitterMatrix.row[3];
    for (const EV_ForceField* field : d.m_forceFields)
      ApplyForceField(*field, p, elapsed, centre, m_emitterMatrix, d.m_bEmitterSpace);
  }
  const float age = static_cast<float>(aged);
  int from = 0;
  float f;
  if (age <= a.mid) {
    f = a.mid > 0 ? age / a.mid : 1.0f;
  } else {
    f = a.rest > 0 ? (age - a.mid) / a.rest : 1.0f;
    from = 1;
  }
  p.m_alpha = a.alpha[from] + (a.alpha[from + 1] - a.alpha[from]) * f;
  p.m_colour = Lerp(a.colour[from], a.colour[from + 1], f);
  p.m_scale = Lerp(a.scale[from], a.scale[from + 1], f);
  p.m_rotation = Lerp(a.rotation[from], a.rotation[from + 1], f);
  if (a.animated) {
    if (a.random) {
      p.m_frame = from == 0 ? static_cast<int32_t>(std::rand() % (static_cast<int64_t>(a.rows) * a.cols) + 1)
                            : EvEffectRandomColumnFrame(a.cols, a.rows);
    } else {
      const float v = a.frame[from] + (a.frame[from + 1] - a.frame[from]) * f;
      p.m_frame = std::isfinite(v) && std::fabs(v) < 1e9f ? static_cast<int32_t>(v) : 1;
    }
  }
}

void EV_EftInstEmitter::Update(uint32_t elapsed) {
  if (!m_pEmitter) return;
  const EV_EffectEmitter& d = *m_pEmitter;
  m_accumulator += elapsed;
  const EvVector3 scale = m_pOwner ? m_pOwner->GetWorldScale() : EvVector3(1, 1, 1);

  if (d.m_spaceMode == 0 && d.m_bFollowMatrix)
    m_emitterMatrix = Identity();
  else
    m_emitterMatrix = EvEffectLinkWorld(d.m_spaceMode == 1 ? m_pTargetLink : m_pEmitterLink, m_pOwner);
  NormaliseRows(m_emitterMatrix);
  if (d.m_bFollowTranslation) m_emitterMatrix.row[3].Set(0, 0, 0);
  const EvVector3 position = m_emitterMatrix.row[3];

  if (!m_bEmitting) m_accumulator = 0;
  int count;
  if (d.m_emissionMode == 1) {
    count = m_burstCount;
  } else {
    const double want = static_cast<double>(m_accumulator) / 1000.0 * static_cast<double>(m_rate);
    count = want >= MAX_BORN_PER_UPDATE ? MAX_BORN_PER_UPDATE : (want >= 1.0 ? static_cast<int>(want) : 0);
  }
  const bool shuttingDown = m_pOwner && m_pOwner->IsShuttingDown();
  if (count >= 1 && m_bEmitting && !shuttingDown) {
    m_accumulator = 0;
    Spawn(count, position, scale);
    // A burst fires once per key, however many updates the frame lasts.
    m_burstCount = 0;
  }
  m_prevPosition = position;
  m_bStarted = true;

  AgeParams ap;
  ap.seconds = static_cast<float>(elapsed) / 1000.0f;
  ap.fields = !d.m_forceFields.empty();
  ap.life = static_cast<float>(d.m_particleLife);
  ap.mid = ap.life * d.m_middle;
  ap.rest = ap.life * (1.0f - d.m_middle);
  for (int i = 0; i < 3; ++i) {
    ap.alpha[i] = d.m_alpha[i];
    ap.colour[i] = d.m_colour[i];
    ap.scale[i] = d.m_scale[i];
    ap.rotation[i] = d.m_rotation[i];
    ap.frame[i] = static_cast<float>(d.m_frame[i]);
  }
  ap.animated = d.m_bAnimatedFrames;
  ap.random = d.m_bRandomFrame;
  ap.cols = Cells(d.m_gridColumns);
  ap.rows = Cells(d.m_gridRows);
  ap.ownerScale = scale;
  const int32_t life = d.m_particleLife;
  const bool dieWithPose = d.m_bDieWithPose;

  EvEngineActor* engine = EvEngineActor_Get();
  EV_Particle** link = &m_pLive;
  while (EV_Particle* p = *link) {
    const bool due = p->m_age >= life || (p->m_pActor && dieWithPose && !p->m_pActor->GetCurrentPose());
    if (due) {
      if (p->m_pActor) {
        p->m_pActor->Shutdown();
        if (!p->m_pActor->IsShutdownFinished()) {
          link = &p->m_pNext;
          continue;
        }
        if (engine) engine->DestroyInstance(p->m_pActor);
        p->m_pActor = nullptr;
      }
      *link = p->m_pNext;
      p->m_pNext = m_pFree;
      m_pFree = p;
      --m_liveCount;
      continue;
    }
    Age(*p, elapsed, ap);
    link = &p->m_pNext;
  }
}

EV_EftInstEmitter::DrawContext EV_EftInstEmitter::MakeContext(EvgDevice* device) const {
  const EV_EffectEmitter& d = *m_pEmitter;
  DrawContext c;
  c.ownerScale = m_pOwner ? m_pOwner->GetWorldScale() : EvVector3(1, 1, 1);
  c.world = EvEffectLinkWorld(d.m_spaceMode == 1 ? m_pTargetLink : m_pEmitterLink, m_pOwner);
  NormaliseRows(c.world);
  // Only a particle that follows the emitter's matrix turns with it (in
  // space mode 0 following the translation takes the place of the matrix);
  // the others keep the facing they were given, whichever way the owner
  // looks.
  const bool follows = d.m_bFollowMatrix && (d.m_spaceMode == 1 || (d.m_spaceMode == 0 && !d.m_bFollowTranslation));
  c.rotation = follows ? c.world : Identity();
  c.rotation.row[3].Set(0, 0, 0);
  c.billboard = Identity();
  if (device)
    for (int i = 0; i < 3; ++i)
      c.billboard.row[i].Set(device->m_matBillboard.m[4 * i], device->m_matBillboard.m[4 * i + 1],
                             device->m_matBillboard.m[4 * i + 2]);
  c.ownerPosition = m_pOwner ? m_pOwner->GetWorldMatrix().row[3] : EvVector3(0, 0, 0);
  static_assert(SHOWN_AS_IS == 0 && SHOWN_MOVED == 1 && SHOWN_TRANSFORMED == 2 && SHOWN_FROM_OWNER == 3,
                "ShownAt's cases");
  if (d.m_spaceMode == 0 && d.m_bFollowTranslation)
    c.shown = SHOWN_MOVED;
  else if (d.m_spaceMode == 0 && d.m_bFollowMatrix)
    c.shown = SHOWN_TRANSFORMED;
  else if (d.m_spaceMode == 1 && d.m_bFollowMatrix && m_pOwner)
    c.shown = SHOWN_FROM_OWNER;
  else
    c.shown = SHOWN_AS_IS;
  c.turn = TURN_FIXED;
  switch (d.m_orientation) {
    case 1:
      c.fixedTurn = c.billboard;
      break;
    case 3:
      c.fixedTurn = RotX(1.5707964f);
      break;
    case 8:
      c.fixedTurn = c.rotation;
      break;
    case 2:
    case 5:
    case 6:
    case 7:
      c.turn = TURN_GENERAL;
      break;
    default:
      c.turn = TURN_NONE;
      break;
  }
  return c;
}

EvMatrix43 EV_EftInstEmitter::ParticleMatrix(const EV_Particle& p, EvgDevice* device) const {
  return MatrixFor(p, MakeContext(device));
}

EvMatrix43 EV_EftInstEmitter::MatrixFor(const EV_Particle& p, const DrawContext& c) const {
  const EV_EffectEmitter& d = *m_pEmitter;
  const EvVector3 shown = ShownAt(c.shown, p.m_position, c.world, c.ownerPosition);

  // G = Rz · Ry · Rx · S; unturned particles skip the rotations.
  EvMatrix43 G = Identity();
  G.row[0].x = p.m_scale.x * c.ownerScale.x;
  G.row[1].y = p.m_scale.y * c.ownerScale.y;
  G.row[2].z = p.m_scale.z * c.ownerScale.z;
  if (p.m_rotation.x != 0 || p.m_rotation.y != 0 || p.m_rotation.z != 0)
    G = EvEffectMul(EvEffectMul(EvEffectMul(RotZ(p.m_rotation.z), RotY(p.m_rotation.y)), RotX(p.m_rotation.x)), G);
  EvMatrix43 M;
  switch (d.m_orientation) {
    case 1:
      M = EvEffectMul(G, c.billboard);
      break;
    case 2:
      M = EvEffectMul(EvEffectMul(G, RotX(1.5707964f)), RotZ(1.5707964f));
      break;
    case 3:
      M = EvEffectMul(G, RotX(1.5707964f));
      break;
    case 5:
    case 6:
    case 7: {
      const EvVector3 second = Normalised(p.m_prevVelocity);
      const EvVector3 third = d.m_orientation == 5 ? EvVector3(1, 0, 0)
                              : d.m_orientation == 6 ? EvVector3(0, 1, 0)
                                                     : EvVector3(0, 0, 1);
      EvMatrix43 A = Identity();
      A.row[0] = Normalised(Cross(second, third));
      A.row[1] = second;
      A.row[2] = third;
      A = EvEffectMul(A, RotZ(3.14159265f));
      M = EvEffectMul(G, A);
      if (d.m_spaceMode == 1) M = EvEffectMul(M, c.rotation);
      break;
    }
    case 8:
      M = EvEffectMul(G, c.rotation);
      break;
    default:  // 0, 4 and codes the engine does not know: the quad as it is
      M = G;
      break;
  }
  M.row[3] = shown;
  return M;
}

// The quads of the live particles, one loop for each way of showing and
// turning them. An unturned particle's G is the diagonal of its scales, so
// its quad's two axis rows are made here in registers instead of through
// the full matrices: with no turn after it they are G's own rows; with one
// fixed turn R each is a scale times R's row plus the zero terms of the
// product, which (R being finite) add nothing but make a zero +0: the
// "+ 0.0f" below keeps that, so the vertices are those of the full
// product to the bit. Turned particles and the orientations with more
// than one turn take MatrixFor.
template <int kShown, int kTurn>
EV_EffectVertex* EV_EftInstEmitter::PutQuads(EV_EffectVertex* out, const DrawContext& c) const {
  const EV_EffectEmitter& d = *m_pEmitter;
  const int cols = Cells(d.m_gridColumns), rows = Cells(d.m_gridRows);
  const bool animated = d.m_bAnimatedFrames, pivot = d.m_pivot == 1;
  const EvVector3 r0 = c.fixedTurn.row[0], r1 = c.fixedTurn.row[1];
  for (const EV_Particle* p = m_pLive; p; p = p->m_pNext) {
    EvVector3 ax, ay, at;
    if (kTurn == TURN_GENERAL || p->m_rotation.x != 0 || p->m_rotation.y != 0 || p->m_rotation.z != 0) {
      const EvMatrix43 M = MatrixFor(*p, c);
      ax = M.row[0];
      ay = M.row[1];
      at = M.row[3];
    } else {
      const float gx = p->m_scale.x * c.ownerScale.x, gy = p->m_scale.y * c.ownerScale.y;
      if (kTurn == TURN_NONE) {
        ax.Set(gx, 0, 0);
        ay.Set(0, gy, 0);
      } else {
        ax.Set(gx * r0.x + 0.0f, gx * r0.y + 0.0f, gx * r0.z + 0.0f);
        ay.Set(gy * r1.x + 0.0f, gy * r1.y + 0.0f, gy * r1.z + 0.0f);
      }
      at = ShownAt(kShown, p->m_position, c.world, c.ownerPosition);
    }
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (animated) {
      const int n = p->m_frame;
      u0 = static_cast<float>(n % cols) / cols;
      u1 = static_cast<float>(n % cols + 1) / cols;
      v0 = static_cast<float>(n / rows) / rows;
      v1 = static_cast<float>(n / rows + 1) / rows;
    }
    const float w = p->m_halfSize.x, h = p->m_halfSize.y, pv = pivot ? h : 0.0f;
    const uint32_t colour = EvEffectArgb(p->m_alpha, p->m_colour.x, p->m_colour.y, p->m_colour.z);
    // Corners lie in the quad's plane (z 0): x·(first axis row) + y·(second
    // axis row) + position, for x = ∓w and y = h + pv, -h + pv. A product by
    // -w is the product by w negated to the bit, so each side's products are
    // made once.
    const float top = h + pv, bottom = -h + pv;
    const EvVector3 right(w * ax.x, w * ax.y, w * ax.z), up(top * ay.x, top * ay.y, top * ay.z),
        down(bottom * ay.x, bottom * ay.y, bottom * ay.z);
    out[0] = {-right.x + up.x + at.x, -right.y + up.y + at.y, -right.z + up.z + at.z, colour, u0, v0};
    out[1] = {right.x + up.x + at.x, right.y + up.y + at.y, right.z + up.z + at.z, colour, u1, v0};
    out[2] = {-right.x + down.x + at.x, -right.y + down.y + at.y, -right.z + down.z + at.z, colour, u0, v1};
    out[3] = {right.x + down.x + at.x, right.y + down.y + at.y, right.z + down.z + at.z, colour, u1, v1};
    out += 4;
  }
  return out;
}

void EV_EftInstEmitter::DrawQuads(EvgDevice* device) {
  m_quads.resize(4 * static_cast<size_t>(m_liveCount));
  EV_EffectVertex* out = m_quads.data();
  const DrawContext ctx = MakeContext(device);
  if (ctx.turn == TURN_GENERAL) {
    PutQuads<SHOWN_AS_IS, TURN_GENERAL>(out, ctx);
  } else {
    const bool turned = ctx.turn == TURN_FIXED;
    switch (ctx.shown) {
      case SHOWN_MOVED:
        turned ? PutQuads<SHOWN_MOVED, TURN_FIXED>(out, ctx) : PutQuads<SHOWN_MOVED, TURN_NONE>(out, ctx);
        break;
      case SHOWN_TRANSFORMED:
        turned ? PutQuads<SHOWN_TRANSFORMED, TURN_FIXED>(out, ctx) : PutQuads<SHOWN_TRANSFORMED, TURN_NONE>(out, ctx);
        break;
      case SHOWN_FROM_OWNER:
        turned ? PutQuads<SHOWN_FROM_OWNER, TURN_FIXED>(out, ctx) : PutQuads<SHOWN_FROM_OWNER, TURN_NONE>(out, ctx);
        break;
      default:
        turned ? PutQuads<SHOWN_AS_IS, TURN_FIXED>(out, ctx) : PutQuads<SHOWN_AS_IS, TURN_NONE>(out, ctx);
        break;
    }
  }
  if (!device || m_quads.empty()) return;
  if (m_indices.empty()) {
    for (int i = 0; i < BATCH_PARTICLES; ++i) {
      const uint16_t b = static_cast<uint16_t>(4 * i);
      for (uint16_t k : {uint16_t(b + 3), uint16_t(b + 1), b, b, uint16_t(b + 2), uint16_t(b + 3)})
        m_indices.push_back(k);
    }
  }
  EvMatrix43 id = Identity();
  const int total = static_cast<int>(m_quads.size() / 4);
  for (int first = 0; first < total; first += BATCH_PARTICLES) {
    const int n = total - first < BATCH_PARTICLES ? total - first : BATCH_PARTICLES;
    SetWorld(device, id);
    DrawVertices(device, EVGPT_TRIANGLELIST, &m_quads[static_cast<size_t>(first) * 4], 4 * n,
                 sizeof(EV_EffectVertex), m_indices.data(), 6 * n, 2 * n);
    g_actorStats.m_actorTriangles += 2 * n;
    g_actorStats.m_effectTriangles += 2 * n;
    g_actorStats.m_particleTriangles += 2 * n;
  }
}

void EV_EftInstEmitter::Render(EvgDevice* device, int) {
  if (!m_pEmitter) return;
  const EV_EffectEmitter& d = *m_pEmitter;
  if (d.m_particleKind == 1 || d.m_particleKind == 2) {
    const DrawContext ctx = MakeContext(device);
    for (EV_Particle* p = m_pLive; p; p = p->m_pNext) {
      EV_ActorInstance* a = d.m_particleKind == 1 ? p->m_pActor : m_pSharedActor;
      if (!a) continue;
      a->SetAlpha(p->m_alpha);
      a->GetPlacementMatrix() = MatrixFor(*p, ctx);
      a->UpdateMatrices();
      if (g_pfnEffectDrawActor) g_pfnEffectDrawActor(a, device, EV_DRAW_ACTOR_WHOLE);
    }
    return;
  }
  if (!device) {
    DrawQuads(nullptr);
    return;
  }
  const int mode = d.m_blendMode;
  if (mode == EV_BLEND_ALPHA_TEST) device->SetRenderState(EVGRS_ALPHA_REF, 1);
  const uint32_t lighting = device->GetRenderState(EVGRS_LIGHTING);
  device->SetRenderState(EVGRS_LIGHTING, 0);
  device->BeginRenderParam(m_param);
  device->SetVertexShader(EV_EFFECT_FVF);
  const uint32_t fogOn = device->m_dwFogEnabled, fogColour = device->m_dwFogColor;
  if (mode == EV_BLEND_ADD || mode == EV_BLEND_REV_SUBTRACT) {
    device->SetFogColor(0);
    if (mode == EV_BLEND_REV_SUBTRACT) device->SetRenderState(EVGRS_BLEND_OP, EV_BLENDOP_REVSUBTRACT);
  }
  const uint32_t diffuse = device->GetRenderState(EVGRS_DIFFUSE_SOURCE);
  device->SetRenderState(EVGRS_DIFFUSE_SOURCE, 1);
  device->SetRenderState(EVGRS_DEPTH_WRITE, 0);
  if (d.m_bDepthTestOff) device->SetRenderState(EVGRS_DEPTH_TEST, 0);

  DrawQuads(device);

  device->EndRenderParam(m_param);
  device->SetRenderState(EVGRS_LIGHTING, lighting);
  device->SetRenderState(EVGRS_DIFFUSE_SOURCE, diffuse);
  device->SetRenderState(EVGRS_DEPTH_WRITE, 1);
  if (d.m_bDepthTestOff) device->SetRenderState(EVGRS_DEPTH_TEST, 1);
  if (mode == EV_BLEND_ADD || mode == EV_BLEND_REV_SUBTRACT) {
    device->EnableFog(fogOn != 0);
    device->SetFogColor(fogColour);
    if (mode == EV_BLEND_REV_SUBTRACT) device->SetRenderState(EVGRS_BLEND_OP, EV_BLENDOP_ADD);
  }
}
