#include "cre_test_support.h"

#include "shared/gs_creature/cre_events.h"

namespace {

class CreEventsTest : public cretest::CreTest {};

TEST_F(CreEventsTest, EveryEventIsDefinedOnceWithItsFormatAndDirection) {
  EXPECT_FALSE(EvEvent::HasDefinitionError()) << EvEvent::GetDefinitionError();
  struct Case {
    const char* name;
    const char* format;
    uint32_t flags;
  } cases[] = {
      {"cre enter world", "p", ED_LOCAL},
      {"cre grid changed", "piii", ED_LOCAL},
      {"cre die", "ppc", ED_LOCAL},
      {"cre recv hp", "ppif", ED_LOCAL},
      {"Cre ShowAttrib Changed", "pc", ED_LOCAL},
      {"Cre RareShowAttrib Changed", "pi", ED_LOCAL},
      {"money change", "piii", ED_LOCAL},
      {"EV_TaskNpcEndDuel", "pdi", ED_LOCAL},
      {"add_scene_effect", "dsff", ED_LOCAL},
      {"creature_set_position", "pffi", ED_LOCAL},
      {"user_dead_punish", "pdddc", ED_LOCAL},
      {"event_cre_pkmode_changed", "p", ED_LOCAL},
      {"CEV_CRE_TargetChanged", "d", ED_CLIENT_TO_SERVER},
      {"user_move_to", "ffcff", ED_CLIENT_TO_SERVER},
      {"user_play_pose", "wbc", ED_CLIENT_TO_SERVER},
      {"minimap_gmhelp", "iS", ED_CLIENT_TO_SERVER},
      {"sev_cre_shadow_die", "", ED_SERVER_TO_CLIENT},
      {"user_pkattackers_changed", "m", ED_SERVER_TO_CLIENT},
      {"s2c_illusionitemupdate", "dcd", ED_SERVER_TO_CLIENT},
  };
  for (const Case& c : cases) {
    const EvEvent* ev = EvEvent::Find(c.name);
    ASSERT_NE(ev, nullptr) << c.name;
    EXPECT_STREQ(ev->GetFormat(), c.format) << c.name;
    EXPECT_EQ(ev->GetFlags(), c.flags) << c.name;
    EXPECT_EQ(ev->GetEventSet(), ev->IsNetwork() ? GetServerClientEventSet() : nullptr) << c.name;
  }
  for (int i = 0; i < g_creEventCount; ++i) {
    EXPECT_GE(g_creEvents[i]->GetIndex(), 0) << g_creEvents[i]->GetName();
    EXPECT_EQ(EvEvent::Find(g_creEvents[i]->GetName()), g_creEvents[i]) << g_creEvents[i]->GetName();
  }
}

}  // namespace
