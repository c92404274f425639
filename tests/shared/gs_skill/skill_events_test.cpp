// The skill events: each name with its format and direction, the network
// ones in the set "ServerClient" and the only definition of their name, the
// local ones outside any set; every format passes the event system's rules.
#include "shared/gs_skill/skill_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Def {
  const EvEvent* ev;
  const char* name;
  const char* format;
  uint32_t direction;
};

const std::vector<Def>& Defs() {
  static const std::vector<Def> defs = {
      {&g_evCevUseASkill, "cev_use_a_skill", "wcmcc", ED_CLIENT_TO_SERVER},
      {&g_evCevStopUseASkill, "cev_stop_use_a_skill", "d", ED_CLIENT_TO_SERVER},
      {&g_evCevSkillBuffRemove, "cev_skill_buff_remove", "w", ED_CLIENT_TO_SERVER},
      {&g_evCevSkillRemove, "cev_skill_remove", "w", ED_CLIENT_TO_SERVER},
      {&g_evCevSkillLifeSkillStudy, "cev_skill_lifeskill_study", "w", ED_CLIENT_TO_SERVER},
      {&g_evCevUserReviveResponse, "cev_user_revive_response", "bb", ED_CLIENT_TO_SERVER},
      {&g_evCevSkillStudy, "cev_skill_study", "wc", ED_CLIENT_TO_SERVER},
      {&g_evCevTalentStudy, "cev_talent_study", "di", ED_CLIENT_TO_SERVER},
      {&g_evCevTalentUnstudyOne, "cev_talent_unstudy_one", "d", ED_CLIENT_TO_SERVER},
      {&g_evSevSkillRemoved, "sev_skill_removed", "d", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillAdded, "sev_skill_added", "m", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillUpdate, "sev_skill_update", "dm", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillCdTimeUpdate, "sev_skill_cdtime_update", "wd", ED_SERVER_TO_CLIENT},
      {&g_evSevTalentClear, "sev_talent_clear", "", ED_SERVER_TO_CLIENT},
      {&g_evSevTalentRefresh, "sev_talent_refresh", "", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillLifeSkillConfirm, "sev_skill_lifeskill_confirm", "w", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillStudyOpenUi, "sev_skill_study_open_ui", "", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillUseBegin, "sev_skill_use_begin", "wm", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillUseEnd, "sev_skill_use_end", "wcb", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillUltraUpdate, "sev_skill_ultra_update", "wm", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillGamblingBegin, "SEV_SKILL_GAMBLING_BEGIN", "i", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillGamblingEnd, "SEV_SKILL_GAMBLING_END", "dw", ED_SERVER_TO_CLIENT},
      {&g_evSevReleasePreactBegin, "sev_release_preact_begin", "cw", ED_SERVER_TO_CLIENT},
      {&g_evSevReleasePreactEnd, "sev_release_preact_end", "cw", ED_SERVER_TO_CLIENT},
      {&g_evSevReleaseLoadingBegin, "sev_release_loading_begin", "cw", ED_SERVER_TO_CLIENT},
      {&g_evSevReleaseLoadingEnd, "sev_release_loading_end", "cw", ED_SERVER_TO_CLIENT},
      {&g_evSevReleaseLaunchBegin, "sev_release_launch_begin", "cw", ED_SERVER_TO_CLIENT},
      {&g_evSevReleaseLaunchEnd, "sev_release_launch_end", "cw", ED_SERVER_TO_CLIENT},
      {&g_evSevReleasePrePlayback, "sev_release_preplayback", "cww", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillBuffRemoved, "sev_skill_buff_removed", "d", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillBuffAdded, "sev_skill_buff_added", "mcd", ED_SERVER_TO_CLIENT},
      {&g_evSevSkillBuffUpdate, "sev_skill_buff_update", "m", ED_SERVER_TO_CLIENT},
      {&g_evSevForDebugRunCd, "sev_for_debug_runcd", "b", ED_SERVER_TO_CLIENT},
      {&g_evSevForDebugRunTalent, "sev_for_debug_runtalent", "b", ED_SERVER_TO_CLIENT},
      {&g_evSevPetUseSkillBegin, "sev_petuseskill_begin", "w", ED_SERVER_TO_CLIENT},
      {&g_evSevPetUseSkillEnd, "sev_petuseskill_end", "wc", ED_SERVER_TO_CLIENT},
      {&g_evSevUserReviveRequest, "sev_user_revive_request", "s", ED_SERVER_TO_CLIENT},
      {&g_evSkillRemoved, "skill_removed", "pd", 0},
      {&g_evSkillAdded, "skill_added", "pd", 0},
      {&g_evSkillUpdate, "skill_update", "pp", 0},
      {&g_evSkillCdUpdate, "skill_cd_update", "wd", 0},
      {&g_evSkillUltraUpdate, "skill_ultra_update", "pd", 0},
      {&g_evSkillUseBegin, "skill_use_begin", "pdp", 0},
      {&g_evSkillUseEnd, "skill_use_end", "pdip", 0},
      {&g_evSkillBuffRemoved, "skill_buff_removed", "pd", 0},
      {&g_evSkillBuffAdded, "skill_buff_added", "ppib", 0},
      {&g_evSkillBuffUpdate, "skill_buff_update", "pp", 0},
      {&g_evTalentClear, "talent_clear", "p", 0},
      {&g_evLifeSkillPick, "lifeskill_pick", "dpp", 0},
      {&g_evReleasePreactBegin, "release_preact_begin", "ppd", 0},
      {&g_evReleasePreactEnd, "release_preact_end", "ppd", 0},
      {&g_evReleaseLoadingBegin, "release_loading_begin", "ppd", 0},
      {&g_evReleaseLoadingEnd, "release_loading_end", "ppd", 0},
      {&g_evReleaseLaunchBegin, "release_launch_begin", "ppd", 0},
      {&g_evReleaseLaunchEnd, "release_launch_end", "ppd", 0},
      {&g_evReleaseHit, "release_hit", "ppdpb", 0},
      {&g_evReleaseDamageList, "release_damage_list", "ipp", 0},
      {&g_evReleasePrePlayback, "release_pre_playback", "ppd", 0},
  };
  return defs;
}

TEST(SkillEventsTest, EachEventHasItsNameFormatDirectionAndSet) {
  int network = 0;
  for (const Def& d : Defs()) {
    SCOPED_TRACE(d.name);
    EXPECT_STREQ(d.ev->GetName(), d.name);
    EXPECT_STREQ(d.ev->GetFormat(), d.format);
    EXPECT_EQ(d.ev->GetFlags() & ED_BOTH_WAYS, d.direction);
    EXPECT_GE(d.ev->GetIndex(), 0) << "refused by the event system";
    EXPECT_EQ(EvEvent::Find(d.name), d.ev);
    if (d.direction) {
      ++network;
      EXPECT_EQ(d.ev->GetEventSet(), GetServerClientEventSet());
    } else {
      EXPECT_EQ(d.ev->GetEventSet(), nullptr);
    }
  }
  EXPECT_EQ(GetSkillNetEventCount(), network);
  EXPECT_FALSE(g_evCevUseASkill.HasObject());
  EXPECT_TRUE(g_evCevUseASkill.HasMemPacket());
  EXPECT_EQ(g_evSevTalentClear.GetArgCount(), 0);
  EXPECT_EQ(g_evReleaseHit.GetArgCount(), 5);
}

}  // namespace
