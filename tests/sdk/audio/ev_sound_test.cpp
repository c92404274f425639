#include "audio/ev_sound.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>

#include "audio/ev_wav.h"
#include "base/data/ev_file.h"
#include "sdk/audio/tiny_wav.h"
#include "base/data/ev_ini.h"
#include "sdk/base/base_test_support.h"

using ev_audio::EvSound;
using ev_audio::EvSoundEntity;

namespace {

// ---- sample files made here -----------------------------------------------------

struct WavSpec {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  uint32_t fmtSize = 16;
  uint32_t dataBytes = 40;
  int32_t dataSizeDelta = 0;  // added to the stored data size
  bool dataFirst = false;
  std::string extraChunk;  // inserted before the data chunk
};

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

std::string MakeWav(const WavSpec& w) {
  std::string fmt = "fmt ";
  Put32(fmt, w.fmtSize);
  std::string body;
  Put16(body, w.format);
  Put16(body, w.channels);
  Put32(body, w.rate);
  Put32(body, w.rate * w.channels * w.bits / 8);
  Put16(body, static_cast<uint16_t>(w.channels * w.bits / 8));
  Put16(body, w.bits);
  body.resize(w.fmtSize < body.size() ? w.fmtSize : body.size());
  fmt += body;
  std::string data = "data";
  Put32(data, static_cast<uint32_t>(static_cast<int32_t>(w.dataBytes) + w.dataSizeDelta));
  for (uint32_t i = 0; i < w.dataBytes; ++i) data += static_cast<char>(i * 7);
  const std::string chunks = w.dataFirst ? data + fmt : fmt + w.extraChunk + data;
  std::string s = "RIFF";
  Put32(s, static_cast<uint32_t>(4 + chunks.size()));
  return s + "WAVE" + chunks;
}

// One second of a 440 Hz tone, encoded with the Vorbis encoder.
std::string MakeOgg(int channels, int rate) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  EXPECT_EQ(vorbis_encode_init_vbr(&vi, channels, rate, 0.3f), 0);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 7);
  ogg_packet header, comments, codes;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codes);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codes);
  std::string out;
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) {
    out.append(reinterpret_cast<char*>(page.header), page.header_len);
    out.append(reinterpret_cast<char*>(page.body), page.body_len);
  }
  const int frames = rate;
  float** buffer = vorbis_analysis_buffer(&vd, frames);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) buffer[c][i] = 0.5f * std::sin(2 * 3.14159265f * 440 * i / rate);
  vorbis_analysis_wrote(&vd, frames);
  vorbis_analysis_wrote(&vd, 0);
  ogg_packet packet;
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &packet)) {
      ogg_stream_packetin(&os, &packet);
      while (ogg_stream_pageout(&os, &page)) {
        out.append(reinterpret_cast<char*>(page.header), page.header_len);
        out.append(reinterpret_cast<char*>(page.body), page.body_len);
      }
    }
  }
  while (ogg_stream_flush(&os, &page)) {
    out.append(reinterpret_cast<char*>(page.header), page.header_len);
    out.append(reinterpret_cast<char*>(page.body), page.body_len);
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// ---- the WAV reader ------------------------------------------------------------------

TEST(WavTest, PcmFilesReadAndBrokenOnesAreRefusedWithAReason) {
  WavSpec stereo;
  stereo.channels = 2;
  stereo.dataBytes = 42;  // 10 whole frames of 4 bytes and 2 bytes over
  WavSpec u8;
  u8.bits = 8;
  u8.rate = 11025;
  WavSpec padded;
  padded.extraChunk = std::string("LIST") + std::string("\x03\0\0\0abc\0", 8);
  WavSpec cut;
  cut.dataSizeDelta = 1;
  WavSpec floats;
  floats.format = 3;
  WavSpec three;
  three.channels = 3;
  WavSpec deep;
  deep.bits = 24;
  WavSpec shortFmt;
  shortFmt.fmtSize = 14;
  WavSpec early;
  early.dataFirst = true;
  const struct {
    const char* what;
    std::string bytes;
    bool ok;
    uint16_t channels, bits;
    uint32_t rate, dataSize;
    const char* error;
  } cases[] = {
      {"mono 16-bit", MakeWav(WavSpec()), true, 1, 16, 22050, 40, ""},
      {"stereo, a partial frame dropped", MakeWav(stereo), true, 2, 16, 22050, 40, ""},
      {"unsigned 8-bit", MakeWav(u8), true, 1, 8, 11025, 40, ""},
      {"an odd chunk padded before the data", MakeWav(padded), true, 1, 16, 22050, 40, ""},
      {"data longer than the file", MakeWav(cut), false, 0, 0, 0, 0, "past the end"},
      {"float samples", MakeWav(floats), false, 0, 0, 0, 0, "not integer PCM"},
      {"three channels", MakeWav(three), false, 0, 0, 0, 0, "unsupported"},
      {"24-bit", MakeWav(deep), false, 0, 0, 0, 0, "unsupported"},
      {"a short format chunk", MakeWav(shortFmt), false, 0, 0, 0, 0, "too short"},
      {"data before format", MakeWav(early), false, 0, 0, 0, 0, "data before format"},
      {"no RIFF", "RIFX....WAVE", false, 0, 0, 0, 0, "not a RIFF"},
      {"only the header", std::string("RIFF\x04\0\0\0WAVE", 12), false, 0, 0, 0, 0, "no format chunk"},
      {"empty", "", false, 0, 0, 0, 0, "not a RIFF"},
  };
  for (const auto& c : cases) {
    ev_audio::EvWavInfo info;
    std::string error;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(ev_audio::EvWavParse(bytes, c.bytes.size(), info, error), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(info.m_channels, c.channels) << c.what;
      EXPECT_EQ(info.m_bits, c.bits) << c.what;
      EXPECT_EQ(info.m_rate, c.rate) << c.what;
      EXPECT_EQ(info.m_dataSize, c.dataSize) << c.what;
      EXPECT_EQ(info.m_pData[1], 7) << c.what;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
  }
  // Every cut of a good file is read or refused, never read past.
  const std::string good = MakeWav(WavSpec());
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<long>(n));
    ev_audio::EvWavInfo info;
    std::string error;
    EXPECT_FALSE(ev_audio::EvWavParse(part.data(), part.size(), info, error)) << n;
  }
}

