// Stand-in of the world object registry and the creature base until the
// creature layer replaces them: only the calls the shell makes. The registry
// starts, knows it runs in the client and stops; there is no local player.
#pragma once

#include <cstdint>

namespace ev_base {
class EvIni;
}

class CGameCreature {
 public:
  CGameCreature() : m_byActionSerial(0) {}
  // 1 to 126, then 1 again.
  uint8_t NextActionSerial() {
    m_byActionSerial = static_cast<uint8_t>(m_byActionSerial >= 126 ? 1 : m_byActionSerial + 1);
    return m_byActionSerial;
  }
  uint8_t m_byActionSerial;
};

class CGameUser : public CGameCreature {};

class CGameWorld {
 public:
  CGameWorld() : m_bClient(false) {}
  bool Init(ev_base::EvIni* gameConfig);
  void Exit();
  void SetClient(bool client) { m_bClient = client; }
  bool IsClient() const { return m_bClient; }

  // For the start-up failure tests: the next Init answers false.
  static bool s_bFailInit;

 private:
  bool m_bClient;
};

CGameWorld* GetGameWorld();
void SetGameWorld(CGameWorld* world);
// The local player; none before the world has one.
CGameUser* GetUser();
