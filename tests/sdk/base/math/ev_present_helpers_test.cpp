// The colour, vector and box helpers that the presentation, the actor engine
// and the scene share: packed colours from components and from a vector,
// the checked division, and the corners of a half-extent box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/math/ev_math.h"
#include "base/math/evm_centre_box.h"
#include "base/math/evm_vertex.h"

namespace {

TEST(PresentHelpers, MakeArgbClampsEachChannelAndANegativeAlphaLeavesZero) {
  struct Case {
    int r, g, b, a;
    uint32_t want;
  } cases[] = {
      {255, 0, 0, 255, 0xFFFF0000u}, {1, 2, 3, 4, 0x04010203u},    {300, -5, 128, 999, 0xFFFF0080u},
      {0, 0, 0, -1, 0x00000000u},    {16, 32, 48, -200, 0x00102030u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeArgb(c.r, c.g, c.b, c.a), c.want) << c.r << "," << c.g << "," << c.b << "," << c.a;
}

TEST(PresentHelpers, MakeArgbFromVectorScalesByTwoHundredFiftyFiveAndTruncates) {
  struct Case {
    EvVector3 colour;
    float alpha;
    uint32_t want;
  } cases[] = {
      {EvVector3(1, 0, 0.5f), 1.0f, 0xFFFF007Fu},  // 127.5 truncates to 127
      {EvVector3(2, -1, 0), 0.5f, 0x7FFF0000u},    // clamped after scaling
      {EvVector3(0.2f, 0.4f, 0.6f), -0.1f, 0x00336699u},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeArgbFromVector(c.colour, c.alpha), c.want);
}

TEST(PresentHelpers, DivScalarCheckedDividesInPlaceAndReturnsTheVector) {
  EvVector3 v(2, -4, 8);
  EvVector3& r = v.DivScalarChecked(4.0f);
  EXPECT_EQ(&r, &v);
  EXPECT_FLOAT_EQ(v.x, 0.5f);
  EXPECT_FLOAT_EQ(v.y, -1.0f);
  EXPECT_FLOAT_EQ(v.z, 2.0f);
}

TEST(PresentHelpers, DivScalarCheckedByZeroFailsItsAssertionAndLeavesTheVector) {
  EvVector3 v(1, 2, 3);
  std::string text;
  try {
    v.DivScalarChecked(0.0f);
  } catch (const char* thrown) {
    text = thrown;
  }
  EXPECT_NE(text.find("Assert: f!=0.0f"), std::string::npos) << text;
  EXPECT_NE(text.find("evm_vertex"), std::string::npos) << text;
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.z, 3.0f);
}

TEST(PresentHelpers, ABoxOfHalfExtentsAndCentreGivesItsCorners) {
  ev_present::EvBox box;
  const float stored[6] = {1, 2, 3, 10, 20, 30};  // half extents, then centre
  std::memcpy(&box, stored, sizeof stored);
  const EvVector3 lo = box.GetLowerCorner();
  const EvVector3 hi = box.GetUpperCorner();
  EXPECT_FLOAT_EQ(lo.x, 9);
  EXPECT_FLOAT_EQ(lo.y, 18);
  EXPECT_FLOAT_EQ(lo.z, 27);
  EXPECT_FLOAT_EQ(hi.x, 11);
  EXPECT_FLOAT_EQ(hi.y, 22);
  EXPECT_FLOAT_EQ(hi.z, 33);
}

}  // namespace
