// The client's drop system ("drop" in [game system]): what a right click on
// a creature means (open a corpse, gather a plant or mine, open a box), the
// cursor over creatures, the corpse loot window and the roll windows, the
// server's answers that fill a corpse's bag, and the nimbus absorption shown
// when a creature dies.
//
// Failure rule: server events naming a creature that is gone, not an NPC,
// living or without a bag change nothing (the packet is left unread);
// repeated entry ids are logged and skipped; a roll record that does not
// read is logged and dropped. Requests are never resent. Main thread only.
#pragma once

#include <cstdint>

#include "net_notify.h"
#include "shared/misc/game_system.h"

namespace ev_base {
class EvMemPacket;
}
class CUiLootBody;
class CUiRollItem;
class CGameCreature;
struct SDropItem;
struct SLootBody;

extern EvEvent g_evCevNpcDropItem;        // "CEV_NPC_DROP_ITEM" p
extern EvEvent g_evCevNpcDropItemChange;  // "CEV_NPC_DROP_ITEM_CHANGE" p
extern EvEvent g_evPetOperate;            // "PetOperate" dddd

class CGsNpcDropClt : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsNpcDropClt)

 public:
  enum { TIMER_LOOT = 1221, TIMER_LOOT_MS = 500 };
  // A corpse is opened from this far (planar units); further the player walks.
  static constexpr float kLootRange = 100.0f;

  CGsNpcDropClt();
  ~CGsNpcDropClt() override;

  void OnTimer(int32_t id) override;
  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t, int32_t) override { return -1; }

  CUiLootBody* GetLootBody() const { return m_pLootBody; }
  CUiRollItem* GetRollItem() const { return m_pRollItem; }

  // Engine events.
  void OnMouse(int32_t kind, int32_t pickKind, void* picked);
  void OnMouseOnCre(void* creature);
  void OnMouseLeaveCre(void* creature);
  void OnCreDie(int32_t id, int32_t killerId, int32_t kind, int32_t v1, int32_t v2, int32_t v3, int32_t v4,
                int32_t v5);
  void OnCreDieLocal(void* dead, void* killer, int32_t flag);

  // The server's events.
  void Event_ViewDropItem(uint32_t bodyId, ev_base::EvMemPacket* packet);
  void Event_LootBodyOne(uint32_t bodyId, uint32_t entryId);
  void Event_GetNimbus(uint32_t deadId, ev_base::EvMemPacket* packet);
  void Event_Roll(uint32_t number, ev_base::EvMemPacket* packet);

  // The readers of the server's records: a corpse's count byte and records
  // into its emptied bag (the number added; a repeated id is skipped, a
  // record that does not read ends the list), and one roll record (null
  // when it does not read or carries no item). Both log what they refuse.
  static int ReadDropRecords(SLootBody* bag, ev_base::EvMemPacket& packet);
  static SDropItem* ReadRollRecord(ev_base::EvMemPacket& packet, int32_t number);

  // Whether Shift is held (the key state by default); tests put their own.
  typedef bool (*ShiftFunction)();
  static ShiftFunction SetShiftFunction(ShiftFunction shift);

  CNetSysEventClient m_Sender;

 private:
  void UseSkillOn(int32_t skillId, int32_t targetKind, CGameCreature* target);

  CUiLootBody* m_pLootBody;
  CUiRollItem* m_pRollItem;
  bool m_bSubscribed;
};

// The "drop" system, looked up once and kept; null while there is none.
CGsNpcDropClt* GetGsNpcDropClt();
// Replaces the kept system (tests; null forgets it).
void SetGsNpcDropClt(CGsNpcDropClt* drop);
