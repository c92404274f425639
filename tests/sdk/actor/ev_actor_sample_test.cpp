#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "actor_test_support.h"

using namespace actortest;

namespace {

class ActorSampleTest : public ActorEngineTest {};

TEST_F(ActorSampleTest, FramesAreAcceptedInsideTheTimelineOnly) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    int frameCount;
    float frame;
    bool accepted;
  } cases[] = {
      {0, 0.0f, false},  {1, 0.0f, true},   {1, 0.5f, false},   {10, 9.99f, true},
      {10, 10.0f, false}, {10, -0.01f, false}, {10, 0.0f, true}, {10, nan, false},
  };
  for (const auto& c : cases) {
    EV_Actor actor;
    FillSimpleActor(actor, c.frameCount > 0 ? c.frameCount : 1);
    actor.m_frameCount = c.frameCount;
    EXPECT_EQ(actor.Sample(c.frame), c.accepted) << c.frameCount << " frames, frame " << c.frame;
    EXPECT_EQ(actor.SampleBlend(c.frame, 0.0f, 4.0f), c.accepted)
        << c.frameCount << " frames, frame " << c.frame;
  }
}

TEST_F(ActorSampleTest, ARefusedFrameChangesNoBone) {
  EV_Actor actor;
  FillSimpleActor(actor, 5);
  ASSERT_TRUE(actor.Sample(3.0f));
  EXPECT_FALSE(actor.Sample(5.0f));
  EXPECT_TRUE(Near(actor.m_bones[1].m_current, Moved(3, 0, 0)));
}

