// The client's NPC system ("npc = CGsNpcClt" in [game system]): the shared
// NPC system with its tables, and a sender for the remote events it raises.
// Its update does nothing and its system operation answers -1; Exit is the
// shared one.
#pragma once

#include "net_notify.h"
#include "shared/gs_npc/gs_npc.h"

class CGsNpcClt : public CGsNpc {
  EV_OBJECT_DECLARE(CGsNpcClt)

 public:
  CGsNpcClt();
  // The AI manager is Exit's to release; the destructor only forgets it.
  ~CGsNpcClt() override;

  using CGsNpc::Init;
  // The shared start-up; false when a table does not load.
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t value1, int32_t value2) override {
    (void)value1, (void)value2;
    return -1;
  }

 private:
  CNetSysEventClient m_Sender;
};
