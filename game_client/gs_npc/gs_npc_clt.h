// The client's NPC system ("npc = CGsNpcClt" in [game system]): the shared
// NPC system with its tables, an AI manager that ticks on the client, and a
// sender for the remote events it raises. Its update does nothing and its
// system operation answers -1; Exit is the shared one (it ends and deletes
// the AI manager).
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
  // The client's AI pass: timer 1401 of the manager this system makes.
  enum { CLIENT_AI_TICK_MS = 200 };

  // The shared start-up (false when a table does not load), then a new AI
  // manager, left uninitialised, with its pass armed every 200 ms.
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t value1, int32_t value2) override {
    (void)value1, (void)value2;
    return -1;
  }

 private:
  CNetSysEventClient m_Sender;
};