// Keys are whole frames: a frame between two keys takes the one below, a
// frame at the end of the timeline is refused.
TEST_F(ActorSampleTest, SamplingAtBetweenAndPastKeyframesCopiesTheFrameBelow) {
  EV_Actor actor;
  actor.m_frameCount = 4;
  const float quarter = 3.14159265f / 2;
  actor.m_bones.push_back(MakeBone("root", "NULL", {}));
  actor.m_bones.push_back(MakeBone("arm", "root",
                                   {Moved(0, 0, 0), Turned(quarter, 1, 2, 3),
                                    Turned(2 * quarter, 4, 5, 6), Turned(3 * quarter, 7, 8, 9)}));
  actor.Build();
  const struct {
    float frame;
    // expected current matrix, written out by hand
    float m[12];
  } cases[] = {
      {0.0f, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
      {1.0f, {0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3}},
      {1.5f, {0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3}},
      {2.99f, {-1, 0, 0, 0, -1, 0, 0, 0, 1, 4, 5, 6}},
      {3.5f, {0, -1, 0, 1, 0, 0, 0, 0, 1, 7, 8, 9}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(actor.Sample(c.frame)) << c.frame;
    EvMatrix43 expected;
    for (int i = 0; i < 12; ++i) expected.Ptr()[i] = c.m[i];
    EXPECT_TRUE(Near(actor.m_bones[1].m_current, expected))
        << c.frame << ": " << Show(actor.m_bones[1].m_current);
    EvMatrix43 rotation = expected;
    rotation.row[3].Set(0, 0, 0);
    EXPECT_TRUE(Near(actor.m_bones[1].m_currentRotation, rotation)) << c.frame;
  }
  EXPECT_FALSE(actor.Sample(4.0f));
}

TEST_F(ActorSampleTest, BlendingMixesEveryNumberByAnEighthOfTheWeight) {
  EV_Actor actor;
  actor.m_frameCount = 8;
  actor.m_bones.push_back(MakeBone("root", "NULL", {}));
  std::vector<EvMatrix43> frames;
  for (int f = 0; f < 8; ++f) frames.push_back(Turned(0.1f * f, 8.0f * f, -4.0f * f, 2.0f));
  actor.m_bones.push_back(MakeBone("arm", "root", frames));
  actor.Build();
  const struct {
    float frame, second, weight;
  } cases[] = {{3.7f, 5.2f, 0.0f}, {3.7f, 5.2f, 8.0f}, {3.0f, 5.0f, 4.0f}, {1.0f, 6.0f, 2.0f},
               {2.0f, 99.0f, 8.0f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(actor.SampleBlend(c.frame, c.second, c.weight));
    const int i = static_cast<int>(c.frame);
    // A second frame past the timeline is held to its last frame.
    const int j = c.second < 8 ? static_cast<int>(c.second) : 7;
    const float s = c.weight / 8.0f;
    EvMatrix43 expected;
    for (int k = 0; k < 12; ++k)
      expected.Ptr()[k] = frames[i].Ptr()[k] * (1 - s) + frames[j].Ptr()[k] * s;
    EXPECT_TRUE(Near(actor.m_bones[1].m_current, expected))
        << c.frame << " " << c.second << " " << c.weight << ": " << Show(actor.m_bones[1].m_current);
  }
}

TEST_F(ActorSampleTest, OnlyDescendantsOfTheFirstBoneAreWritten) {
  EV_Actor actor;
  actor.m_frameCount = 2;
  const std::vector<EvMatrix43> frames = {Moved(1, 1, 1), Moved(2, 2, 2)};
  actor.m_bones.push_back(MakeBone("root", "NULL", frames));
  actor.m_bones.push_back(MakeBone("child", "root", frames));
  actor.m_bones.push_back(MakeBone("second_root", "NULL", frames));
  actor.m_bones.push_back(MakeBone("orphan", "nobody", frames));
  actor.m_bones.push_back(MakeBone("grandchild", "child", frames));
  SBone still = MakeBone("still", "child", {});
  still.m_current = Moved(5, 6, 7);
  actor.m_bones.push_back(still);
  actor.Build();
  ASSERT_TRUE(actor.Sample(1.0f));
  const EvMatrix43 identity = Moved(0, 0, 0);
  EXPECT_TRUE(Near(actor.m_bones[0].m_current, identity));  // the first bone itself
  EXPECT_TRUE(Near(actor.m_bones[1].m_current, Moved(2, 2, 2)));
  EXPECT_TRUE(Near(actor.m_bones[2].m_current, identity));
  EXPECT_TRUE(Near(actor.m_bones[3].m_current, identity));
  EXPECT_TRUE(Near(actor.m_bones[4].m_current, Moved(2, 2, 2)));
  // Not animated: the matrix stays, its rotation is worked out again.
  EXPECT_TRUE(Near(actor.m_bones[5].m_current, Moved(5, 6, 7)));
  EXPECT_TRUE(Near(actor.m_bones[5].m_currentRotation, identity));
}

TEST_F(ActorSampleTest, AnActorWithoutBonesAcceptsFramesAndCountsNothing) {
  EV_Actor actor;
  actor.m_frameCount = 3;
  actor.Build();
  g_actorStats.m_skelBones = 0;
  EXPECT_TRUE(actor.Sample(2.0f));
  EXPECT_EQ(g_actorStats.m_skelBones, 0);
}

TEST_F(ActorSampleTest, ABoneShorterThanTheTimelineHoldsItsLastFrame) {
  EV_Actor actor;
  FillSimpleActor(actor, 6);
  actor.m_bones[2].m_frames.resize(3);
  ASSERT_TRUE(actor.Sample(5.0f));
  EXPECT_TRUE(Near(actor.m_bones[2].m_current, Moved(2, 0, 10)));
  EXPECT_TRUE(Near(actor.m_bones[1].m_current, Moved(5, 0, 0)));
}

// ---- slot skin lists ---------------------------------------------------------

typedef std::vector<std::string> List;

TEST(ActorSlotTest, SortingGroupsNamesBySlotEachClosedByABar) {
  const struct {
    List in, out;
  } cases[] = {
      {{"b3.kos", "|", "a1.kos", "c3.kos"}, {"a1.kos", "|", "b3.kos", "c3.kos", "|"}},
      {{"hat.kos", "z9.kos", "coat2.kos"}, {"hat.kos", "|", "coat2.kos", "|", "z9.kos", "|"}},
      {{}, {}},
      {{"|", "|"}, {}},
      {{"a.kos", "ab"}, {"a.kos", "ab", "|"}},  // too short for a slot digit: slot 0
  };
  for (const auto& c : cases) {
    EV_Actor actor;
    actor.m_slotSkins[1] = c.in;
    actor.SortSlotSkins(1);
    EXPECT_EQ(actor.m_slotSkins[1], c.out);
    EXPECT_TRUE(actor.m_slotSkins[0].empty());
  }
}

TEST(ActorSlotTest, SettingASlotSkinReplacesTheFirstNameOfItsSlot) {
  const struct {
    List before;
    const char* name;
    bool result;
    List after;
  } cases[] = {
      {{"coat2.kos", "|"}, "robe2.kos", true, {"robe2.kos", "|"}},
      {{"a2.kos", "b2.kos", "|", "c5.kos", "|"}, "d2.kos", true, {"b2.kos", "d2.kos", "|", "c5.kos", "|"}},
      {{"c5.kos", "|"}, "hat.kos", true, {"hat.kos", "|", "c5.kos", "|"}},
      {{"coat2.kos", "|"}, "robe2.kof", false, {"coat2.kos", "|"}},
      {{"coat2.kos", "|"}, "robe2.KOS", false, {"coat2.kos", "|"}},
  };
  for (const auto& c : cases) {
    EV_Actor actor;
    actor.m_slotSkins[0] = c.before;
    EXPECT_EQ(actor.SetSlotSkin(c.name), c.result) << c.name;
    EXPECT_EQ(actor.m_slotSkins[0], c.after) << c.name;
  }
}

// ---- actor helpers ---------------------------------------------------------------

TEST_F(ActorSampleTest, BonesAreFoundByNameAndIndex) {
  EV_Actor actor;
  FillSimpleActor(actor, 2);
  EXPECT_EQ(actor.FindBone("hand"), &actor.m_bones[2]);
  EXPECT_EQ(actor.FindBone("Hand"), nullptr);
  EXPECT_EQ(actor.GetBone(2), &actor.m_bones[2]);
  EXPECT_EQ(actor.GetBone(3), nullptr);
  uint8_t index = 0;
  EXPECT_TRUE(actor.GetBoneIndex("body", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(actor.GetBoneIndex("tail", index));
  ActorCounts counts;
  actor.GetCounts(counts);
  EXPECT_EQ(counts.m_bones, 3u);
  EXPECT_EQ(counts.m_skins, 0u);
}

TEST_F(ActorSampleTest, PoseEventsCopyRescaledIntoPosesOfTheSameName) {
  EV_Actor mine, theirs;
  SPose a;
  a.m_name = "attack";
  a.m_first = 100;
  a.m_last = 120;
  mine.m_poses.Set("attack", a);
  SPose flat = a;
  flat.m_name = "flat";
  mine.m_poses.Set("flat", flat);
  SPose b;
  b.m_name = "attack";
  b.m_first = 0;
  b.m_last = 10;
  b.m_events = {{"sound", "hit 1", 5}, {"swing", "", 10}};
  theirs.m_poses.Set("attack", b);
  SPose c;
  c.m_name = "flat";
  c.m_first = 7;
  c.m_last = 7;
  c.m_events = {{"x", "", 7}};
  theirs.m_poses.Set("flat", c);
  EXPECT_TRUE(mine.CopyPoseEvents(theirs));
  const SPose* attack = mine.FindPose("attack");
  ASSERT_EQ(attack->m_events.size(), 2u);
  EXPECT_EQ(attack->m_events[0].m_frame, 110);  // halfway through 100..120
  EXPECT_EQ(attack->m_events[1].m_frame, 120);
  ASSERT_EQ(mine.FindPose("flat")->m_events.size(), 1u);
  EXPECT_EQ(mine.FindPose("flat")->m_events[0].m_frame, 100);
}

}  // namespace
