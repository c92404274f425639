// The client's auction system ("auction" in [game system]): the shared
// rules with the limits read from section "auction" of the game
// configuration (the two maxima capped at 2000000000), and the local
// player's auction data kept from the server's update. No auction window is
// built yet.
//
// Failure rule: missing keys keep the built-in limits; an update whose
// record does not read leaves the player's lists as they were.
#pragma once

#include "shared/gs_auction/gs_auction.h"

namespace ev_base {
class EvMemPacket;
}

class CGameSystemAuction_Clt : public CGameSystemAuction {
  EV_OBJECT_DECLARE(CGameSystemAuction_Clt)

 public:
  using CGameSystemAuction::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override {}
  int32_t Query(int32_t, int32_t) override { return -1; }

  // The server's update of the player's auction data (a CUserAuction of
  // one kind); false when it does not read.
  bool OnUpdateAuction(ev_base::EvMemPacket* record);
  const CUserAuction& GetUserAuction() const { return m_user; }

 private:
  CUserAuction m_user;
};
