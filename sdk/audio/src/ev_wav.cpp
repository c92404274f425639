#include "audio/ev_wav.h"

#include <cstring>

#include "audio/src/ev_audio_libs.h"

namespace ev_audio {

namespace {

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

bool EvWavParse(const uint8_t* bytes, size_t size, EvWavInfo& info, std::string& error) {
  info = EvWavInfo();
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
      std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* chunk = bytes + pos;
    const uint32_t length = U32(chunk + 4);
    const size_t body = pos + 8;
    if (length > size - body) {
      error = "chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) {
        error = "format chunk too short";
        return false;
      }
      const uint8_t* f = bytes + body;
      if (U16(f) != 1) {
        error = "not integer PCM";
        return false;
      }
      info.m_channels = U16(f + 2);
      info.m_rate = U32(f + 4);
      info.m_bits = U16(f + 14);
      if ((info.m_channels != 1 && info.m_channels != 2) ||
          (info.m_bits != 8 && info.m_bits != 16) || info.m_rate == 0 || info.m_rate > 384000) {
        error = "unsupported sample format";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        error = "data before format";
        return false;
      }
      const uint32_t frame = info.m_channels * (info.m_bits / 8u);
      info.m_pData = bytes + body;
      info.m_dataSize = length - length % frame;
      return true;
    }
    // Chunks are padded to even sizes.
    pos = body + length + (length & 1u);
  }
  error = haveFormat ? "no data chunk" : "no format chunk";
  return false;
}

namespace {

struct MemoryStream {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
  MemoryStream* s = static_cast<MemoryStream*>(source);
  if (size == 0) return 0;
  size_t want = size * count;
  const size_t left = s->size - s->pos;
  if (want > left) want = left - left % size;
  std::memcpy(out, s->data + s->pos, want);
  s->pos += want;
  return want / size;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  MemoryStream* s = static_cast<MemoryStream*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(s->pos) : ogg_int64_t(s->size);
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > ogg_int64_t(s->size)) return -1;
  s->pos = static_cast<size_t>(to);
  return 0;
}

long TellMemory(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->pos); }

}  // namespace

bool EvOggDecode(const uint8_t* bytes, size_t size, std::vector<int16_t>& samples, int& channels,
                 int& rate, std::string& error) {
  samples.clear();
  if (!EvVorbisFileLoad(error)) return false;
  MemoryStream stream = {bytes, size, 0};
  ov_callbacks callbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};
  OggVorbis_File file;
  if (!bytes || g_vorbisFile.ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) {
    error = "not an Ogg Vorbis stream";
    return false;
  }
  vorbis_info* vi = g_vorbisFile.ov_info(&file, -1);
  channels = vi ? vi->channels : 0;
  rate = vi ? static_cast<int>(vi->rate) : 0;
  if (channels < 1 || channels > 2 || rate <= 0) {
    g_vorbisFile.ov_clear(&file);
    error = "unsupported Vorbis layout";
    return false;
  }
  char buffer[8192];
  int section = 0;
  for (;;) {
    const long got = g_vorbisFile.ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
    if (got == 0) break;
    if (got < 0) {
      g_vorbisFile.ov_clear(&file);
      error = "damaged Vorbis stream";
      return false;
    }
    const size_t at = samples.size();
    samples.resize(at + static_cast<size_t>(got) / 2);
    std::memcpy(samples.data() + at, buffer, static_cast<size_t>(got) & ~size_t(1));
  }
  g_vorbisFile.ov_clear(&file);
  return true;
}

}  // namespace ev_audio
