// The loopback server's battle and misc share ("battle=1"): right after game
// entry the second account's role invites the player to a duel
// ("sev_duel_other_invite" through "battle"), the player's PK mode becomes
// 1 ("sev_pkmode_changed"), the character is told it was born
// ("s2c_user_born" through "misc", which lays the class's default bar out)
// and the sample NPC says static talk 1 ("s2cev_monster_static_talk").
// The duel's answer ("cev_duel_response") is recorded and logged; an
// accepted one is followed by "sev_duel_begin" and "sev_duel_end" (result
// LOOPBACK_DUEL_RESULT) between the player and the sample NPC. A PK-mode
// request is recorded and answered with the mode it asks for.
#pragma once

#include <cstdint>

// The second account's role, the duel's inviter (not in the player's view).
enum : uint32_t { LOOPBACK_DUEL_RIVAL_OBJECT = 880601 };
// The PK mode the share sets and the static talk the sample NPC says.
enum : int32_t { LOOPBACK_BATTLE_PK_MODE = 1, LOOPBACK_MONSTER_TALK_ID = 1 };
// The result byte of the duel's end: non-zero, the duel is over.
enum : int32_t { LOOPBACK_DUEL_RESULT = 1 };
