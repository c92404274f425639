#include "audio/ev_sound.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/ev_wav.h"
#include "audio/src/ev_audio_libs.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"

namespace ev_audio {

EV_OBJECT_IMPLEMENT(EvSound, ev_base::EvEngine, 0, nullptr)

namespace {

EvSound* g_pSound = nullptr;

const int kMixChannels = 32;
const int kSoundDeviceRate = 22050;
const int kSoundDeviceChunk = 1024;

// The "Sound" category; the root log keeps it alive.
ev_base::EvLog* SoundLog() {
  ev_base::EvLog* root = EvGetBase()->GetRootLog();
  return root ? root->GetChild("Sound").Get() : nullptr;
}

// Reads the whole file through the engine's file system.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  if (!files) return false;
  ev_base::EvArchive* ar = files->OpenRead(path.c_str(), ev_base::EVFILE_READ_QUIET);
  if (!ar) return false;
  bytes.clear();
  uint8_t chunk[16384];
  for (;;) {
    const int got = ar->Serialize(chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  files->CloseArchive(ar);
  return true;
}

float SoundVolume01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

// ---- entity -------------------------------------------------------------------

EvSoundEntity::EvSoundEntity(EvSound* owner, Mix_Chunk* chunk, int mode, float volume)
    : m_pOwner(owner),
      m_pChunk(chunk),
      m_mode(mode),
      m_volume(SoundVolume01(volume)),
      m_near(0.0f),
      m_far(EvSound::HEARING_DISTANCE),
      m_position(0.0f, 0.0f, 0.0f),
      m_channel(-1) {}

EvSoundEntity::~EvSoundEntity() { Stop(); }

void EvSoundEntity::SetDistances(float nearDistance, float farDistance) {
  m_near = nearDistance;
  m_far = farDistance;
}

void EvSoundEntity::SetPosition(float x, float y, float z) {
  m_position.Set(x, y, z);
  if (m_channel >= 0) m_pOwner->Place(m_channel, m_position, m_near, m_far);
}

void EvSoundEntity::Activate() {
  std::vector<EvSoundEntity*>& active = m_pOwner->m_active;
  for (EvSoundEntity* e : active)
    if (e == this) return;
  active.push_back(this);
}

void EvSoundEntity::Start() {
  if (m_channel >= 0 || !m_pOwner->m_bDevice) return;
  // A scene sound source repeats until it is stopped.
  m_channel = g_sdlMixer.Mix_PlayChannelTimed(-1, m_pChunk, -1, -1);
  if (m_channel < 0) return;
  g_sdlMixer.Mix_Volume(m_channel, static_cast<int>(m_volume * MIX_MAX_VOLUME));
  m_pOwner->Place(m_channel, m_position, m_near, m_far);
  ++m_pOwner->m_playCount;
}

void EvSoundEntity::Stop() {
  if (m_channel < 0) return;
  if (g_sdlMixer.Mix_GetChunk(m_channel) == m_pChunk) g_sdlMixer.Mix_HaltChannel(m_channel);
  m_channel = -1;
}

void EvSoundEntity::Destroy() { m_pOwner->DestroyEntity(this); }

// ---- engine ---------------------------------------------------------------------

EvSound::EvSound()
    : m_bDevice(false),
      m_bStartedSdl(false),
      m_folder("audio/"),
      m_listener(0.0f, 0.0f, 0.0f),
      m_iCntSoundEntity(0),
      m_playCount(0),
      m_deviceRate(0),
      m_deviceFormat(0),
      m_deviceChannels(0),
      m_fMasterVolume(1.0f),
      m_b3DSound(1) {
  std::memset(m_szName, 0, sizeof m_szName);
  std::strcpy(m_szName, "sound");
}

EvSound::~EvSound() {
  if (g_pSound == this) Shutdown();
}

EvSound* EvSound::GetInstance() { return g_pSound; }

void EvSound::SetMasterVolume(float volume) { m_fMasterVolume = SoundVolume01(volume); }

bool EvSound::Init(ev_base::EvIni& ini) {
  if (const char* folder = ini.GetString("sound", "path")) m_folder = folder;
  g_pSound = this;
  std::string missing;
  if (!EvSdlMixerLoad(missing)) {
    if (ev_base::EvLog* log = SoundLog()) log->Warn("no sound device: %s\n", missing.c_str());
    return true;
  }
  if (g_sdlMixer.SDL_Init(SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE) < 0) {
    if (ev_base::EvLog* log = SoundLog())
      log->Warn("no sound device: %s\n", g_sdlMixer.SDL_GetError());
    return true;
  }
  m_bStartedSdl = true;
  if (g_sdlMixer.Mix_OpenAudio(kSoundDeviceRate, AUDIO_S16SYS, 2, kSoundDeviceChunk) < 0) {
    if (ev_base::EvLog* log = SoundLog())
      log->Warn("no sound device: %s\n", g_sdlMixer.SDL_GetError());
    g_sdlMixer.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_bStartedSdl = false;
    return true;
  }
  g_sdlMixer.Mix_AllocateChannels(kMixChannels);
  int rate = 0, channels = 0;
  Uint16 format = 0;
  g_sdlMixer.Mix_QuerySpec(&rate, &format, &channels);
  m_deviceRate = rate;
  m_deviceFormat = format;
  m_deviceChannels = channels;
  m_bDevice = true;
  if (ev_base::EvLog* log = SoundLog())
    log->Info("sound device open: %d Hz, %d channels\n", rate, channels);
  return true;
}

void EvSound::Shutdown() {
  for (EvSoundEntity* e : m_entities) delete e;
  m_entities.clear();
  m_active.clear();
  if (m_bDevice) {
    g_sdlMixer.Mix_HaltChannel(-1);
    for (auto& entry : m_chunks) {
      Uint8* buffer = entry.second->abuf;
      g_sdlMixer.Mix_FreeChunk(entry.second);
      std::free(buffer);
    }
    m_chunks.clear();
    g_sdlMixer.Mix_CloseAudio();
    m_bDevice = false;
  }
  if (m_bStartedSdl) {
    g_sdlMixer.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_bStartedSdl = false;
  }
  if (g_pSound == this) g_pSound = nullptr;
}

void EvSound::Tick(int) {
  if (!m_bDevice) return;
  for (EvSoundEntity* e : m_active)
    if (e->m_channel >= 0) Place(e->m_channel, e->m_position, e->m_near, e->m_far);
}

bool EvSound::ResolvePath(const char* name, std::string& path) const {
  if (!name) return false;
  if (name[0] && name[1] == ':')
    path = name;
  else
    path = m_folder + name;
  return path.size() <= PATH_LIMIT;
}

Mix_Chunk* EvSound::LoadChunk(const std::string& path) {
  auto it = m_chunks.find(path);
  if (it != m_chunks.end()) return it->second;
  if (m_failed.count(path)) return nullptr;
  auto fail = [&](const char* why) -> Mix_Chunk* {
    m_failed.insert(path);
    if (ev_base::EvLog* log = SoundLog()) log->Warn("cannot play %s: %s\n", path.c_str(), why);
    return nullptr;
  };
  std::vector<uint8_t> bytes;
  if (!ReadWhole(path, bytes)) return fail("file not found");
  std::string error;
  std::vector<int16_t> decoded;
  const uint8_t* pcm = nullptr;
  size_t pcmSize = 0;
  Uint16 format = AUDIO_S16LSB;
  int channels = 0, rate = 0;
  EvWavInfo wav;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    if (!EvOggDecode(bytes.data(), bytes.size(), decoded, channels, rate, error))
      return fail(error.c_str());
    pcm = reinterpret_cast<const uint8_t*>(decoded.data());
    pcmSize = decoded.size() * 2;
  } else {
    if (!EvWavParse(bytes.data(), bytes.size(), wav, error)) return fail(error.c_str());
    pcm = wav.m_pData;
    pcmSize = wav.m_dataSize;
    format = wav.m_bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    channels = wav.m_channels;
    rate = static_cast<int>(wav.m_rate);
  }
  if (pcmSize == 0 || pcmSize > 0x3FFFFFFF) return fail("no samples");
  SDL_AudioCVT cvt;
  if (g_sdlMixer.SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), rate, m_deviceFormat,
                                   static_cast<Uint8>(m_deviceChannels), m_deviceRate) < 0)
    return fail("no conversion to the device format");
  const size_t capacity = pcmSize * static_cast<size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1);
  Uint8* buffer = static_cast<Uint8*>(std::malloc(capacity));
  if (!buffer) return fail("out of memory");
  std::memcpy(buffer, pcm, pcmSize);
  Uint32 length = static_cast<Uint32>(pcmSize);
  if (cvt.needed) {
    cvt.buf = buffer;
    cvt.len = static_cast<int>(pcmSize);
    if (g_sdlMixer.SDL_ConvertAudio(&cvt) < 0) {
      std::free(buffer);
      return fail("conversion failed");
    }
    length = static_cast<Uint32>(cvt.len_cvt);
  }
  Mix_Chunk* chunk = g_sdlMixer.Mix_QuickLoad_RAW(buffer, length);
  if (!chunk) {
    std::free(buffer);
    return fail("mixer refused the samples");
  }
  m_chunks[path] = chunk;
  return chunk;
}

