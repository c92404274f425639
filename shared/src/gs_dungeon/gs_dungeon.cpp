#include "shared/gs_dungeon/gs_dungeon.h"

#include <algorithm>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_unicode.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"

bool DungeonEnable = false;
bool DungeonDebug = false;
int32_t DungeonTeamCreateNeedLevel = 30;
int32_t DungeonTeamScoreClearWeekDay = 0;
int32_t DungeonTeamScoreClearClock = 0;
int32_t DungeonTeamMaxMemberCount = 10;
int32_t DungeonTeamWeekBonusCount_PvP = 10;
int32_t DungeonTeamWeekBonusCount_PvE = 10;

namespace {

CGsDungeon* s_pGsDungeon = nullptr;

bool ReadBool(EvLuaBase* script, const char* name) {
  const EvScriptVar& value = script->GetScriptVar(name);
  return value.GetKind() == EV_SCRIPTVAR_BOOL && value.GetBool();
}

int32_t ReadInt(EvLuaBase* script, const char* name) {
  const EvScriptVar& value = script->GetScriptVar(name);
  return value.GetKind() == EV_SCRIPTVAR_NUMBER ? EvScript_DoubleToInt32(value.GetNumber()) : 0;
}

CGameUser* AsUser(CGameCreature* creature) {
  return creature && creature->IsUser() ? static_cast<CGameUser*>(creature) : nullptr;
}

}  // namespace

CGsDungeon::CGsDungeon() : m_pTable(nullptr), m_pConfig(nullptr) {}

CGsDungeon::~CGsDungeon() {
  if (s_pGsDungeon == this) s_pGsDungeon = nullptr;
  Exit();
}

bool CGsDungeon::Init(ev_base::EvIni* ini) {
  (void)ini;
  ev_base::EvLog* log = RootLog();
  CGameScriptRegMgr* reg = GetGameScriptRegMgr();
  if (reg) {
    // A second start (a test's) must not give every later script the
    // functions twice over.
    const auto& functions = reg->GetFunctions();
    if (std::find(functions.begin(), functions.end(), &RegisterDungeonScriptFunctions) == functions.end())
      reg->AddRegisterFunction(&RegisterDungeonScriptFunctions);
  }
  if (!LoadDungeonTable()) return false;
  if (m_pConfig) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pConfig);
    m_pConfig = nullptr;
  }
  EvScriptMgr* mgr = ScriptMgr();
  m_pConfig = mgr ? mgr->CreateScript() : nullptr;
  if (!m_pConfig || !m_pConfig->DoFile(GetLocalizeCommonFile("dungeon/dungeon_config.lua").c_str())) {
    if (log) log->Error("[CGsDungeon::Init] Load dungeon.lua ERROR!\n");
    return false;
  }
  if (reg) reg->RegisterAll(m_pConfig);
  DungeonEnable = ReadBool(m_pConfig, "DungeonEnable");
  DungeonDebug = ReadBool(m_pConfig, "DungeonDebug");
  DungeonTeamCreateNeedLevel = ReadInt(m_pConfig, "DungeonTeamCreateNeedLevel");
  DungeonTeamScoreClearWeekDay = ReadInt(m_pConfig, "DungeonTeamScoreClearWeekDay");
  DungeonTeamScoreClearClock = ReadInt(m_pConfig, "DungeonTeamScoreClearClock");
  DungeonTeamMaxMemberCount = ReadInt(m_pConfig, "DungeonTeamMaxMemberCount");
  DungeonTeamWeekBonusCount_PvP = ReadInt(m_pConfig, "DungeonTeamWeekBonusCount_PvP");
  DungeonTeamWeekBonusCount_PvE = ReadInt(m_pConfig, "DungeonTeamWeekBonusCount_PvE");
  return true;
}

void CGsDungeon::Exit() {
  if (m_pConfig) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pConfig);
    m_pConfig = nullptr;
  }
  delete m_pTable;
  m_pTable = nullptr;
}

