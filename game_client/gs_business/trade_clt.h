// Player trade on the client: the states of one face-to-face trade as the
// server's notifications drive them (idle; asked by another player; asking;
// trading, each side locked or not; then finished or cancelled back to
// idle), the own offer (the money and the serials of the items put up,
// at most MAX_ITEMS), the other side's offer (money, points and the items it
// shows), and the requests, each checked first: the two players within 200
// units before a request, the money offered covered by the player's unbound
// money, an offered item in the bags, tradable and not offered yet; and the
// confirmation: the money gained stays under the cap and the other side's
// items fit in the bags once the own offered items have left them (the
// bags' refusal text goes to chat).
//
// Failure rule: a request the rules refuse, or one that does not fit the
// state, sends nothing and answers false; an offered item whose record does
// not read is dropped. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace ev_base {
class EvMemPacket;
}
class CGameSystemImp;
class CItemInstance;

class CPlayerTradeClt {
 public:
  enum State { IDLE, ASKED, ASKING, TRADING };
  enum { MAX_ITEMS = 6 };

  explicit CPlayerTradeClt(CGameSystemImp* sender) : m_pSender(sender) {}
  ~CPlayerTradeClt() { Reset(IDLE); }
  CPlayerTradeClt(const CPlayerTradeClt&) = delete;
  CPlayerTradeClt& operator=(const CPlayerTradeClt&) = delete;

  State GetState() const { return m_state; }
  uint32_t GetPartner() const { return m_partner; }
  bool IsSelfLocked() const { return m_bSelfLocked; }
  bool IsOtherLocked() const { return m_bOtherLocked; }
  uint32_t GetOtherMoney() const { return m_otherMoney; }
  uint32_t GetOtherPoints() const { return m_otherPoints; }
  uint32_t GetOwnMoney() const { return m_ownMoney; }
  const std::map<uint32_t, CItemInstance*>& GetOtherItems() const { return m_otherItems; }
  const std::vector<uint32_t>& GetOwnItems() const { return m_ownItems; }
  // Called after every change of the state or the offers (the window).
  void SetChangedCallback(std::function<void()> changed) { m_changed = std::move(changed); }
  int GetFinishedCount() const { return m_finished; }

  // ---- requests ----
  bool RequestTrade(uint32_t objectId);
  bool Agree();
  bool Refuse();
  bool ChangeMoney(uint32_t amount);
  bool ChangePoints(uint32_t points);
  bool AddItem(uint32_t serial);
  bool DeleteItem(uint32_t serial);
  bool Lock();
  bool Confirm();
  bool Cancel();

  // ---- the server's notifications ----
  void OnRequest(uint32_t from);
  void OnBegin(uint32_t partner);
  void OnOtherMoney(uint32_t amount) {
    m_otherMoney = amount;
    Changed();
  }
  void OnOtherPoints(uint32_t points) {
    m_otherPoints = points;
    Changed();
  }
  void OnAddItem(ev_base::EvMemPacket* record);
  void OnDeleteItem(uint32_t serial);
  void OnLock(bool self, bool locked);
  void OnCancel() {
    Reset(IDLE);
    Changed();
  }
  void OnFinish();

 private:
  void Reset(State state);
  void Changed() {
    if (m_changed) m_changed();
  }

  CGameSystemImp* m_pSender;
  State m_state = IDLE;
  uint32_t m_partner = 0;
  bool m_bSelfLocked = false;
  bool m_bOtherLocked = false;
  uint32_t m_ownMoney = 0;
  uint32_t m_otherMoney = 0;
  uint32_t m_otherPoints = 0;
  std::map<uint32_t, CItemInstance*> m_otherItems;  // owned, by serial
  std::vector<uint32_t> m_ownItems;                   // serials, in the order offered
  std::function<void()> m_changed;
  int m_finished = 0;
};
