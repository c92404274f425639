// The client's creature system ("creature = CGsCreatureClt" in [game system]):
// the shared creature system with its tables and scripts, the server's
// illusion-item update, and the sender the character panel's illusion page
// sends its requests through. Its update does nothing and its system operation
// answers -1; Exit is the shared one.
#pragma once

#include <cstdint>

#include "net_notify.h"
#include "shared/gs_creature/gs_creature.h"

class CGsCreatureClt : public CGsCreature {
  EV_OBJECT_DECLARE(CGsCreatureClt)

 public:
  CGsCreatureClt();
  ~CGsCreatureClt() override;

  using CGsCreature::Init;
  // The shared start-up; false when it fails.
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t value1, int32_t value2) override {
    (void)value1, (void)value2;
    return -1;
  }

  // "s2c_illusionitemupdate": the item id (its low 16 bits kept), the
  // illusions used on the recorded day and that day, stored on the local
  // player; the attribute panel's illusion page is refreshed.
  void Event_IllusionItemUpdate(uint32_t itemId, uint8_t usedToday, uint32_t day);

 private:
  CNetSysEventClient m_Sender;
};

// The module's second declaration of "RefreshSchoolTalk" (i, key command):
// it shares the school client's entry and is never raised.
extern EvEvent g_evCreRefreshSchoolTalk;

// The "creature" system when it is the client's; null otherwise.
CGsCreatureClt* GetGsCreatureClt();
