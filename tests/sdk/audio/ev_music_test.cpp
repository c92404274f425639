// The music engine on the dummy audio driver: pieces stream through the
// engine's file system, fade in and loop or end, and an end reaches the game
// as "music_finished" from the tick on the main thread.
#include "audio/ev_music.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "base/core/ev_base.h"
#include "sdk/audio/tiny_wav.h"
#include "base/data/ev_ini.h"
#include "sdk/base/base_test_support.h"

using ev_audio::EvMusic;

namespace {

// A 16-bit mono PCM WAV of the given number of samples at 22050 Hz.
std::string Wav(uint32_t samples) {
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string data(samples * 2, '\0');
  for (uint32_t i = 0; i < samples; ++i) data[2 * i + 1] = static_cast<char>(i % 64);
  std::string fmt = le16(1) + le16(1) + le32(22050) + le32(44100) + le16(2) + le16(16);
  std::string body = "WAVE" + std::string("fmt ") + le32(16) + fmt + "data" + le32(samples * 2) + data;
  return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_scratch.Enter("/tmp/ev_music_test_XXXXXX");
    ::mkdir("music", 0755);
    evtest::WriteFileBytes("music/short.wav", Wav(2205));     // 0.1 s
    evtest::WriteFileBytes("music/long.wav", Wav(22050 * 8));  // 8 s
    evtest::WriteFileBytes("music/noise.ogg", "this is no music at all");
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
    EvGetBase()->GetRootLog()->AddOutput(
        ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&m_lines)));
    s_finished = 0;
    s_sameThread = true;
    s_mainThread = std::this_thread::get_id();
    EvGetBase()->GetEventBroadcast()->SubscribeFunction(&g_evMusicFinished, &OnFinished);
  }
  void TearDown() override {
    if (m_music) {
      m_music->Shutdown();
      delete m_music;
    }
    evBaseExit();
    m_scratch.Leave();
  }
  void Start() {
    m_music = new EvMusic();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_music->Init(ini));
  }
  // Ticks the engine until the test holds or about the time given passes.
  template <class F>
  bool TickUntil(F done, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
      m_music->Tick(10);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  int CountLines(const std::string& text) const {
    int n = 0;
    for (const std::string& line : m_lines) n += line.find(text) != std::string::npos;
    return n;
  }

  static void OnFinished(uintptr_t, uintptr_t) {
    ++s_finished;
    s_sameThread = s_sameThread && std::this_thread::get_id() == s_mainThread;
  }
  static int s_finished;
  static bool s_sameThread;
  static std::thread::id s_mainThread;

  EvMusic* m_music = nullptr;
  std::vector<std::string> m_lines;
  evtest::ScratchDir m_scratch;
  audiotest::DummyAudioDriver m_driver;
};

int MusicTest::s_finished = 0;
bool MusicTest::s_sameThread = true;
std::thread::id MusicTest::s_mainThread;

TEST_F(MusicTest, TheEngineIsRegisteredAndExistsFromInitToShutdown) {
  EvClassType* type = EvClassType::FindByName("EvMusic");
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->IsDerivedFrom(&ev_base::EvEngine::ms_classType));
  EXPECT_EQ(EvMusic::GetInstance(), nullptr);
  Start();
  EXPECT_EQ(EvMusic::GetInstance(), m_music);
  EXPECT_STREQ(m_music->GetName(), "music");
  EXPECT_TRUE(m_music->HasDevice());
  m_music->Shutdown();
  EXPECT_EQ(EvMusic::GetInstance(), nullptr);
}

