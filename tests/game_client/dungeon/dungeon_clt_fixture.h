// The client's dungeon system over the sample world layout with the dungeon
// frames of the fixtures (when the sample layout lacks them): the UI root,
// a manager with a stand-in "misc" system and "dungeon", a dungeon table of
// the test's, a local player, and a sender that keeps the requests. The
// frame clock is the test's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "game_client/client_test_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_dungeon/dungeon_team_clt.h"
#include "gs_dungeon/gs_dungeon_clt.h"
#include "gs_dungeon/ui_dungeons.h"

class CGameUser;

namespace dungeonclt {

extern uint32_t g_frameMs;
extern uint32_t g_frameSeconds;

// The dungeon table of the tests: 1 "Arena" (type 1, PvP, 2 to 5 actors,
// open, listed), 2 "Escort" (type 2, PvE, 1 to 1, listed, closed), 3
// "Hidden" (type 3, not listed).
extern const char kDungeonRows[];
// The message table of the tests, English texts with their arguments.
extern const char kDungeonMessages[];

// The bytes written so far as a packet to read that ends there, as the
// network hands it over; `drop` bytes are cut off the end.
ev_base::EvMemPacket Exact(const ev_base::EvMemPacket& written, int drop = 0);

// A UI folder in the working directory: the client's UI by links and, when
// the client's world layout lacks the dungeon frames, the fixture layout
// loaded after it. False when a file cannot be made.
bool MakeDungeonUi();

// The files of a client that logs in to the loopback server with the
// dungeon system listed (and a notice-log chat): the sample login script
// and actors, the system list, the test messages, the banned words and the
// sample dungeon data; the windows' last quit and query times cleared.
void PutDungeonLoopbackClient();

class DungeonCltTest : public clienttest::ClientTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the manager; false when the dungeon system's Init failed.
  bool StartDungeon(bool bannedTable = true);

  // ---- server data ----
  // A dungeon record: id, class, the two sides' actors (name, object id,
  // kills, deaths, state flag).
  struct SActor {
    std::string name;
    int32_t objectId;
    int32_t kills;
    int32_t deaths;
    uint8_t flag;
  };
  void SendDungeon(int32_t id, int32_t classId, const std::vector<SActor>& side1,
                   const std::vector<SActor>& side2, int32_t endTime = 0, uint8_t winner = 0);
  // The player is in that dungeon.
  void Enter(int32_t dungeonId);
  struct SMember {
    int64_t roleId;
    std::string name;
    uint8_t office;
    uint8_t online;
    uint8_t level;
    uint8_t joinState;
  };
  void WriteMember(ev_base::EvMemPacket& p, const SMember& m);
  // A team record with its key, read by the team-data handler.
  void SendTeam(int64_t teamId, const std::string& name, int64_t leader, const std::vector<SMember>& members);

  std::vector<std::string> SentNames() const;
  // Whether a log line holds the text.
  bool LoggedPart(const std::string& part) const;
  std::vector<std::string> Notices(int flags = 17) const;
  std::vector<std::string> Lines() const { return Notices(18); }
  ui::EvUiMessageBox* LastBox() const;
  ui::EvUiInputBox* LastInputBox() const;
  size_t VisibleBoxes() const;

  CGameSystemMgr* manager = nullptr;
  CGsDungeonClt* dungeon = nullptr;
  CUiDungeons* panels = nullptr;
  CDungeonTeamOperator_Clt* op = nullptr;
  CGameUser* me = nullptr;
  itemclt::RecordingSender sender;
  ev_base::EvIni settings;

 private:
  uint32_t (*m_realMs)() = nullptr;
  uint32_t (*m_realSeconds)() = nullptr;
};

}  // namespace dungeonclt
