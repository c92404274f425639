// Engines: the large subsystem objects that the base creates from the engine
// ini's [base.engine], starts, ticks every frame if they ask, and shuts down.
#pragma once

#include <cstdint>

#include "base/core/ev_object.h"

namespace ev_base {
class EvIni;
}

// A loaded dynamic library (the platform's module handle).
struct EvPlatModule;

namespace ev_base {

struct EvEngineTickProfile {
  uint32_t m_callsThisFrame = 0;
  uint32_t m_callsTotal = 0;
  uint64_t m_timeThisFrame = 0;  // high-resolution counter units
  uint64_t m_timeTotal = 0;
};

class EvEngine : public EvObject {
  EV_OBJECT_DECLARE(EvEngine)

 public:
  enum { NAME_SIZE = 128 };

  EvEngine();
  ~EvEngine() override;

  virtual const char* GetName() const { return m_szName; }
  // Start-up from the engine ini; an engine that does not override it fails.
  virtual bool Init(EvIni& ini);
  virtual void Shutdown() = 0;
  virtual void Tick(int elapsedMs);
  // Asked once after a successful Init: true puts the engine on the tick list.
  virtual bool WantsTick();

  EvEngineTickProfile& GetTickProfile() { return m_tickProfile; }

 protected:
  char m_szName[NAME_SIZE];
  EvEngineTickProfile m_tickProfile;
};

// What a dynamic library exports to make its engine.
typedef EvEngine* (*EvEngineFactory)();

struct EvEngineNode {
  EvEngine* pEngine;            // owned
  EvPlatModule* hLibrary;       // or null for a class of the program
  EvEngineNode* pNextStart;
  bool bWantsTick;
  uint32_t reserved;
  EvEngineNode* pNextTick;
};

// The started engines and the engines that tick; both newest first.
class EvEngineList {
 public:
  enum { ERROR_TEXT_LIMIT = 128 };

  EvEngineList();
  ~EvEngineList();
  EvEngineList(const EvEngineList&) = delete;
  EvEngineList& operator=(const EvEngineList&) = delete;

  // Starts every engine of [base.engine] in section order; on failure the
  // reason is in evBaseError and the engines started so far stay listed.
  bool Startup(EvIni& ini);
  // The first engine of the start list with exactly that name.
  EvEngine* Find(const char* name) const;
  // The entry after the given one on the tick list; the first for null.
  EvEngineNode* NextTick(EvEngineNode* node) const;
  EvEngineNode* FirstStarted() const { return m_pStart; }
  // Ticks every engine of the tick list, each with the same elapsed value.
  void TickAll(int elapsedMs);
  // Shuts down, destroys and unloads every engine, newest first.
  void ShutdownAll();

 private:
  bool StartOne(EvIni& ini, const char* key, const char* value);

  EvEngineNode* m_pStart;
  EvEngineNode* m_pTick;
};

}  // namespace ev_base

// Broadcast around the engine pass of every base tick.
extern EvEvent g_evEngineTickBegin;  // "EngineTickBegin"
extern EvEvent g_evEngineTickEnd;    // "EngineTickEnd"
