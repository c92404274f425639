// After-images: at a fixed interval the blur records the owner's world
// matrix and pose frame whenever the owner has moved, and draws each record
// as a fading ghost of the owner or of a separate ghost model. A still owner
// leaves no ghost; each ghost lives its delay plus the ghost life. A ghost
// model that cannot be created falls back to redrawing the owner.
#pragma once

#include <list>

#include "actor/effect/ev_effect_inst.h"

struct EV_BlurGhost {
  uint32_t m_age = 0;
  EvMatrix43 m_matrix;
  int32_t m_frame = 0;
  int64_t m_delay = 0;  // wide: it starts from the file's interval
};

class EV_EftInstBlur : public EV_EffectInstance {
  EV_OBJECT_DECLARE(EV_EftInstBlur)

 public:
  EV_EftInstBlur();
  ~EV_EftInstBlur() override;

  void Attach() override;
  void Detach() override;
  void OnMessage(int code, uintptr_t value) override;
  bool WantsUpdate() override { return true; }
  void Update(uint32_t elapsedMs) override;
  bool HasKeys() override;
  void SetFrame(int frame) override;
  bool Init(ev_graph::EvgDevice* device, EV_ActorInstance* owner) override;
  void Render(ev_graph::EvgDevice* device, int pass) override;

  // The opacity a ghost of that age is drawn with.
  float GhostAlpha(const EV_BlurGhost& ghost) const;

  EV_EffectBlur* m_pBlur;
  ev_graph::EvgDevice* m_pDevice;
  EV_ActorInstance* m_pOwner;
  uint32_t m_sinceCapture;
  bool m_bEnabled;
  EV_ActorInstance* m_pGhostModel;  // owned through the engine
  std::list<EV_BlurGhost> m_ghosts;  // oldest first
  EvMatrix4 m_lastMatrix;

 private:
  void DropModel();
};
