#include "base/core/ev_command.h"

#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_str.h"

using ev_base::EvLog;
using ev_base::SmartPtr;

namespace {

char s_joinText[EvCommandArgs::JOIN_SIZE];

// Appends at most what fits before the last byte of the join buffer.
void JoinAppend(int& pos, const char* text, bool doubleBackslashes) {
  const int limit = EvCommandArgs::JOIN_SIZE - 1;
  for (const char* p = text; *p && pos < limit; ++p) {
    s_joinText[pos++] = *p;
    if (doubleBackslashes && *p == '\\' && pos < limit) s_joinText[pos++] = '\\';
  }
  s_joinText[pos] = 0;
}

// The first word of a command text runs to a blank or the end; a ";" right
// after it is part of the word.
bool IsNameEnd(char c) { return c == 0 || EvIsBlank(static_cast<unsigned char>(c)); }

}  // namespace

const char* EvCommandArgs::Join(int first, int last, bool braced) const {
  EV_ASSERT(first >= 0);
  const int lastWord = (count > 0 ? count : 0) - 1;
  if (last < 0 || last > lastWord) last = lastWord;
  int pos = 0;
  s_joinText[0] = 0;
  if (braced) JoinAppend(pos, "{", false);
  for (int i = first; i <= last; ++i) {
    if (i > first) JoinAppend(pos, braced ? "} {" : " ", false);
    JoinAppend(pos, args[i] ? args[i] : "", braced);
  }
  if (braced) JoinAppend(pos, "}", false);
  return s_joinText;
}

