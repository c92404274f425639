// The in-game console commands: the player's position, walk-path sample
// recording, a script that may call back into the console and the chat,
// the action bar, statistics and bounding boxes.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_chat/gs_chat_clt.h"
#include "present/present_scene.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_scene/scene_position.h"
#include "present/present.h"
#include "ui/ui_shortcut.h"
#include "ui/ui_layer_world.h"

namespace {

void Reply(const ev_base::SmartPtr<ev_base::EvLog>& output, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void Reply(const ev_base::SmartPtr<ev_base::EvLog>& output, const char* format, ...) {
  if (!output.Get()) return;
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  output.Get()->Info("%s", text);
}

const char kPathFile[] = "path_node.txt";
const char* const kDirectionFiles[8] = {"forward.txt",      "back.txt",          "left.txt",      "right.txt",
                                        "forward_left.txt", "forward_right.txt", "back_left.txt", "back_right.txt"};
const float kSampleDistance = 40.0f;
const float kEndDistance = 20.0f;

// The recorder writes a node after this far and this long.
const float kRecordDistance = 200.0f;
const uint32_t kRecordSeconds = 5;
// Lines end as the level tools read them.
const char kLineBreak[] = "\r\n";

void ToTile(float x, float y, int32_t* tx, int32_t* ty) {
  if (!CurrentSceneWorldToTile(x, y, tx, ty)) {
    *tx = static_cast<int32_t>(x / 20.0f);
    *ty = static_cast<int32_t>(y / 20.0f);
  }
}

void WritePoint(FILE* file, float x, float y) {
  int32_t tx = 0, ty = 0;
  ToTile(x, y, &tx, &ty);
  fprintf(file, "%d %d;", tx, ty);
}

EvVector3 Normalised(const EvVector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length <= 0.0f) return EvVector3(0, 0, 0);
  return EvVector3(v.x / length, v.y / length, v.z / length);
}
EvVector3 Add(const EvVector3& a, const EvVector3& b, float k) {
  return EvVector3(a.x + b.x * k, a.y + b.y * k, a.z + b.z * k);
}
// The direction crossed with (0, 0, 1).
EvVector3 Side(const EvVector3& d) { return EvVector3(d.y, -d.x, 0.0f); }

// The eight points around a position, in the order of kDirectionFiles.
void EightPoints(const EvVector3& position, const EvVector3& direction, EvVector3 out[8]) {
  const EvVector3 d = Normalised(direction);
  const EvVector3 side = Side(d);
  const EvVector3 front = Add(position, d, kSampleDistance);
  const EvVector3 back = Add(position, d, -kSampleDistance);
  const EvVector3 left = Add(position, side, -kSampleDistance);
  const EvVector3 right = Add(position, side, kSampleDistance);
  out[0] = front;
  out[1] = back;
  out[2] = left;
  out[3] = right;
  out[4] = Add(left, d, kSampleDistance);
  out[5] = Add(right, d, kSampleDistance);
  out[6] = Add(left, d, -kSampleDistance);
  out[7] = Add(right, d, -kSampleDistance);
}

// Appends each point (and the line break when asked) to its direction file;
// a file that does not open is said in the chat and the next one follows.
void WriteDirectionFiles(const EvVector3 points[8], bool withPoints, bool lineBreak, const char* failure) {
  for (int i = 0; i < 8; ++i) {
    FILE* file = fopen(kDirectionFiles[i], "ab");
    if (!file) {
      ChatSystemMessage(failure, CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
      continue;
    }
    if (withPoints) WritePoint(file, points[i].x, points[i].y);
    if (lineBreak) fputs(kLineBreak, file);
    fclose(file);
  }
}

// The one writer of the node files: the node (when asked) and the line break
// (when asked) to the open path file, then the eight points around the
// position to their files. Answers the tile of the node.
void WriteNodes(FILE* pathFile, CGameUser* user, bool withPoints, bool lineBreak, const char* failure, int32_t* tx,
                int32_t* ty) {
  const EvVector3& p = user->m_position;
  ToTile(p.x, p.y, tx, ty);
  if (withPoints) WritePoint(pathFile, p.x, p.y);
  if (lineBreak) fputs(kLineBreak, pathFile);
  EvVector3 points[8];
  if (withPoints) EightPoints(p, user->m_direction, points);
  WriteDirectionFiles(points, withPoints, lineBreak, failure);
}

void RememberNode(CGameUser* user, SPathRecord& record, uint32_t time) {
  record.lastTime = time;
  record.last[0] = user->m_position.x;
  record.last[1] = user->m_position.y;
  record.last[2] = user->m_position.z;
}

int ClientExec(lua_State* L) {
  const char* text = luaL_checkstring(L, 1);
  if (g_pEvBase) g_pEvBase->ExecuteCommand(text, ev_base::SmartPtr<ev_base::EvLog>());
  return 0;
}

int ServerExec(lua_State* L) {
  const char* text = luaL_checkstring(L, 1);
  SendChatMessage(text);
  return 0;
}

}  // namespace

SPathRecord& PathRecordOf(CGameCreature* creature) { return creature->m_pathRecord; }

void RecordPathNodeOnTick(CGameCreature* creature) {
  if (!creature || !creature->IsUser()) return;
  CGameUser* user = static_cast<CGameUser*>(creature);
  SPathRecord& record = user->m_pathRecord;
  if (!record.recording || EvNowTime < record.lastTime + kRecordSeconds) return;
  if (user->GetDistance2D(record.last[0], record.last[1]) < kRecordDistance) return;
  FILE* file = fopen(kPathFile, "ab");
  if (!file) {
    ChatSystemMessage("文件打开失败: path_node.txt", CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
    return;
  }
  int32_t tx = 0, ty = 0;
  WriteNodes(file, user, true, false, "文件打开失败", &tx, &ty);
  fclose(file);
  RememberNode(user, record, EvNowTime);
  char text[64];
  snprintf(text, sizeof text, "%d %d; be recorded", tx, ty);
  ChatSystemMessage(text, CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
}

bool ConsolePos(EvCommandArgs*, ev_base::SmartPtr<ev_base::EvLog> output) {
  CGameUser* user = GetUser2();
  if (!user || !CurrentSceneExists()) {
    Reply(output, "pos = cannot get");
    return true;
  }
  const EvVector3& p = user->m_position;
  int32_t tx = 0, ty = 0;
  CurrentSceneWorldToTile(p.x, p.y, &tx, &ty);
  float height = 0.0f;
  if (!CurrentSceneGroundHeight(p.x, p.y, &height)) height = 0.0f;
  Reply(output, "pos = (%d, %d)  (%d, %d, %d)", tx, ty, ScenePositionToInt(p.x), ScenePositionToInt(p.y),
        ScenePositionToInt(height));
  return true;
}

bool ConsoleStartRecord(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output) {
  if (args && args->count != 0) return false;
  CGameUser* user = GetUser2();
  if (!user) return true;
  SPathRecord& record = user->m_pathRecord;
  if (record.recording) {
    Reply(output, "Already started recording");
    return false;
  }
  FILE* file = fopen(kPathFile, "ab");
  if (!file) {
    ChatSystemMessage("Failure to open file: path_node.txt", CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
    return false;
  }
  Reply(output, "start : path_node.txt");
  if (CurrentSceneExists()) {
    int32_t tx = 0, ty = 0;
    WriteNodes(file, user, true, false, "Failure to open file", &tx, &ty);
    Reply(output, "(%d, %d) be recorded", tx, ty);
    record.recording = true;
    RememberNode(user, record, static_cast<uint32_t>(EvGetTime()));
  }
  fclose(file);
  return true;
}

bool ConsoleEndRecord(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output) {
  if (args && args->count != 0) return false;
  CGameUser* user = GetUser2();
  if (!user || !user->m_pathRecord.recording) {
    Reply(output, "No start recording");
    return false;
  }
  SPathRecord& record = user->m_pathRecord;
  record.recording = false;
  record.lastTime = 0;
  FILE* file = fopen(kPathFile, "ab");
  if (!file) {
    Reply(output, "Failure to open file: path_node.txt");
    return false;
  }
  if (user->GetScene()) {
    const bool far = user->GetDistance2D(record.last[0], record.last[1]) > kEndDistance;
    int32_t tx = 0, ty = 0;
    WriteNodes(file, user, far, true, "Failure to open file", &tx, &ty);
    if (far) Reply(output, "(%d, %d) be recorded", tx, ty);
    record.last[0] = 0;
    record.last[1] = 0;
    Reply(output, "end : path_node.txt");
  }
  fclose(file);
  return true;
}

bool ConsoleExec(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output) {
  if (!args || args->count != 1) {
    Reply(output, "exec filename");
    return true;
  }
  EvScriptMgr* manager = static_cast<EvScriptMgr*>(GetEvScriptMgr());
  EvLuaBase* script = manager ? manager->CreateScript() : nullptr;
  if (!script) return true;
  if (!script->DoString(args->args[0])) {
    Reply(output, "Load script '%s' Failed\n", args->args[0]);
    manager->DestroyScript(script);
    return true;
  }
  lua_State* L = script->GetLuaState();
  EvLua_PushCFunction(L, &ClientExec);
  EvLua_SetGlobal(L, "ClientExec");
  EvLua_PushCFunction(L, &ServerExec);
  EvLua_SetGlobal(L, "ServerExec");
  if (const char* error = CallScriptFunc(script, "Exec", "")) Reply(output, "Exec script error: %s\n", error);
  manager->DestroyScript(script);
  return true;
}

bool ConsoleShortcut(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output) {
  if (!args || args->count <= 0) {
    Reply(output, "Shortcut [skill/skillex/item/itemex/misc]");
    return true;
  }
  if (!GetUiLayerWorld()) return true;
  struct SSub {
    const char* name;
    int (CUiShortcut::*put)(uint16_t, int, int);
    const char* usage;
  };
  static const SSub kSubs[] = {
      {"skill", &CUiShortcut::SetSkillShortcut, "Shortcut skill skillID page index"},
      {"skillex", &CUiShortcut::SetSkillShortcutAt, "Shortcut skill skillID row col"},
      {"item", &CUiShortcut::SetItemShortcut, "Shortcut item itemID page index"},
      {"itemex", &CUiShortcut::SetItemShortcutAt, "Shortcut itemex itemID row col"},
      {"misc", &CUiShortcut::SetMiscShortcut, "Shortcut misc miscID page index"},
  };
  for (const SSub& sub : kSubs) {
    if (strcmp(args->args[0], sub.name) != 0) continue;
    if (args->count != 4) {
      Reply(output, "%s", sub.usage);
      return true;
    }
    (GetUiShortcut()->*sub.put)(static_cast<uint16_t>(atoi(args->args[1])), atoi(args->args[2]), atoi(args->args[3]));
    return false;
  }
  return false;
}

bool ConsoleEquip(EvCommandArgs*, ev_base::SmartPtr<ev_base::EvLog>) { return false; }

bool ConsoleStat(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog>) {
  if (!args || args->count < 2) return true;
  if (strcmp(args->args[0], "char") == 0) {
    const char* value = args->args[1];
    CPresent::SetStat(strcmp(value, "on") == 0 || strcmp(value, "true") == 0 || strcmp(value, "1") == 0);
  }
  return true;
}

bool ConsoleShow(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> output) {
  if (!args || args->count != 1) {
    Reply(output, "show [boundbox]");
    return true;
  }
  if (strcmp(args->args[0], "boundbox") == 0) {
    if (EvEngineActor* actors = EvEngineActor_Get()) actors->m_bShowBoxes = !actors->m_bShowBoxes;
  }
  return true;
}

void CGameStageGame::RegisterConsoleCommands() {
  ev_base::EvCommandMgrInst* commands = g_pEvBase ? g_pEvBase->GetCommandMgr() : nullptr;
  if (!commands) return;
  commands->RegisterCommand("pos", ConsolePos, "显示玩家所在位置", 0);
  commands->RegisterCommand("startrecord", ConsoleStartRecord, "开始录制", 0);
  commands->RegisterCommand("endrecord", ConsoleEndRecord, "结束录制", 0);
  commands->RegisterCommand("exec", ConsoleExec, "执行脚本", 0);
  commands->RegisterCommand("Shortcut", ConsoleShortcut, "设置快捷栏", 0);
  commands->RegisterCommand("Equip", ConsoleEquip, "装备", 0);
  commands->RegisterCommand("stat", ConsoleStat, "Stat", 0);
  commands->RegisterCommand("show", ConsoleShow, "bound box", 0);
}

void CGameStageGame::UnregisterConsoleCommands() {
  ev_base::EvCommandMgrInst* commands = g_pEvBase ? g_pEvBase->GetCommandMgr() : nullptr;
  if (!commands) return;
  for (const char* name : {"pos", "startrecord", "endrecord", "exec", "Shortcut", "Equip", "stat", "show"})
    commands->UnregisterCommand(name);
}
