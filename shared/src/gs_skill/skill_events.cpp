// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_skill/skill_events.h"

EvEvent g_evCevUseASkill("cev_use_a_skill", "wcmcc", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevStopUseASkill("cev_stop_use_a_skill", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevSkillBuffRemove("cev_skill_buff_remove", "w", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevSkillRemove("cev_skill_remove", "w", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevSkillLifeSkillStudy("cev_skill_lifeskill_study", "w", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevUserReviveResponse("cev_user_revive_response", "bb", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevSkillStudy("cev_skill_study", "wc", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevTalentStudy("cev_talent_study", "di", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevTalentUnstudyOne("cev_talent_unstudy_one", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());

EvEvent g_evSevSkillRemoved("sev_skill_removed", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillAdded("sev_skill_added", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillUpdate("sev_skill_update", "dm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillCdTimeUpdate("sev_skill_cdtime_update", "wd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevTalentClear("sev_talent_clear", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevTalentRefresh("sev_talent_refresh", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillLifeSkillConfirm("sev_skill_lifeskill_confirm", "w", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillStudyOpenUi("sev_skill_study_open_ui", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillUseBegin("sev_skill_use_begin", "wm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillUseEnd("sev_skill_use_end", "wcb", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillUltraUpdate("sev_skill_ultra_update", "wm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillGamblingBegin("SEV_SKILL_GAMBLING_BEGIN", "i", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillGamblingEnd("SEV_SKILL_GAMBLING_END", "dw", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevReleasePreactBegin("sev_release_preact_begin", "cw", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevReleasePreactEnd("sev_release_preact_end", "cw", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevReleaseLoadingBegin("sev_release_loading_begin", "cw", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevReleaseLoadingEnd("sev_release_loading_end", "cw", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevReleaseLaunchBegin("sev_release_launch_begin", "cw", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevReleaseLaunchEnd("sev_release_launch_end", "cw", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevReleasePrePlayback("sev_release_preplayback", "cww", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillBuffRemoved("sev_skill_buff_removed", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillBuffAdded("sev_skill_buff_added", "mcd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSkillBuffUpdate("sev_skill_buff_update", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevForDebugRunCd("sev_for_debug_runcd", "b", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevForDebugRunTalent("sev_for_debug_runtalent", "b", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevPetUseSkillBegin("sev_petuseskill_begin", "w", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevPetUseSkillEnd("sev_petuseskill_end", "wc", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevUserReviveRequest("sev_user_revive_request", "s", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

EvEvent g_evSkillRemoved("skill_removed", "pd", ED_LOCAL);
EvEvent g_evSkillAdded("skill_added", "pd", ED_LOCAL);
EvEvent g_evSkillUpdate("skill_update", "pp", ED_LOCAL);
EvEvent g_evSkillCdUpdate("skill_cd_update", "wd", ED_LOCAL);
EvEvent g_evSkillUltraUpdate("skill_ultra_update", "pd", ED_LOCAL);
EvEvent g_evSkillUseBegin("skill_use_begin", "pdp", ED_LOCAL);
EvEvent g_evSkillUseEnd("skill_use_end", "pdip", ED_LOCAL);
EvEvent g_evSkillBuffRemoved("skill_buff_removed", "pd", ED_LOCAL);
EvEvent g_evSkillBuffAdded("skill_buff_added", "ppib", ED_LOCAL);
EvEvent g_evSkillBuffUpdate("skill_buff_update", "pp", ED_LOCAL);
EvEvent g_evTalentClear("talent_clear", "p", ED_LOCAL);
EvEvent g_evLifeSkillPick("lifeskill_pick", "dpp", ED_LOCAL);
EvEvent g_evReleasePreactBegin("release_preact_begin", "ppd", ED_LOCAL);
EvEvent g_evReleasePreactEnd("release_preact_end", "ppd", ED_LOCAL);
EvEvent g_evReleaseLoadingBegin("release_loading_begin", "ppd", ED_LOCAL);
EvEvent g_evReleaseLoadingEnd("release_loading_end", "ppd", ED_LOCAL);
EvEvent g_evReleaseLaunchBegin("release_launch_begin", "ppd", ED_LOCAL);
EvEvent g_evReleaseLaunchEnd("release_launch_end", "ppd", ED_LOCAL);
EvEvent g_evReleaseHit("release_hit", "ppdpb", ED_LOCAL);
EvEvent g_evReleaseDamageList("release_damage_list", "ipp", ED_LOCAL);
EvEvent g_evReleasePrePlayback("release_pre_playback", "ppd", ED_LOCAL);

int GetSkillNetEventCount() { return 37; }