TEST(OggTest, VorbisDecodesToItsSamplesAndGarbageIsRefused) {
  const std::string ogg = MakeOgg(2, 22050);
  std::vector<int16_t> samples;
  int channels = 0, rate = 0;
  std::string error;
  ASSERT_TRUE(ev_audio::EvOggDecode(reinterpret_cast<const uint8_t*>(ogg.data()), ogg.size(), samples,
                                    channels, rate, error))
      << error;
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 22050);
  EXPECT_EQ(samples.size(), 2u * 22050u);
  int16_t peak = 0;
  for (int16_t s : samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
  EXPECT_GT(peak, 8000);  // a half-scale tone
  EXPECT_LT(peak, 24000);
  const std::string junk = "OggS and then nothing of any use";
  EXPECT_FALSE(ev_audio::EvOggDecode(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(),
                                     samples, channels, rate, error));
  // Half a stream decodes what it holds or refuses; it never reads past.
  std::string half = ogg.substr(0, ogg.size() / 2);
  ev_audio::EvOggDecode(reinterpret_cast<const uint8_t*>(half.data()), half.size(), samples,
                        channels, rate, error);
  EXPECT_LT(samples.size(), 2u * 22050u);
}

// ---- the engine ----------------------------------------------------------------------

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_scratch.Enter("/tmp/ev_sound_test_XXXXXX");
    ::mkdir("audio", 0755);
    evtest::WriteFileBytes("audio/beep.wav", MakeWav(WavSpec()));
    evtest::WriteFileBytes("audio/tone.ogg", MakeOgg(1, 22050));
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
    EvGetBase()->GetRootLog()->AddOutput(
        ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&m_lines)));
  }
  void TearDown() override {
    if (m_sound) {
      m_sound->Shutdown();
      delete m_sound;
    }
    evBaseExit();
    m_scratch.Leave();
  }
  void Start(const char* iniText = "") {
    m_sound = new EvSound();
    ev_base::EvIni ini;
    ini.LoadString(iniText);
    ASSERT_TRUE(m_sound->Init(ini));
  }
  int CountLines(const std::string& text) const {
    int n = 0;
    for (const std::string& line : m_lines)
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }

  EvSound* m_sound = nullptr;
  std::vector<std::string> m_lines;
  evtest::ScratchDir m_scratch;
  audiotest::DummyAudioDriver m_driver;
};

