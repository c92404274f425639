#include <cstring>

#include "ev_script_private.h"
#include "script/ev_lua.h"
#include "script/ev_script_var.h"

EvLuaThread::EvLuaThread(EvLuaScript* parent)
    : m_nWaitState(EV_LUA_THREAD_NEW), m_nElapsed(0), m_nDeadline(0), m_nFramesLeft(0),
      m_nTargetX(0), m_nTargetY(0), m_nTargetZ(0), m_nResultCode(0), m_bResultArrived(0),
      m_nThreadRef(LUA_NOREF), m_pParent(parent) {
  lua_State* Lp = parent ? parent->GetLuaState() : nullptr;
  if (!Lp || !lua_checkstack(Lp, 4)) return;
  lua_State* co = lua_newthread(Lp);
  if (!co) return;
  // The registry keeps the coroutine alive as long as this object.
  lua_pushvalue(Lp, -1);
  m_nThreadRef = luaL_ref(Lp, LUA_REGISTRYINDEX);
  // The wait functions find this object through the script's globals.
  lua_pushlightuserdata(Lp, co);
  lua_pushlightuserdata(Lp, this);
  lua_rawset(Lp, LUA_GLOBALSINDEX);
  // Own globals that read through to the script's: E.__index = _G, E its own metatable.
  lua_newtable(Lp);
  lua_pushvalue(Lp, -1);
  lua_setmetatable(Lp, -2);
  lua_pushliteral(Lp, "__index");
  lua_pushvalue(Lp, LUA_GLOBALSINDEX);
  lua_rawset(Lp, -3);
  lua_setfenv(Lp, -2);
  lua_pop(Lp, 1);
  m_pLuaState = co;
}

EvLuaThread::~EvLuaThread() {
  lua_State* Lp = m_pParent ? m_pParent->GetLuaState() : nullptr;
  if (Lp) {
    for (int ref : m_chunkRefs) luaL_unref(Lp, LUA_REGISTRYINDEX, ref);
    luaL_unref(Lp, LUA_REGISTRYINDEX, m_nThreadRef);
    // Forget the coroutine in the globals as well: a later coroutine at the
    // same address must not lead a wait function to this deleted object.
    if (m_pLuaState && lua_checkstack(Lp, 2)) {
      lua_pushlightuserdata(Lp, m_pLuaState);
      lua_pushnil(Lp);
      lua_rawset(Lp, LUA_GLOBALSINDEX);
    }
  }
  m_chunkRefs.clear();
  m_node.Unlink();
  m_pLuaState = nullptr;
}

EvLuaThread* EvLuaThread::FromState(lua_State* L) {
  if (!L || !lua_checkstack(L, 4)) return nullptr;
  // The key is looked up through the thread's globals, which read through
  // to the script's; only tables are followed, nothing is called.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  EvLuaThread* thread = nullptr;
  for (int hops = 0; hops < 100; ++hops) {
    lua_pushlightuserdata(L, L);
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
      thread = static_cast<EvLuaThread*>(lua_touserdata(L, -1));
      lua_pop(L, 1);
      break;
    }
    lua_pop(L, 1);
    if (!lua_getmetatable(L, -1)) break;
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 2);
      break;
    }
    lua_replace(L, -3);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  if (thread && thread->m_pLuaState != L) thread = nullptr;
  return thread;
}

bool EvLuaThread::Resume(int value) {
  lua_State* co = m_pLuaState;
  if (!co) {
    EvLua_LogError("resume script %s error: %s\n", m_szName, "no Lua state");
    return false;
  }
  m_nWaitState = EV_LUA_THREAD_RUNNING;
  if (!lua_checkstack(co, 1)) {
    EvLua_LogError("resume script %s error: %s\n", m_szName, "stack overflow");
    return false;
  }
  lua_pushnumber(co, value);
  int rc = lua_resume(co, 1);
  if (rc == 0 || rc == LUA_YIELD) {
    // What the coroutine yielded or returned is of no use here.
    lua_settop(co, 0);
    return true;
  }
  FetchError();
  EvLua_LogError("resume script %s error: %s\n", m_szName, m_szError);
  return false;
}

int EvLuaThread::GetStatus() { return m_pLuaState ? lua_status(m_pLuaState) : LUA_ERRRUN; }

