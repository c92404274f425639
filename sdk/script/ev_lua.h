// Lua states of the script host: EvLuaBase owns or borrows one lua_State,
// EvLuaScript is the script the manager creates, EvLuaThread a coroutine of a
// script that waits on time, frames, positions or results.
#pragma once

#include <cstdint>
#include <vector>

#include "script/ev_script.h"

struct lua_State;
class EvScriptVar;
class EvLuaThread;
struct EvLuaCallCache;

// Result codes of the reading and writing operations.
enum {
  EV_LUA_OK = 0,
  EV_LUA_NOT_FOUND = 1,      // global of another type / no argument left
  EV_LUA_WRITE_ERROR = 2,    // not a table, or a key of another type
  EV_LUA_BAD_SLOT = 3,       // no such stack slot, or a userdata with no block
  EV_LUA_NOT_TABLE = 4,      // not a table, or a nested table failed
  EV_LUA_BAD_ARGUMENT = 0xFFFF,
};

class EvLuaBase : public EvScript {
 public:
  enum { ERROR_SIZE = 1024 };

  lua_State* GetLuaState() const { return m_pLuaState; }
  const char* GetError() const { return m_szError; }

  // Compile and run a file of the engine file system (chunk name = path);
  // results stay on the stack.
  bool DoFile(const char* path);
  // Compile and run a text; results stay on the stack.
  bool DoString(const char* text);
  // Compile and run a text; only a compile error fails and is logged.
  bool RunString(const char* text);
  // Compile without running: the function stays on top of the stack.
  bool LoadFile(const char* path);
  bool LoadString(const char* text);
  // Call the registry function `ref` without arguments or results.
  bool CallRef(int ref);

  // Global `name` in one value shared by every script and call; nil when
  // the global is missing or unreadable. Copy what you need at once.
  EvScriptVar& GetScriptVar(const char* name);
  int ReadGlobal(const char* name, EvScriptVar* value);
  int ReadStackValue(int index, EvScriptVar* value);
  int ReadTable(int index, EvScriptVar* value);
  // Stores a table value into global table `name` (a new table when null);
  // the table is left on the stack.
  int WriteGlobalTable(const char* name, const EvScriptVar& table);
  // The object that global `name` stands for (a full userdata holding it).
  int GetGlobalObject(const char* name, void** out);
  int GetTop();
  // Takes the error on top of the stack as the error text and pops it.
  void FetchError();
  // What calls by name keep between calls (the names' strings, held on a
  // thread of the state, and parsed signatures), one for a state and its
  // threads. Null without a state.
  virtual EvLuaCallCache* GetCallCache();
  // The same, without the virtual call once this object holds its cache.
  EvLuaCallCache* CallCache() { return m_pCallCache ? m_pCallCache : GetCallCache(); }
  // Frees the cache; the names it held go with the registry.
  ~EvLuaBase() override;

 protected:
  EvLuaBase();

  lua_State* m_pLuaState;
  char m_szError[ERROR_SIZE];

 private:
  EvLuaCallCache* m_pCallCache = nullptr;
};

class EvLuaScript : public EvLuaBase {
 public:
  EvLuaScript();
  // Deletes every thread, then closes the state.
  ~EvLuaScript() override;
  // Updates every thread, first created first.
  void Update(uint32_t elapsed) override;

  EvLuaThread* CreateThread();
  // Links a thread built by the caller (a subclass of EvLuaThread).
  EvScriptListNode* AttachThread(EvLuaThread* thread);
  static void DestroyThread(EvLuaThread* thread);
  void DestroyAllThreads();
  int GetThreadCount() const { return m_threads.Count(); }
  EvLuaThread* FirstThread() const;
  EvLuaThread* NextThread(EvLuaThread* thread) const;

 private:
  EvScriptList m_threads;
};

// Wait states of a script thread.
enum {
  EV_LUA_THREAD_NEW = 0,
  EV_LUA_THREAD_RUNNING = 1,
  EV_LUA_THREAD_WAIT_TIME = 2,
  EV_LUA_THREAD_WAIT_FRAME = 3,
  EV_LUA_THREAD_WAIT_POS = 4,
  EV_LUA_THREAD_WAIT_RESULT = 5,
};

// What a wait function returns to the script when its thread resumes.
enum {
  EV_LUA_RESUME_START = 0,
  EV_LUA_RESUME_TIME = 1,
  EV_LUA_RESUME_FRAME = 2,
  EV_LUA_RESUME_POS = 3,
  EV_LUA_RESUME_RESULT_OK = 4,
  EV_LUA_RESUME_RESULT_OTHER = 5,
};

class EvLuaThread : public EvLuaBase {
 public:
  explicit EvLuaThread(EvLuaScript* parent);
  ~EvLuaThread() override;
  void Update(uint32_t elapsed) override;
  // The parent script's: the coroutine shares its registry.
  EvLuaCallCache* GetCallCache() override;

  // Compile a file into the coroutine and start it at once.
  bool RunFile(const char* path);
  // Compile into a registry reference without running it.
  bool LoadFileRef(const char* path, int* outRef);
  bool LoadStringRef(const char* text, int* outRef);
  // Start the registry function `ref` in the coroutine.
  bool RunRef(int ref);
  bool Resume(int value);
  // lua_status of the coroutine.
  int GetStatus();

  // The waits the "script" library stores before it yields.
  void WaitFrames(int32_t frames);
  void WaitSeconds(int64_t seconds);
  void WaitPos(int32_t x, int32_t y);
  void WaitResult();
  // Answers a "waitret": the next update resumes with 4 for code 1, else 5.
  void SetResult(uint8_t code);

  int32_t GetWaitState() const { return m_nWaitState; }
  uint32_t GetElapsed() const { return m_nElapsed; }
  uint32_t GetDeadline() const { return m_nDeadline; }
  int32_t GetFramesLeft() const { return m_nFramesLeft; }
  int32_t GetTargetX() const { return m_nTargetX; }
  int32_t GetTargetY() const { return m_nTargetY; }
  EvLuaScript* GetParent() const { return m_pParent; }
  int GetThreadRef() const { return m_nThreadRef; }

  // The thread whose coroutine is L, as recorded in the script's globals;
  // null for a state that is no script thread.
  static EvLuaThread* FromState(lua_State* L);

 protected:
  int32_t m_nWaitState;
  uint32_t m_nElapsed;
  uint32_t m_nDeadline;
  int32_t m_nFramesLeft;
  int32_t m_nTargetX;
  int32_t m_nTargetY;
  int32_t m_nTargetZ;  // kept zero; the host does not use it
  uint8_t m_nResultCode;
  uint8_t m_bResultArrived;
  int m_nThreadRef;
  std::vector<int> m_chunkRefs;
  EvLuaScript* m_pParent;
};

// Writes the Lua call stack of L, levels 0..depth, to the root log.
void EvLua_DumpCallStack(lua_State* L, const char* title, int depth);