void EvSound::Place(int channel, const EvVector3& position, float nearDistance, float farDistance) {
  const float dx = position.x - m_listener.x, dy = position.y - m_listener.y,
              dz = position.z - m_listener.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  float t = 0.0f;
  if (farDistance > nearDistance && d > nearDistance)
    t = (d - nearDistance) / (farDistance - nearDistance);
  if (t > 1.0f) t = 1.0f;
  g_sdlMixer.Mix_SetDistance(channel, static_cast<Uint8>(t * 255.0f));
}

void EvSound::PlaySound(const char* name, bool loop, float volume, const EvVector3& position) {
  if (!m_bDevice) return;
  std::string path;
  if (!ResolvePath(name, path)) {
    if (ev_base::EvLog* log = SoundLog()) log->Warn("sound name too long: %.64s...\n", name ? name : "");
    return;
  }
  Mix_Chunk* chunk = LoadChunk(path);
  if (!chunk) return;
  const int channel = g_sdlMixer.Mix_PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
  if (channel < 0) return;
  g_sdlMixer.Mix_Volume(channel,
                        static_cast<int>(SoundVolume01(volume) * m_fMasterVolume * MIX_MAX_VOLUME));
  Place(channel, position, 0.0f, HEARING_DISTANCE);
  ++m_playCount;
}