bool CGsDungeon::LoadDungeonTable() {
  if (m_pTable) {
    if (!m_byId.empty()) return false;
    delete m_pTable;
    m_pTable = nullptr;
  }
  m_pTable = new CGameResTableDungeon();
  if (!m_pTable->Load(GetLocalizeCommonFile("dungeon/dungeons.csv").c_str(), false, &LanFind, "table")) {
    if (ev_base::EvLog* log = RootLog()) log->Error("初始化 [Dungeon] 表格出错\n");
    return false;
  }
  return true;
}

CDungeonClass* CGsDungeon::FindDungeonClass(int32_t id) const { return m_pTable ? m_pTable->Find(id) : nullptr; }

CDungeonClass* CGsDungeon::FindDungeonClassByName(const char* name) const {
  if (!m_pTable || !name) return nullptr;
  const size_t length = strlen(name);
  for (const auto& entry : m_pTable->GetIdIndex())
    if (entry.second->m_name.size() == length && memcmp(entry.second->m_name.data(), name, length) == 0)
      return entry.second;
  return nullptr;
}

CGsDungeon::ClassIterator CGsDungeon::DungeonClassBegin() const {
  static const CGameResTable<CDungeonClass>::IdIndex kNone;
  return m_pTable ? m_pTable->GetIdIndex().begin() : kNone.begin();
}

CGsDungeon::ClassIterator CGsDungeon::DungeonClassEnd() const {
  static const CGameResTable<CDungeonClass>::IdIndex kNone;
  return m_pTable ? m_pTable->GetIdIndex().end() : kNone.end();
}

void CGsDungeon::RegisterDungeon(CDungeon* dungeon) {
  if (!dungeon || m_byId.count(dungeon->m_objectId)) return;
  m_byKey[dungeon->m_key] = dungeon;
  m_byId[dungeon->m_objectId] = dungeon;
}

void CGsDungeon::UnregisterDungeon(CDungeon* dungeon) {
  if (!dungeon) return;
  auto it = m_byId.find(dungeon->m_objectId);
  if (it == m_byId.end()) return;
  m_byKey.erase(dungeon->m_key);
  m_byId.erase(it);
}

CDungeon* CGsDungeon::FindDungeon(int32_t objectId) const {
  if (objectId == 0) return nullptr;
  auto it = m_byId.find(objectId);
  return it == m_byId.end() ? nullptr : it->second;
}

CDungeon* CGsDungeon::FindDungeonByKey(int64_t key) const {
  if (key == 0) return nullptr;
  auto it = m_byKey.find(key);
  return it == m_byKey.end() ? nullptr : it->second;
}

CDungeon* CGsDungeon::FindCreatureDungeon(int32_t objectId) const {
  CGameCreature* creature = FindWorldCreature(static_cast<uint32_t>(objectId));
  return creature ? FindDungeon(creature->m_curDungeon) : nullptr;
}

int32_t CGsDungeon::CountDungeons(int32_t classId) const {
  if (classId == 0) return static_cast<int32_t>(m_byId.size());
  int32_t count = 0;
  for (const auto& entry : m_byId)
    if (entry.second->m_classId == classId && entry.second->m_beginTime != 0) ++count;
  return count;
}

void CGsDungeon::RegisterTeam(CDungeonTeam* team) {
  if (team) m_teams[team->m_teamId] = team;
}

void CGsDungeon::UnregisterTeam(CDungeonTeam* team) {
  if (!team) return;
  auto it = m_teams.find(team->m_teamId);
  if (it != m_teams.end() && it->second == team) m_teams.erase(it);
}

CDungeonTeam* CGsDungeon::FindTeam(int64_t teamId) const {
  auto it = m_teams.find(teamId);
  return it == m_teams.end() ? nullptr : it->second;
}

CDungeonTeam* CGsDungeon::FindTeamByName(const char* name) const {
  if (!name) return nullptr;
  for (const auto& entry : m_teams)
    if (entry.second->m_name == name) return entry.second;
  return nullptr;
}

CDungeonTeam* CGsDungeon::GetUserTeam(CGameCreature* creature) const {
  CGameUser* user = AsUser(creature);
  return user ? FindTeam(user->m_dungeonTeam) : nullptr;
}

