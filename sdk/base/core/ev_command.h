// Console commands: a table of named commands with a handler, a help text and
// a required level, and the runner that splits command texts and runs them at
// once or from a queue serviced by the base tick.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/core/ev_log.h"
#include "base/core/ev_smartptr.h"
#include "base/core/ev_text_util.h"

// What a handler sees: the words of its command, the two context values and
// the caller's level.
struct EvCommandArgs : EvCommandTokenRecord {
  enum { JOIN_SIZE = 2048 };

  int32_t context1 = 0;
  int32_t context2 = 0;
  int32_t level = 0;

  // The argument words first..last joined by one blank, or with braced as
  // "{w1} {w2}" with backslashes doubled. last < 0 or past the end means the
  // last word. The text lives in one shared buffer until the next call.
  const char* Join(int first, int last, bool braced) const;
};

// Runs one command; the handler owns its copy of the log and writes its
// answers there. True counts the command as run.
typedef bool (*EvCommandHandler)(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> log);

struct EvCmdType {
  enum { NAME_SIZE = 32, HELP_SIZE = 128 };

  char name[NAME_SIZE];
  char help[HELP_SIZE];
  EvCommandHandler handler;
  int32_t level;
};

struct EvCmdNode {
  EvCmdType* pType;
  EvCommandArgs args;
  ev_base::SmartPtr<ev_base::EvLog> log;
};

// Fixed-size objects from a free list that grows in chunks of 20 and only
// shrinks when the pool goes. Objects are constructed once, with their chunk.
template <class T>
class EvObjectPool {
 public:
  enum { CHUNK = 20 };

  EvObjectPool() = default;
  ~EvObjectPool() {
    while (m_pChunks) {
      Chunk* next = m_pChunks->pNext;
      delete m_pChunks;
      m_pChunks = next;
    }
  }
  EvObjectPool(const EvObjectPool&) = delete;
  EvObjectPool& operator=(const EvObjectPool&) = delete;

  T* Alloc() {
    if (m_free.empty()) Grow();
    T* object = m_free.back();
    m_free.pop_back();
    ++m_iAllocCount;
    return object;
  }
  void Free(T* object) {
    if (!object) return;
    m_free.push_back(object);
    --m_iAllocCount;
  }
  int GetAllocCount() const { return m_iAllocCount; }
  int GetCapacity() const { return m_iCapacity; }

 private:
  struct Chunk {
    Chunk* pNext = nullptr;
    T objects[CHUNK];
  };

  void Grow() {
    Chunk* chunk = new Chunk();
    chunk->pNext = m_pChunks;
    m_pChunks = chunk;
    m_iCapacity += CHUNK;
    // Room for every object, so giving one back never allocates.
    m_free.reserve(static_cast<size_t>(m_iCapacity));
    for (int i = CHUNK - 1; i >= 0; --i) m_free.push_back(&chunk->objects[i]);
  }

  Chunk* m_pChunks = nullptr;
  std::vector<T*> m_free;
  int m_iCapacity = 0;
  int m_iAllocCount = 0;
};

namespace ev_base {

class EvCommandMgr {
 public:
  // Where ExecuteEx puts a command.
  enum { RUN_NOW = 0, QUEUE_FRONT = 1, QUEUE_BACK = 2 };

  // The implementation checks that every record went back to its pool.
  virtual ~EvCommandMgr() noexcept(false) {}
  virtual void Init() = 0;
  virtual void Shutdown() = 0;
  virtual void RegisterCommand(const char* name, EvCommandHandler handler, const char* help,
                               int32_t level) = 0;
  virtual void UnregisterCommand(const char* name) = 0;
  virtual void SetCommandLevel(const char* name, int32_t level) = 0;
  virtual void SetCommandHelp(const char* name, const char* help) = 0;
  virtual void SetCommandHandler(const char* name, EvCommandHandler handler) = 0;
  virtual bool ExecuteEx(const char* text, int32_t context1, int32_t context2, int32_t level,
                         SmartPtr<EvLog> log, int mode) = 0;
  virtual bool Execute(const char* text, SmartPtr<EvLog> log, int mode) = 0;
  virtual void RunQueued() = 0;
  virtual bool GetFirstCommand(const char** name, const char** help, int32_t* level) = 0;
  virtual bool GetNextCommand(const char** name, const char** help, int32_t* level) = 0;
};

class EvCommandMgrInst : public EvCommandMgr {
 public:
  enum { QUEUE_LIMIT = 20 };

  EvCommandMgrInst();
  ~EvCommandMgrInst() noexcept(false) override;
  EvCommandMgrInst(const EvCommandMgrInst&) = delete;
  EvCommandMgrInst& operator=(const EvCommandMgrInst&) = delete;

  void Init() override;
  void Shutdown() override;
  void RegisterCommand(const char* name, EvCommandHandler handler, const char* help,
                       int32_t level) override;
  void UnregisterCommand(const char* name) override;
  void SetCommandLevel(const char* name, int32_t level) override;
  void SetCommandHelp(const char* name, const char* help) override;
  void SetCommandHandler(const char* name, EvCommandHandler handler) override;
  bool ExecuteEx(const char* text, int32_t context1, int32_t context2, int32_t level,
                 SmartPtr<EvLog> log, int mode) override;
  bool Execute(const char* text, SmartPtr<EvLog> log, int mode) override;
  void RunQueued() override;
  bool GetFirstCommand(const char** name, const char** help, int32_t* level) override;
  bool GetNextCommand(const char** name, const char** help, int32_t* level) override;

  // The command registered under exactly that name, or null.
  EvCmdType* FindCommand(const char* name) const;
  // The command named by the first word of a text (at most 31 characters).
  EvCmdType* FindCommandOfText(const char* text) const;

  // Commands waiting for RunQueued.
  int GetQueuedCount() const;
  const EvObjectPool<EvCmdType>& GetTypePool() const { return m_poolCmdType; }
  const EvObjectPool<EvCmdNode>& GetNodePool() const { return m_poolCmdNode; }

 private:
  static bool RunNode(EvCmdNode* node);
  void FreeNode(EvCmdNode* node);

  EvObjectPool<EvCmdType> m_poolCmdType;
  EvObjectPool<EvCmdNode> m_poolCmdNode;
  std::list<EvCmdNode*> m_queue;
  std::unordered_map<std::string, EvCmdType*> m_commands;
  std::unordered_map<std::string, EvCmdType*>::iterator m_enumPos;
  // While RunQueued runs, the nodes of its pass; commands queued at the back
  // join it, commands queued at the front wait in m_queue for the next pass.
  std::list<EvCmdNode*> m_running;
  bool m_bRunning;
};

}  // namespace ev_base
