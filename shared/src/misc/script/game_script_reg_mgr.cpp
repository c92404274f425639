#include "shared/misc/game_script_reg_mgr.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "evplat/win32/kernel.h"
#include "script/ev_lua.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/game_script_reg.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

namespace {

CGameScriptRegMgr* g_pRegMgr = nullptr;

// Path to the whole file and its NUL; the texts handed out point into these.
std::map<std::string, std::unique_ptr<char[]>>& Cache() {
  static std::map<std::string, std::unique_ptr<char[]>> cache;
  return cache;
}

char g_szEmpty[1] = {0};

enum ReadResult { READ_OK, READ_NOT_OPENED, READ_TOO_LONG };

// Reads the whole file into the cache under path; size gets its size.
ReadResult ReadIntoCache(const std::string& path, int limit, int* size, const char** text) {
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  ev_base::EvArchive* ar = files ? files->OpenRead(path.c_str(), 0) : nullptr;
  if (!ar) return READ_NOT_OPENED;
  const int length = ar->Length();
  *size = length;
  if (length < 0 || (limit >= 0 && length > limit)) {
    files->CloseArchive(ar);
    return READ_TOO_LONG;
  }
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(length) + 1]);
  const int got = length > 0 ? ar->Serialize(buffer.get(), length) : 0;
  buffer[got > 0 ? got : 0] = 0;
  files->CloseArchive(ar);
  *text = buffer.get();
  Cache()[path] = std::move(buffer);
  return READ_OK;
}

const char* CachedOrNull(const std::string& path) {
  auto it = Cache().find(path);
  return it == Cache().end() ? nullptr : it->second.get();
}

const char* LoadCommonFile(const char* name, bool limited) {
  if (!name) return g_szEmpty;
  const std::string path = GetCommonDir() + name;
  if (const char* cached = CachedOrNull(path)) return cached;
  int size = 0;
  const char* text = g_szEmpty;
  const ReadResult r = ReadIntoCache(path, limited ? GAME_SCRIPT_FILE_MAX : -1, &size, &text);
  if (r == READ_TOO_LONG)
    if (ev_base::EvLog* log = RootLog()) log->Error("Script Read File %s Error: [%d]<==too long\n", path.c_str(), size);
  return r == READ_OK ? text : g_szEmpty;
}

// One pass of the "$L:key$" substitution; false on any failure.
bool ReplaceLanKeys(const char* text, const char* prefix, std::string* out) {
  out->clear();
  const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
  if (prefixLength > 20) return false;
  for (const char* p = text; *p;) {
    if (p[0] != '$' || p[1] != 'L' || p[2] != ':') {
      out->push_back(*p++);
      continue;
    }
    const char* key = p + 3;
    const char* end = key;
    while (*end && (std::isalnum(static_cast<unsigned char>(*end)) || *end == '_')) ++end;
    if (*end != '$' || end - key > 200) return false;
    std::string name(key, end);
    if (prefixLength) name = std::string(prefix) + "_" + name;
    const char* found = LanFind(name.c_str());
    if (!found) return false;
    out->append(found);
    p = end + 1;
  }
  return true;
}

// ---- the shared script functions ----

int NowSecond() { return static_cast<int>(EvNowTime); }
int MillisecondReal() { return static_cast<int>(timeGetTime()); }
EvLocalTime Broken(unsigned seconds) {
  EvLocalTime t;
  if (!t.SetTime(seconds)) {
    t.m_year = 1900;
    t.m_month = 1;
    t.m_day = 1;
    t.m_hour = t.m_minute = t.m_second = 0;
  }
  return t;
}
int LocalTimeYear(unsigned s) { return Broken(s).m_year; }
int LocalTimeMonth(unsigned s) { return Broken(s).m_month; }
int LocalTimeDay(unsigned s) { return Broken(s).m_day; }
int LocalTimeHour(unsigned s) { return Broken(s).m_hour; }
int LocalTimeMinute(unsigned s) { return Broken(s).m_minute; }
int LocalTimeSecond(unsigned s) { return Broken(s).m_second; }
void OutputLog(const char* text) {
  if (ev_base::EvLog* log = RootLog()) log->Info("[Script Output] %s\n", text ? text : "");
}
const char* LoadScriptString(const char* id) { return LanFind(id ? id : ""); }
const char* LanReplaceScript(const char* text, const char* prefix) { return LanReplace(text, prefix); }
SExprContent* Content() { return GetGameExpression()->GetContent(); }
unsigned GetExprContentTarget() {
  SExprContent* c = Content();
  return c->target ? static_cast<unsigned>(c->target->GetObjectId()) : 0u;
}
unsigned GetExprContentSelf() {
  SExprContent* c = Content();
  return c->self ? static_cast<unsigned>(c->self->GetObjectId()) : 0u;
}
unsigned GetExprContentItem() {
  SExprContent* c = Content();
  return c->item ? c->item->m_Serial : 0u;
}
unsigned GetExprContentSkill() { return static_cast<unsigned>(Content()->skillId); }
unsigned GetExprContentBuff() {
  SExprContent* c = Content();
  return c->buff ? static_cast<unsigned>(static_cast<uint16_t>(c->buff->m_id)) : 0u;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGameScriptRegMgr, CGameObject, 0, nullptr)

