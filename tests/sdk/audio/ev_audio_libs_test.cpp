// The audio library takes SDL, the mixer and the Ogg Vorbis file reader from
// the libraries when first needed: the tables hold the functions a linked
// call would reach, a missing library or function leaves the game silent with
// one line per engine (or refuses Ogg sounds with the reason), and later
// starts reuse what the first one opened.
#include "audio/src/ev_audio_libs.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "audio/ev_music.h"
#include "audio/ev_sound.h"
#include "audio/ev_wav.h"
#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "sdk/audio/tiny_wav.h"
#include "sdk/base/base_test_support.h"
#include "support/lib_table_check.h"

namespace ev_audio_libs_test {

using ev_audio::EvMusic;
using ev_audio::EvSdlMixerLoadCount;
using ev_audio::EvSdlMixerUseLibrariesForTest;
using ev_audio::EvSound;
using ev_audio::g_sdlMixer;

class AudioLibsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_scratch.Enter("/tmp/ev_audio_libs_test_XXXXXX");
    ::mkdir("audio", 0755);
    evtest::WriteFileBytes("audio/tiny.wav", audiotest::TinyWav());
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
    EvGetBase()->GetRootLog()->AddOutput(
        ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&m_lines)));
  }
  void TearDown() override {
    StopEngines();
    EvSdlMixerUseLibrariesForTest(nullptr, nullptr);
    ev_audio::EvVorbisFileUseLibraryForTest(nullptr);
    evBaseExit();
    m_scratch.Leave();
  }
  void StartEngines() {
    ev_base::EvIni ini;
    m_sound.reset(new EvSound());
    ASSERT_TRUE(m_sound->Init(ini));
    m_music.reset(new EvMusic());
    ASSERT_TRUE(m_music->Init(ini));
  }
  void StopEngines() {
    if (m_music) m_music->Shutdown();
    if (m_sound) m_sound->Shutdown();
    m_music.reset();
    m_sound.reset();
  }
  int CountLines(const std::string& text) const {
    int n = 0;
    for (const std::string& line : m_lines) n += line.find(text) != std::string::npos;
    return n;
  }

  std::unique_ptr<EvSound> m_sound;
  std::unique_ptr<EvMusic> m_music;
  std::vector<std::string> m_lines;
  evtest::ScratchDir m_scratch;
  audiotest::DummyAudioDriver m_driver;
};

TEST_F(AudioLibsTest, TheTablesHoldTheFunctionOfEachNameFromItsOwnLibrary) {
  std::string error;
  ASSERT_TRUE(ev_audio::EvSdlMixerLoad(error)) << error;
  ASSERT_TRUE(ev_audio::EvVorbisFileLoad(error)) << error;
  const std::vector<libtest::TableRow> rows = {
#define EV_SDL_ROW(name) {#name, reinterpret_cast<void*>(g_sdlMixer.name), "libSDL-1.2.so"},
      EV_SDL_LIB_FUNCTIONS(EV_SDL_ROW)
#undef EV_SDL_ROW
#define EV_MIXER_ROW(name) {#name, reinterpret_cast<void*>(g_sdlMixer.name), "libSDL_mixer-1.2.so"},
      EV_MIXER_LIB_FUNCTIONS(EV_MIXER_ROW)
#undef EV_MIXER_ROW
#define EV_VORBIS_ROW(name) {#name, reinterpret_cast<void*>(ev_audio::g_vorbisFile.name), "libvorbisfile.so"},
      EV_VORBISFILE_LIB_FUNCTIONS(EV_VORBIS_ROW)
#undef EV_VORBIS_ROW
  };
  EXPECT_EQ(rows.size(), 33u);
  libtest::ExpectRowsAreTheirLibrarysSymbols(rows);
}

TEST_F(AudioLibsTest, NoLibraryIsInTheProcessBeforeItIsFirstNeeded) {
  if (EvSdlMixerLoadCount() != 0 || ev_audio::EvVorbisFileLoadCount() != 0)
    GTEST_SKIP() << "an earlier test of this process loaded them";
  EXPECT_FALSE(libtest::Mapped(ev_audio::kEvMixerSoname));
  EXPECT_FALSE(libtest::Mapped(ev_audio::kEvSdlSoname));
  EXPECT_FALSE(libtest::Mapped(ev_audio::kEvVorbisFileSoname));
  StartEngines();
  EXPECT_TRUE(m_sound->HasDevice());
  EXPECT_TRUE(libtest::Mapped(ev_audio::kEvMixerSoname));
  EXPECT_TRUE(libtest::Mapped(ev_audio::kEvSdlSoname));
  // The Ogg reader is opened by the first decode, once.
  std::vector<int16_t> samples;
  int channels = 0, rate = 0;
  std::string error;
  EXPECT_FALSE(ev_audio::EvOggDecode(reinterpret_cast<const uint8_t*>("OggS"), 4, samples, channels,
                                     rate, error));
  EXPECT_EQ(error, "not an Ogg Vorbis stream");
  EXPECT_EQ(ev_audio::EvVorbisFileLoadCount(), 1);
}

