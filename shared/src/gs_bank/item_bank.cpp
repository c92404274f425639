#include "shared/misc/bin_blob.h"
#include "shared/gs_bank/item_bank.h"

#include <cstring>
#include <vector>

#include "base/core/ev_base.h"
#include "base/data/ev_dict.h"
#include "base/core/ev_log.h"
#include "base/core/ev_md5.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_bank/bank_events.h"
#include "shared/gs_creature/game_user.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CItemBank, CItemBags, 0, nullptr)

namespace {

void Error(const char* line) {
  if (g_pEvBase)
    if (ev_base::EvLog* log = g_pEvBase->GetRootLog()) log->Error("%s", line);
}

ev_base::EvEventBroadcast* Events() { return ev_base::EvEventBroadcast::GetGlobal(); }

EvArg Owner(CGameUser* owner) { return EvArg('p', static_cast<const void*>(owner)); }

}  // namespace

CItemBank::CItemBank(CGameUser* owner) : m_pOwner(owner), m_money(0) {
  m_storageKind = STORAGE_BANK;
  Reset();
}

CItemBank::~CItemBank() { DestroyBags(); }

bool CItemBank::Reset() {
  DestroyBags();
  AddBag(new CItemBag(ROWS, COLUMNS, CItemBag::KIND_NORMAL));
  return true;
}

// ---- money ----

void CItemBank::SetMoney(uint32_t money) {
  if (money <= MONEY_CAP) m_money = money;
}

void CItemBank::AddMoney(uint32_t amount) {
  if (amount == 0 || amount > MONEY_CAP) return;
  const uint64_t sum = static_cast<uint64_t>(m_money) + amount;
  m_money = sum > MONEY_CAP ? MONEY_CAP : static_cast<uint32_t>(sum);
  if (ev_base::EvEventBroadcast* events = Events())
    events->BroadcastEvent2(&g_evBankMoneyChanged, Owner(m_pOwner), EvArg('i', static_cast<int32_t>(amount)));
}

uint32_t CItemBank::TakeMoney(uint32_t amount) {
  if (amount == 0) return 0;
  const uint32_t taken = amount < m_money ? amount : m_money;
  m_money -= taken;
  if (ev_base::EvEventBroadcast* events = Events())
    events->BroadcastEvent2(&g_evBankMoneyChanged, Owner(m_pOwner), EvArg('i', -static_cast<int32_t>(taken)));
  return taken;
}

void CItemBank::NotifyMoneyChanged() {
  if (ev_base::EvEventBroadcast* events = Events()) events->BroadcastEvent1(&g_evBankMoneyChanged, Owner(m_pOwner));
}

bool CItemBank::CheckPassword(const char* password) const {
  const char* text = password ? password : "";
  if (m_passwordDigest.empty()) return *text == '\0';
  EvMD5 md5;
  md5.DigestString(text);
  return m_passwordDigest.size() == 16 && memcmp(md5.GetDigest(), m_passwordDigest.data(), 16) == 0;
}

// ---- forms ----

bool CItemBank::Serialize(ev_base::EvMemPacket& packet) {
  SerializeBags(packet);
  packet.SerializeValue(m_money);
  return !packet.IsError();
}

bool CItemBank::Load(ev_base::EvDict& record) {
  ev_base::EvMemPacket packet;
  if (!StoredBlob(record, "bank", packet)) return Reset();
  uint8_t version = 0;  // written as 1; older records read the same
  packet.SerializeValue(version);
  if (packet.IsError() || !SerializeDatabase(packet) || packet.IsError()) {
    Error("[CItemBank::Load] Serialize Error!\n");
    return false;
  }
  return true;
}

bool CItemBank::Save(ev_base::EvDict& record) {
  // One packet for every save of the process: a save happens for every
  // player every few minutes.
  static ev_base::EvMemPacket* s_packet = new ev_base::EvMemPacket(24000, 1024);
  ev_base::EvMemPacket& packet = *s_packet;
  packet.BeginWrite();
  uint8_t version = 1;
  packet.SerializeValue(version);
  SerializeDatabase(packet);
  if (packet.IsError()) {
    Error("[CItemBank::Save] Serialize Error!\n");
    return false;
  }
  if (!StoreBlob(record, "bank", packet)) {
    Error("[CItemBank::Save] Serialize Error!\n");
    return false;
  }
  return true;
}

// ---- bag notifications ----

void CItemBank::OnUpdate(int bag, int row, int column, int countDelta, int reason) {
  (void)reason;
  if (ev_base::EvEventBroadcast* events = Events())
    events->BroadcastEvent5(&g_evBankItemUpdate, Owner(m_pOwner), EvArg('i', bag), EvArg('i', row),
                            EvArg('i', column), EvArg('i', countDelta));
}

void CItemBank::OnExchange(int bagA, int rowA, int columnA, int bagB, int rowB, int columnB) {
  if (ev_base::EvEventBroadcast* events = Events())
    events->BroadcastEvent7(&g_evBankItemExchangeGrid, Owner(m_pOwner), EvArg('i', bagA), EvArg('i', rowA),
                            EvArg('i', columnA), EvArg('i', bagB), EvArg('i', rowB), EvArg('i', columnB));
}

void CItemBank::OnRemoved(int bag, int row, int column, uint64_t dbId, uint16_t itemId, int reason) {
  (void)itemId, (void)reason;
  if (ev_base::EvEventBroadcast* events = Events())
    events->BroadcastEvent5(&g_evBankItemRemoved, Owner(m_pOwner), EvArg('i', bag), EvArg('i', row),
                            EvArg('i', column), EvArg('I', static_cast<const void*>(&dbId)));
}

void CItemBank::OnAdded(CItemInstance* item, int bag, int row, int column, int reason) {
  (void)reason;
  if (ev_base::EvEventBroadcast* events = Events())
    events->BroadcastEvent5(&g_evBankItemAdded, Owner(m_pOwner), EvArg('i', bag), EvArg('i', row),
                            EvArg('i', column), EvArg('d', item ? item->m_Serial : 0u));
}
