#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "actor_test_support.h"
#include "audio/ev_sound.h"
#include "base/data/ev_file.h"

using namespace actortest;

namespace {

// Every listener call as one text.
class Recorder : public EV_PoseNotify {
 public:
  void OnPoseStart(const SPose* pose) override { calls.push_back("start " + pose->m_name); }
  void OnPoseEnd(const SPose* pose) override { calls.push_back("end " + pose->m_name); }
  void OnPoseEvent(const SPose* pose, const SPoseEvent* event) override {
    calls.push_back("event " + pose->m_name + " " + event->m_name + " " + event->m_param);
  }
  void OnPoseChange(const SPose* from, const SPose* to) override {
    calls.push_back("change " + from->m_name + " " + to->m_name);
  }
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls)
      if (c == call) ++n;
    return n;
  }
  std::vector<std::string> calls;
};

SPose MakePose(const char* name, int first, int last, std::vector<SPoseEvent> events) {
  SPose p;
  p.m_name = name;
  p.m_first = first;
  p.m_last = last;
  p.m_events = events;
  return p;
}

// A mono 8-bit WAV of a few samples.
std::string TinyWav() {
  std::string s = "RIFF";
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&](uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  };
  u32(36 + 64);
  s += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(22050);
  u32(22050);
  u16(1);
  u16(8);
  s += "data";
  u32(64);
  for (int i = 0; i < 64; ++i) s += static_cast<char>(128 + (i % 8) * 10);
  return s;
}

class ActorPoseTest : public ActorEngineTest {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ActorEngineTest::SetUp();
    ::mkdir("m", 0755);
    ::mkdir("audio", 0755);
    evtest::WriteFileBytes("audio/step.wav", TinyWav());
    m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
    EV_Actor def;
    FillSimpleActor(def, 50);
    def.m_poses.Set("p", MakePose("p", 10, 40, {{"mark", "a", 10}, {"mark", "b", 25}, {"mark", "c", 40}}));
    def.m_poses.Set("q", MakePose("q", 0, 5, {}));
    def.m_poses.Set("noisy", MakePose("noisy", 0, 20,
                                      {{"sound", "step 1.0", 5},
                                       {"sound", "step 0", 6},
                                       {"mark", "before", 7},
                                       {"camera quake", "1 2", 8},
                                       {"mark", "after", 8},
                                       {"camera light", "1 2 3", 12},
                                       {"mark", "late", 12}}));
    WriteBytes("m/walker.koa", ActorFileBytes(def));
    m_inst = CreateActor("walker");
    ASSERT_NE(m_inst, nullptr);
    ASSERT_TRUE(m_inst->Create(nullptr, nullptr));
    m_inst->SetPoseNotify(&m_rec);
  }
  void TearDown() override {
    if (m_inst) m_engine->DestroyInstance(m_inst);
    if (m_sound) {
      m_sound->Shutdown();
      delete m_sound;
    }
    ActorEngineTest::TearDown();
  }
  void StartSound() {
    m_sound = new ev_audio::EvSound();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_sound->Init(ini));
    ASSERT_TRUE(m_sound->HasDevice()) << "the dummy audio driver opens a device";
  }

  EV_ActorInstance* m_inst = nullptr;
  ev_audio::EvSound* m_sound = nullptr;
  Recorder m_rec;
};

TEST_F(ActorPoseTest, APosePlaysToItsEndFiringEachEventOnce) {
  ASSERT_TRUE(m_inst->PlayPose("p", false, 1.0f, false, false, false));
  EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"start p"}));
  for (int tick = 1; tick <= 9; ++tick) {
    m_engine->Tick(100);
    EXPECT_FLOAT_EQ(m_inst->GetFrame(), 10.0f + 3 * tick);
    EXPECT_EQ(m_inst->GetLastEvaluatedFrame(), 10 + 3 * tick);
  }
  EXPECT_EQ(m_rec.Count("event p mark c"), 0);
  m_engine->Tick(100);  // reaches 40
  EXPECT_FLOAT_EQ(m_inst->GetFrame(), 40.0f);
  EXPECT_EQ(m_inst->GetCurrentPose(), nullptr);
  EXPECT_EQ(m_inst->GetPreviousPose(), m_inst->FindPose("p"));
  EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"start p", "event p mark a", "event p mark b",
                                                   "event p mark c", "end p"}));
  // Idle: the clock stands, the skeleton stays at frame 40.
  m_engine->Tick(100);
  EXPECT_FLOAT_EQ(m_inst->GetFrame(), 40.0f);
  EXPECT_TRUE(Near(m_inst->GetLinkPoint(1), Moved(40, 0, 0)));
  EXPECT_EQ(m_rec.calls.size(), 5u);
}

