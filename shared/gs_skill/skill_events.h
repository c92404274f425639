// The skill protocol between client and server and the skill notices inside
// one process: each event is one global definition made before main, in the
// order below. Client-to-server and server-to-client events travel in the set
// "ServerClient"; local ones carry pointers within the process. Only
// definitions live in their source, so the anchor below pulls in nothing
// else; asking it keeps them, and with them the set's numbering, in every
// program that links the shared library.
#pragma once

#include "base/core/ev_event.h"

// ---- client to server (set "ServerClient") ----
extern EvEvent g_evCevUseASkill;            // "cev_use_a_skill" wcmcc
extern EvEvent g_evCevStopUseASkill;        // "cev_stop_use_a_skill" d
extern EvEvent g_evCevSkillBuffRemove;      // "cev_skill_buff_remove" w
extern EvEvent g_evCevSkillRemove;          // "cev_skill_remove" w
extern EvEvent g_evCevSkillLifeSkillStudy;  // "cev_skill_lifeskill_study" w
extern EvEvent g_evCevUserReviveResponse;   // "cev_user_revive_response" bb
extern EvEvent g_evCevSkillStudy;           // "cev_skill_study" wc
extern EvEvent g_evCevTalentStudy;          // "cev_talent_study" di
extern EvEvent g_evCevTalentUnstudyOne;     // "cev_talent_unstudy_one" d

// ---- server to client (set "ServerClient") ----
extern EvEvent g_evSevSkillRemoved;           // "sev_skill_removed" d
extern EvEvent g_evSevSkillAdded;             // "sev_skill_added" m
extern EvEvent g_evSevSkillUpdate;            // "sev_skill_update" dm
extern EvEvent g_evSevSkillCdTimeUpdate;      // "sev_skill_cdtime_update" wd
extern EvEvent g_evSevTalentClear;            // "sev_talent_clear"
extern EvEvent g_evSevTalentRefresh;          // "sev_talent_refresh"
extern EvEvent g_evSevSkillLifeSkillConfirm;  // "sev_skill_lifeskill_confirm" w
extern EvEvent g_evSevSkillStudyOpenUi;       // "sev_skill_study_open_ui"
extern EvEvent g_evSevSkillUseBegin;          // "sev_skill_use_begin" wm
extern EvEvent g_evSevSkillUseEnd;            // "sev_skill_use_end" wcb
extern EvEvent g_evSevSkillUltraUpdate;       // "sev_skill_ultra_update" wm
extern EvEvent g_evSevSkillGamblingBegin;     // "SEV_SKILL_GAMBLING_BEGIN" i
extern EvEvent g_evSevSkillGamblingEnd;       // "SEV_SKILL_GAMBLING_END" dw
extern EvEvent g_evSevReleasePreactBegin;     // "sev_release_preact_begin" cw
extern EvEvent g_evSevReleasePreactEnd;       // "sev_release_preact_end" cw
extern EvEvent g_evSevReleaseLoadingBegin;    // "sev_release_loading_begin" cw
extern EvEvent g_evSevReleaseLoadingEnd;      // "sev_release_loading_end" cw
extern EvEvent g_evSevReleaseLaunchBegin;     // "sev_release_launch_begin" cw
extern EvEvent g_evSevReleaseLaunchEnd;       // "sev_release_launch_end" cw
extern EvEvent g_evSevReleasePrePlayback;     // "sev_release_preplayback" cww
extern EvEvent g_evSevSkillBuffRemoved;       // "sev_skill_buff_removed" d
extern EvEvent g_evSevSkillBuffAdded;         // "sev_skill_buff_added" mcd
extern EvEvent g_evSevSkillBuffUpdate;        // "sev_skill_buff_update" m
extern EvEvent g_evSevForDebugRunCd;          // "sev_for_debug_runcd" b
extern EvEvent g_evSevForDebugRunTalent;      // "sev_for_debug_runtalent" b
extern EvEvent g_evSevPetUseSkillBegin;       // "sev_petuseskill_begin" w
extern EvEvent g_evSevPetUseSkillEnd;         // "sev_petuseskill_end" wc
extern EvEvent g_evSevUserReviveRequest;      // "sev_user_revive_request" s

// ---- local ----
extern EvEvent g_evSkillRemoved;         // "skill_removed" pd
extern EvEvent g_evSkillAdded;           // "skill_added" pd
extern EvEvent g_evSkillUpdate;          // "skill_update" pp
extern EvEvent g_evSkillCdUpdate;        // "skill_cd_update" wd
extern EvEvent g_evSkillUltraUpdate;     // "skill_ultra_update" pd
extern EvEvent g_evSkillUseBegin;        // "skill_use_begin" pdp
extern EvEvent g_evSkillUseEnd;          // "skill_use_end" pdip
extern EvEvent g_evSkillBuffRemoved;     // "skill_buff_removed" pd
extern EvEvent g_evSkillBuffAdded;       // "skill_buff_added" ppib
extern EvEvent g_evSkillBuffUpdate;      // "skill_buff_update" pp
extern EvEvent g_evTalentClear;          // "talent_clear" p
extern EvEvent g_evLifeSkillPick;        // "lifeskill_pick" dpp
extern EvEvent g_evReleasePreactBegin;   // "release_preact_begin" ppd
extern EvEvent g_evReleasePreactEnd;     // "release_preact_end" ppd
extern EvEvent g_evReleaseLoadingBegin;  // "release_loading_begin" ppd
extern EvEvent g_evReleaseLoadingEnd;    // "release_loading_end" ppd
extern EvEvent g_evReleaseLaunchBegin;   // "release_launch_begin" ppd
extern EvEvent g_evReleaseLaunchEnd;     // "release_launch_end" ppd
extern EvEvent g_evReleaseHit;           // "release_hit" ppdpb
extern EvEvent g_evReleaseDamageList;    // "release_damage_list" ipp
extern EvEvent g_evReleasePrePlayback;   // "release_pre_playback" ppd

// The number of network events declared here (37). Calling it keeps this
// module, and with it the declarations, wherever the set is numbered.
int GetSkillNetEventCount();