namespace ev_base {

EvCommandMgrInst::EvCommandMgrInst() : m_enumPos(m_commands.end()), m_bRunning(false) {}

EvCommandMgrInst::~EvCommandMgrInst() noexcept(false) {
  // Shutdown must have given every record and node back.
  EV_ASSERT(m_poolCmdType.GetAllocCount()==0);
  EV_ASSERT(m_poolCmdNode.GetAllocCount()==0);
}

void EvCommandMgrInst::Init() {}

void EvCommandMgrInst::Shutdown() {
  for (auto& entry : m_commands) m_poolCmdType.Free(entry.second);
  m_commands.clear();
  m_enumPos = m_commands.end();
  // Queued commands are dropped without running.
  for (EvCmdNode* node : m_queue) FreeNode(node);
  m_queue.clear();
  for (EvCmdNode* node : m_running) FreeNode(node);
  m_running.clear();
}

void EvCommandMgrInst::FreeNode(EvCmdNode* node) {
  // A pooled node keeps no log alive.
  node->log.Reset(nullptr);
  node->pType = nullptr;
  m_poolCmdNode.Free(node);
}

void EvCommandMgrInst::RegisterCommand(const char* name, EvCommandHandler handler, const char* help,
                                       int32_t level) {
  if (!name) return;
  EvCmdType* type = m_poolCmdType.Alloc();
  EvStr::Copynz(type->name, name, EvCmdType::NAME_SIZE);
  EvStr::Copynz(type->help, help ? help : "", EvCmdType::HELP_SIZE);
  type->handler = handler;
  type->level = level;
  m_enumPos = m_commands.end();
  EvCmdType*& slot = m_commands[type->name];
  EvCmdType* previous = slot;
  slot = type;
  if (!previous) return;
  // Commands already waiting run the new registration, never a recycled record.
  for (EvCmdNode* node : m_queue)
    if (node->pType == previous) node->pType = type;
  for (EvCmdNode* node : m_running)
    if (node->pType == previous) node->pType = type;
  m_poolCmdType.Free(previous);
}

void EvCommandMgrInst::UnregisterCommand(const char* name) {
  if (!name) return;
  auto it = m_commands.find(name);
  if (it == m_commands.end()) return;
  EvCmdType* type = it->second;
  m_commands.erase(it);
  m_enumPos = m_commands.end();
  // Waiting commands of a removed command are skipped when their turn comes.
  for (EvCmdNode* node : m_queue)
    if (node->pType == type) node->pType = nullptr;
  for (EvCmdNode* node : m_running)
    if (node->pType == type) node->pType = nullptr;
  m_poolCmdType.Free(type);
}

void EvCommandMgrInst::SetCommandLevel(const char* name, int32_t level) {
  if (EvCmdType* type = FindCommand(name)) type->level = level;
}

void EvCommandMgrInst::SetCommandHelp(const char* name, const char* help) {
  if (EvCmdType* type = FindCommand(name)) EvStr::Copynz(type->help, help ? help : "", EvCmdType::HELP_SIZE);
}

void EvCommandMgrInst::SetCommandHandler(const char* name, EvCommandHandler handler) {
  if (EvCmdType* type = FindCommand(name)) type->handler = handler;
}

EvCmdType* EvCommandMgrInst::FindCommand(const char* name) const {
  if (!name) return nullptr;
  auto it = m_commands.find(name);
  return it == m_commands.end() ? nullptr : it->second;
}

EvCmdType* EvCommandMgrInst::FindCommandOfText(const char* text) const {
  if (!text) return nullptr;
  while (EvIsBlank(static_cast<unsigned char>(*text))) ++text;
  char word[EvCmdType::NAME_SIZE];
  int n = 0;
  while (!IsNameEnd(text[n]) && n < EvCmdType::NAME_SIZE - 1) {
    word[n] = text[n];
    ++n;
  }
  word[n] = 0;
  if (n == 0) return nullptr;
  return FindCommand(word);
}

int EvCommandMgrInst::GetQueuedCount() const {
  return static_cast<int>(m_queue.size() + m_running.size());
}

bool EvCommandMgrInst::RunNode(EvCmdNode* node) {
  if (!node->pType || !node->pType->handler) return false;
  return node->pType->handler(&node->args, node->log);
}

bool EvCommandMgrInst::ExecuteEx(const char* text, int32_t context1, int32_t context2, int32_t level,
                                 SmartPtr<EvLog> log, int mode) {
  EvCmdType* command = FindCommandOfText(text);
  if (!command || level < command->level) return false;

  // Commands of one text put at the front keep their order there.
  const auto frontPosition = m_queue.begin();
  int counted = 0;
  bool firstPiece = true;
  const char* rest = text;
  while (rest && *rest) {
    EvCmdNode* node = m_poolCmdNode.Alloc();
    rest = EvCommandTokens(&node->args, rest);
    node->args.context1 = context1;
    node->args.context2 = context2;
    node->args.level = level;
    if (node->args.count < 0) {
      if (!log.IsNull())
        log->Error(node->args.count == -1 ? "Parameters format error\n" : "Too many parameters\n");
      FreeNode(node);
      break;
    }
    // Each later command of the text answers for itself: its own handler,
    // and its own level checked.
    EvCmdType* type = command;
    if (!firstPiece) {
      type = FindCommandOfText(node->args.name);
      if (type && level < type->level) type = nullptr;
    }
    firstPiece = false;
    if (!type) {
      FreeNode(node);
      continue;
    }
    node->pType = type;
    if (!log.IsNull()) {
      node->log = log;
    } else if (g_pEvBase) {
      node->log = g_pEvBase->GetRootLogPtr();
    }

    if (mode == RUN_NOW) {
      if (RunNode(node)) ++counted;
      FreeNode(node);
    } else if (GetQueuedCount() >= QUEUE_LIMIT) {
      FreeNode(node);
    } else if (mode == QUEUE_FRONT) {
      m_queue.insert(frontPosition, node);
      ++counted;
    } else if (m_bRunning) {
      // Behind the running pass: it runs in this same pass.
      m_running.push_back(node);
      ++counted;
    } else {
      m_queue.push_back(node);
      ++counted;
    }
  }
  return counted > 0;
}

bool EvCommandMgrInst::Execute(const char* text, SmartPtr<EvLog> log, int mode) {
  return ExecuteEx(text, 0, 0, 0, log, mode);
}

void EvCommandMgrInst::RunQueued() {
  // A handler that runs the queue again leaves it to the pass under way.
  if (m_bRunning) return;
  m_running.swap(m_queue);
  m_bRunning = true;
  struct PassEnd {
    EvCommandMgrInst* mgr;
    // A handler that throws leaves the rest of the pass queued, not lost.
    ~PassEnd() {
      mgr->m_queue.splice(mgr->m_queue.begin(), mgr->m_running);
      mgr->m_bRunning = false;
    }
  } passEnd{this};
  while (!m_running.empty()) {
    EvCmdNode* node = m_running.front();
    m_running.pop_front();
    struct NodeBack {
      EvCommandMgrInst* mgr;
      EvCmdNode* node;
      ~NodeBack() { mgr->FreeNode(node); }
    } nodeBack{this, node};
    RunNode(node);
  }
}

bool EvCommandMgrInst::GetFirstCommand(const char** name, const char** help, int32_t* level) {
  m_enumPos = m_commands.begin();
  return GetNextCommand(name, help, level);
}

bool EvCommandMgrInst::GetNextCommand(const char** name, const char** help, int32_t* level) {
  if (m_enumPos == m_commands.end()) return false;
  const EvCmdType* type = m_enumPos->second;
  ++m_enumPos;
  if (name) *name = type->name;
  if (help) *help = type->help;
  if (level) *level = type->level;
  return true;
}

}  // namespace ev_base
