// Effect descriptors and their look-ups: the kinds and the fields each reads,
// bracket rules (an unclosed "[" or a stray "]" ends the text, a later "["
// restarts an entry), empty fields moving up, short entries skipped, numbers
// that do not start with a digit reading 0, the first exact match winning,
// and "unknown" for a creature that is not a player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/present_equip.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"

namespace {

struct DescriptorCase {
  const char* what;
  const char* kind;
  const char* text;
  bool accepted;
  std::vector<std::string> names;  // the records' names in order
};

const DescriptorCase kDescriptorCases[] = {
    {"armet reads six fields", "armet", "[1;0;helm;head;1.5;1][2;1;cap;head;1;0]", true, {"helm", "cap"}},
    {"shoulder reads five", "shoulder", "[0;0;pad;arm;2]", true, {"pad"}},
    {"other reads three", "other", "[0;1;skin_a][1;1;skin_b;extra]", true, {"skin_a", "skin_b"}},
    {"an unknown kind is refused", "cloak", "[0;0;x]", false, {}},
    {"text outside brackets is skipped", "other", "junk[0;0;a]more[1;0;b]tail", true, {"a", "b"}},
    {"an unclosed [ ends the descriptor", "other", "[0;0;a][1;0;b", true, {"a"}},
    {"a stray ] ends the descriptor", "other", "[0;0;a]][1;0;b]", true, {"a"}},
    {"a later [ restarts the entry", "other", "[9;9[0;0;a]", true, {"a"}},
    {"empty fields are dropped and the rest move up", "other", "[;0;;1;;skin]", true, {"skin"}},
    {"a short entry is skipped", "armet", "[1;0;helm;head;1.5][2;1;cap;head;1;0]", true, {"cap"}},
    {"an empty text has no records", "armet", "", true, {}},
};

TEST(PresentEquipDescriptor, EntriesAreReadByTheRulesOfTheirKind) {
  for (const DescriptorCase& c : kDescriptorCases) {
    SCOPED_TRACE(c.what);
    std::vector<SEquipEffectRecord> records;
    EXPECT_EQ(ParseEquipDescriptor(c.text, c.kind, records), c.accepted);
    std::vector<std::string> names;
    for (const SEquipEffectRecord& r : records) names.push_back(r.name);
    EXPECT_EQ(names, c.names);
  }
}

TEST(PresentEquipDescriptor, FieldsAreNumbersLinksScalesAndTheHideFlag) {
  std::vector<SEquipEffectRecord> records;
  ASSERT_TRUE(ParseEquipDescriptor("[1;0;helm;head;1.5;1][x2;-1;cap;top;0.25;2]", "armet", records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].party, 1);
  EXPECT_EQ(records[0].sex, 0);
  EXPECT_EQ(records[0].link, "head");
  EXPECT_FLOAT_EQ(records[0].scale, 1.5f);
  EXPECT_TRUE(records[0].hideHair);
  EXPECT_EQ(records[1].party, 0) << "a field that does not start with a number reads 0";
  EXPECT_EQ(records[1].sex, -1);
  EXPECT_FLOAT_EQ(records[1].scale, 0.25f);
  EXPECT_FALSE(records[1].hideHair) << "only 1 hides the hair";
  // "other" leaves the unread fields at their defaults.
  records.clear();
  ASSERT_TRUE(ParseEquipDescriptor("[3;1;skin;ignored;9;1]", "other", records));
  EXPECT_EQ(records[0].link, "");
  EXPECT_FLOAT_EQ(records[0].scale, 1.0f);
  EXPECT_FALSE(records[0].hideHair);
}

TEST(PresentEquipDescriptor, TheLookUpsTakeTheFirstExactMatchAndNoWildcard) {
  const char* helm = "[1;0;helm_a;head;1.5;1][1;0;helm_b;head;1;0][2;1;cap;top;2;0]";
  std::string effect, link;
  float scale = 0;
  bool hide = false;
  ASSERT_EQ(AddArmetEquipEffect(1, 0, helm, effect, link, scale, hide), 1);
  EXPECT_EQ(effect, "helm_a");
  EXPECT_EQ(link, "head");
  EXPECT_FLOAT_EQ(scale, 1.5f);
  EXPECT_TRUE(hide);
  EXPECT_EQ(AddArmetEquipEffect(3, 0, helm, effect, link, scale, hide), 0) << "no entry for party 3";
  EXPECT_EQ(AddArmetEquipEffect(1, 0, "", effect, link, scale, hide), 0);
  EXPECT_EQ(AddArmetEquipEffect(1, 0, nullptr, effect, link, scale, hide), 0);
  EXPECT_EQ(AddShoulderEquipEffect(0, 0, "[0;0;pad;arm;2]", effect, link, scale), 1);
  EXPECT_EQ(effect, "pad");
  EXPECT_EQ(link, "arm");
  EXPECT_FLOAT_EQ(scale, 2.0f);
  EXPECT_EQ(AddShoulderEquipEffect(0, 0, "[0;0;pad;arm]", effect, link, scale), 0) << "four fields are too few";
}

TEST(PresentEquipDescriptor, RoleEffectNamesAnswerParamErrorOrUnknown) {
  CGameUser user;
  user.GetData().m_party = 2;
  user.GetData().m_sex = 1;
  const char* text = "[1;0;helm;head;1.5;1][2;1;cap;top;1;0]";
  EXPECT_EQ(ResolveRoleEffectName(&user, "armet", text), "cap");
  EXPECT_EQ(ResolveRoleEffectName(&user, "other", text), "cap") << "the third field as a skin";
  EXPECT_EQ(ResolveRoleEffectName(&user, "wings", text), "param error");
  user.GetData().m_party = 4;
  EXPECT_EQ(ResolveRoleEffectName(&user, "armet", text), "param error");
  CGameCreature npc;
  EXPECT_EQ(ResolveRoleEffectName(&npc, "armet", text), "unknown");
  EXPECT_EQ(ResolveRoleEffectName(nullptr, "armet", text), "unknown");
}

}  // namespace
