// The personal warehouse: one user's bag set of storage kind 1 (only items
// whose class is storable go in) and a money balance, kept by the server and
// mirrored on the client. Every change of a slot or of the money becomes a
// local event with the owner first; the bags and money travel in the bag
// list's network form followed by the money, and the bags are stored under
// the user record's "bank" (the money travels in the user's own record).
// A new or reset warehouse has one empty normal bag of 4 x 6.
//
// Failure rule: money operations never fail; out-of-range amounts are
// ignored or capped. A "bank" buffer that does not read fails Load with one
// line and leaves the bags as far as they were read. Game thread only.
#pragma once

#include <cstdint>
#include <string>

#include "shared/gs_item/item_bags.h"

namespace ev_base {
class EvDict;
class EvMemPacket;
}  // namespace ev_base
class CGameUser;

class CItemBank : public CItemBags {
  EV_OBJECT_DECLARE(CItemBank)

 public:
  enum : uint32_t { ROWS = 4, COLUMNS = 6, MONEY_CAP = 2000000000u };

  explicit CItemBank(CGameUser* owner = nullptr);
  ~CItemBank() override;

  // Destroys every bag and adds one new 4 x 6 bag; always true.
  bool Reset();
  CGameUser* GetOwner() const { return m_pOwner; }

  // ---- money ----
  uint32_t GetMoney() const { return m_money; }
  // Sets a value up to the cap, else nothing; raises no event.
  void SetMoney(uint32_t money);
  // Ignores 0 and values above the cap; caps the sum; the event carries the
  // amount asked for.
  void AddMoney(uint32_t amount);
  // The amount taken (the smaller of the amount and the balance).
  uint32_t TakeMoney(uint32_t amount);
  void NotifyMoneyChanged();

  // ---- the password: the 16 raw bytes of its MD5 digest, empty for none ----
  void SetPasswordDigest(const std::string& digest) { m_passwordDigest = digest; }
  const std::string& GetPasswordDigest() const { return m_passwordDigest; }
  bool CheckPassword(const char* password) const;

  // ---- forms ----
  using CItemBags::Serialize;
  // The bags in the network form, then the money as u32, by the packet's mode.
  bool Serialize(ev_base::EvMemPacket& packet);
  bool Load(ev_base::EvDict& record) override;
  bool Save(ev_base::EvDict& record) override;

  // ---- bag notifications, each raised as a local event ----
  void OnUpdate(int bag, int row, int column, int countDelta, int reason) override;
  void OnExchange(int bagA, int rowA, int columnA, int bagB, int rowB, int columnB) override;
  void OnRemoved(int bag, int row, int column, uint64_t dbId, uint16_t itemId, int reason) override;
  void OnAdded(CItemInstance* item, int bag, int row, int column, int reason) override;

 private:
  CGameUser* m_pOwner;
  uint32_t m_money;
  std::string m_passwordDigest;
};