TEST_F(ActorPoseTest, ALoopingPoseRestartsAndFiresEachEventOncePerPass) {
  ASSERT_TRUE(m_inst->PlayPose("p", true, 1.0f, false, false, false));
  for (int tick = 0; tick < 20; ++tick) m_engine->Tick(100);  // two passes of ten ticks
  EXPECT_EQ(m_inst->GetCurrentPose(), m_inst->FindPose("p"));
  EXPECT_FLOAT_EQ(m_inst->GetFrame(), 10.0f);
  EXPECT_EQ(m_rec.Count("event p mark a"), 2);
  EXPECT_EQ(m_rec.Count("event p mark b"), 2);
  EXPECT_EQ(m_rec.Count("event p mark c"), 2);
  EXPECT_EQ(m_rec.Count("end p"), 0);
}

TEST_F(ActorPoseTest, ALongTickThatSkipsFramesStillFiresTheirEventsOnce) {
  ASSERT_TRUE(m_inst->PlayPose("p", true, 1.0f, false, false, false));
  m_engine->Tick(700);  // 10 -> 31: a and b
  EXPECT_EQ(m_rec.Count("event p mark a"), 1);
  EXPECT_EQ(m_rec.Count("event p mark b"), 1);
  EXPECT_EQ(m_rec.Count("event p mark c"), 0);
  m_engine->Tick(2000);  // far past the end: c once, then back to 10
  EXPECT_EQ(m_rec.Count("event p mark c"), 1);
  EXPECT_EQ(m_rec.Count("event p mark a"), 1);
  EXPECT_FLOAT_EQ(m_inst->GetFrame(), 10.0f);
}

TEST_F(ActorPoseTest, ReversingTurnsThePlayingPoseAroundAndFiresNoEvents) {
  ASSERT_TRUE(m_inst->PlayPose("q", false, 1.0f, false, false, false));
  EXPECT_FALSE(m_inst->PlayPose("p", false, 1.0f, false, false, true));
  ASSERT_TRUE(m_inst->PlayPose("p", false, 1.0f, false, false, false));
  m_engine->Tick(300);  // 10 -> 19
  m_rec.calls.clear();
  ASSERT_TRUE(m_inst->PlayPose("p", false, 1.0f, false, false, true));
  EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"change p p", "start p"}));
  EXPECT_FLOAT_EQ(m_inst->GetFrame(), 19.0f);
  m_engine->Tick(100);
  EXPECT_FLOAT_EQ(m_inst->GetFrame(), 16.0f);
  m_engine->Tick(1000);
  EXPECT_FLOAT_EQ(m_inst->GetFrame(), 10.0f);
  EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"change p p", "start p", "end p"}));
}

TEST_F(ActorPoseTest, AReverseStartWithNoPosePlayingBeginsAtTheLastFrame) {
  ASSERT_TRUE(m_inst->PlayPose("p", false, 1.0f, false, false, true));
  EXPECT_FLOAT_EQ(m_inst->GetFrame(), 40.0f);
  EXPECT_TRUE(m_inst->IsReverse());
}

TEST_F(ActorPoseTest, PlayingInATimeSetsTheSpeed) {
  const struct {
    int ms;
    bool result;
    float speed;  // frames per tick of 100 ms / 3
  } cases[] = {{1000, true, 1.0f}, {500, true, 2.0f}, {0, false, 0}, {-5, false, 0}};
  for (const auto& c : cases) {
    m_inst->StopPose(false);
    EXPECT_EQ(m_inst->PlayPoseInTime("p", c.ms, false, false), c.result) << c.ms;
    if (!c.result) continue;
    m_engine->Tick(100);
    EXPECT_FLOAT_EQ(m_inst->GetFrame(), 10.0f + 3.0f * c.speed) << c.ms;
  }
  EXPECT_FALSE(m_inst->PlayPoseInTime("none", 1000, false, false));
}

