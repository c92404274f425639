// The study checks of a creature's skill container: whether its owner may
// study a skill (or a talent's later level) at a trainer, and whether it may
// raise a talent in the talent tree. Each clears the container's message;
// an id without a definition answers false.
#pragma once

#include <cstdint>

class CSkillContainer;

// Level, previous level, money and nimbus of the study of the skill at that
// level; a talent only for its later levels, and not a passive or
// overlaying one.
bool CanStudySkill(CSkillContainer* skills, int32_t id, int32_t level);
// The talent's next level (any level when not learned), the talent it needs,
// the points spent in its category, a free point and, for a talent that is
// used, the owner's level.
bool CanStudyTalent(CSkillContainer* skills, int32_t id, int32_t level);
