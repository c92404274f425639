// Stand-ins of the overhead displays until their own module replaces them:
// a present creature's HUD, whose calls are written to the stand-in call
// log, and the buffs a creature shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/ev_object.h"

class CPresent;
class CPresentScene;
class CPresentCreature;
namespace ev_base {
class EvCamera;
}
namespace ev_graph {
class EvgDevice;
}

// The overhead display of a present creature: CHudNpc for NPCs, CHudPet for
// a player's pet, CHudUser for players. Each logs its calls under its class
// name ("CHudNpc::Init 0"); the speech bubbles it was given are kept.
class CHud : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CHud)

 public:
  CHud() = default;
  ~CHud() override {}
  virtual bool Init(CPresentCreature* owner, int32_t flag);
  void Shutdown(int32_t flag);
  void Tick(uint32_t dt);
  void Show();
  void Hide();
  void Render3D(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass);
  // Reads the creature's life again; false when m_bFailRefreshBlood is set.
  bool RefreshBlood();
  // A speech bubble from plain text or from a parsed rich-text line; false
  // when refused (no text, or m_bRefuseSpeak set).
  bool SetSpeakContent(const char* text);
  bool SetSpeakContentLine(const void* line);
  // The timer events of the class table; the start and the end do nothing.
  void OnProcTimerStart(int32_t id, int32_t user);
  void OnProcTimerTick(int32_t id, int32_t user, int32_t elapsed);
  void OnProcTimerEnd(int32_t id, int32_t user);
  virtual const char* Tag() const { return "CHud"; }

  bool m_bFailRefreshBlood = false;
  bool m_bFailInit = false;
  bool m_bRefuseSpeak = false;
  CPresentCreature* m_pOwner = nullptr;
  std::vector<std::string> m_vecSpeak;
  // Where the present system last placed it (the body's top).
  float m_afPos[3] = {0.0f, 0.0f, 0.0f};
  bool m_bVisible = true;
  // Told apart in the call log by this number.
  int32_t m_iOwnerId = 0;
  // A switch for tests: every new HUD fails its Init while it is set.
  static bool s_bFailInit;
};

class CHudNpc : public CHud {
  EV_OBJECT_DECLARE(CHudNpc)

 public:
  const char* Tag() const override { return "CHudNpc"; }
};

class CHudPet : public CHud {
  EV_OBJECT_DECLARE(CHudPet)

 public:
  const char* Tag() const override { return "CHudPet"; }
};

class CHudUser : public CHud {
  EV_OBJECT_DECLARE(CHudUser)

 public:
  const char* Tag() const override { return "CHudUser"; }
};
