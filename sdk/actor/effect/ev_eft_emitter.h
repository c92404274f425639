// The running particle emitter: spawns particles at a rate or in bursts
// driven by the owner's pose frame, moves and ages them, applies the force
// fields and draws them as quads in batches of 100, or places an actor
// instance at each. At most 100 particles are born per update and each
// lives at most its life, so a definition's rate, however large, cannot
// make the live list grow without bound; records are recycled through a
// free list, so steady emission allocates nothing.
#pragma once

#include <memory>
#include <vector>

#include "actor/effect/ev_effect_emitter.h"
#include "actor/effect/ev_effect_inst.h"
#include "actor/effect/ev_force_field.h"

struct EV_Particle : EV_ForceState {
  int32_t m_age = 0;
  EvVector3 m_accel{0, 0, 0};
  EvVector3 m_halfSize{5, 5, 5};
  float m_alpha = 0.0f;
  EvVector3 m_scale{1, 1, 1};
  EvVector3 m_colour{1, 1, 1};
  EvVector3 m_rotation{0, 0, 0};
  int32_t m_frame = 1;
  EV_Particle* m_pNext = nullptr;
  EV_ActorInstance* m_pActor = nullptr;  // particle kind 1, owned
};

class EV_EftInstEmitter : public EV_EffectInstance {
  EV_OBJECT_DECLARE(EV_EftInstEmitter)

 public:
  enum { MAX_BORN_PER_UPDATE = 100, BATCH_PARTICLES = 100, BLOCK_PARTICLES = 256 };

  EV_EftInstEmitter();
  ~EV_EftInstEmitter() override;

  void Attach() override;
  void Detach() override;
  void OnMessage(int code, uintptr_t value) override;
  bool WantsUpdate() override { return true; }
  void Update(uint32_t elapsedMs) override;
  bool HasKeys() override;
  void SetFrame(int frame) override;
  bool Init(ev_graph::EvgDevice* device, EV_ActorInstance* owner) override;
  void Render(ev_graph::EvgDevice* device, int pass) override;
  bool IsFinished() override { return m_pLive == nullptr; }

  // The force-field step for one particle (its own fields, C and M only).
  static void ApplyForceField(const EV_ForceField& field, EV_Particle& p, uint32_t dt,
                              const EvVector3& centre, const EvMatrix43& emitter, bool emitterSpace) {
    field.Apply(p, dt, centre, emitter, emitterSpace);
  }

  void ResetBurstCursor() { m_burstCursor = -1; }
  const EV_Particle* GetLive() const { return m_pLive; }
  int CountLive() const;
  // The quads of the last Render (four vertices per particle, front to back).
  const std::vector<EV_EffectVertex>& GetQuads() const { return m_quads; }
  // The matrix a particle is drawn with (orientation and displayed position).
  EvMatrix43 ParticleMatrix(const EV_Particle& p, ev_graph::EvgDevice* device) const;

  EV_EffectEmitter* m_pEmitter;
  uint32_t m_accumulator;
  ev_graph::EvRenderParam m_param;
  const EvMatrix43* m_pTargetLink;
  const EvMatrix43* m_pEmitterLink;
  int32_t m_burstCursor;
  bool m_bEmitting;
  float m_rate;
  int32_t m_burstCount;
  ev_graph::EvgDevice* m_pDevice;
  EV_ActorInstance* m_pOwner;
  EV_ActorInstance* m_pSharedActor;
  EvVector3 m_prevPosition;
  EvMatrix43 m_emitterMatrix;
  bool m_bStarted;
  int32_t m_serial;

 private:
  // What every particle of one draw shares: where the particles are shown
  // from (SHOWN_*) and the one turn the orientation puts after the
  // particle's own (TURN_*, with the turn itself in fixedTurn).
  enum { SHOWN_AS_IS, SHOWN_MOVED, SHOWN_TRANSFORMED, SHOWN_FROM_OWNER };
  enum { TURN_NONE, TURN_FIXED, TURN_GENERAL };
  struct DrawContext {
    EvVector3 ownerScale;
    EvMatrix43 world;
    EvMatrix43 rotation;
    EvMatrix43 billboard;
    EvVector3 ownerPosition;
    int shown;
    int turn;
    EvMatrix43 fixedTurn;
  };
  DrawContext MakeContext(ev_graph::EvgDevice* device) const;
  EvMatrix43 MatrixFor(const EV_Particle& p, const DrawContext& c) const;
  template <int kShown, int kTurn>
  EV_EffectVertex* PutQuads(EV_EffectVertex* out, const DrawContext& c) const;
  EV_Particle* NewParticle();
  void Spawn(int count, const EvVector3& position, const EvVector3& scale);
  struct AgeParams;
  void Age(EV_Particle& p, uint32_t elapsed, const AgeParams& a);
  void FreeAll();
  EV_ActorInstance* MakeActor(bool playFromStart);
  void DrawQuads(ev_graph::EvgDevice* device);

  // The particle actor showed the actor carrying this emitter: it is not
  // asked for again (nor logged again) until the next reset.
  bool m_bActorRefused = false;
  EV_Particle* m_pLive;
  EV_Particle* m_pFree;
  int m_liveCount = 0;
  std::vector<std::unique_ptr<EV_Particle[]>> m_blocks;
  int m_blockUsed = 0;
  std::vector<EV_EffectVertex> m_quads;  // grown once, reused
  std::vector<uint16_t> m_indices;       // one batch, built once
};
