// The particle emitter definition: where particles are born, how many, how
// they move and how they look over their life. Three blocks on file, the
// last two optional; its force fields are stored as whole objects and owned.
// A force-field entry that names a class other than a force field, or that
// does not load, fails the whole definition: an emitter never keeps a hole
// in its list.
#pragma once

#include <vector>

#include "actor/effect/ev_effect.h"
#include "actor/effect/ev_force_field.h"
#include "base/math/evm_matrix.h"

class EV_EffectEmitter : public EV_Effect {
  EV_OBJECT_DECLARE(EV_EffectEmitter)

 public:
  // Force fields one emitter may hold; a file naming more is refused.
  enum { MAX_FORCE_FIELDS = 64 };

  EV_EffectEmitter();
  ~EV_EffectEmitter() override;

  bool Serialize(ev_base::EvArchive& ar) override;
  void CollectFiles(std::vector<FileDependency>& files) override;
  EV_ObjectInst* CreateInstance() override;
  bool CopyFrom(const EV_ObjectData& other) override;
  void ClearForceFields();

  keyframe<SEmitterKey> m_track;
  int32_t m_emissionMode = 0;
  std::string m_emissionModeText = "Normal";
  float m_defaultRate = 10.0f;
  int32_t m_particleKind = 0;
  std::string m_particleKindText = "Board";
  std::string m_particleActor;
  std::string m_particlePose = "effect";
  bool m_bLoopPose = true;
  bool m_bDieWithPose = false;
  int32_t m_particleLife = 2000;

  int32_t m_spaceMode = 0;
  std::string m_spaceModeText = "Normal";
  std::string m_emitterLink;
  std::string m_targetLink;
  int32_t m_flightTime = 0;
  int32_t m_slowDown = 0;
  EvVector3 m_spawnMin{0, 0, 0};
  EvVector3 m_spawnMax{0, 0, 0};
  EvVector3 m_velocityMin{0, 0, 20};
  EvVector3 m_velocityMax{0, 0, 20};
  bool m_bEmitterSpace = true;
  EvVector3 m_accelMin{0, 0, 0};
  EvVector3 m_accelMax{0, 0, 0};
  bool m_bFollowTranslation = false;
  bool m_bFollowMatrix = false;
  std::vector<EV_ForceField*> m_forceFields;  // owned

  int32_t m_blendMode = 3;
  std::string m_blendModeText = "Add";
  bool m_bDepthTestOff = false;
  int32_t m_orientation = 1;
  std::string m_orientationText = "Full";
  int32_t m_pivot = 0;
  std::string m_pivotText = "X0Y0";
  EvVector3 m_halfSizeMin{5, 5, 1};
  EvVector3 m_halfSizeMax{5, 5, 1};
  std::string m_texture;
  int32_t m_gridColumns = 1;
  int32_t m_gridRows = 1;
  bool m_bAnimatedFrames = false;
  bool m_bRandomFrame = false;
  bool m_bUnreadFlag = true;

  float m_middle = 0.5f;
  float m_alpha[3] = {1, 1, 1};
  EvVector3 m_colour[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  int32_t m_frame[3] = {1, 1, 1};
  EvVector3 m_scale[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  EvVector3 m_rotation[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

 private:
  bool ForceFields(ev_base::EvArchive& ar);
};
