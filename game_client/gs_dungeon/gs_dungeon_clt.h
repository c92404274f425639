// The client's dungeon system ("dungeon" in [game system]): the client's
// copies of the running dungeon the player is in and of the player's dungeon
// team with the two team rank lists, all kept from the server's events; the
// dungeon panels (messages, bulletin, score list, kill label), the room
// request box, the team invitation box or reminder, and the dungeon-team
// operator with its three windows. Its whole protocol is engine events: the
// server's arrive through the class event table, requests leave as remote
// events through its network sender.
//
// Failure rule: an event naming a dungeon, actor, class, team or member the
// client does not know changes nothing; a packet that is cut short keeps
// what was read before the fault (a single dictionary value is stored only
// when it read whole). Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "net_notify.h"
#include "shared/gs_dungeon/gs_dungeon.h"
#include "ui/evui_event.h"

namespace ev_base {
class EvIni;
class EvMemPacket;
}  // namespace ev_base
class CUiDungeons;
class CDungeonTeamOperator_Clt;

class CGsDungeonClt : public CGsDungeon, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CGsDungeonClt)

 public:
  CGsDungeonClt();
  ~CGsDungeonClt() override;

  using CGsDungeon::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override;
  void Exit() override;
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, -1; }

  // The running dungeon of the local player; null outside one.
  CDungeon* FindUserDungeon() const;
  CUiDungeons* GetPanels() const { return m_pPanels; }
  CDungeonTeamOperator_Clt* GetOperator() const { return m_pOperator; }
  int32_t GetRoomId() const { return m_roomId; }
  int32_t GetRoomClass() const { return m_roomClass; }
  // Where "DungeonTeamSmall" is read; the client's user settings unless a
  // test sets its own.
  void SetSettings(ev_base::EvIni* ini) { m_pSettings = ini; }

  // ---- requests ----
  bool SendEnter(int32_t classId, uint8_t mode);
  bool SendQuit();
  bool SendTeamCreate(const char* name);
  bool SendTeamDestroy();
  bool SendTeamInviteByName(const char* name);
  bool SendTeamKick(int64_t roleId);
  bool SendTeamLeave();
  bool SendTeamDataQuery();
  bool SendPairQuery();
  bool SendTeamSetOfficial(int64_t roleId, int32_t office);
  bool SendTeamSetJoinState(int64_t roleId, int32_t state);
  bool SendTeamRankQuery(int32_t kind);

  // ---- the server's dungeon events ----
  void Event_DungeonBegin(int32_t value);
  void Event_DungeonEnd(int32_t dungeonId, uint8_t winner);
  void Event_DungeonData(int32_t dungeonId, ev_base::EvMemPacket* packet);
  void Event_ActorDictUpdate(int32_t objectId, ev_base::EvMemPacket* packet, const char* key);
  void Event_DungeonDictUpdate(int32_t value, ev_base::EvMemPacket* packet, const char* key);
  void Event_MsgShow(int32_t value, const char* content, bool modal, bool quitButton, uint8_t extra);
  void Event_MsgHide(int32_t value);
  void Event_RoomRequest(int32_t roomId, int32_t classId, bool flag);
  void Event_Bulletin(const char* text);
  void Event_CreKill(void* killer, void* victim);
  void OnRoomAccept(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // ---- the server's team events ----
  void Event_PairUpdate(ev_base::EvMemPacket* packet);
  void Event_TeamCreate(bool success, const char* text);
  void Event_TeamDestroy(const int64_t* teamId);
  void Event_TeamInvite(const char* first, const char* second);
  void Event_TeamResponse(bool agreed, const char* name);
  void Event_TeamUserJoined(ev_base::EvMemPacket* packet);
  void Event_TeamUserLeft(const int64_t* roleId, uint8_t reason);
  void Event_TeamData(ev_base::EvMemPacket* packet);
  void Event_TeamAttribData(ev_base::EvMemPacket* packet);
  void Event_TeamUserDataChange(ev_base::EvMemPacket* packet);
  void Event_TeamRankData(int32_t kind, ev_base::EvMemPacket* packet);

  // The invitation as a question box; the reminder's callback shows it too.
  void ShowTeamInvite(const char* first, const char* second);
  // Queues the invitation on the misc reminder bar, the two texts kept for the box.
  void AddDungeonTeamReminder(const char* first, const char* second);
  // The reminder's callback, with the two texts it keeps.
  void OnRemindRequestDungeonTeam(const std::string& first, const std::string& second);
  void OnInviteAccept(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnInviteDecline(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnInviteClosed(ui::EvUiWidget* sender, ui::SUiEvent* event);

  CNetSysEventClient m_Sender;
  // The records the client made from the server's data.
  const std::vector<CDungeon*>& GetRecords() const { return m_dungeons; }

 private:
  void RefreshTeamWindow();
  // Takes the team out of the table and deletes it.
  void DeleteTeam(CDungeonTeam* team);
  // Takes the invitation text kept with the box that fired.
  bool TakeInviteText(ui::SUiEvent* event, std::string* text);
  ev_base::EvIni* Settings() const;

  CUiDungeons* m_pPanels;                 // owned
  CDungeonTeamOperator_Clt* m_pOperator;  // owned
  int32_t m_roomId;
  int32_t m_roomClass;
  uint8_t m_roomFlag;
  ev_base::EvIni* m_pSettings;
  bool m_bSubscribed;
  // The first invitation text, per open invitation box.
  std::map<const void*, std::string> m_inviteBoxes;
  // The records the client made from the server's data; the shared tables
  // only refer to them.
  std::vector<CDungeon*> m_dungeons;
  std::set<CDungeonTeam*> m_ownedTeams;
};

// The "dungeon" system as the client's; the first call looks it up, later
// calls give the cached pointer. Null when the client has none.
CGsDungeonClt* GetGsDungeonClt();
void ResetGsDungeonCltCache();

// The score list's order of two actors: more kills first, then fewer
// deaths, then the lower actor id. A strict weak order: equal actors are
// equivalent.
bool CompareDungeonActors(const SDungeonActor& a, const SDungeonActor& b);
// The member list's order: higher office, online, higher level, lower id.
bool CompareTeamMembers(const SDungeonTeamMember* a, const SDungeonTeamMember* b);

// The local player's team and own member record; null without.
CDungeonTeam* GetCreatureDungeonTeam(CGameCreature* creature);
SDungeonTeamMember* GetUserTeamMember(CGameCreature* creature);