bool EvLuaThread::RunFile(const char* path) {
  lua_State* co = m_pLuaState;
  int rc = EvLua_LoadFile((co && lua_checkstack(co, 2)) ? co : nullptr, path);
  if (rc < 0) return false;
  if (rc != 0) {
    FetchError();
    EvLua_LogError("run script '%s' error: %s\n", path, m_szError);
    return false;
  }
  // Named first, so that an error of the first run names the file.
  SetName(path);
  Resume(EV_LUA_RESUME_START);
  return true;
}

bool EvLuaThread::LoadFileRef(const char* path, int* outRef) {
  lua_State* co = m_pLuaState;
  int rc = EvLua_LoadFile((co && lua_checkstack(co, 2)) ? co : nullptr, path);
  if (rc < 0) return false;
  if (rc != 0) {
    FetchError();
    EvLua_LogError("load script %s error: %s\n", path, m_szError);
    return false;
  }
  int ref = luaL_ref(co, LUA_REGISTRYINDEX);
  m_chunkRefs.push_back(ref);
  if (outRef) *outRef = ref;
  SetName(path);
  return true;
}

bool EvLuaThread::LoadStringRef(const char* text, int* outRef) {
  lua_State* co = m_pLuaState;
  if (!co || !text || !lua_checkstack(co, 2)) {
    EvLua_LogError("load string %s error: %s\n", EvLua_Text(text),
                   co ? "no text" : "no Lua state");
    return false;
  }
  if (luaL_loadbuffer(co, text, strlen(text), nullptr) != 0) {
    FetchError();
    EvLua_LogError("load string %s error: %s\n", text, m_szError);
    return false;
  }
  int ref = luaL_ref(co, LUA_REGISTRYINDEX);
  m_chunkRefs.push_back(ref);
  if (outRef) *outRef = ref;
  return true;
}

bool EvLuaThread::RunRef(int ref) {
  lua_State* co = m_pLuaState;
  if (ref == -1 || !co || !lua_checkstack(co, 2)) return false;
  lua_rawgeti(co, LUA_REGISTRYINDEX, ref);
  if (lua_isfunction(co, -1)) {
    Resume(EV_LUA_RESUME_START);
    return true;
  }
  FetchError();
  EvLua_LogError("run script '%d' error: %s\n", ref, m_szError);
  return false;
}

void EvLuaThread::Update(uint32_t elapsed) {
  m_nElapsed += elapsed;
  if (!m_pLuaState || lua_status(m_pLuaState) != LUA_YIELD) return;
  switch (m_nWaitState) {
    case EV_LUA_THREAD_WAIT_TIME:
      if (m_nElapsed >= m_nDeadline) Resume(EV_LUA_RESUME_TIME);
      break;
    case EV_LUA_THREAD_WAIT_FRAME:
      // A count at or below zero is due already; it is not taken further
      // down, where the smallest count (a NaN or a huge number from the
      // script) would wrap round to the largest and never come due.
      if (m_nFramesLeft > 0) --m_nFramesLeft;
      if (m_nFramesLeft <= 0) Resume(EV_LUA_RESUME_FRAME);
      break;
    case EV_LUA_THREAD_WAIT_RESULT:
      if (m_bResultArrived == 1) {
        m_bResultArrived = 0;
        Resume(m_nResultCode == 1 ? EV_LUA_RESUME_RESULT_OK : EV_LUA_RESUME_RESULT_OTHER);
      }
      break;
    default:
      // Running, or waiting for a position that a subclass watches.
      break;
  }
}

void EvLuaThread::WaitFrames(int32_t frames) {
  m_nWaitState = EV_LUA_THREAD_WAIT_FRAME;
  m_nFramesLeft = frames;
}

void EvLuaThread::WaitSeconds(int64_t seconds) {
  m_nWaitState = EV_LUA_THREAD_WAIT_TIME;
  m_nDeadline = static_cast<uint32_t>(seconds) * 1000u + m_nElapsed;
}

void EvLuaThread::WaitPos(int32_t x, int32_t y) {
  m_nWaitState = EV_LUA_THREAD_WAIT_POS;
  m_nTargetX = x;
  m_nTargetY = y;
}

void EvLuaThread::WaitResult() {
  m_nWaitState = EV_LUA_THREAD_WAIT_RESULT;
  m_nResultCode = 0;
  m_bResultArrived = 0;
}

void EvLuaThread::SetResult(uint8_t code) {
  m_nResultCode = code;
  m_bResultArrived = 1;
}
