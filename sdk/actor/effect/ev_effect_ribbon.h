// Ribbon and dynamic ribbon definitions: textured strips between two points
// of an animated actor. The keyed ribbon opens one segment per key of its
// track along the bones' recorded trail; the dynamic ribbon samples two live
// link points while its track says it is active. Reads fail as every effect
// definition's do; a ribbon's optional second and third blocks fall back to
// their defaults when a continuation byte other than 0 ends the read.
#pragma once

#include "actor/effect/ev_effect.h"
#include "base/math/evm_matrix.h"

struct SRibbonKey {
  int32_t m_fadeFrame = 0;
  int32_t m_endFrame = 0;
  int32_t m_hold = 100;
  int32_t m_fadeIn = 100;
  int32_t m_fadeOut = 100;
  float m_opacity = 1.0f;
  float m_middle = 0.5f;
  EvVector3 m_startColour{1, 1, 1};
  EvVector3 m_middleColour{1, 1, 1};
  EvVector3 m_endColour{1, 1, 1};
  float m_unread[3] = {1, 1, 1};
  std::string m_blendText = "Add";
  int32_t m_blendMode = 3;

  // Never sampled between keys; only looked up at an exact frame.
  static void Interpolate(SRibbonKey& out, const SRibbonKey& a, const SRibbonKey& b, float f);
  static bool Transfer(ev_base::EvArchive& ar, SRibbonKey& key);
};

// Fields both ribbon kinds share, in memory order.
struct EV_RibbonCommon {
  std::string m_blendText1 = "Add";
  int32_t m_blendMode1 = 3;
  std::string m_blendText2 = "Sub";
  int32_t m_blendMode2 = 4;
  bool m_bDepthTest = true;
  int32_t m_gridColumns = 1;
  int32_t m_gridRows = 1;
  bool m_bAnimatedFrames = false;
  bool m_bRandomFrame = false;
  int32_t m_frameDuration = 1;
  std::string m_point1;
  std::string m_point2;
  std::string m_texture1;
  std::string m_texture2;
};

class EV_EffectRibbon : public EV_Effect, public EV_RibbonCommon {
  EV_OBJECT_DECLARE(EV_EffectRibbon)

 public:
  EV_EffectRibbon();
  bool Serialize(ev_base::EvArchive& ar) override;
  void CollectFiles(std::vector<FileDependency>& files) override;
  EV_ObjectInst* CreateInstance() override;
  bool CopyFrom(const EV_ObjectData& other) override;

  float m_unread[4] = {1, 1, 1, 1};
  bool m_bMirrorU = false;
  bool m_bMirrorV = false;
  std::string m_shapeSkin;
  float m_uRepeat = 1.0f;
  float m_vRepeat = 1.0f;
  keyframe<SRibbonKey> m_track;
};

class EV_EffectDynRibbon : public EV_Effect, public EV_RibbonCommon {
  EV_OBJECT_DECLARE(EV_EffectDynRibbon)

 public:
  EV_EffectDynRibbon();
  bool Serialize(ev_base::EvArchive& ar) override;
  void CollectFiles(std::vector<FileDependency>& files) override;
  EV_ObjectInst* CreateInstance() override;
  bool CopyFrom(const EV_ObjectData& other) override;
  // How long one sample lives: fade-in, hold and fade-out together.
  int64_t SampleLife() const { return static_cast<int64_t>(m_fadeIn) + m_hold + m_fadeOut; }

  float m_opacity = 1.0f;
  int32_t m_hold = 100;
  int32_t m_fadeIn = 100;
  int32_t m_fadeOut = 100;
  float m_middle = 0.5f;
  EvVector3 m_startColour{1, 1, 1};
  EvVector3 m_middleColour{1, 1, 1};
  EvVector3 m_endColour{1, 1, 1};
  int32_t m_sampleInterval = 30;
  keyframe<SDynRibbonKey> m_track;
};
