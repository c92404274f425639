// The in-game stage "gs_game": current while the player is in the world.
// Its command channel is where the server's world messages enter the client:
// game-system messages go on to their systems, engine events to their
// listeners, and its own handlers move creatures, begin their actions,
// change the local player's data, create objects from serialised state,
// show bulletins, run server scripts in a closed Lua state, answer the
// security-password exchange and return to character selection. It also
// keeps the local-player pointers, reloads the role's settings and records
// the last login on Enter, and registers the in-game console commands.
//
// Failure rule: a handler answers 0 when it handled the message, 1 when the
// body was shorter than its fields (nothing further of it is applied) and -1
// for a missing local player, an unknown creature or an unreadable event;
// the dispatcher ignores the value. Hostile bodies never crash: every read
// is checked, unknown objects and systems are dropped with a line on the
// root log.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/ev_command.h"
#include "game_stage.h"
#include "local_user.h"
#include "world_creature.h"

class CGameCreature;
class CGameUser;
class EvLuaBase;

namespace ev_base {
class EvMemPacket;
}

// The stage's message ids.
enum {
  MSG_S2C_EVENT = 1113,
  MSG_S2C_SYS_EVENT = 1114,
  MSG_GAME_SYSTEM = 1,
  MSG_S2C_SERIALIZE_MODE = 1115,
  MSG_S2C_GHTTP = 1116,
  MSG_S2C_SHORTCUT = 1117,
  MSG_SYS_CLOSE_REASON = 3,
  MSG_S2C_MOVETO = 1118,
  MSG_S2C_AIR = 1126,
  MSG_S2C_ACTION_BEGIN = 1119,
  MSG_S2C_BULLETIN = 1120,
  MSG_S2C_DATA_CHANGE = 110,
  MSG_S2C_UPDATE_TEAM = 1122,
  MSG_S2C_CLIENT_RUN_SCRIPT = 1123,
  MSG_S2C_CLIENT_RUN_SCRIPTFILE = 1124,
  MSG_S2C_RETURNTO_SELECTCHAR_RET = 1125,
  MSG_S2C_OBSERVE_DATA = 1127,
  MSG_S2C_CHECK_SECURITY_PWD = 1128,
  MSG_S2C_CHECK_SECURITY_PWD_RET = 1129,
  GAME_STAGE_HANDLERS = 19,
};

class CGameStageGame : public CGameStage {
  EV_OBJECT_DECLARE(CGameStageGame)

 public:
  CGameStageGame();
  ~CGameStageGame() override;

  bool Init(ev_base::EvIni* gameConfig) override;
  void Tick(uint32_t elapsedMs) override;
  void Render(ev_graph::EvgDevice* device) override;
  void Uninit() override;
  void Enter() override;
  void Leave() override;
  void Activate(bool active) override;
  const char* GetName() const override { return "gs_game"; }
  void OnKeyDown(uint8_t key) override;
  void OnKeyUp(uint8_t key) override;

  // "cre leave world": the leaving creature no longer is the local player.
  void OnCreLeaveWorld(CGameCreature* creature);

  // The messages, public for the tests and the benchmark.
  static int32_t OnEvent(ev_base::EvMemPacket* packet);
  static int32_t OnSysEvent(ev_base::EvMemPacket* packet);
  static int32_t OnGameSystem(ev_base::EvMemPacket* packet);
  static int32_t OnSerializeMode(ev_base::EvMemPacket* packet);
  static int32_t OnGhttp(ev_base::EvMemPacket* packet);
  static int32_t OnShortcut(ev_base::EvMemPacket* packet);
  static int32_t OnCloseReason(ev_base::EvMemPacket* packet);
  static int32_t OnMoveTo(ev_base::EvMemPacket* packet);
  static int32_t OnAir(ev_base::EvMemPacket* packet);
  static int32_t OnActionBegin(ev_base::EvMemPacket* packet);
  static int32_t OnBulletin(ev_base::EvMemPacket* packet);
  static int32_t OnDataChange(ev_base::EvMemPacket* packet);
  static int32_t OnUpdateTeam(ev_base::EvMemPacket* packet);
  static int32_t OnRunScript(ev_base::EvMemPacket* packet);
  static int32_t OnRunScriptFile(ev_base::EvMemPacket* packet);
  static int32_t OnReturnToSelectChar(ev_base::EvMemPacket* packet);
  static int32_t OnObserveData(ev_base::EvMemPacket* packet);
  static int32_t OnCheckSecurityPwd(ev_base::EvMemPacket* packet);
  static int32_t OnCheckSecurityPwdRet(ev_base::EvMemPacket* packet);

  // The closed Lua state that server-sent scripts run in, with the client's
  // game and UI functions but no io, os, package, require, loadlib, dofile,
  // loadfile or debug, and a budget per run (server_script.h). Made on first
  // use, kept for the stage's life.
  static EvLuaBase* GetServerScript();
  static void DestroyServerScript();
  // Whether a server-named file may run: a relative path under one of the
  // script folders ("script/" of the client, of the language or of the
  // common folder), without "..".
  static bool IsServerScriptFileAllowed(const std::string& name);

  // The per-role settings path of Enter, or "" when a server-sent name
  // would leave the account folder (a separator, "." or "..").
  static std::string RoleSettingsPath(const std::string& account, const std::string& server,
                                      const std::string& role);

 private:
  void RegisterConsoleCommands();
  void UnregisterConsoleCommands();
};

// The placing rule of "s2c_moveto" and BeginCreatureAction.
constexpr float kPlaceDistance = 256.0f;
// "s2c_air": another creature is placed past this 3-D distance, the local
// player past this planar distance from its entry position.
constexpr float kAirPlaceDistance = 500.0f;
constexpr float kAirUserPlaceDistance = 1000.0f;

// The speed-delta rule of "s2c_air": the flyer's point index against the
// server's, and whether the flyer is behind.
int8_t AirSpeedDelta(int8_t delta, uint16_t ownIndex, uint16_t serverIndex, bool behind);

// Console commands of the stage (game_stage_game_cmds.cpp).
bool ConsolePos(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsoleStartRecord(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsoleEndRecord(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsoleExec(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsoleShortcut(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsoleEquip(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsoleStat(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
bool ConsoleShow(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output);
// The recording state the creature keeps.
struct SPathRecord;
SPathRecord& PathRecordOf(CGameCreature* creature);
