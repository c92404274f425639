// The script registration manager: the ordered list of registration
// functions (each publishes a set of native functions into one Lua state)
// applied whole to every Lua state game code creates, before any script
// runs in it. A function appended later reaches only states registered after
// it. The manager's own first function publishes the shared script functions
// (time, logging, file text, localised text, the expression context).
//
// It also owns the process-wide preload cache of script text files, keyed by
// the unchanged path (byte-wise), filled by GlobalPreLoadFile and by the
// script functions GetFileContent and ScriptLoadFile; their texts point into
// the cached buffers until ClearPreloadedFiles.
//
// Failure rule: file failures give false or the empty text (never nil), with
// the error lines of each operation on the root log; a null state is skipped.
// Main thread only.
#pragma once

#include <vector>

#include "shared/misc/game_object.h"

class EvLuaBase;

typedef void (*GameScriptRegisterFunction)(EvLuaBase* script);

class CGameScriptRegMgr : public CGameObject {
  EV_OBJECT_DECLARE(CGameScriptRegMgr)

 public:
  CGameScriptRegMgr() {}
  ~CGameScriptRegMgr() override {}

  using CGameObject::Init;
  // Appends the shared registration functions that exist, in their order.
  virtual bool Init();
  void AddRegisterFunction(GameScriptRegisterFunction function);
  // Every function of the list, in list order, on the state.
  void RegisterAll(EvLuaBase* script);
  const std::vector<GameScriptRegisterFunction>& GetFunctions() const { return m_functions; }

 private:
  std::vector<GameScriptRegisterFunction> m_functions;
};

// The process's one manager (null before client start-up makes it).
CGameScriptRegMgr* GetGameScriptRegMgr();
void SetGameScriptRegMgr(CGameScriptRegMgr* manager);

// The shared script functions of the manager's first registration function.
void RegisterCommonScriptFunctions(EvLuaBase* script);

// ---- preload cache ----
enum { GAME_SCRIPT_FILE_MAX = 10240, GAME_SCRIPT_LANREPLACE_SIZE = 40960 };

bool GlobalPreLoadFile(const char* path);
void ClearPreloadedFiles();
// The common directory plus the name, cached; at most GAME_SCRIPT_FILE_MAX
// bytes read fresh. Never null.
const char* GetFileContent(const char* name);
// The same without a size limit and without a line for a missing file.
const char* ScriptLoadFile(const char* name);
// The text with every "$L:key$" replaced by LanFind of the key (or of
// prefix_key); the empty text on any failure. A static buffer.
const char* LanReplace(const char* text, const char* prefix);
