// The gl tests that run over the sample client's data: the engines started in
// the client folder (its paths are relative to it), the device they made, the
// actor engine looking into the pack, and the way back to the test's folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "dx8_test_support.h"
#include "base/data/ev_ini.h"
#include "game_client.h"
#include "graph/evg_graph.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/misc/gs_localize.h"

namespace dx8test {

class SampleClientGlTest : public Dx8Test {
 protected:
  SampleClientGlTest() : Dx8Test("gl") {}

  // Starts the engines in the client folder; the test's folder is kept.
  void StartInClientFolder(const char* engines) {
    ASSERT_NE(getcwd(m_cwd, sizeof m_cwd), nullptr);
    ASSERT_EQ(chdir(EV_CLIENT_DIR), 0);
    m_started = evBaseInit(engines, nullptr, nullptr);
    ASSERT_TRUE(m_started) << evBaseError;
    m_device = dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
    ASSERT_NE(m_device, nullptr);
    EvEngineActor* actors = EvEngineActor_Get();
    ASSERT_NE(actors, nullptr);
    for (int type = 0; type < EV_DATA_TYPE_COUNT; ++type) actors->AddSearchPath("packed/", type);
  }
  // What the client's start-up reads before its present system starts: the
  // language's special settings (the floating numbers' atlas is named there).
  static void LoadSpecialSettings(CGameClient* client) {
    ASSERT_TRUE(client->GetSpecialSettings().LoadFile((GetLanguageDir() + "game_special.ini").c_str()));
  }
  // Shuts the engines down and goes back to the test's folder.
  void TearDown() override {
    Dx8Test::TearDown();
    if (m_cwd[0] && chdir(m_cwd) != 0) ADD_FAILURE() << "cannot go back to " << m_cwd;
  }

  char m_cwd[4096] = {};
};

// The same over what the client's start-up makes before a map is entered:
// the models' actors by the client's folder names under the pack, the
// language folders, the creature data and tables, and a client-side world.
class SampleWorldGlTest : public SampleClientGlTest {
 protected:
  // After StartInClientFolder.
  void StartSampleWorld() {
    EvEngineActor* actors = EvEngineActor_Get();
    actors->AddSearchPath("packed/model/actor/", EV_DATA_ACTOR);
    actors->AddSearchPath("packed/model/actor/", EV_DATA_SKIN);
    ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr));
    ASSERT_TRUE(CreData_Init());
    ASSERT_TRUE(CreTables_Load());
    ASSERT_TRUE(CObjectAction_StaticInit());
    m_world = new CGameWorld();
    SetGameWorld(m_world);
    ASSERT_TRUE(m_world->Init(nullptr));
    m_world->SetClient(true);
  }
  // The world's creatures (the player among them) and the world go.
  void DestroySampleWorld() {
    if (!m_world) return;
    m_world->CompletePendingDestructions();
    for (CGameCreature* c = m_world->GetFirstCreature(); c; c = m_world->GetFirstCreature())
      m_world->DestroyObject(c, true);
    SetGameWorld(nullptr);
    delete m_world;
    m_world = nullptr;
  }
  // The tables and the language folders go, after whatever reads them.
  static void StopSampleTables() {
    CreTables_Unload();
    CGsLocalize::GetInstance()->Exit();
    CGsLocalize::DestroyInstance();
  }

  CGameWorld* m_world = nullptr;
};

}  // namespace dx8test