TEST_F(AudioLibsTest, WithoutTheOggReaderAnOggSoundIsRefusedWithTheReasonAndWavsStillPlay) {
  const struct {
    const char* soname;
    const char* reason;
  } cases[] = {
      {"libev_no_such_vorbisfile.so.3", "libev_no_such_vorbisfile.so.3: cannot open shared object file"},
      {"libc.so.6", "libc.so.6 has no ov_open_callbacks"},
  };
  for (const auto& c : cases) {
    ev_audio::EvVorbisFileUseLibraryForTest(c.soname);
    const int loads = ev_audio::EvVorbisFileLoadCount();
    std::vector<int16_t> samples;
    int channels = 0, rate = 0;
    std::string error;
    EXPECT_FALSE(ev_audio::EvOggDecode(reinterpret_cast<const uint8_t*>("OggS"), 4, samples,
                                       channels, rate, error))
        << c.soname;
    EXPECT_EQ(error.find(c.reason), 0u) << error;
    EXPECT_TRUE(ev_audio::g_vorbisFile.ov_open_callbacks == nullptr) << c.soname;
    evtest::WriteFileBytes("audio/any.ogg", "OggS");
    m_lines.clear();
    StartEngines();
    ASSERT_TRUE(m_sound->HasDevice()) << c.soname;
    m_sound->PlaySound("any.ogg", false, 1.0f, EvVector3(0, 0, 0));
    m_sound->PlaySound("tiny.wav", true, 1.0f, EvVector3(0, 0, 0));
    EXPECT_EQ(CountLines(std::string("cannot play audio/any.ogg: ") + c.reason), 1) << c.soname;
    EXPECT_EQ(m_sound->GetPlayCount(), 1) << c.soname;
    EXPECT_EQ(ev_audio::EvVorbisFileLoadCount(), loads + 1) << c.soname << ": the failure is remembered";
    StopEngines();
  }
}

TEST_F(AudioLibsTest, AMissingLibraryOrFunctionLeavesTheGameSilentWithOneLinePerEngine) {
  const struct {
    const char* mixer;
    const char* sdl;
    const char* reason;
  } cases[] = {
      {"libev_no_such_mixer.so.0", nullptr, "libev_no_such_mixer.so.0: cannot open shared object file"},
      {nullptr, "libev_no_such_sdl.so.0", "libev_no_such_sdl.so.0: cannot open shared object file"},
      // Libraries that are there but lack the functions.
      {"libc.so.6", nullptr, "libc.so.6 has no Mix_OpenAudio"},
      {nullptr, "libc.so.6", "libc.so.6 has no SDL_Init"},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.mixer ? c.mixer : "-") + " / " + (c.sdl ? c.sdl : "-");
    EvSdlMixerUseLibrariesForTest(c.mixer, c.sdl);
    const int loads = EvSdlMixerLoadCount();
    m_lines.clear();
    StartEngines();
    EXPECT_EQ(EvSdlMixerLoadCount(), loads + 1) << label << ": the failure is remembered";
    EXPECT_EQ(CountLines(std::string("no sound device: ") + c.reason), 1) << label;
    EXPECT_EQ(CountLines(std::string("no music device: ") + c.reason), 1) << label;
    EXPECT_EQ(m_lines.size(), 2u) << label;
    EXPECT_TRUE(g_sdlMixer.Mix_OpenAudio == nullptr && g_sdlMixer.SDL_Init == nullptr) << label;
    // Silent: every call answers as without a device.
    EXPECT_FALSE(m_sound->HasDevice()) << label;
    EXPECT_FALSE(m_music->HasDevice()) << label;
    m_sound->PlaySound("tiny.wav", true, 1.0f, EvVector3(0, 0, 0));
    EXPECT_EQ(m_sound->CreateEntity("tiny.wav", 0, 1, 1.0f), nullptr) << label;
    m_sound->Tick(16);
    EXPECT_EQ(m_sound->GetPlayCount(), 0) << label;
    EXPECT_EQ(m_sound->GetPlayingChannels(), 0) << label;
    EXPECT_FALSE(m_music->Play("tiny.wav", false)) << label;
    EXPECT_FALSE(m_music->IsPlaying()) << label;
    m_music->Tick(16);
    StopEngines();
  }
  // The libraries the game ships with play again once they are asked for.
  EvSdlMixerUseLibrariesForTest(nullptr, nullptr);
  m_lines.clear();
  StartEngines();
  EXPECT_TRUE(m_sound->HasDevice());
  EXPECT_TRUE(m_music->HasDevice());
  m_sound->PlaySound("tiny.wav", true, 1.0f, EvVector3(0, 0, 0));
  EXPECT_EQ(m_sound->GetPlayCount(), 1);
  EXPECT_EQ(m_sound->GetPlayingChannels(), 1);
  EXPECT_EQ(CountLines("device:"), 0);
}

TEST_F(AudioLibsTest, LaterStartsReuseWhatTheFirstOneOpened) {
  StartEngines();
  ASSERT_TRUE(m_sound->HasDevice());
  const int loads = EvSdlMixerLoadCount();
  const ev_audio::EvSdlMixerLib first = g_sdlMixer;
  for (int round = 0; round < 3; ++round) {
    StopEngines();
    StartEngines();
    EXPECT_TRUE(m_sound->HasDevice()) << round;
    EXPECT_TRUE(m_music->HasDevice()) << round;
    EXPECT_EQ(std::memcmp(&g_sdlMixer, &first, sizeof first), 0) << round;
  }
  EXPECT_EQ(EvSdlMixerLoadCount(), loads);
  std::string error;
  EXPECT_TRUE(ev_audio::EvSdlMixerLoad(error));
  EXPECT_EQ(EvSdlMixerLoadCount(), loads);
}

}  // namespace ev_audio_libs_test