TEST_F(SoundTest, TheEngineIsRegisteredUnderItsPlainClassName) {
  EvClassType* type = EvClassType::FindByName("EvSound");
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->IsDerivedFrom(&ev_base::EvEngine::ms_classType));
}

TEST_F(SoundTest, TheInstanceExistsFromInitToShutdown) {
  EXPECT_EQ(EvSound::GetInstance(), nullptr);
  Start();
  EXPECT_EQ(EvSound::GetInstance(), m_sound);
  EXPECT_STREQ(m_sound->GetName(), "sound");
  EXPECT_TRUE(m_sound->HasDevice());
  m_sound->Shutdown();
  EXPECT_EQ(EvSound::GetInstance(), nullptr);
  EXPECT_FALSE(m_sound->HasDevice());
}

TEST_F(SoundTest, NamesAreTakenInTheSoundFolderUnlessTheyCarryADrive) {
  Start("[sound]\npath = \"sfx/\"\n");
  const std::string longName(250, 'a');
  const struct {
    std::string name;
    bool ok;
    std::string path;
  } cases[] = {
      {"hit.wav", true, "sfx/hit.wav"},
      {"c:\\sounds\\hit.wav", true, "c:\\sounds\\hit.wav"},
      {"x:", true, "x:"},
      {":x", true, "sfx/:x"},
      {longName, true, "sfx/" + longName},
      {longName + "bc", false, ""},
      {"", true, "sfx/"},
  };
  for (const auto& c : cases) {
    std::string path;
    EXPECT_EQ(m_sound->ResolvePath(c.name.c_str(), path), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(path, c.path);
    }
  }
  EvSound plain;
  std::string path;
  EXPECT_TRUE(plain.ResolvePath("hit.wav", path));
  EXPECT_EQ(path, "audio/hit.wav");
}

TEST_F(SoundTest, PlayingAWavOrAnOggStartsAChannelAndAMissingFileIsToldOnce) {
  Start();
  const EvVector3 here(0, 0, 0);
  m_sound->PlaySound("beep.wav", false, 1.0f, here);
  m_sound->PlaySound("tone.ogg", true, 0.5f, EvVector3(100, 0, 0));
  EXPECT_EQ(m_sound->GetPlayCount(), 2);
  EXPECT_GE(m_sound->GetPlayingChannels(), 1);  // the looping tone at least
  m_sound->PlaySound("none.wav", false, 1.0f, here);
  m_sound->PlaySound("none.wav", false, 1.0f, here);
  EXPECT_EQ(m_sound->GetPlayCount(), 2);
  EXPECT_EQ(CountLines("cannot play audio/none.wav: file not found"), 1);
  evtest::WriteFileBytes("audio/bad.wav", std::string("RIFF\x04\0\0\0WAVE", 12));
  m_sound->PlaySound("bad.wav", false, 1.0f, here);
  EXPECT_EQ(CountLines("cannot play audio/bad.wav: no format chunk"), 1);
  EXPECT_EQ(m_sound->GetPlayCount(), 2);
}

