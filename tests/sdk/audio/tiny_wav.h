// A 16-bit mono PCM WAV of four samples at 22050 Hz, for tests that need a
// sound file the audio engine can open; and the silent audio driver for the
// life of a fixture.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace audiotest {

inline std::string TinyWav() {
  std::string data("\0\0\x10\0\xF0\xFF\0\0", 8);
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string fmt = le16(1) + le16(1) + le32(22050) + le32(44100) + le16(2) + le16(16);
  std::string body = "WAVE" + std::string("fmt ") + le32(16) + fmt + "data" + le32(8) + data;
  return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

// Sets SDL_AUDIODRIVER to "dummy" and gives the variable back as it was.
class DummyAudioDriver {
 public:
  DummyAudioDriver() {
    const char* driver = getenv("SDL_AUDIODRIVER");
    m_had = driver != nullptr;
    if (driver) m_driver = driver;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  ~DummyAudioDriver() {
    if (m_had)
      setenv("SDL_AUDIODRIVER", m_driver.c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }
  DummyAudioDriver(const DummyAudioDriver&) = delete;
  DummyAudioDriver& operator=(const DummyAudioDriver&) = delete;

 private:
  bool m_had = false;
  std::string m_driver;
};

}  // namespace audiotest
