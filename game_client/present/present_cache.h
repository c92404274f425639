// The presentation cache: at the presentation's start it loads, through the
// actor engine's pool, the actors, skins and materials of every model row
// marked "bCache", the hair and head skins offered to new characters and the
// nine common effect actors, and keeps one pool reference to each so that the
// world's later loads are reference increments. Shutdown gives every
// reference back once and empties the list, so a second Shutdown (or a
// Shutdown after a failed start-up already ran it) releases nothing twice.
// [Debug] "EscapeCache" in the common settings skips the preload.
//
// Failure rule: a file the actor engine cannot find is skipped (the engine
// logs it); a null name or a null entry is an assertion.
#pragma once

#include <cstdint>
#include <list>

#include "base/core/ev_object.h"

class EV_ObjectData;

class CPresentCache : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CPresentCache)

 public:
  enum { OBJECT_ACTOR = 0, OBJECT_SKIN = 1, OBJECT_MATERIAL = 2 };
  // The common effect actors, in load order.
  static const char* const kEffects[9];

  CPresentCache();
  ~CPresentCache() override;

  // Reads [Debug] "EscapeCache"; Build runs unless it is true. Always 1.
  int32_t Init(int32_t unused);
  // The preload, once: nothing happens while the list holds objects.
  int32_t Build();
  // Loads one object (or takes one more reference) and keeps it.
  int32_t Add(int32_t type, const char* name);
  // Gives every kept reference back and empties the list.
  int32_t Shutdown(int32_t unused);

  const std::list<EV_ObjectData*>& GetObjects() const { return m_listObject; }

  // A switch for tests: Init answers 0 while it is set.
  static bool s_bFailInit;

 private:
  std::list<EV_ObjectData*> m_listObject;
};

CPresentCache* GetPresentCache();
