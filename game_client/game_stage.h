// The stage base. The client is always in one stage; the current stage gets
// the frame's tick, rendering, the input the UI left over and every server
// message, which its own command channel turns into a handler call. Stages
// are made once at start-up and removed at shut-down; switching only leaves
// one and enters the other (CGameClient::SetStage).
//
// Failure rule: a message id without a handler is one INFO line of the
// channel ("Unknow cmd") and a false dispatch; creating the abstract class by
// name logs on "Base" and gives null.
#pragma once

#include <cstdint>

#include "base/core/ev_object.h"
#include "shared/cmd/cmd_channel.h"

namespace ev_base {
class EvIni;
class EvMemPacket;
}  // namespace ev_base
namespace ev_graph {
class EvgDevice;
}

class CGameStage : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CGameStage)

 public:
  CGameStage();
  ~CGameStage() override;

  // Virtual operations in slot order after those of EvObject.
  virtual bool Init(ev_base::EvIni* gameConfig);
  virtual void Tick(uint32_t elapsedMs) = 0;
  virtual void Render(ev_graph::EvgDevice* device) = 0;
  virtual void Uninit() = 0;
  virtual void Enter() {}
  virtual void Leave() {}
  virtual void Activate(bool active) = 0;
  virtual const char* GetName() const = 0;
  virtual int32_t QueryValue(int32_t value1, int32_t value2);
  virtual void OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) { (void)x, (void)y, (void)dx, (void)dy; }
  virtual void OnMouseWheel(int32_t delta, int32_t x, int32_t y) { (void)delta, (void)x, (void)y; }
  virtual void OnLButtonDown(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnLButtonUp(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) { (void)x, (void)y, (void)dx, (void)dy; }
  // Slots 17, 21 and 25 take two integers; the framework never calls them.
  virtual void Unnamed17(int32_t a, int32_t b) { (void)a, (void)b; }
  virtual void OnMButtonDown(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnMButtonUp(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnMDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) { (void)x, (void)y, (void)dx, (void)dy; }
  virtual void Unnamed21(int32_t a, int32_t b) { (void)a, (void)b; }
  virtual void OnRButtonDown(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnRButtonUp(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) { (void)x, (void)y, (void)dx, (void)dy; }
  virtual void Unnamed25(int32_t a, int32_t b) { (void)a, (void)b; }
  virtual void OnKeyDown(uint8_t key) { (void)key; }
  virtual void OnKeyUp(uint8_t key) { (void)key; }
  virtual void OnChar(uint8_t code) { (void)code; }
  virtual void OnClickCreateRoleStart() {}
  virtual void OnClickCreateRoleEnd() {}

  // A plain-function handler for one server message; called from Init.
  bool RegisterCmd(int32_t id, CmdFunction handler, const char* name, const char* desc);
  // True when a handler ran and answered 0.
  bool OnCmd(int32_t id, ev_base::EvMemPacket* packet);

  CCmdChannel& GetChannel() { return m_channel; }

 private:
  CCmdChannel m_channel;
};
