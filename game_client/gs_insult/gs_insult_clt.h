// The client's corpse-dragging system ("insult" in [game system]): while the
// switch of insult.lua is on, a dead creature that has a binder (the player
// dragging it) carries the dragging effect, hung on it when the binder is
// set and again whenever the creature comes into view.
//
// Failure rule: a creature without a presentation gets nothing; nothing
// here logs. Main thread only.
#pragma once

#include <cstdint>

#include "shared/gs_insult/gs_insult.h"

class CGameCreature;
class CGameScene;

// The effect hung on a dragged corpse.
extern const char kInsultDragEffect[];

class CGSInsultClt : public CGSInsult {
  EV_OBJECT_DECLARE(CGSInsultClt)

 public:
  CGSInsultClt() = default;
  ~CGSInsultClt() override;

  using CGSInsult::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;

  // Whether the creature is to carry the effect: the switch is on and it is
  // dead with a binder.
  bool IsDragged(const CGameCreature* creature) const;
  // Hangs the effect when the creature is dragged; true when it was hung.
  bool AttachDragEffect(CGameCreature* creature);

  void Event_SetBinder(CGameCreature* creature);
  void Event_EnterScene(CGameCreature* creature, CGameScene* scene);

 private:
  bool m_bSubscribed = false;
};
