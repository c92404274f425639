// The base of the game's own panels and screen layers: a game object that the
// UI root and the layers drive through five operations. Init binds the
// panel's widgets and answers false when it cannot; Show and Hide are the
// panel's; Refresh re-reads the game state; IsVisible is false by default.
// Creating it by name logs "Cannot instanciate abstract class %s." on the
// "Base" log and gives null.
#pragma once

#include "shared/misc/game_object.h"

class IUiGameWidget : public CGameObject {
  EV_OBJECT_DECLARE(IUiGameWidget)

 public:
  using CGameObject::Init;
  virtual bool Init() = 0;
  virtual void Refresh() {}
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const { return false; }
  // The per-frame work of a layer that has some (the login layer's).
  virtual void Update(uint32_t elapsedMs) { (void)elapsedMs; }
};
