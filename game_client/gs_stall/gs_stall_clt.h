// The client's stall system ("stall" in [game system]): the shared stall
// rules with the player's notices, the local copies of the own and the
// viewed stall and their talk pages refilled by the server, the list of the
// stalls the player has looked at (whose slogans take the viewed colour),
// the opening of another player's stall and the trade-ban interval the
// stall and trade code reads. No window shows the stalls yet.
//
// Failure rule: a refresh whose record does not read leaves that copy
// empty; a request the rules refuse shows its notice and sends nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <set>

#include "net_notify.h"
#include "shared/gs_stall/gs_stall.h"

class CGSStallClt : public CGSStall {
  EV_OBJECT_DECLARE(CGSStallClt)

 public:
  CGSStallClt();
  ~CGSStallClt() override;

  // The shared rule; a refusal's text goes to the chat's system channel.
  bool CanStall(CGameCreature* creature) override;

  bool IsStallViewed(uint32_t stallId) const { return m_viewed.count(stallId) > 0; }
  uint32_t GetSloganColorViewed() const { return m_dwSloganColorViewed; }
  uint32_t GetSloganColorUnviewed() const { return m_dwSloganColorUnviewed; }
  // The slogan colour of that stall for the local player.
  uint32_t GetSloganColor(uint32_t stallId) const;
  // Opens the stall of the creature of that object id (see the file head);
  // false when nothing was sent.
  bool OpenStall(uint32_t objectId);
  // The least time between trades, in minutes.
  static int32_t GetTradeBanInterval();

  const SStall& GetOwnStall() const { return m_ownStall; }
  const SStall& GetViewedStall() const { return m_viewedStall; }
  const SStallTalkPage& GetOwnTalkPage() const { return m_ownTalk; }
  const SStallTalkPage& GetViewedTalkPage() const { return m_viewedTalk; }

  // ---- the server's notifications ----
  void Event_RefreshStall(uint32_t holder, ev_base::EvMemPacket* record);
  void Event_ViewStallTalk(uint32_t holder, ev_base::EvMemPacket* record);

  CNetSysEventClient m_Sender;

 private:
  SStall m_ownStall;
  SStall m_viewedStall;
  SStallTalkPage m_ownTalk;
  SStallTalkPage m_viewedTalk;
  std::set<uint32_t> m_viewed;
};

CGSStallClt* FindGsStallClt();
