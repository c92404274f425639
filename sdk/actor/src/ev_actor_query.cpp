// Queries on a placed actor instance: world boxes, scale, rays against the
// deformed skins.
#include <cmath>

#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_skin_instance.h"

namespace {

EvVector3 Through(const EvMatrix43& m, const EvVector3& p) {
  return EvVector3(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + m.row[3].x,
                   p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + m.row[3].y,
                   p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + m.row[3].z);
}

void ToWorld(const SActorBox& local, const EvMatrix43& world, const EvVector3& scale, SActorBox& out) {
  out.m_centre = Through(world, local.m_centre);
  out.m_half.Set(local.m_half.x * scale.x, local.m_half.y * scale.y, local.m_half.z * scale.z);
}

}  // namespace

// Kept while the world, the boxes and the scale stay (a creature is asked
// for its body point by each missile that follows it).
void EV_ActorInstance::MakeBoxes() {
  m_bBoxesValid = true;
  const EvVector3 scale = GetWorldScale();
  ToWorld(m_hitBox, m_world, scale, m_worldHitBox);
  ToWorld(m_boundBox, m_world, scale, m_worldBoundBox);
}

bool EV_ActorInstance::IsScaled() const {
  const EvVector3 s = GetWorldScale();
  return std::fabs(s.x - 1.0f) > 0.01f || std::fabs(s.y - 1.0f) > 0.01f || std::fabs(s.z - 1.0f) > 0.01f;
}

float EV_ActorInstance::RayTest(const EvVector3& origin, const EvVector3& direction, float* distance,
                                bool twoSided, EvVector3* normal) const {
  for (EV_ObjectInst* skin : m_skins)
    if (const EV_SkinInstance* s = dynamic_cast<const EV_SkinInstance*>(skin))
      if (EvMesh_RayIntersect(*s, origin, direction, distance, twoSided, normal)) return 0.0f;
  return 1.0f;
}

EV_SkinInstance* EV_ActorInstance::FindSkin(const char* skinName) const {
  if (!skinName) return nullptr;
  for (EV_ObjectInst* skin : m_skins) {
    EV_SkinInstance* s = dynamic_cast<EV_SkinInstance*>(skin);
    if (s && s->GetSkin() && s->GetSkin()->m_skinName == skinName) return s;
  }
  return nullptr;
}

bool EV_ActorInstance::RayTestSkin(const char* skinName, const EvVector3& origin,
                                   const EvVector3& direction, float* distance, bool twoSided,
                                   EvVector3* normal) const {
  const EV_SkinInstance* s = FindSkin(skinName);
  return s && EvMesh_RayIntersect(*s, origin, direction, distance, twoSided, normal);
}
