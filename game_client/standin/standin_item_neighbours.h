// Stand-ins of what the item client reaches in systems the client does not
// have yet: the item release of the skill container (new release, begin, finish, stop,
// the buff "Special" test), the battle client's duel countdown and PK-mode
// check, the
// world layer's selected object and the chat system's notices. Each keeps
// the operation its owner will have, writes each call to the stand-in call
// log and answers from values the tests set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CGameCreature;
class CGameObject;
struct SReleaseParam;
struct SReleaseTarget;
class CItemInstance;

// ---- chat notices: kind 7, display flags 17 ----
void ChatSystemMessage(const char* text, int32_t kind, int32_t flags);

// ---- the skill client ----
// Whether the creature has a buff whose "Special" is that value.
bool SkillFindBuffBySpecial(CGameCreature* creature, int32_t special);
// The set of creatures the test marks as holding a buff of Special 7.
void SkillSetSpecialBuff(CGameCreature* creature, bool on);
// The item release of a creature: a new current release (stopping the one
// before), its begin (false when the test refuses it), its remaining stages
// at once and its stop. The state lies between start (0) and end (4) while
// it runs.
bool SkillBeginItemRelease(CGameCreature* creature, uint32_t serial, const SReleaseParam* param,
                           const SReleaseTarget* target);
void SkillFinishItemRelease(CGameCreature* creature);
// The state of the creature's current item release; 0 without one.
int32_t SkillItemReleaseState(CGameCreature* creature);
bool SkillStopItemRelease(CGameCreature* creature, int32_t reason);
void SkillForgetItemReleases();
extern bool g_bSkillRefuseRelease;

// ---- the battle client ----
// The PK-mode check of a release on a creature or object (true unless the
// test forbids that object).
bool SkillPkCheck(const SReleaseParam* param, const CGameObject* object);
extern const CGameObject* g_pPkForbidden;

// ---- the world layer's selection ----
extern uint32_t g_nSelectedObjectId;
