// The client's creature sync system (CGameSystemSyncClt, "sync" in
// [game system]): it keeps the client's copies of creatures in step with the
// server. It registers the server's creature-state commands, follows the
// engine events of creature actions, deaths, battles, levels and user
// settings, makes the local player when the server says the user enters the
// game, and reports the player's own moves, poses, sitting and clearing.
//
// Failure rule: a command whose object id cannot be read answers 1 and
// changes nothing; one for an object the world does not hold answers 0. A
// body cut short stops where it ran out with result 1, never past the packet.
#pragma once

#include <cstdint>

#include "shared/gs_sync/gs_sync.h"

namespace ev_base {
class EvMemPacket;
}
namespace ui {
class EvUiWidget;
}
class CAction;
class CGameCreature;
class CGameUser;

enum {
  SYNC_CLT_TIMER = 244,
  SYNC_CLT_TIMER_MS = 1000,
  // The command the client sends to ask for a creature it does not know.
  SYNC_CMD_CREATURE_NOT_FOUND = 101,
};

// The parts of "s2c_chr_rare_show_attrib_changed" (112), by flag bit.
enum : uint16_t {
  RARE_PART_APPEARANCE1 = 0x04,
  RARE_PART_APPEARANCE2 = 0x08,
  RARE_PART_NAME = 0x10,
  RARE_PART_PK = 0x20,
  RARE_PART_MASTER = 0x40,
  RARE_PART_USER_TEXTS = 0x80,
  RARE_PART_USER_FLAG = 0x100,
  RARE_PART_INSTANCE = 0x200,
  RARE_PART_SPECIAL_VALUE = 0x400,
  RARE_PART_ROUTE = 0x800,
  RARE_PART_SHOWN = 0x1000,  // title, the server's target, pose, direction, honour
};

// The player is put back at the server's last position when he strays more
// than this many sync distances from it.
constexpr float kUserStrayFactor = 5.0f;

class CGameSystemSyncClt : public CGameSystemSync {
  EV_OBJECT_DECLARE(CGameSystemSyncClt)

 public:
  CGameSystemSyncClt();
  ~CGameSystemSyncClt() override;

