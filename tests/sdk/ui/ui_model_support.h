// Shared by the tests of the UI's engine models: the UI test base with a
// started actor engine that searches "model\actor\" as the UI engine makes it
// do, and small actors written there as files.
#pragma once

#include <sys/stat.h>

#include <string>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "base/data/ev_ini.h"
#include "sdk/actor/actor_test_support.h"
#include "ui/evui_model.h"
#include "ui_test_support.h"

namespace uitest {

class ModelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    m_actors = new EvEngineActor();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_actors->Init(ini));
    m_actors->AddSearchPath("model\\actor\\", EV_DATA_ACTOR);
  }
  void TearDown() override {
    ui::SetUiActorRenderer(nullptr);
    // The desktop and the models go before the actor engine they hold from.
    EvUiDesktop& d = D();
    if (d.GetState() == EvUiDesktop::dsRun) d.Shutdown();
    d.ResetToConstructed();
    if (m_actors) {
      m_actors->Shutdown();
      delete m_actors;
    }
    UiTest::TearDown();
  }

  // An actor of three bones and 10 frames with the poses "wait" (0-4), "run"
  // (5-9) and "all", written as model/actor/<path>.koa.
  void PutActor(const std::string& path) {
    EV_Actor actor;
    actortest::FillSimpleActor(actor, 10);
    AddPose(actor, "wait", 0, 4);
    AddPose(actor, "run", 5, 9);
    const std::string file = "model/actor/" + path + ".koa";
    for (size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1))
      mkdir(file.substr(0, slash).c_str(), 0755);
    actortest::WriteBytes(file, actortest::ActorFileBytes(actor));
  }
  static void AddPose(EV_Actor& actor, const char* name, int first, int last) {
    SPose pose;
    pose.m_name = name;
    pose.m_first = first;
    pose.m_last = last;
    actor.m_poses.Set(name, pose);
  }
  // Live actor instances under the actor engine's update root.
  int LiveInstances() const {
    int n = 0;
    for (EV_ActorInstance* i = m_actors->GetUpdateRoot()->GetFirstChild(); i; i = i->GetNextSibling()) ++n;
    return n;
  }

  EvEngineActor* m_actors = nullptr;
};

}  // namespace uitest