TEST_F(SoundTest, WithoutADeviceEveryCallIsAQuietNoOp) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  Start();
  EXPECT_EQ(EvSound::GetInstance(), m_sound);
  EXPECT_FALSE(m_sound->HasDevice());
  m_lines.clear();
  m_sound->PlaySound("beep.wav", false, 1.0f, EvVector3(0, 0, 0));
  EXPECT_EQ(m_sound->CreateEntity("beep.wav", 0, 1, 1.0f), nullptr);
  m_sound->SetListener(EvVector3(1, 2, 3));
  m_sound->Tick(16);
  EXPECT_EQ(m_sound->GetPlayCount(), 0);
  EXPECT_EQ(m_sound->GetPlayingChannels(), 0);
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(SoundTest, EntitiesArePlacedStartedStoppedAndCounted) {
  Start();
  EXPECT_EQ(m_sound->CreateEntity("none.wav", 0, 1, 1.0f), nullptr);
  EvSoundEntity* a = m_sound->CreateEntity("beep.wav", 2, 1, 0.7f);
  EvSoundEntity* b = m_sound->CreateEntity("beep.wav", 0, 1, 2.0f);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(m_sound->GetEntityCount(), 2);
  EXPECT_EQ(a->GetMode(), 2);
  a->SetDistances(50, 500);
  a->SetPosition(10, 20, 30);
  EXPECT_EQ(a->GetNear(), 50.0f);
  EXPECT_EQ(a->GetPosition().y, 20.0f);
  EXPECT_FALSE(m_sound->IsActive(a));
  a->Activate();
  a->Activate();
  EXPECT_TRUE(m_sound->IsActive(a));
  a->Start();
  EXPECT_TRUE(a->IsPlaying());
  m_sound->SetListener(EvVector3(400, 0, 0));
  m_sound->Tick(16);
  a->Stop();
  EXPECT_FALSE(a->IsPlaying());
  a->Destroy();
  EXPECT_EQ(m_sound->GetEntityCount(), 1);
  EXPECT_FALSE(m_sound->IsActive(a));
  m_sound->DestroyEntity(b);
  EXPECT_EQ(m_sound->GetEntityCount(), 0);
  m_sound->DestroyEntity(nullptr);
  EXPECT_EQ(m_sound->GetEntityCount(), 0);
  // b again: one more destroyed than made.
  EXPECT_NE(evtest::Thrown([&] { m_sound->DestroyEntity(b); }).find("Assert: m_iCntSoundEntity>=0"),
            std::string::npos);
}

TEST_F(SoundTest, PreloadingHoldsTheFileInTheCacheUntilItIsReleased) {
  Start();
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  const int before = files->GetCacheFiles();
  m_sound->PreloadFile("beep.wav");
  EXPECT_EQ(files->GetCacheFiles(), before + 1);
  m_sound->PreloadFile("beep.wav");
  m_sound->ReleaseFile("beep.wav");
  EXPECT_EQ(files->GetCacheFiles(), before + 1);
  m_sound->ReleaseFile("beep.wav");
  EXPECT_EQ(files->GetCacheFiles(), before);
  m_sound->ReleaseFile("never.wav");  // not held: nothing happens
  EXPECT_EQ(files->GetCacheFiles(), before);
}

}  // namespace

namespace {

TEST_F(SoundTest, FilesThatAreNotSoundAreToldOnceAndNothingPlays) {
  Start();
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.wav", ""},
      {"text.wav", "just some words, not a sound"},
      {"text.ogg", "OggS but not really a stream"},
      {"short.wav", std::string("RIFF", 4)},
  };
  for (const auto& c : cases) evtest::WriteFileBytes((std::string("audio/") + c.name).c_str(), c.bytes);
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) m_sound->PlaySound(c.name, false, 1.0f, EvVector3(0, 0, 0));
  EXPECT_EQ(m_sound->GetPlayCount(), 0);
  for (const auto& c : cases) EXPECT_EQ(CountLines(std::string("cannot play audio/") + c.name), 1) << c.name;
}

}  // namespace