SDungeonTeamMember* CGsDungeon::GetUserTeamMember(CGameCreature* creature) const {
  CDungeonTeam* team = GetUserTeam(creature);
  return team ? team->FindMember(static_cast<CGameUser*>(creature)->m_dbid) : nullptr;
}

// ---- team rules --------------------------------------------------------------------------

bool CGsDungeon::CanCreateTeam(const char* name, CGameCreature* creature) {
  m_strLastError.clear();
  CGameUser* user = AsUser(creature);
  if (!user) return false;
  if (user->m_dungeonTeam != 0 || GetUserTeam(user)) {
    m_strLastError = LanFind("dteam_already_joined_one");
    return false;
  }
  if (user->GetData().m_level < DungeonTeamCreateNeedLevel) {
    char text[2048];
    if (FormatBufInt(text, sizeof text, LanFind("dteam_create_userlev"), DungeonTeamCreateNeedLevel) < 0)
      text[0] = '\0';
    m_strLastError = text;
    return false;
  }
  const size_t length = name ? strlen(name) : 0;
  bool valid = length >= 1 && length <= 16;
  for (size_t i = 0; valid && i < length;) {
    const uint8_t byte = static_cast<uint8_t>(name[i]);
    if (EvIsDBCSLeadByte(byte)) {
      i += 2;
      continue;
    }
    const signed char c = static_cast<signed char>(byte);
    valid = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    ++i;
  }
  if (!valid) {
    m_strLastError = LanFind("dteam_create_nameinvalid");
    return false;
  }
  if (FindTeamByName(name)) {
    m_strLastError = LanFind("dteam_create_namesame");
    return false;
  }
  return true;
}

bool CGsDungeon::CanDestroyTeam(CGameCreature* creature) {
  m_strLastError.clear();
  SDungeonTeamMember* member = GetUserTeamMember(creature);
  if (!member) {
    m_strLastError = LanFind("dteam_no_team");
    return false;
  }
  CDungeonTeam* team = member->team ? member->team : GetUserTeam(creature);
  if (team->m_leader != static_cast<CGameUser*>(creature)->m_dbid) {
    m_strLastError = LanFind("dteam_error1");
    return false;
  }
  if (static_cast<int64_t>(EvNowTime) < static_cast<int64_t>(team->m_createTime) + DUNGEON_TEAM_DESTROY_DELAY) {
    m_strLastError = LanFind("msg_dungeonteam_destroy_err1");
    return false;
  }
  CGameWorld* world = GetGameWorld();
  for (int64_t roleId : team->GetMemberOrder()) {
    CGameUser* user = world ? world->FindUserByDbId(static_cast<uint64_t>(roleId)) : nullptr;
    if (user && user->m_curDungeon != 0) {
      m_strLastError = LanFind("dteam_destroy_error1");
      return false;
    }
  }
  return true;
}

bool CGsDungeon::CanInviteToTeam(CGameCreature* creature, CGameCreature* other) {
  m_strLastError.clear();
  SDungeonTeamMember* member = GetUserTeamMember(creature);
  if (!member) {
    m_strLastError = LanFind("dteam_no_team");
    return false;
  }
  if (member->official <= 9) {
    m_strLastError = LanFind("dteam_error1");
    return false;
  }
  if (!other) return false;
  CGameUser* invited = AsUser(other);
  if (invited && (invited->m_dungeonTeam != 0 || GetUserTeam(invited))) {
    m_strLastError = LanFind("dteam_other_alr_joinedone");
    return false;
  }
  return true;
}

// ---- accessors ---------------------------------------------------------------------------

CGsDungeon* FindGsDungeon() {
  if (s_pGsDungeon) return s_pGsDungeon;
  s_pGsDungeon = FindGameSystemAs<CGsDungeon>("dungeon");
  return s_pGsDungeon;
}

CGsDungeon* GetGsDungeon() {
  CGsDungeon* system = FindGsDungeon();
  if (!system) EvAssertFailed("pGsDungeon", "..\\shared\\gs_dungeon\\gs_dungeon", 57);
  return system;
}

void ResetGsDungeonCache() { s_pGsDungeon = nullptr; }

int32_t GetDungeonTeamMaxMemberCount() { return DungeonTeamMaxMemberCount; }
