// The client's instance system ("ectype" in [game system]): the shared
// instance definitions with the player's queue of instances, the ready box
// that lets the player enter a ready instance or leave the queue, the
// participants and scores of the current camp battle, and the instance
// windows: the message frame and camp-battle panel (CEctypeUi), the
// team-join and join-ask windows and the inspection window (CUiEctypeInfo). All its traffic is engine events of the
// set "ServerClient"; it registers no command handlers.
//
// Failure rule: a ready event for an unknown instance is ignored; a data
// update without a packet, or one cut short, keeps what it read and writes a
// line; a window whose Init fails fails Init (the windows bind their frames
// and a missing frame stops start-up). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "net_notify.h"
#include "shared/gs_ectype/gs_ectype.h"

class CEctypeUi;
class CUiEctypeJoin;
class CUiEctypeJoinAsk;
class CUiEctypeInfo;
namespace ui {
class EvUiWidget;
struct SUiEvent;
}  // namespace ui

enum {
  ECTYPE_CLT_TIMER = 2222,
  ECTYPE_CLT_TIMER_MS = 1000,
  // Member enter and quit events of this kind refresh the battle panel.
  ECTYPE_MEMBER_KIND_BATTLE = 6,
  ECTYPE_MEMBER_VALUES = 32,
  ECTYPE_UPDATE_VALUES = 8,
};

struct SEctypeQueueEntry {
  uint32_t reserved = 0;
  uint32_t ectypeId = 0;
  uint32_t queuedAt = 0;  // seconds clock
  uint8_t ready = 0;
  uint8_t reserved2 = 0;
  int16_t countdown = 0;  // seconds
  uint32_t enterValue = 0;
};

struct SEctypeMember {
  uint32_t id = 0;
  std::string name;
  uint8_t camp = 0;
  uint16_t values[ECTYPE_MEMBER_VALUES] = {};
};

class CGsEctypeClt : public CGsEctype {
  EV_OBJECT_DECLARE(CGsEctypeClt)

 public:
  CGsEctypeClt();
  ~CGsEctypeClt() override;

  using CGsEctype::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t) override {}
  int32_t Query(int32_t, int32_t) override { return -1; }
  void OnTimer(int32_t id) override;

  // ---- server events ----
  void OnReady(uint32_t ectypeId, uint32_t enterValue, int32_t seconds);
  void OnEnterQueue(uint32_t ectypeId);
  void OnMsgShow(int32_t unused, const char* text, bool modal, bool quitButton, int32_t result);
  void OnEnd(int32_t unused, int32_t result);
  void OnUpdateData(bool full, int32_t count, ev_base::EvMemPacket* packet);
  void OnMemberEnter(int32_t kind, uint32_t memberId, int32_t camp, const char* name);
  void OnMemberQuit(int32_t kind, uint32_t memberId);
  void OnJoinRefresh(ev_base::EvMemPacket* packet);
  void OnResponseInfo(int32_t kind, ev_base::EvMemPacket* packet);

  // ---- requests ----
  bool SendEnter(uint32_t enterValue);
  bool SendLeave(int32_t ectypeId);
  bool SendJoinPushItem(uint32_t serial);
  bool SendJoinSubmit(uint16_t ectypeId, uint8_t single);
  bool SendQueryInfo(int32_t kind, ev_base::EvMemPacket& packet);

  void MarkReady(uint32_t ectypeId, uint32_t enterValue, int32_t seconds);

  const std::vector<SEctypeQueueEntry>& GetQueue() const { return m_queue; }
  const std::unordered_map<uint32_t, SEctypeMember>& GetMembers() const { return m_members; }
  uint32_t GetBattleStart() const { return m_battleStart; }
  uint32_t GetCampScore(int camp) const { return camp == 1 ? m_camp1Score : m_camp2Score; }
  bool IsEnded() const { return m_ended != 0; }
  uint8_t GetEndResult() const { return m_endResult; }
  // The local player's camp: that of the member record under its object id,
  // 0 when it has none.
  uint8_t GetUserCamp() const;

  CEctypeUi* GetEctypeUi() const { return m_pEctypeUi; }
  CUiEctypeJoin* GetJoinWindow() const { return m_pUiJoin; }
  CUiEctypeJoinAsk* GetJoinAskWindow() const { return m_pUiJoinAsk; }
  CUiEctypeInfo* GetInfoWindow() const { return m_pUiInfo; }

  CNetSysEventClient m_Sender;

 private:
  void OnReadyEnter(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnReadyLeave(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void RefreshScore();
  void DeleteWindows();

  CEctypeUi* m_pEctypeUi;
  CUiEctypeJoin* m_pUiJoin;
  CUiEctypeJoinAsk* m_pUiJoinAsk;
  CUiEctypeInfo* m_pUiInfo;
  uint8_t m_ended;
  uint8_t m_endResult;
  uint32_t m_battleStart;
  uint32_t m_camp1Score;
  uint32_t m_camp2Score;
  std::vector<SEctypeQueueEntry> m_queue;
  std::unordered_map<uint32_t, SEctypeMember> m_members;
};

// The "ectype" system as the client's class; null when there is none.
CGsEctypeClt* GetGsEctypeClt();
void ResetGsEctypeCltCache();
// Makes the system the one GetGsEctypeClt answers (a test's own, not listed).
void UseGsEctypeClt(CGsEctypeClt* system);

// The seconds clock of the queue and the quit button; tests replace it (null
// puts the engine's back).
typedef uint32_t (*EctypeClock)();
void SetEctypeClock(EctypeClock clock);
uint32_t EctypeNow();

// The item client's use of an instance-entry item: with giveItem the ask
// window keeps the item's serial, then it shows.
void EctypeJoinAskShow(bool giveItem, uint32_t serial);
