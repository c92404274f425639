#include "script/ev_script.h"

#include <cstdlib>
#include <cstring>

#include "base/data/ev_archive.h"
#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "base/core/ev_log.h"
#include "script/ev_lua.h"

// ---- lists ---------------------------------------------------------------------

void EvScriptListNode::Unlink() {
  if (!m_pPrev) return;
  m_pPrev->m_pNext = m_pNext;
  m_pNext->m_pPrev = m_pPrev;
  m_pPrev = nullptr;
  m_pNext = nullptr;
}

EvScriptList::EvScriptList() {
  m_head.m_pPrev = &m_head;
  m_head.m_pNext = &m_head;
}

EvScriptList::~EvScriptList() {
  while (!IsEmpty()) m_head.m_pNext->Unlink();
}

void EvScriptList::PushBack(EvScriptListNode* node) {
  node->Unlink();
  node->m_pPrev = m_head.m_pPrev;
  node->m_pNext = &m_head;
  m_head.m_pPrev->m_pNext = node;
  m_head.m_pPrev = node;
}

EvScriptListNode* EvScriptList::First() const {
  return IsEmpty() ? nullptr : m_head.m_pNext;
}

EvScriptListNode* EvScriptList::Next(const EvScriptListNode* node) const {
  if (!node || node->m_pNext == &m_head) return nullptr;
  return node->m_pNext;
}

int EvScriptList::Count() const {
  int n = 0;
  for (const EvScriptListNode* p = m_head.m_pNext; p != &m_head; p = p->m_pNext) ++n;
  return n;
}

// ---- script object -------------------------------------------------------------

EvScript::EvScript() {
  memset(m_szName, 0, sizeof m_szName);
  m_node.m_pPayload = this;
}

EvScript::~EvScript() { m_node.Unlink(); }

void EvScript::Update(uint32_t) {}

void EvScript::SetName(const char* name) {
  memset(m_szName, 0, sizeof m_szName);
  if (name) strncpy(m_szName, name, NAME_SIZE - 1);
}

// ---- helpers -------------------------------------------------------------------

ev_base::EvLog* EvScript_Log() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

ev_base::EvFile* EvScript_FileSystem() {
  ev_base::EvFile* fs = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  return fs ? fs : ev_base::EvFileAnsi::GetDefault();
}

char* EvScript_ReadFileText(const char* path, int* length) {
  if (length) *length = 0;
  if (!path) return nullptr;
  ev_base::EvFile* fs = EvScript_FileSystem();
  ev_base::EvArchive* ar = fs->OpenRead(path, 0);
  if (!ar) return nullptr;
  int size = ar->Length();
  char* text = nullptr;
  if (size >= 0) {
    text = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
    // A short read would hand half a script, with garbage after it, to the
    // compiler: such a file counts as unreadable.
    if (text && ar->Serialize(text, size) != size) {
      free(text);
      text = nullptr;
    }
  }
  fs->CloseArchive(ar);
  if (!text) return nullptr;
  text[size] = 0;
  if (length) *length = size;
  return text;
}

void EvScript_FreeFileText(char* text) { free(text); }

// ---- manager -------------------------------------------------------------------

EV_OBJECT_IMPLEMENT(EvScriptMgr, ev_base::EvEngine, 0, nullptr)

EvScriptMgr::EvScriptMgr() : m_nScriptKind(EV_SCRIPT_KIND_NONE), m_bLog(false), m_nScriptCount(0) {
  memset(m_szName, 0, sizeof m_szName);
  strcpy(m_szName, "EvScriptMgr");
}

EvScriptMgr::~EvScriptMgr() {
  // Shutdown normally ran already; scripts left over are not leaked.
  while (EvScriptListNode* node = m_scripts.First()) delete node->m_pPayload;
}

const char* EvScriptMgr::GetName() const { return m_szName; }

bool EvScriptMgr::Init(ev_base::EvIni& ini) {
  ev_base::EvLog* log = EvScript_Log();
  const char* language = ini.GetString("script", "language");
  if (!language) {
    if (log) log->Error("EvScriptMgr Init Failed: Read Ini Error\n");
    return false;
  }
  if (strcmp(language, "lua") != 0) {
    m_nScriptKind = EV_SCRIPT_KIND_NONE;
    if (log) log->Error("EvScriptMgr Init Failed: Unknown Script Type\n");
    return false;
  }
  m_nScriptKind = EV_SCRIPT_KIND_LUA;
  bool flag = false;
  if (!ini.GetBool("script", "log", flag)) {
    if (log) log->Error("EvScriptMgr Init Failed: Read Ini Error\n");
    return false;
  }
  m_bLog = flag;
  return true;
}

void EvScriptMgr::Shutdown() {
  // Each script unlinks itself as it is destroyed.
  while (EvScriptListNode* node = m_scripts.First()) delete node->m_pPayload;
  m_nScriptCount = 0;
  if (ev_base::EvLog* log = EvScript_Log()) log->Info("script engine shutdown Ok\n");
}

void EvScriptMgr::Tick(int elapsed) {
  EvScriptListNode* node = m_scripts.First();
  while (node) {
    // Taken first: an update may destroy its own script.
    EvScriptListNode* next = m_scripts.Next(node);
    node->m_pPayload->Update(static_cast<uint32_t>(elapsed));
    node = next;
  }
}

bool EvScriptMgr::WantsTick() { return true; }

EvLuaBase* EvScriptMgr::CreateScript() {
  if (m_nScriptKind != EV_SCRIPT_KIND_LUA) {
    if (ev_base::EvLog* log = EvScript_Log()) log->Error("create script failed: type error\n");
    return nullptr;
  }
  EvLuaScript* script = new EvLuaScript();
  m_scripts.PushBack(script->GetListNode());
  ++m_nScriptCount;
  return script;
}

void EvScriptMgr::DestroyScript(EvLuaBase* script) {
  if (!script) {
    if (ev_base::EvLog* log = EvScript_Log()) log->Error("destroy null script error\n");
    return;
  }
  --m_nScriptCount;
  script->GetListNode()->Unlink();
  delete script;
}

EvScript* EvScriptMgr::FirstScript() const {
  EvScriptListNode* node = m_scripts.First();
  return node ? node->m_pPayload : nullptr;
}

EvScript* EvScriptMgr::NextScript(EvScript* script) const {
  if (!script) return nullptr;
  EvScriptListNode* node = m_scripts.Next(script->GetListNode());
  return node ? node->m_pPayload : nullptr;
}
