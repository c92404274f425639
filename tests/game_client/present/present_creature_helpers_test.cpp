// The small helpers of the present creature: colour packing from floats,
// the role-effect variant look-up by its two keys, and the token splitter
// the role effects read their descriptors with.
#include <gtest/gtest.h>

#include <string>

#include "present/present_creature.h"

namespace {

TEST(PresentCreatureHelpers, FloatColoursAreScaledTruncatedAndClamped) {
  struct Case {
    float r, g, b, a;
    uint32_t argb;
  } cases[] = {
      {1.0f, 0.0f, 0.0f, 1.0f, 0xFFFF0000u},
      {0.5f, 0.5f, 0.5f, 1.0f, 0xFF7F7F7Fu},  // 127.5 truncates to 127
      {2.0f, -1.0f, 0.25f, 0.0f, 0x00FF003Fu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeArgbF(c.r, c.g, c.b, c.a), c.argb) << c.r << " " << c.g << " " << c.b << " " << c.a;
    EXPECT_EQ(MakeArgbV(EvVector3(c.r, c.g, c.b), c.a), c.argb);
  }
}

TEST(PresentCreatureHelpers, TheFirstVariantWithBothKeysIsChosen) {
  std::vector<SRoleEffectVariant> variants(3);
  variants[0].key1 = 1;
  variants[0].key2 = 0;
  variants[0].effect = "a";
  variants[1].key1 = 1;
  variants[1].key2 = 1;
  variants[1].effect = "b";
  variants[2].key1 = 1;
  variants[2].key2 = 1;
  variants[2].effect = "c";
  EXPECT_EQ(FindRoleEffectVariant(1, 1, variants)->effect, "b");
  EXPECT_EQ(FindRoleEffectVariant(1, 0, variants)->effect, "a");
  EXPECT_EQ(FindRoleEffectVariant(0, 1, variants), nullptr);
  EXPECT_EQ(FindRoleEffectVariant(1, 1, {}), nullptr);
  SRoleEffectVariant defaults;
  EXPECT_EQ(defaults.key1, -1);
  EXPECT_EQ(defaults.scale, 1.0f);
}

TEST(PresentCreatureHelpers, SplitTokenCutsAtTheEndCharacterAndAnswersAfterTheLastMark) {
  char text[] = "eff/a/b.kof;bone;;last";
  char* cursor = text;
  char* after = SplitToken(cursor, '/', ';');
  ASSERT_NE(after, nullptr);
  EXPECT_STREQ(after, "b.kof") << "after the last mark, cut at the end character";
  EXPECT_STREQ(text, "eff/a/b.kof");
  EXPECT_STREQ(cursor, "bone;;last");
  EXPECT_EQ(SplitToken(cursor, '/', ';'), nullptr) << "no mark in \"bone\"";
  EXPECT_STREQ(cursor, ";last");
  EXPECT_EQ(SplitToken(cursor, '/', ';'), nullptr) << "an empty token";
  EXPECT_STREQ(cursor, "last");
  // The end of the text: no end character, the cursor rests on the zero.
  EXPECT_EQ(SplitToken(cursor, '/', ';'), nullptr);
  EXPECT_EQ(*cursor, '\0');
  EXPECT_EQ(cursor, text + std::string("eff/a/b.kof;bone;;last").size());
}

}  // namespace
