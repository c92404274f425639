// Our own reader of WAV sound files (RIFF "WAVE" with a "fmt " chunk of
// integer PCM and a "data" chunk). It only looks at the bytes it is given:
// chunk sizes that run past the end, missing chunks and formats other than
// 8- or 16-bit PCM of one or two channels are refused with false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ev_audio {

struct EvWavInfo {
  uint16_t m_channels = 0;
  uint32_t m_rate = 0;
  uint16_t m_bits = 0;
  const uint8_t* m_pData = nullptr;  // into the given bytes
  uint32_t m_dataSize = 0;           // whole sample frames only
};

bool EvWavParse(const uint8_t* bytes, size_t size, EvWavInfo& info, std::string& error);

// Decodes Ogg Vorbis bytes to interleaved signed 16-bit samples. The Ogg
// Vorbis file reader is opened at the first call; without it every call
// answers false with the reason.
bool EvOggDecode(const uint8_t* bytes, size_t size, std::vector<int16_t>& samples,
                 int& channels, int& rate, std::string& error);

}  // namespace ev_audio
