// The projector: a camera of its own placed relative to the owner throws up
// to two textures onto the ground inside its view. Every tick it recomputes
// the camera and the world box its frustum covers; every draw it asks the
// actor engine's ground hook for the ground triangles in that box (or lays a
// flat 3×3 grid) in fixed process-wide buffers, so nothing is allocated per
// frame. A ground hook that reports more than the capacities it was given is
// not believed: the grid is used instead.
#pragma once

#include <vector>

#include "actor/effect/ev_effect_inst.h"
#include "actor/effect/ev_effect_projector.h"

// Position, normal and one texture pair (format code 21).
struct EV_GroundVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
static_assert(sizeof(EV_GroundVertex) == 32, "32-byte ground vertices");

// Position and colour (format code 9): the debug outline's lines.
struct EV_LineVertex {
  float x, y, z;
  uint32_t colour;
};

class EV_EftInstProjector : public EV_EffectInstance {
  EV_OBJECT_DECLARE(EV_EftInstProjector)

 public:
  enum { GROUND_CAPACITY = 3072 };
  enum { ADDRESS_WRAP = 0, ADDRESS_CLAMP = 2 };

  EV_EftInstProjector();
  void Attach() override;
  void Detach() override;
  void OnMessage(int code, uintptr_t value) override;
  bool WantsUpdate() override { return true; }
  void Update(uint32_t elapsedMs) override;
  bool HasKeys() override;
  void SetFrame(int frame) override;
  bool Init(ev_graph::EvgDevice* device, EV_ActorInstance* owner) override;
  void Render(ev_graph::EvgDevice* device, int pass) override;

  // The projector's world matrix: rotations, offset, link, owner.
  EvMatrix43 WorldMatrix() const;
  // Fills the ground buffers for the current frustum box; the counts out.
  void BuildGround(int& vertexCount, int& indexCount);
  // The texture factor for the current key and blend mode.
  uint32_t TextureFactor() const;
  // The debug outline as a line list: a small box at the projector and its
  // axes, then in green the frustum box and the near and far rectangles
  // with the lines joining them.
  void BuildOutline(std::vector<EV_LineVertex>& lines) const;
  static const float* GroundPositions();
  static const uint16_t* GroundIndices();

  EV_EffectProjector* m_pProjector;
  ev_graph::EvgDevice* m_pDevice;
  EV_ActorInstance* m_pOwner;
  SProjectorKey m_value;
  const EvMatrix43* m_pLink;
  ev_graph::EvRenderParam m_param;
  int32_t m_stage1;
  int32_t m_stage2;
  EvVector3 m_boxMin;
  EvVector3 m_boxMax;
  EvVector3 m_corners[8];  // far rectangle, then near, as Update found them
  float m_fov;
  float m_aspect;
  EvMatrix4 m_view;
  EvMatrix4 m_projection;

 private:
  void SetCamera(float fovRadians);
};
