// The present system's tests run over a started client (the global present
// system is initialised by it) and use a present system of their own, with a
// present scene that was never opened, a walk grid for the creatures, a model
// row whose actor "body" the actor engine finds, and helpers that make
// creatures and read the stand-in calls of the present system's helpers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "present/present_scene.h"
#include "game_client/client_test_support.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_number.h"
#include "present/path_weapon.h"
#include "present/present_action.h"
#include "present/present_soulflash.h"
#include "present/present_weapon.h"
#include "present/track_missile.h"
#include "shared/gs_skill/release_param.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "tests/support/walk_grid_fixture.h"
#include "present/hud.h"
#include "support/call_log.h"

class CGameScene;
class CGameWorld;

// A creature the present system shows as an NPC (a CPresentNpc needs the
// creature's NPC row); its row lets the mouse pick it.
class CPresentTestNpc : public CGameCreature {
  EV_OBJECT_DECLARE(CPresentTestNpc)

 public:
  enum { CLASS_ID = 1996 };
  CPresentTestNpc() { m_npcRow.Select = 1; }
  bool IsNpc() const override { return true; }
  int32_t GetCreType() const override { return m_creType; }
  SNpc* GetNpcRes() override { return &m_npcRow; }
  int32_t GetInteractFlags(int32_t) override { return m_interactFlags; }
  SNpc m_npcRow;
  int32_t m_creType = 2;
  int32_t m_interactFlags = 1;
};

namespace presenttest {

// An ambient sound that keeps its ticks and its listener.
class CTestAmbientSound : public TslAmbientSound {
 public:
  void Tick(uint32_t elapsedMs) override { ticks.push_back(elapsedMs); }
  void SetListener(const EvVector3& position) override {
    listener = position;
    ++listenerMoves;
  }
  std::vector<uint32_t> ticks;
  EvVector3 listener{0, 0, 0};
  int listenerMoves = 0;
};

// An overhead display that writes its drawing, hiding and showing to the
// stand-in call log, told apart by its number ("CHud::Render 2 3").
class CCallHud : public CHud {
 public:
  explicit CCallHud(int32_t id) : m_id(id) {}
  bool Render(const ev_base::EvCamera*, ev_graph::EvgDevice*, int32_t pass) override {
    LogCall("CHud::Render %d %d", m_id, pass);
    return true;
  }
  bool Hide() override {
    LogCall("CHud::Hide");
    return CHud::Hide();
  }
  bool Show() override {
    LogCall("CHud::Show");
    return CHud::Show();
  }
  int32_t m_id;
};

// The floating messages alive now, oldest first, and dropping them all. The
// fixture shows every category while a test runs.
std::vector<FloatMessage> Floated();
void DropFloated();

// An actor file at `path` (under the client folder): bones "root" and `bone`
// (walking or still), hit boxes 20 x 20 x 30, and one ten-frame pose per name
// in order.
void PutPosedActor(const std::string& path, const char* bone, bool walking, const std::vector<std::string>& poses);

class PresentTest : public clienttest::ClientTest {
 public:
  // The present creatures that let their model go, in order, since SetUp.
  static std::vector<const CPresentCreature*>& Released();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Set before SetUp: the client starts with the chat sink as "chat".
  bool m_withChatSink = false;
  // Set before SetUp: more "name = class" lines of the client's systems.
  std::string m_moreSystems;
  // Set before SetUp: files (path, bytes) the scratch folder gets.
  std::vector<std::pair<std::string, std::string>> m_moreFiles;

  // A creature (or the local player) standing at (x, y, 0) in the test's scene.
  CGameCreature* NewCreature(float x, float y);
  CGameUser* NewUser(float x, float y);
  // Enters the creature into the present system's scene directly.
  CPresentCreature* Enter(CGameCreature* creature);
  // Ticks the present system in 30 ms steps until the creature has left its
  // map (true) or seventy steps have passed (false).
  bool TickUntilGone(uint32_t id);
  // A present scene of one block whose ground climbs 0.2 units per unit east
  // (lower corner at the origin), made on first use.
  CPresentScene* Sloped();

  // The stand-in calls that begin with one of the prefixes, in order.
  std::vector<std::string> CallsOf(const std::vector<std::string>& prefixes) const;
  bool LoggedError(const std::string& expression, const std::string& method) const;

  CPresent present;
  CPresentScene presentScene;
  CGameWorld* world = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* scene = nullptr;
  // The model row of every creature made here: actor "body".
  SModel row;
  CPresentScene* sloped = nullptr;
};

}  // namespace presenttest
