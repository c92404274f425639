#include "actor/effect/ev_force_field.h"

#include <cmath>

#include "ev_effect_io.h"

using ev_effect_io::Flag;
using ev_effect_io::Stream;

EV_OBJECT_IMPLEMENT(EV_ForceField, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_FFVortex, EV_ForceField, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_FFBomb, EV_ForceField, 0, nullptr)

EV_ForceField::EV_ForceField() {}

EV_ForceField::~EV_ForceField() {}

bool EV_ForceField::SerializeHead(ev_base::EvArchive& ar) {
  Stream io(ar);
  io.Value(m_iKind);
  io.Text(m_name);
  io.Marker();
  return io.Ok();
}

bool EV_ForceField::Serialize(ev_base::EvArchive& ar) { return SerializeHead(ar); }

EV_ForceField* EV_ForceField::Clone() const { return nullptr; }

EV_FFVortex::EV_FFVortex() { m_iKind = KIND_VORTEX; }

bool EV_FFVortex::Serialize(ev_base::EvArchive& ar) {
  if (!SerializeHead(ar)) return false;
  Stream io(ar);
  io.Value(m_radius);
  io.Value(m_speed);
  io.Value(m_pull);
  io.Marker();
  return io.Ok();
}

EV_ForceField* EV_FFVortex::Clone() const {
  EV_FFVortex* c = new EV_FFVortex();
  c->m_iKind = m_iKind;
  c->m_name = m_name;
  c->m_radius = m_radius;
  c->m_speed = m_speed;
  c->m_pull = m_pull;
  return c;
}

EV_FFBomb::EV_FFBomb() { m_iKind = KIND_BOMB; }

bool EV_FFBomb::Serialize(ev_base::EvArchive& ar) {
  if (!SerializeHead(ar)) return false;
  Stream io(ar);
  Flag(io, m_bSpherical);
  io.Value(m_strength);
  io.Value(m_directions);
  io.Value(m_decay);
  io.Value(m_spare1);
  io.Value(m_spare2);
  io.Marker();
  return io.Ok();
}

EV_ForceField* EV_FFBomb::Clone() const {
  EV_FFBomb* c = new EV_FFBomb();
  c->m_iKind = m_iKind;
  c->m_name = m_name;
  c->m_bSpherical = m_bSpherical;
  c->m_directions = m_directions;
  c->m_strength = m_strength;
  c->m_decay = m_decay;
  c->m_spare1 = m_spare1;
  c->m_spare2 = m_spare2;
  return c;
}

namespace {

void Vortex(const EV_FFVortex& f, EV_ForceState& p, float s, const EvVector3& c) {
  const float rx = c.x - p.m_position.x, ry = c.y - p.m_position.y, rz = c.z;
  // Tangent (R.y, -R.x, 0) over the length of R; nothing when R has none.
  const float len = std::sqrt(rx * rx + ry * ry + rz * rz);
  float tx = 0, ty = 0;
  const float flat = std::sqrt(rx * rx + ry * ry);
  if (flat > 0) {
    tx = ry / flat;
    ty = -rx / flat;
  }
  const float wx = tx * f.m_speed, wy = ty * f.m_speed;
  p.m_prevVelocity.x += wx;
  p.m_prevVelocity.y += wy;
  p.m_position.x += wx * s;
  p.m_position.y += wy * s;
  float ux = 0, uy = 0, uz = 0;
  if (len > 0) {
    ux = rx / len;
    uy = ry / len;
    uz = rz / len;
  }
  // A zero radius has no circle to pull towards.
  const float k = f.m_radius != 0 ? f.m_speed * f.m_speed / f.m_radius * f.m_pull : 0.0f;
  const float ax = ux * k * s, ay = uy * k * s, az = uz * k * s;
  p.m_prevVelocity.x += ax;
  p.m_prevVelocity.y += ay;
  p.m_prevVelocity.z += az;
  p.m_position.x += ax * s;
  p.m_position.y += ay * s;
  p.m_position.z += az * s;
}

int32_t Trunc(float v) {
  if (!(v == v) || v > 2.0e9f || v < -2.0e9f) return 0;
  return static_cast<int32_t>(v);
}

void Bomb(const EV_FFBomb& f, EV_ForceState& p, float s, const EvMatrix43& m, bool emitterSpace) {
  if (!p.m_bBurst) {
    float b[3] = {0, 0, 0};
    const float strength = static_cast<float>(f.m_strength);
    const uint32_t serial = static_cast<uint32_t>(p.m_serial);
    if (!f.m_bSpherical) {
      // No direction to burst along: the particle keeps its course.
      if (f.m_directions >= 1) {
        const uint32_t k = serial % static_cast<uint32_t>(f.m_directions);
        const float angle = static_cast<float>(k) / static_cast<float>(f.m_directions) * 2.0f * 3.14f;
        b[0] = std::cos(angle) * strength;
        b[1] = std::sin(angle) * strength;
        if (emitterSpace) {
          const float x = b[0], y = b[1];
          b[0] = x * m.row[0].x + y * m.row[1].x;
          b[1] = x * m.row[0].y + y * m.row[1].y;
          b[2] = x * m.row[0].z + y * m.row[1].z;
        }
      }
    } else if (f.m_directions >= 1) {
      const uint32_t n = static_cast<uint32_t>(std::sqrt(static_cast<double>(f.m_directions)));
      if (n >= 1) {
        const float pi = 180.0f * 0.0174532924f;
        const uint32_t k = serial % (n * n);
        const float row = static_cast<float>(k / n), col = static_cast<float>(k % n);
        const float lat = row * (pi / static_cast<float>(n)) - pi / 2;
        const float lon = col * (2 * pi / static_cast<float>(n));
        b[0] = strength * std::cos(lat) * std::cos(lon);
        b[1] = strength * std::cos(lat) * std::sin(lon);
        b[2] = strength * std::sin(lat);
      }
    }
    for (int i = 0; i < 3; ++i) {
      p.m_burst[i] = Trunc(b[i]);
      p.m_velocity[i] += static_cast<float>(p.m_burst[i]);
    }
    p.m_bBurst = true;
    return;
  }
  // A bomb of no strength has no decay to scale.
  if (f.m_strength == 0) return;
  const float k = static_cast<float>(f.m_decay) / static_cast<float>(f.m_strength);
  for (int i = 0; i < 3; ++i) p.m_velocity[i] += k * static_cast<float>(p.m_burst[i]) * s;
}

}  // namespace

void EV_ForceField::Apply(EV_ForceState& p, uint32_t dt, const EvVector3& centre,
                          const EvMatrix43& emitter, bool emitterSpace) const {
  const float s = static_cast<float>(dt) / 1000.0f;
  if (m_iKind == KIND_VORTEX) {
    if (const EV_FFVortex* v = dynamic_cast<const EV_FFVortex*>(this)) Vortex(*v, p, s, centre);
  } else if (m_iKind == KIND_BOMB) {
    if (const EV_FFBomb* b = dynamic_cast<const EV_FFBomb*>(this))
      Bomb(*b, p, s, emitter, emitterSpace);
  }
}
