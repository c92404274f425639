// The projector definition: up to two textures thrown onto the ground under
// the carrying actor through a camera of its own. Its keys animate opacity,
// tint and a texture transform; between two keys every float of the key is
// interpolated and the key's reserved word is left alone. Reads fail as
// every effect definition's do.
#pragma once

#include "actor/effect/ev_effect.h"
#include "actor/ev_material.h"
#include "base/math/evm_matrix.h"

struct SProjectorKey {
  MaterialColours colours;
  int32_t reserved = 0;
  TextureTransform transform;
  float tint[3] = {1, 1, 1};

  static void Interpolate(SProjectorKey& out, const SProjectorKey& a, const SProjectorKey& b,
                          float f);
  static bool Transfer(ev_base::EvArchive& ar, SProjectorKey& key);
};

class EV_EffectProjector : public EV_Effect {
  EV_OBJECT_DECLARE(EV_EffectProjector)

 public:
  EV_EffectProjector();
  bool Serialize(ev_base::EvArchive& ar) override;
  // The first texture only; the second is not a dependency.
  void CollectFiles(std::vector<FileDependency>& files) override;
  EV_ObjectInst* CreateInstance() override;
  bool CopyFrom(const EV_ObjectData& other) override;

  float m_fov = 45.0f;
  float m_aspect = 1.0f;
  float m_near = 20.0f;
  float m_far = 200.0f;
  EvVector3 m_offset{0, 0, 0};
  EvVector3 m_rotation{0, 0, 0};
  std::string m_link;
  uint8_t m_unreadFlags[4] = {1, 0, 0, 0};
  SProjectorKey m_baseKey;
  RenderStateBlock m_render;
  std::string m_texture1;
  keyframe<SProjectorKey> m_track;
  bool m_bClamp = false;
  bool m_bUnreadFlag = false;
  bool m_bDiffuseStage = true;
  bool m_bDrawOnOwner = true;
  std::string m_texture2;
};
