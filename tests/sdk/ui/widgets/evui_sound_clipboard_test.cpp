// The UI's sound and clipboard back ends: sounds reach the engine's sound
// system (or nothing, without one), and text crosses the clipboard as GBK
// inside and UTF-8 at the window system's boundary.
#include <evplat/win32/user_null.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/ev_sound.h"
#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "sdk/audio/tiny_wav.h"
#include "sdk/base/base_test_support.h"
#include "ui/evui_renderdevice_evimpl.h"

using namespace ui;

namespace {

TEST(UiClipboardTest, TextGoesOutAsUtf8AndComesBackAsGbk) {
  EvUiClipboardImpl_Windows clipboard;
  ASSERT_TRUE(clipboard.SetText("复制 copy"));
  EXPECT_EQ(EvPlatNullClipboardUtf8(), std::string(u8"复制 copy"));
  EvPlatNullSetClipboardUtf8(u8"粘贴");
  std::string out;
  ASSERT_TRUE(clipboard.GetText(out));
  EXPECT_EQ(out, "粘贴");
  EvPlatNullSetClipboardUtf8("");
}

TEST(UiClipboardTest, AnEmptyTextIsRefusedAndLeavesTheClipboardAlone) {
  EvUiClipboardImpl_Windows clipboard;
  EvPlatNullSetClipboardUtf8("kept");
  EXPECT_FALSE(clipboard.SetText(""));
  EXPECT_FALSE(clipboard.SetText(nullptr));
  EXPECT_EQ(EvPlatNullClipboardUtf8(), "kept");
  EvPlatNullSetClipboardUtf8("");
}

TEST(UiClipboardTest, NothingToPasteLeavesTheOutTextUnchanged) {
  EvUiClipboardImpl_Windows clipboard;
  EvPlatNullSetClipboardUtf8("");
  std::string out = "before";
  EXPECT_FALSE(clipboard.GetText(out));
  EXPECT_EQ(out, "before");
}

TEST(UiClipboardTest, ATextEndsAtItsFirstZeroByte) {
  EvUiClipboardImpl_Windows clipboard;
  const std::string text("head\0tail", 9);
  ASSERT_TRUE(clipboard.SetText(text.c_str()));
  EXPECT_EQ(EvPlatNullClipboardUtf8(), "head");
  EvPlatNullSetClipboardUtf8("");
}

using audiotest::TinyWav;

class UiSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir.Enter("/tmp/evui_sound_XXXXXX");
    // The silent driver, as the test runner sets it, also when run by hand.
    const char* driver = getenv("SDL_AUDIODRIVER");
    m_driver = driver ? driver : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
    EvGetBase()->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&m_lines)));
  }
  void TearDown() override {
    if (m_sound) {
      m_sound->Shutdown();
      delete m_sound;
    }
    evBaseExit();
    m_dir.Leave();
    if (m_driver.empty())
      unsetenv("SDL_AUDIODRIVER");
    else
      setenv("SDL_AUDIODRIVER", m_driver.c_str(), 1);
  }
  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& l : m_lines) n += l.find(part) != std::string::npos;
    return n;
  }
  ev_audio::EvSound* m_sound = nullptr;
  std::vector<std::string> m_lines;
  evtest::ScratchDir m_dir;
  std::string m_driver;
};

TEST_F(UiSoundTest, WithoutASoundEngineAPlayDoesNothing) {
  ASSERT_EQ(ev_audio::EvSound::GetInstance(), nullptr);
  EvUiSoundImpl_Ev sound;
  sound.Play("click.wav");
  sound.Play(nullptr);
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(UiSoundTest, APlayGoesToTheAudioFolderOnceAndBadFilesAreToldOnce) {
  mkdir("audio", 0755);
  evtest::WriteFileBytes("audio/click.wav", TinyWav());
  evtest::WriteFileBytes("audio/notes.wav", "these are notes, not sound");
  m_sound = new ev_audio::EvSound();
  ev_base::EvIni ini;
  ini.LoadString("");
  ASSERT_TRUE(m_sound->Init(ini));
  ASSERT_TRUE(m_sound->HasDevice());
  EvUiSoundImpl_Ev sound;
  sound.Play("click.wav");
  EXPECT_EQ(m_sound->GetPlayCount(), 1);
  for (int i = 0; i < 2; ++i) {
    sound.Play("missing.wav");
    sound.Play("notes.wav");
  }
  EXPECT_EQ(m_sound->GetPlayCount(), 1);
  EXPECT_EQ(Count("cannot play audio/missing.wav"), 1);
  EXPECT_EQ(Count("cannot play audio/notes.wav"), 1);
}

}  // namespace