TEST_F(MusicTest, APieceFadesInOverTwoSecondsAndThenPlaysOn) {
  Start();
  ASSERT_TRUE(m_music->Play("long.wav", true));
  EXPECT_EQ(m_music->GetCurrent(), "long.wav");
  EXPECT_TRUE(m_music->IsPlaying());
  EXPECT_TRUE(m_music->IsFadingIn());
  // Half way through the fade it is still fading.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(m_music->IsFadingIn());
  EXPECT_TRUE(TickUntil([&] { return !m_music->IsFadingIn(); }, 6000)) << "the fade ends";
  EXPECT_TRUE(m_music->IsPlaying());
  m_music->Stop();
  EXPECT_FALSE(m_music->IsPlaying());
  EXPECT_EQ(m_music->GetCurrent(), "");
  m_music->Tick(10);
  EXPECT_EQ(s_finished, 0) << "a stop is no end of the piece";
}

TEST_F(MusicTest, AnEndedPieceIsToldOnceFromTheTickOnTheMainThread) {
  Start();
  ASSERT_TRUE(m_music->Play("short.wav", false));
  // Without a tick the end is not told, whatever the audio thread saw.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(s_finished, 0);
  EXPECT_TRUE(TickUntil([&] { return s_finished > 0; }, 5000));
  EXPECT_EQ(s_finished, 1);
  EXPECT_TRUE(s_sameThread);
  m_music->Tick(10);
  EXPECT_EQ(s_finished, 1);
}

TEST_F(MusicTest, ALoopingPieceDoesNotEnd) {
  Start();
  ASSERT_TRUE(m_music->Play("short.wav", true));
  EXPECT_FALSE(TickUntil([&] { return s_finished > 0; }, 800));
  EXPECT_TRUE(m_music->IsPlaying());
}

TEST_F(MusicTest, MissingOrBrokenFilesAnswerFalseWithALine) {
  Start();
  const struct {
    const char* name;
    const char* line;  // null: no line
  } cases[] = {
      {"none.ogg", "cannot play music/none.ogg: file not found"},
      {"noise.ogg", "cannot play music/noise.ogg"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    m_lines.clear();
    EXPECT_FALSE(m_music->Play(c.name, false)) << c.name;
    if (c.line) {
      EXPECT_EQ(CountLines(c.line), 1) << c.name;
    }
    EXPECT_FALSE(m_music->IsPlaying()) << c.name;
  }
  EXPECT_EQ(m_music->GetPlayCount(), 0);
  EXPECT_TRUE(m_music->Play("short.wav", false)) << "a failed load leaves the engine usable";
  std::string path;
  EXPECT_TRUE(m_music->ResolvePath("c:\\m\\a.ogg", path));
  EXPECT_EQ(path, "c:\\m\\a.ogg");
}

TEST_F(MusicTest, TheVolumeStaysWithinZeroAndOneAndEachChangeIsTold) {
  Start();
  std::vector<float> told;
  const int handle = m_music->AddVolumeListener([&](float v) { told.push_back(v); });
  const struct {
    float set, kept;
  } cases[] = {{0.5f, 0.5f}, {-2.0f, 0.0f}, {7.0f, 1.0f}, {1.0f, 1.0f}, {0.25f, 0.25f}};
  for (const auto& c : cases) {
    m_music->SetVolume(c.set);
    EXPECT_FLOAT_EQ(m_music->GetVolume(), c.kept) << c.set;
  }
  // The unchanged 1.0 is not told again.
  EXPECT_EQ(told, (std::vector<float>{0.5f, 0.0f, 1.0f, 0.25f}));
  m_music->RemoveVolumeListener(handle);
  m_music->SetVolume(0.75f);
  EXPECT_EQ(told.size(), 4u);
}

TEST_F(MusicTest, WithoutADeviceNothingPlaysAndTheVolumeIsKept) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  Start();
  EXPECT_FALSE(m_music->HasDevice());
  EXPECT_FALSE(m_music->Play("short.wav", true));
  m_music->SetVolume(0.3f);
  EXPECT_FLOAT_EQ(m_music->GetVolume(), 0.3f);
  EXPECT_EQ(CountLines("no music device"), 1);
}

}  // namespace
