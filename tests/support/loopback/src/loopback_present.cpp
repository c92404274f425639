#include "support/loopback/loopback_present.h"

const char kLoopbackPresentCreatureEffect[] = "eff_task_get";
const char kLoopbackPresentCreatureLink[] = "root";
const char kLoopbackPresentGroundEffect[] = "eff_task_finish";
const float kLoopbackPresentGroundX = 30.0f;
const float kLoopbackPresentGroundY = 40.0f;

std::vector<LoopbackSentEvent> LoopbackPresentEvents() {
  const int64_t creature = LOOPBACK_PRESENT_CREATURE_ID;
  return {
      {"user_getracepoint",
       {LoopbackArg::Int('i', LOOPBACK_PRESENT_RACE_KIND), LoopbackArg::Int('i', LOOPBACK_PRESENT_RACE_POINTS)}},
      // The second argument is not read by the client.
      {"EV_NpcBeTamedShow", {LoopbackArg::Int('d', creature), LoopbackArg::Int('d', 0)}},
      {"sev_add_creature_effect",
       {LoopbackArg::Int('d', creature), LoopbackArg::Text('s', kLoopbackPresentCreatureEffect),
        LoopbackArg::Text('s', kLoopbackPresentCreatureLink)}},
      // The first argument is not read by the client either.
      {"sev_add_scene_effect",
       {LoopbackArg::Int('d', 0), LoopbackArg::Text('s', kLoopbackPresentGroundEffect),
        LoopbackArg::Float(kLoopbackPresentGroundX), LoopbackArg::Float(kLoopbackPresentGroundY)}},
      // Off: the player's own character is a hidden GM from now on.
      {"user_show_hide", {LoopbackArg::Int('b', 0)}},
  };
}
