#include "actor/effect/ev_effect_emitter.h"

#include "actor/effect/ev_eft_emitter.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "ev_effect_io.h"

using ev_effect_io::Continue;
using ev_effect_io::Flag;
using ev_effect_io::Stream;
using ev_effect_io::TrackIo;
using ev_effect_io::Vec;

EV_OBJECT_IMPLEMENT(EV_EffectEmitter, EV_Effect, 0, nullptr)

namespace {
// A force field object is at least its class reference, kind, name length
// and end byte.
const uint32_t kMinForceField = 11;
}  // namespace

EV_EffectEmitter::EV_EffectEmitter() {}

EV_EffectEmitter::~EV_EffectEmitter() { ClearForceFields(); }

void EV_EffectEmitter::ClearForceFields() {
  for (EV_ForceField* f : m_forceFields) delete f;
  m_forceFields.clear();
}

bool EV_EffectEmitter::ForceFields(ev_base::EvArchive& ar) {
  Stream io(ar);
  uint32_t n = static_cast<uint32_t>(m_forceFields.size());
  if (!io.Count(n, kMinForceField)) return false;
  if (!io.Loading()) {
    for (EV_ForceField* f : m_forceFields)
      if (!ar.WriteObject(f, true)) return false;
    return io.Ok();
  }
  if (n > MAX_FORCE_FIELDS) {
    EvGetBase()->GetRootLog()->Error("%s: %u force fields, at most %d\n", "EV_EffectEmitter::Serialize",
                                     n, static_cast<int>(MAX_FORCE_FIELDS));
    return false;
  }
  ClearForceFields();
  for (uint32_t i = 0; i < n; ++i) {
    EvClassType* type = ar.ReadClass();
    if (!type || !type->IsDerivedFrom(&EV_ForceField::ms_classType)) {
      EvGetBase()->GetRootLog()->Error("%s: force field %u is no force field\n",
                                       "EV_EffectEmitter::Serialize", i);
      return false;
    }
    ev_base::EvObject* object = ar.ReadObject(type);
    if (!object) {
      EvGetBase()->GetRootLog()->Error("%s: force field %u does not load\n", "EV_EffectEmitter::Serialize",
                                       i);
      return false;
    }
    m_forceFields.push_back(static_cast<EV_ForceField*>(object));
  }
  return true;
}

bool EV_EffectEmitter::Serialize(ev_base::EvArchive& ar) {
  if (!SerializeHead(ar)) return false;
  Stream io(ar);
  const bool writing = !io.Loading();
  io.Text(m_emissionModeText);
  io.Text(m_spaceModeText);
  io.Text(m_particleKindText);
  io.Text(m_blendModeText);
  io.Text(m_orientationText);
  io.Value(m_emissionMode);
  io.Value(m_particleKind);
  io.Value(m_spaceMode);
  io.Value(m_blendMode);
  io.Value(m_orientation);
  io.Text(m_pivotText);
  io.Value(m_pivot);
  io.Value(m_particleLife);
  io.Value(m_defaultRate);
  io.Value(m_middle);
  Flag(io, m_bDepthTestOff);
  for (float& a : m_alpha) io.Value(a);
  for (EvVector3& c : m_colour) Vec(io, c);
  for (int32_t& f : m_frame) io.Value(f);
  for (EvVector3& s : m_scale) Vec(io, s);
  io.Text(m_texture);
  io.Value(m_gridColumns);
  io.Value(m_gridRows);
  Flag(io, m_bAnimatedFrames);
  Flag(io, m_bRandomFrame);
  Vec(io, m_spawnMin);
  Vec(io, m_spawnMax);
  Vec(io, m_halfSizeMin);
  Vec(io, m_halfSizeMax);
  TrackIo(io, m_track);
  Vec(io, m_velocityMin);
  Vec(io, m_velocityMax);
  Vec(io, m_accelMin);
  Vec(io, m_accelMax);
  io.Text(m_emitterLink);
  Flag(io, m_bEmitterSpace);
  Flag(io, m_bFollowTranslation);
  io.Text(m_targetLink);
  io.Value(m_flightTime);
  io.Value(m_slowDown);
  if (io.Ok() && !ForceFields(ar)) io.Fail();
  io.Text(m_particleActor);
  Flag(io, m_bDieWithPose);
  Flag(io, m_bLoopPose);
  io.Text(m_particlePose);
  if (Continue(io, 0) || writing) {
    for (EvVector3& r : m_rotation) Vec(io, r);
    Flag(io, m_bUnreadFlag);
    if (Continue(io, 0) || writing) {
      Flag(io, m_bFollowMatrix);
      io.Marker();
    }
  }
  return io.Ok();
}

