// The client's stall system ("stall" in [game system]): the shared stall
// rules with the player's notices, the local copies of the own and the
// viewed stall and their talk pages refilled by the server, the list of the
// stalls the player has looked at (whose slogans take the viewed colour),
// the opening of another player's stall and the trade-ban interval the
// stall and trade code reads; the stall windows (CUiStall, CUiStallView),
// made unless the stall feature is off, and the requests they send.
//
// Failure rule: a refresh whose record does not read leaves that copy
// empty; a request the rules refuse shows its notice and sends nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net_notify.h"
#include "shared/gs_stall/gs_stall.h"

class CUiStall;
class CUiStallView;

class CGSStallClt : public CGSStall {
  EV_OBJECT_DECLARE(CGSStallClt)

 public:
  CGSStallClt();
  ~CGSStallClt() override;

  using CGSStall::Init;
  // The shared settings, then the two windows while the feature is on.
  bool Init(ev_base::EvIni* ini) override;
  CUiStall* GetStallWindow() const { return m_pStallWindow.get(); }
  CUiStallView* GetViewWindow() const { return m_pViewWindow.get(); }

  // ---- requests; false when nothing was sent ----
  // Opens the own stall when the stall rule allows it.
  bool OpenOwnStall();
  bool CloseOwnStall();
  bool ClearOwnStall();
  // The slogan travels in a 128-byte field: a longer one is cut.
  bool SetSlogan(const std::string& text);
  bool AddItem(uint32_t serial, uint32_t price);
  bool DelItem(int32_t stallItemId);
  bool BuyItem(uint32_t holder, int32_t stallItemId, int32_t count);
  bool ViewTalk(uint32_t holder);
  // Refused when empty or longer than the talk item size.
  bool AddTalk(uint32_t holder, const std::string& text);
  bool ClearTalk();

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
  void Event_TradeHistory(const char* buyer, const char* seller, const char* item, uint32_t a, uint32_t b, uint32_t c);
  // The trade history lines received, oldest first.
  const std::vector<std::string>& GetTradeHistory() const { return m_history; }

  CNetSysEventClient m_Sender;

 private:
  SStall m_ownStall;
  SStall m_viewedStall;
  SStallTalkPage m_ownTalk;
  SStallTalkPage m_viewedTalk;
  std::set<uint32_t> m_viewed;
  std::vector<std::string> m_history;
  // The holder whose stall the player asked to see.
  uint32_t m_askedHolder = 0;
  std::unique_ptr<CUiStall> m_pStallWindow;
  std::unique_ptr<CUiStallView> m_pViewWindow;
};

CGSStallClt* FindGsStallClt();
