#include "gs_auction/gs_auction_clt.h"

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"

EV_OBJECT_IMPLEMENT(CGameSystemAuction_Clt, CGameSystemAuction, 0, nullptr)

namespace {

void ReadPrice(ev_base::EvIni* ini, const char* key, uint32_t& out, bool capped) {
  int value = 0;
  if (!ini || !ini->GetInt("auction", key, value)) return;
  uint32_t price = value < 0 ? 0u : static_cast<uint32_t>(value);
  if (capped && price > CGameSystemAuction::PRICE_CAP) price = CGameSystemAuction::PRICE_CAP;
  out = price;
}

void ReadLevel(ev_base::EvIni* ini, const char* key, int32_t& out) {
  int value = 0;
  if (ini && ini->GetInt("auction", key, value)) out = value;
}

}  // namespace

bool CGameSystemAuction_Clt::Init(ev_base::EvIni* ini) {
  if (!CGameSystemAuction::Init(ini)) return false;
  ReadPrice(ini, "ItemMinPrice", m_itemMinPrice, false);
  ReadPrice(ini, "ItemMaxPrice", m_itemMaxPrice, true);
  ReadLevel(ini, "ItemMinAucLevel", m_itemAucLevel);
  ReadLevel(ini, "ItemMinBidLevel", m_itemBidLevel);
  ReadPrice(ini, "PointMinPrice", m_pointMinPrice, false);
  ReadPrice(ini, "PointMaxPrice", m_pointMaxPrice, true);
  ReadLevel(ini, "PointMaxAucLevel", m_pointAucLevel);
  ReadLevel(ini, "PointMaxBidLevel", m_pointBidLevel);
  return true;
}

bool CGameSystemAuction_Clt::OnUpdateAuction(ev_base::EvMemPacket* record) {
  if (!record) return false;
  record->BeginRead();
  return m_user.Read(record);
}
