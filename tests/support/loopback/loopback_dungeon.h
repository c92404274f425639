// The loopback server's dungeon share ("dungeon=1"): right after game entry,
// through "dungeon", the player's dungeon team (the player leading, the team
// share's other member as sub-leader and kLoopbackDungeonRookie), a join of
// kLoopbackDungeonNewbie and the leave of kLoopbackDungeonRookie, both rank
// lists, the matching state, the running dungeon with the player and the
// other member against kLoopbackDungeonRival, a message, a room request, a
// bulletin and an invitation. A matching-state query is answered with the state and two
// dictionary updates (the player's kills by key, the dungeon's dictionary
// without one), the message again and the bulletin; team-data and rank queries with the team and the list. The
// client's requests are kept with every other request it sends.
#pragma once

#include <cstdint>

enum : int32_t {
  LOOPBACK_DUNGEON_ID = 7,
  LOOPBACK_DUNGEON_CLASS = 1,  // the sample table's arena
  LOOPBACK_DUNGEON_ROOM = 55,
  LOOPBACK_DUNGEON_KILLS = 4,  // the player's kills after the update
  // kLoopbackTeamFriendName, on the player's side, has more kills and has left the
  // dungeon (state flag 0): the score list shows it first, greyed.
  LOOPBACK_DUNGEON_FRIEND_KILLS = 5,
};
enum : int64_t {
  LOOPBACK_DUNGEON_TEAM = 0x7100000001LL,
  LOOPBACK_DUNGEON_FRIEND = 880001,
  LOOPBACK_DUNGEON_ROOKIE = 880002,
  LOOPBACK_DUNGEON_NEWBIE = 880003,
};
extern const char kLoopbackDungeonTeamName[];
extern const char kLoopbackDungeonMessage[];
extern const char kLoopbackDungeonBulletin[];
// The member who leaves the team, the one who joins it, the other side's
// fighter, and the player
// who invites the player into his team, with that team's name.
extern const char kLoopbackDungeonRookie[];
extern const char kLoopbackDungeonNewbie[];
extern const char kLoopbackDungeonRival[];
extern const char kLoopbackDungeonInviter[];
extern const char kLoopbackDungeonInviterTeam[];
