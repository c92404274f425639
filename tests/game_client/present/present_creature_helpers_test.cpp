// The small helpers of the present creature: colour packing from floats
// (the effect descriptors have their own tests in present_equip_test.cpp).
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

}  // namespace