  using CGameSystemSync::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t value1, int32_t value2) override {
    (void)value1, (void)value2;
    return 0;
  }
  void OnTimer(int32_t id) override;

  // ---- server commands (game-system header read by the stage) ----
  int32_t OnEquipmentChanged(ev_base::EvMemPacket* packet);    // 105
  int32_t OnSoulFlashChanged(ev_base::EvMemPacket* packet);    // 128
  int32_t OnBufferChanged(ev_base::EvMemPacket* packet);       // 106
  int32_t OnModelChanged(ev_base::EvMemPacket* packet);        // 108
  int32_t OnScaleChanged(ev_base::EvMemPacket* packet);        // 123
  int32_t OnFreezeChanged(ev_base::EvMemPacket* packet);       // 125
  int32_t OnForceColorChanged(ev_base::EvMemPacket* packet);   // 126
  int32_t OnShowAttribChanged(ev_base::EvMemPacket* packet);   // 107
  // 112: the parts named by its flags, in bit order. The name, the PK value,
  // the user's flag, the instance fields and the title, target, pose,
  // direction and honour part are read; a part whose record this client
  // cannot read yet (appearances, master, user texts, the special-state
  // value, routes) stops the message with result 1 after the parts before it.
  int32_t OnRareShowAttribChanged(ev_base::EvMemPacket* packet);
  // 116: the player's combat pet (an NPC that is a player's pet) or none;
  // with the data byte 1 the pet reads its pet data.
  int32_t OnUpdatePetData(ev_base::EvMemPacket* packet);
  int32_t OnEnterEctype(ev_base::EvMemPacket* packet);         // 117
  int32_t OnLeaveEctype(ev_base::EvMemPacket* packet);         // 118
  int32_t OnWarAreaStateUpdate(ev_base::EvMemPacket* packet);  // 119
  int32_t OnStallStateChanged(ev_base::EvMemPacket* packet);   // 120
  int32_t OnStallSloganChanged(ev_base::EvMemPacket* packet);  // 121
  int32_t OnSetBinder(ev_base::EvMemPacket* packet);           // 122
  int32_t OnSetPosition(ev_base::EvMemPacket* packet);         // 124
  int32_t OnSmallPetChanged(ev_base::EvMemPacket* packet);     // 127
  int32_t OnTeamDamage(ev_base::EvMemPacket* packet);          // 129

  // ---- engine events ----
  // "user_enter_game": makes the player from the server's record; the answer
  // is 0, or 1 for a record that could not be read (nothing is kept then).
  int32_t EnterUser(ev_base::EvMemPacket* packet);
  void OnUserEnterGame(ev_base::EvMemPacket* packet) { EnterUser(packet); }
  void OnActionMoveTo(int32_t id, float x, float y, float targetX, float targetY, int32_t mode);
  void OnAction(int32_t id, float x, float y, ev_base::EvMemPacket* packet);
  void OnCreActionBegin(CGameCreature* creature, CAction* action);
  void OnCreActionChange(CGameCreature* creature, CAction* action);
  void OnRevive(int32_t id, int32_t kind, float x, float y, int32_t reviverId);
  void OnCreDie(int32_t id, int32_t killerId, int32_t kind, int32_t time, int32_t value, int32_t flag1,
                int32_t flag2, int32_t flag3);
  void OnCreEnterBattle(int32_t id);
  void OnCreLeaveBattle(int32_t id);
  void OnLevelUp(int32_t id, int32_t level);
  void OnSpecialStateChanged(int32_t mask);
  void OnNpcBeTamedShow(int32_t npcId, int32_t tamerId);
  void OnCreNotFind(int32_t id);
  void OnDefHomeChanged(const char* text);
  void OnPkAttackersChanged(ev_base::EvMemPacket* packet);
  void OnRunScript(const char* text);
  void OnClearBreakTime(const char* text);
  // A door or flag of the player's scene follows the server.
  void OnDoorOpened(int32_t id);
  void OnDoorClosed(int32_t id);
  void OnStickFlag(int32_t id);
  // "EV_S2C_DropItem": a corpse of the player's scene that holds a loot
  // record reads the server's form of it; "CEV_NPC_DROP_ITEM" follows.
  void OnDropItem(uint32_t id, ev_base::EvMemPacket* packet);
  // "EV_S2C_NpcBeGrasped": the NPC of the scene gets the creature the packet
  // names as its master; "NpcBeGrasped" (NPC, user) when that is a user.
  void OnNpcBeGrasped(uint32_t id, ev_base::EvMemPacket* packet);
  // "EV_S2C_NpcAttackFlagChanged": the NPC of the scene takes the packet's
  // attack flag; "CEV_ATTACK_FLAG_CHG" (NPC) follows.
  void OnNpcAttackFlagChanged(uint32_t id, ev_base::EvMemPacket* packet);

  // The two reminder widgets, null when the layout lacks them.
  ui::EvUiWidget* GetReminderFrame() const { return m_pReminderFrame; }
  ui::EvUiWidget* GetReminderText() const { return m_pReminderText; }

 private:
  void ReportOwnAction(CGameCreature* creature, CAction* action, bool changeOnly);

  ui::EvUiWidget* m_pReminderFrame;
  ui::EvUiWidget* m_pReminderText;
};

// The "sync" system as the client's class; asserts "pGsSync" without one.
CGameSystemSyncClt* GetGsSyncClt();

// The distance past which a creature is placed at the server's position.
float GetSyncDistance();
void SetSyncDistance(float distance);

// After a server message re-read a creature's record: "move_speed_changed"
// with the creature when its move speed is no longer `before`, so that what
// shows its walk can follow the new speed.
void SyncNoteMoveSpeed(CGameCreature* creature, float before);
