#include "gs_business/trade_clt.h"

#include <algorithm>

#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "shared/gs_business/business_events.h"
#include "shared/gs_business/business_rule.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

bool CPlayerTradeClt::RequestTrade(uint32_t objectId) {
  CGameUser* user = GetUser();
  CGameCreature* other = FindWorldCreature(objectId);
  if (m_state != IDLE || !user || !other || other == user || !CBusinessRule::IsNear(user, other)) return false;
  if (!m_pSender->ProcessRemoteEvent1(0, &g_evC2SRequestTrade, EvArg('d', objectId))) return false;
  m_state = ASKING;
  m_partner = objectId;
  Changed();
  return true;
}

bool CPlayerTradeClt::Agree() {
  if (m_state != ASKED) return false;
  return m_pSender->ProcessRemoteEvent1(0, &g_evC2SAgreeRequestTrade, EvArg('d', m_partner));
}

bool CPlayerTradeClt::Refuse() {
  if (m_state != ASKED) return false;
  const uint32_t from = m_partner;
  Reset(IDLE);
  Changed();
  return m_pSender->ProcessRemoteEvent1(0, &g_evC2SRefuseRequestTrade, EvArg('d', from));
}

bool CPlayerTradeClt::ChangeMoney(uint32_t amount) {
  if (m_state != TRADING || m_bSelfLocked || !CBusinessRule::HasMoney(GetUser(), amount)) return false;
  if (!m_pSender->ProcessRemoteEvent1(0, &g_evC2SChangeTradeMoney, EvArg('d', amount))) return false;
  m_ownMoney = amount;
  Changed();
  return true;
}

bool CPlayerTradeClt::ChangePoints(uint32_t points) {
  if (m_state != TRADING || m_bSelfLocked) return false;
  return m_pSender->ProcessRemoteEvent1(0, &g_evC2SChangeTradePoint, EvArg('d', points));
}

bool CPlayerTradeClt::AddItem(uint32_t serial) {
  CGameUser* user = GetUser();
  CItemContainer* bags = user ? user->GetBag() : nullptr;
  CItemInstance* item = bags ? bags->GetItemBySerial(serial) : nullptr;
  if (m_state != TRADING || m_bSelfLocked || !item || !bags->CanTradeItem(item)) return false;
  if (m_ownItems.size() >= MAX_ITEMS || std::find(m_ownItems.begin(), m_ownItems.end(), serial) != m_ownItems.end())
    return false;
  if (!m_pSender->ProcessRemoteEvent1(0, &g_evC2SAddTradeItem, EvArg('d', serial))) return false;
  m_ownItems.push_back(serial);
  Changed();
  return true;
}

bool CPlayerTradeClt::DeleteItem(uint32_t serial) {
  auto it = std::find(m_ownItems.begin(), m_ownItems.end(), serial);
  if (m_state != TRADING || m_bSelfLocked || it == m_ownItems.end()) return false;
  if (!m_pSender->ProcessRemoteEvent1(0, &g_evC2SDelTradeItem, EvArg('d', serial))) return false;
  m_ownItems.erase(it);
  Changed();
  return true;
}

bool CPlayerTradeClt::Lock() {
  if (m_state != TRADING || m_bSelfLocked) return false;
  return m_pSender->ProcessRemoteEvent0(0, &g_evC2SLockTradeItems);
}

bool CPlayerTradeClt::Confirm() {
  if (m_state != TRADING || !m_bSelfLocked || !m_bOtherLocked) return false;
  // The exchange as it would end: the money the other side offers (less our
  // own offer) must stay under the cap, and the other side's items must fit
  // in the bags once our own offered items have left them.
  CGameUser* user = GetUser();
  if (m_otherMoney > m_ownMoney && !CBusinessRule::CanGainMoney(user, m_otherMoney - m_ownMoney)) {
    // No text is shown for it; the line tells why the click did nothing.
    if (ev_base::EvLog* log = RootLog())
      log->Info("trade: not confirmed: gaining %u money would pass the money cap\n", m_otherMoney - m_ownMoney);
    return false;
  }
  if (!CBusinessRule::HasFreeSlotsFor(user, static_cast<int>(m_otherItems.size()), static_cast<int>(m_ownItems.size()),
                                      true, false)) {
    ChatSystemMessage(LanFind("MSG_ITEM_FULL"), 18, CHANNEL_SYSTEM, nullptr, nullptr);
    return false;
  }
  return m_pSender->ProcessRemoteEvent0(0, &g_evC2SConfirmTrade);
}

bool CPlayerTradeClt::Cancel() {
  if (m_state != TRADING && m_state != ASKING) return false;
  return m_pSender->ProcessRemoteEvent0(0, &g_evC2SCancelTrade);
}

void CPlayerTradeClt::OnRequest(uint32_t from) {
  if (m_state != IDLE) return;
  m_state = ASKED;
  m_partner = from;
  Changed();
}

void CPlayerTradeClt::OnBegin(uint32_t partner) {
  Reset(TRADING);
  m_partner = partner;
  Changed();
}

void CPlayerTradeClt::OnAddItem(ev_base::EvMemPacket* record) {
  CGsItemClt* items = GetGsItemClt();
  if (m_state != TRADING || !record || !items) return;
  record->BeginRead();
  CItemInstance* item = items->CreateItemFromPacket(record, false);
  if (!item) return;
  CItemInstance*& slot = m_otherItems[item->m_Serial];
  if (slot) CGsItem::DeleteItem(slot);
  slot = item;
  Changed();
}

void CPlayerTradeClt::OnDeleteItem(uint32_t serial) {
  auto it = m_otherItems.find(serial);
  if (it == m_otherItems.end()) return;
  CGsItem::DeleteItem(it->second);
  m_otherItems.erase(it);
  Changed();
}

void CPlayerTradeClt::OnLock(bool self, bool locked) {
  if (m_state != TRADING) return;
  (self ? m_bSelfLocked : m_bOtherLocked) = locked;
  Changed();
}

void CPlayerTradeClt::OnFinish() {
  if (m_state == TRADING) ++m_finished;
  Reset(IDLE);
  Changed();
}

void CPlayerTradeClt::Reset(State state) {
  for (auto& entry : m_otherItems) CGsItem::DeleteItem(entry.second);
  m_otherItems.clear();
  m_ownItems.clear();
  m_state = state;
  m_partner = 0;
  m_bSelfLocked = m_bOtherLocked = false;
  m_ownMoney = m_otherMoney = m_otherPoints = 0;
}
