// The audio engines take SDL and the mixer from the libraries at their first
// start: the table holds the functions a linked call would reach, a missing
// library or function leaves the game silent with one line per engine, and
// later starts reuse what the first one opened.
#include "audio/src/ev_sdl_mixer_lib.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "audio/ev_music.h"
#include "audio/ev_sound.h"
#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "sdk/audio/tiny_wav.h"
#include "sdk/base/base_test_support.h"

namespace ev_sdl_mixer_lib_test {

using ev_audio::EvMusic;
using ev_audio::EvSdlMixerLoadCount;
using ev_audio::EvSdlMixerUseLibrariesForTest;
using ev_audio::EvSound;
using ev_audio::g_sdlMixer;

class SdlMixerLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* driver = getenv("SDL_AUDIODRIVER");
    m_driver = driver ? driver : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    m_scratch.Enter("/tmp/ev_sdl_mixer_lib_test_XXXXXX");
    ::mkdir("audio", 0755);
    evtest::WriteFileBytes("audio/tiny.wav", audiotest::TinyWav());
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
    EvGetBase()->GetRootLog()->AddOutput(
        ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&m_lines)));
  }
  void TearDown() override {
    StopEngines();
    EvSdlMixerUseLibrariesForTest(nullptr, nullptr);
    evBaseExit();
    m_scratch.Leave();
    if (m_driver.empty())
      unsetenv("SDL_AUDIODRIVER");
    else
      setenv("SDL_AUDIODRIVER", m_driver.c_str(), 1);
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
  static bool Mapped(const char* soname) {
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
  }

  std::unique_ptr<EvSound> m_sound;
  std::unique_ptr<EvMusic> m_music;
  std::vector<std::string> m_lines;
  evtest::ScratchDir m_scratch;
  std::string m_driver;
};

TEST_F(SdlMixerLibTest, TheTableHoldsTheFunctionOfEachNameFromItsOwnLibrary) {
  std::string error;
  ASSERT_TRUE(ev_audio::EvSdlMixerLoad(error)) << error;
  struct Row {
    const char* name;
    void* address;
    const char* library;  // the start of the file name it must come from
  };
  const Row rows[] = {
#define EV_SDL_ROW(name) {#name, reinterpret_cast<void*>(g_sdlMixer.name), "libSDL-1.2.so"},
      EV_SDL_LIB_FUNCTIONS(EV_SDL_ROW)
#undef EV_SDL_ROW
#define EV_MIXER_ROW(name) {#name, reinterpret_cast<void*>(g_sdlMixer.name), "libSDL_mixer-1.2.so"},
      EV_MIXER_LIB_FUNCTIONS(EV_MIXER_ROW)
#undef EV_MIXER_ROW
  };
  EXPECT_EQ(sizeof rows / sizeof rows[0], 29u);
  for (const Row& row : rows) {
    ASSERT_NE(row.address, nullptr) << row.name;
    // What the dynamic linker would have bound a call of that name to.
    Dl_info info;
    ASSERT_NE(dladdr(row.address, &info), 0) << row.name;
    ASSERT_NE(info.dli_sname, nullptr) << row.name;
    EXPECT_STREQ(info.dli_sname, row.name);
    EXPECT_EQ(info.dli_saddr, row.address) << row.name;
    const char* file = std::strrchr(info.dli_fname, '/');
    file = file ? file + 1 : info.dli_fname;
    EXPECT_EQ(std::strncmp(file, row.library, std::strlen(row.library)), 0)
        << row.name << " from " << info.dli_fname;
  }
}

TEST_F(SdlMixerLibTest, NeitherLibraryIsInTheProcessBeforeTheFirstStart) {
  if (EvSdlMixerLoadCount() != 0) GTEST_SKIP() << "an earlier test of this process loaded them";
  EXPECT_FALSE(Mapped(ev_audio::kEvMixerSoname));
  EXPECT_FALSE(Mapped(ev_audio::kEvSdlSoname));
  StartEngines();
  EXPECT_TRUE(m_sound->HasDevice());
  EXPECT_TRUE(Mapped(ev_audio::kEvMixerSoname));
  EXPECT_TRUE(Mapped(ev_audio::kEvSdlSoname));
}

TEST_F(SdlMixerLibTest, AMissingLibraryOrFunctionLeavesTheGameSilentWithOneLinePerEngine) {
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

TEST_F(SdlMixerLibTest, LaterStartsReuseWhatTheFirstOneOpened) {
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

}  // namespace ev_sdl_mixer_lib_test