void EvSound::PreloadFile(const char* name) {
  std::string path;
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  if (!files || !ResolvePath(name, path)) return;
  files->AddToCache(path.c_str());
}

void EvSound::ReleaseFile(const char* name) {
  std::string path;
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  if (!files || !ResolvePath(name, path)) return;
  files->RemoveFromCache(path.c_str());
}

void EvSound::SetListener(const EvVector3& position) { m_listener = position; }

EvSoundEntity* EvSound::CreateEntity(const char* name, int mode, int, float volume) {
  if (!m_bDevice) return nullptr;
  std::string path;
  if (!ResolvePath(name, path)) return nullptr;
  Mix_Chunk* chunk = LoadChunk(path);
  if (!chunk) return nullptr;
  EvSoundEntity* entity = new EvSoundEntity(this, chunk, mode, volume);
  m_entities.insert(entity);
  ++m_iCntSoundEntity;
  return entity;
}

void EvSound::DestroyEntity(EvSoundEntity* entity) {
  if (!entity) return;
  // An entity we do not hold was destroyed before: it still counts, so
  // destroying more than were made trips the check.
  --m_iCntSoundEntity;
  EV_ASSERT(m_iCntSoundEntity>=0);
  if (!m_entities.erase(entity)) return;
  for (size_t i = 0; i < m_active.size(); ++i)
    if (m_active[i] == entity) {
      m_active.erase(m_active.begin() + static_cast<long>(i));
      break;
    }
  delete entity;
}

bool EvSound::IsActive(const EvSoundEntity* entity) const {
  for (const EvSoundEntity* e : m_active)
    if (e == entity) return true;
  return false;
}

int EvSound::GetPlayingChannels() const { return m_bDevice ? g_sdlMixer.Mix_Playing(-1) : 0; }

}  // namespace ev_audio