TEST_F(ActorPoseTest, MissingPosesChangeNothing) {
  ASSERT_TRUE(m_inst->PlayPose("q", true, 1.0f, false, false, false));
  m_rec.calls.clear();
  EXPECT_FALSE(m_inst->PlayPose("P", true, 1.0f, false, false, false));
  EXPECT_EQ(m_inst->FindPose("P"), nullptr);
  EXPECT_EQ(m_inst->GetCurrentPose(), m_inst->FindPose("q"));
  EXPECT_TRUE(m_rec.calls.empty());
}

TEST_F(ActorPoseTest, BlendsMixTheOldPoseOutOverSevenFrames) {
  ASSERT_TRUE(m_inst->PlayPose("p", true, 1.0f, false, false, false));
  m_engine->Tick(100);  // p at 13
  ASSERT_TRUE(m_inst->PlayPose("q", true, 1.0f, false, true, false));
  EXPECT_TRUE(m_inst->IsBlending());
  EXPECT_FLOAT_EQ(m_inst->GetBlendFromFrame(), 13.0f);
  EXPECT_FLOAT_EQ(m_inst->GetBlendRemaining(), 8.0f);
  m_engine->Tick(33);  // q at 0.99: sampled at frame 0 blended with 13 at 8/8
  const float w1 = 8.0f / 8.0f;
  EXPECT_TRUE(Near(m_inst->GetLinkPoint(1), Moved(0 * (1 - w1) + 13 * w1, 0, 0)))
      << Show(m_inst->GetLinkPoint(1));
  EXPECT_FLOAT_EQ(m_inst->GetBlendRemaining(), 8.0f - 0.99f);
  // A second blend right away keeps the remaining frames and blends from q.
  m_engine->Tick(100);  // q at 3.99; remaining 4.01
  const float remaining = m_inst->GetBlendRemaining();
  EXPECT_NEAR(remaining, 4.01f, 1e-4);
  ASSERT_TRUE(m_inst->PlayPose("p", true, 1.0f, false, true, false));
  EXPECT_NEAR(m_inst->GetBlendFromFrame(), 3.99f, 1e-4);
  EXPECT_FLOAT_EQ(m_inst->GetBlendRemaining(), remaining);
  m_engine->Tick(100);  // p at 13, blended with q's frame 3 at remaining/8
  const float w = remaining / 8.0f;
  EXPECT_TRUE(Near(m_inst->GetLinkPoint(1), Moved(13 * (1 - w) + 3 * w, 0, 0)))
      << Show(m_inst->GetLinkPoint(1));
  m_engine->Tick(100);  // remaining falls to 1.01 - ... below 1: the blend ends
  EXPECT_FALSE(m_inst->IsBlending());
  EXPECT_FLOAT_EQ(m_inst->GetBlendRemaining(), 8.0f);
  m_engine->Tick(100);
  EXPECT_TRUE(Near(m_inst->GetLinkPoint(1), Moved(19, 0, 0)));
}

TEST_F(ActorPoseTest, AfterAPoseEndsTheNextBlendsFromThePreviousPose) {
  ASSERT_TRUE(m_inst->PlayPose("q", false, 1.0f, false, false, false));
  m_engine->Tick(1000);  // q ends at 5
  ASSERT_EQ(m_inst->GetCurrentPose(), nullptr);
  ASSERT_TRUE(m_inst->PlayPose("p", false, 1.0f, false, true, false));
  EXPECT_TRUE(m_inst->IsBlending());
  EXPECT_FLOAT_EQ(m_inst->GetBlendFromFrame(), 5.0f);
  // Playing the pose that was previous does not blend from itself.
  m_inst->StopPose(false);
  EXPECT_EQ(m_inst->GetPreviousPose(), m_inst->FindPose("p"));
  m_engine->Tick(10000);
  ASSERT_FALSE(m_inst->IsBlending());
  ASSERT_TRUE(m_inst->PlayPose("p", false, 1.0f, false, true, false));
  EXPECT_FALSE(m_inst->IsBlending());
}

