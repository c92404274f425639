// The stage messages of the login road and the game stage, in two tables
// keyed by direction: the same id names one message from the client and
// another from the server (5001 is the login request one way and its answer
// the other; 1116 is an engine event from the client and a game URL request
// from the server). A message id is the u16 at the start of every packet;
// the list server alone is asked with one bare byte.
#pragma once

#include <cstdint>

enum LoopbackDirection {
  LOOPBACK_FROM_CLIENT = 0,
  LOOPBACK_FROM_SERVER = 1,
};

// The list server's request and answer byte.
enum { LOOPBACK_LIST_REQUEST = 12 };

// Client to server.
enum {
  C2S_GAME_SYSTEM = 1,
  C2A_LOGIN = 5001,
  C2A_PIN = 5002,
  C2A_SELECT_WORLD = 5004,
  C2S_LOGIN = 1102,
  C2S_ENTER_GAME = 1103,
  C2S_CREATE_CHAR = 1104,
  C2S_DELETE_CHAR = 1105,
  C2S_EVENT = 1116,
  C2S_SYS_EVENT = 1117,
  C2S_GHTTP = 1119,
  C2S_SHORTCUT = 1120,
  C2S_RETURN_TO_SELECT = 1121,
  C2S_OBSERVE = 1122,
  C2S_OBSERVE_STOP = 1123,
  C2S_SECURITY_PWD = 1124,
};

// Server to client.
enum {
  S2C_GAME_SYSTEM = 1,
  S2C_CLOSE_REASON = 3,
  S2C_DATA_CHANGE = 110,
  A2C_LOGIN_RET = 5001,
  A2C_GAME_SERVER_LIST = 5002,
  A2C_SELECT_WORLD_RET = 5003,
  A2C_REDIR = 5004,
  A2C_LOGIN_START = 5005,
  S2C_LOGIN_RET = 1101,
  S2C_LIST_CHAR = 1102,
  S2C_ENTER_GAME = 1103,
  S2C_CREATE_CHAR_RET = 1106,
  S2C_EVENT = 1113,
  S2C_SYS_EVENT = 1114,
  S2C_SERIALIZE_MODE = 1115,
  S2C_GHTTP = 1116,
  S2C_SHORTCUT = 1117,
  S2C_MOVETO = 1118,
  S2C_ACTION_BEGIN = 1119,
  S2C_BULLETIN = 1120,
  S2C_WAITING = 1121,
  S2C_UPDATE_TEAM = 1122,
  S2C_CLIENT_RUN_SCRIPT = 1123,
  S2C_CLIENT_RUN_SCRIPTFILE = 1124,
  S2C_RETURNTO_SELECTCHAR_RET = 1125,
  S2C_AIR = 1126,
  S2C_OBSERVE_DATA = 1127,
  S2C_CHECK_SECURITY_PWD = 1128,
  S2C_CHECK_SECURITY_PWD_RET = 1129,
  S2C_DEL_ACTOR_RET = 1130,
  S2C_CHAR_CHGNAME_RET = 1131,
};

// The message's name in that direction, or null for an id that direction
// does not have.
const char* LoopbackMessageName(LoopbackDirection direction, int id);