void EV_EffectEmitter::CollectFiles(std::vector<FileDependency>& files) {
  if (!m_texture.empty()) files.push_back({FileDependency::KIND_TEXTURE, m_texture});
}

EV_ObjectInst* EV_EffectEmitter::CreateInstance() { return new EV_EftInstEmitter(); }

bool EV_EffectEmitter::CopyFrom(const EV_ObjectData& other) {
  const EV_EffectEmitter* o = dynamic_cast<const EV_EffectEmitter*>(&other);
  if (!o) return false;
  if (o == this) return true;
  CopyHead(*o);
  m_track = o->m_track;
  m_emissionMode = o->m_emissionMode;
  m_emissionModeText = o->m_emissionModeText;
  m_defaultRate = o->m_defaultRate;
  m_particleKind = o->m_particleKind;
  m_particleKindText = o->m_particleKindText;
  m_particleActor = o->m_particleActor;
  m_particlePose = o->m_particlePose;
  m_bLoopPose = o->m_bLoopPose;
  m_bDieWithPose = o->m_bDieWithPose;
  m_particleLife = o->m_particleLife;
  m_spaceMode = o->m_spaceMode;
  m_spaceModeText = o->m_spaceModeText;
  m_emitterLink = o->m_emitterLink;
  m_targetLink = o->m_targetLink;
  m_flightTime = o->m_flightTime;
  m_slowDown = o->m_slowDown;
  m_spawnMin = o->m_spawnMin;
  m_spawnMax = o->m_spawnMax;
  m_velocityMin = o->m_velocityMin;
  m_velocityMax = o->m_velocityMax;
  m_bEmitterSpace = o->m_bEmitterSpace;
  m_accelMin = o->m_accelMin;
  m_accelMax = o->m_accelMax;
  m_bFollowTranslation = o->m_bFollowTranslation;
  m_bFollowMatrix = o->m_bFollowMatrix;
  ClearForceFields();
  for (const EV_ForceField* f : o->m_forceFields)
    if (EV_ForceField* c = f->Clone()) m_forceFields.push_back(c);
  m_blendMode = o->m_blendMode;
  m_blendModeText = o->m_blendModeText;
  m_bDepthTestOff = o->m_bDepthTestOff;
  m_orientation = o->m_orientation;
  m_orientationText = o->m_orientationText;
  m_pivot = o->m_pivot;
  m_pivotText = o->m_pivotText;
  m_halfSizeMin = o->m_halfSizeMin;
  m_halfSizeMax = o->m_halfSizeMax;
  m_texture = o->m_texture;
  m_gridColumns = o->m_gridColumns;
  m_gridRows = o->m_gridRows;
  m_bAnimatedFrames = o->m_bAnimatedFrames;
  m_bRandomFrame = o->m_bRandomFrame;
  m_bUnreadFlag = o->m_bUnreadFlag;
  m_middle = o->m_middle;
  for (int i = 0; i < 3; ++i) {
    m_alpha[i] = o->m_alpha[i];
    m_colour[i] = o->m_colour[i];
    m_frame[i] = o->m_frame[i];
    m_scale[i] = o->m_scale[i];
    m_rotation[i] = o->m_rotation[i];
  }
  return true;
}
