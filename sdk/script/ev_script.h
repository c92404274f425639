// The script manager engine and the script objects it owns. Every Lua script
// of the client is an EvLuaScript made by EvScriptMgr::CreateScript; the
// manager's tick advances each script, and each script its threads.
#pragma once

#include <cstdint>

#include "base/core/ev_engine.h"

namespace ev_base {
class EvIni;
class EvFile;
class EvLog;
}  // namespace ev_base

class EvScript;
class EvLuaBase;

// A link of an intrusive, doubly linked list whose payload is a script. A
// node unlinks in constant time, whichever list holds it.
struct EvScriptListNode {
  EvScriptListNode* m_pPrev = nullptr;
  EvScriptListNode* m_pNext = nullptr;
  EvScript* m_pPayload = nullptr;

  bool IsLinked() const { return m_pPrev != nullptr; }
  void Unlink();
};

// Creation-ordered list of scripts (the manager's scripts, a script's threads).
class EvScriptList {
 public:
  EvScriptList();
  // Leaves the payloads alone; their nodes are only unlinked.
  ~EvScriptList();
  EvScriptList(const EvScriptList&) = delete;
  EvScriptList& operator=(const EvScriptList&) = delete;

  void PushBack(EvScriptListNode* node);
  // Null when empty / at the end.
  EvScriptListNode* First() const;
  EvScriptListNode* Next(const EvScriptListNode* node) const;
  bool IsEmpty() const { return m_head.m_pNext == &m_head; }
  int Count() const;

 private:
  EvScriptListNode m_head;  // sentinel of the circular chain
};

// Abstract script object: a name and the node that links it into its owner.
class EvScript {
 public:
  enum { NAME_SIZE = 128 };

  EvScript();
  EvScript(const EvScript&) = delete;
  EvScript& operator=(const EvScript&) = delete;
  // Unlinks the node from whatever list holds it.
  virtual ~EvScript();
  // Elapsed milliseconds since the last update; the base does nothing.
  virtual void Update(uint32_t elapsed);

  const char* GetName() const { return m_szName; }
  // Keeps at most 127 characters.
  void SetName(const char* name);
  EvScriptListNode* GetListNode() { return &m_node; }

 protected:
  char m_szName[NAME_SIZE];
  EvScriptListNode m_node;
};

// Script kinds.
enum {
  EV_SCRIPT_KIND_LUA = 0,
  EV_SCRIPT_KIND_NONE = 255,
};

// The engine named "EvScriptMgr", created by class name from the engine
// ini's [base.engine] (an item such as  script = "local,EvScriptMgr") and
// started from its section [script]:
//   language = "lua"   (exactly; anything else is an unknown type)
//   log = false        (required)
class EvScriptMgr : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(EvScriptMgr)

 public:
  EvScriptMgr();
  ~EvScriptMgr() override;

  const char* GetName() const override;
  bool Init(ev_base::EvIni& ini) override;
  // Deletes every script, then logs "script engine shutdown Ok".
  void Shutdown() override;
  // Updates every script, first created first.
  void Tick(int elapsed) override;
  bool WantsTick() override;

  // Null (and a log line) until Init has succeeded.
  EvLuaBase* CreateScript();
  void DestroyScript(EvLuaBase* script);

  int GetScriptCount() const { return m_nScriptCount; }
  uint32_t GetScriptKind() const { return m_nScriptKind; }
  bool GetLogSwitch() const { return m_bLog; }
  // The scripts in creation order: the first, then each one's next; null at the end.
  EvScript* FirstScript() const;
  EvScript* NextScript(EvScript* script) const;

 private:
  uint32_t m_nScriptKind;
  bool m_bLog;
  int32_t m_nScriptCount;
  EvScriptList m_scripts;
};

// The whole file read through the engine file system and terminated with a
// zero byte, or null when it cannot be opened or read completely. *length,
// when given, receives the byte count without the terminator.
char* EvScript_ReadFileText(const char* path, int* length = nullptr);
void EvScript_FreeFileText(char* text);

// The engine file system scripts read through: the base object's, or plain
// files before the base has one.
ev_base::EvFile* EvScript_FileSystem();
// The base object's root log, or null before the base has started.
ev_base::EvLog* EvScript_Log();
