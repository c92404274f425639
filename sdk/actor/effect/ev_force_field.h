// Force fields that bend the paths of an emitter's particles: a vortex that
// carries them around the emitter's centre and a bomb that gives each
// particle a one-time outward burst which then decays. A field reads and
// writes only the particle's own record and the emitter's centre and
// matrix, and allocates nothing. A bomb without a usable direction count or
// strength gives no burst (or no decay) instead of dividing by zero.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/ev_object.h"
#include "base/math/evm_matrix.h"

// What a force field sees of a particle.
struct EV_ForceState {
  int32_t m_serial = 0;
  EvVector3 m_position{0, 0, 0};
  EvVector3 m_velocity{0, 0, 0};
  EvVector3 m_prevVelocity{0, 0, 0};
  bool m_bBurst = false;
  int32_t m_burst[3] = {0, 0, 0};
};

class EV_ForceField : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EV_ForceField)

 public:
  enum { KIND_VORTEX = 1, KIND_BOMB = 2 };

  EV_ForceField();
  ~EV_ForceField() override;
  bool Serialize(ev_base::EvArchive& ar) override;
  // A new field of the same class and fields; none for the plain base.
  virtual EV_ForceField* Clone() const;

  // Applies the field to one particle over dt milliseconds, with the
  // emitter's centre and matrix of this update.
  void Apply(EV_ForceState& p, uint32_t dt, const EvVector3& centre, const EvMatrix43& emitter,
             bool emitterSpace) const;

  int32_t m_iKind = 0;
  std::string m_name;

 protected:
  bool SerializeHead(ev_base::EvArchive& ar);
};

class EV_FFVortex : public EV_ForceField {
  EV_OBJECT_DECLARE(EV_FFVortex)

 public:
  EV_FFVortex();
  bool Serialize(ev_base::EvArchive& ar) override;
  EV_ForceField* Clone() const override;

  float m_radius = 50.0f;
  float m_speed = 100.0f;
  float m_pull = 1.0f;
};

class EV_FFBomb : public EV_ForceField {
  EV_OBJECT_DECLARE(EV_FFBomb)

 public:
  EV_FFBomb();
  bool Serialize(ev_base::EvArchive& ar) override;
  EV_ForceField* Clone() const override;

  bool m_bSpherical = false;
  int32_t m_directions = 20;
  int32_t m_strength = 100;
  int32_t m_decay = -20;
  int32_t m_spare1 = 0;
  int32_t m_spare2 = -1;
};