bool CGameScriptRegMgr::Init() {
  AddRegisterFunction(&RegisterCommonScriptFunctions);
  // The game systems' own registration functions that exist so far.
  int count = 0;
  const GameScriptRegFunc* funcs = GetGameScriptRegFuncs(&count);
  for (int i = 0; i < count; ++i) AddRegisterFunction(funcs[i]);
  return true;
}

void CGameScriptRegMgr::AddRegisterFunction(GameScriptRegisterFunction function) {
  if (function) m_functions.push_back(function);
}

void CGameScriptRegMgr::RegisterAll(EvLuaBase* script) {
  if (!script) return;
  for (GameScriptRegisterFunction function : m_functions) function(script);
}

CGameScriptRegMgr* GetGameScriptRegMgr() { return g_pRegMgr; }
void SetGameScriptRegMgr(CGameScriptRegMgr* manager) { g_pRegMgr = manager; }

void RegisterCommonScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  using gsbind::Publish;
  Publish(L, "NowSecond", &NowSecond);
  Publish(L, "MillisecondReal", &MillisecondReal);
  Publish(L, "LocalTimeYear", &LocalTimeYear);
  Publish(L, "LocalTimeMonth", &LocalTimeMonth);
  Publish(L, "LocalTimeDay", &LocalTimeDay);
  Publish(L, "LocalTimeHour", &LocalTimeHour);
  Publish(L, "LocalTimeMinute", &LocalTimeMinute);
  Publish(L, "LocalTimeSecond", &LocalTimeSecond);
  Publish(L, "OutputLog", &OutputLog);
  Publish(L, "GetFileContent", &GetFileContent);
  Publish(L, "LoadScriptString", &LoadScriptString);
  Publish(L, "ScriptLoadFile", &ScriptLoadFile);
  Publish(L, "LanReplace", &LanReplaceScript);
  Publish(L, "GetExprContentTarget", &GetExprContentTarget);
  Publish(L, "GetExprContentSelf", &GetExprContentSelf);
  Publish(L, "GetExprContentItem", &GetExprContentItem);
  Publish(L, "GetExprContentSkill", &GetExprContentSkill);
  Publish(L, "GetExprContentBuff", &GetExprContentBuff);
}

bool GlobalPreLoadFile(const char* path) {
  ev_base::EvLog* log = RootLog();
  const std::string key = path ? path : "";
  if (CachedOrNull(key)) {
    if (log) log->Error("[GlobalPreLoadFile] File %s Repeat\n", key.c_str());
    return false;
  }
  int size = 0;
  const char* text = nullptr;
  switch (ReadIntoCache(key, GAME_SCRIPT_FILE_MAX, &size, &text)) {
    case READ_OK:
      return true;
    case READ_NOT_OPENED:
      if (log) log->Error("[GlobalPreLoadFile] Read File %s Error\n", key.c_str());
      return false;
    case READ_TOO_LONG:
      if (log) log->Error("GlobalPreLoadFile Read File %s Error: [%d]<==too long\n", key.c_str(), size);
      return false;
  }
  return false;
}

void ClearPreloadedFiles() { Cache().clear(); }

const char* GetFileContent(const char* name) { return LoadCommonFile(name, true); }
const char* ScriptLoadFile(const char* name) { return LoadCommonFile(name, false); }

const char* LanReplace(const char* text, const char* prefix) {
  static char s_buffer[GAME_SCRIPT_LANREPLACE_SIZE];
  if (!text) return g_szEmpty;
  if (prefix && !*prefix) prefix = nullptr;
  std::string out;
  if (!ReplaceLanKeys(text, prefix, &out) || out.empty() || out.size() > GAME_SCRIPT_LANREPLACE_SIZE - 1)
    return g_szEmpty;
  std::memcpy(s_buffer, out.c_str(), out.size() + 1);
  return s_buffer;
}