TEST_F(ActorPoseTest, TheFirstChildPlaysAlongWhenAsked) {
  EV_ActorInstance* first = CreateActor("walker");
  EV_ActorInstance* second = CreateActor("walker");
  ASSERT_TRUE(first->Create(nullptr, nullptr) && second->Create(nullptr, nullptr));
  ASSERT_TRUE(first->LinkTo(m_inst, "hand"));
  ASSERT_TRUE(second->LinkTo(m_inst, "hand"));
  ASSERT_TRUE(m_inst->PlayPose("p", true, 2.0f, true, false, false));
  EXPECT_EQ(second->GetCurrentPose(), second->FindPose("p"));  // the newest child
  EXPECT_EQ(first->GetCurrentPose(), nullptr);
  m_inst->StopPose(true);
  EXPECT_EQ(second->GetCurrentPose(), nullptr);
  m_engine->DestroyInstance(first);
  m_engine->DestroyInstance(second);
}

TEST_F(ActorPoseTest, SoundEventsPlayByTheirProbabilityAndBadParametersStopTheCall) {
  StartSound();
  ASSERT_TRUE(m_inst->PlayPose("noisy", true, 1.0f, false, false, false));
  m_engine->Tick(300);  // 0 -> 9: sounds at 5 and 6, marks at 7, quake at 8
  EXPECT_EQ(m_sound->GetPlayCount(), 1);  // "step 1.0" always, "step 0" never
  EXPECT_EQ(m_rec.Count("event noisy mark before"), 1);
  EXPECT_EQ(m_rec.Count("event noisy mark after"), 0);
  EXPECT_EQ(CountLines("DefaultPoseEvent: camera quake param error\n"), 1);
  m_engine->Tick(300);  // 9 -> 18: the light reads, so the late mark comes
  EXPECT_EQ(m_rec.Count("event noisy mark late"), 1);
  EXPECT_EQ(CountLines("camera light param error"), 0);
  m_engine->Tick(100);  // 18 -> 21: the loop ends, back at 0
  m_engine->Tick(300);  // the second pass plays the sound again
  EXPECT_EQ(m_sound->GetPlayCount(), 2);
}

TEST_F(ActorPoseTest, SoundNamesTooLongForTheirTextAreParameterErrors) {
  const struct {
    const char* param;
    bool ok;
    const char* name;
    float probability;
  } cases[] = {
      {"hit 1.0", true, "hit", 1.0f},
      {"hit", false, "", 0},
      {"", false, "", 0},
      {"abcdefghijklmnopqrstuvwxyz0 0.5", true, "abcdefghijklmnopqrstuvwxyz0", 0.5f},
      {"abcdefghijklmnopqrstuvwxyz01 0.5", false, "", 0},
      {"hit x", false, "", 0},
  };
  for (const auto& c : cases) {
    std::string name;
    float probability = -1;
    EXPECT_EQ(EvActorParseSoundParam(c.param, name, probability), c.ok) << c.param;
    if (!c.ok) continue;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(probability, c.probability);
  }
}

TEST_F(ActorPoseTest, SoundEventsArePreloadedWhenTheDefinitionLoadsAndReleasedWhenItGoes) {
  StartSound();
  EV_Actor def;
  FillSimpleActor(def, 5);
  def.m_poses.Set("a", MakePose("a", 0, 4, {{"sound", "step 1.0", 1}, {"sound", "broken", 2}}));
  WriteBytes("m/preload.koa", ActorFileBytes(def));
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  const int before = files->GetCacheFiles();
  EV_ObjectData* data = m_engine->LoadObject("preload", EV_DATA_ACTOR);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(static_cast<EV_Actor*>(data)->m_preloadedSounds, (std::vector<std::string>{"step.wav"}));
  EXPECT_EQ(files->GetCacheFiles(), before + 1);
  EXPECT_EQ(CountLines("DefaultPoseEvent: sound param error\n"), 1);
  m_engine->Unload(data);
  m_engine->FlushCache();
  EXPECT_EQ(files->GetCacheFiles(), before);
}

}  // namespace
