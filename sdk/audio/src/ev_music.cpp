#include "audio/ev_music.h"

#include <cstring>
#include <mutex>
#include <set>

#include "audio/src/ev_audio_libs.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "net/ev_archive_rw.h"

EvEvent g_evMusicFinished("music_finished", "", ED_LOCAL);

namespace ev_audio {

EV_OBJECT_IMPLEMENT(EvMusic, ev_base::EvEngine, 0, nullptr)

namespace {

EvMusic* g_pMusic = nullptr;

// Set by the mixer's audio thread when a piece ends; taken by the tick.
std::atomic<bool> g_finished{false};

// The device the sound-effect engine opens too: the mixer shares one device
// between openers that ask for the same format.
const int kDeviceRate = 22050;
const int kDeviceChunk = 1024;

ev_base::EvLog* MusicLog() {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  return root ? root->GetChild("Music").Get() : nullptr;
}

float Volume01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

int MixVolume(float v) { return static_cast<int>(Volume01(v) * MIX_MAX_VOLUME + 0.5f); }

// Streams still open: the mixer does not close a stream on every failed load
// (one whose kind it cannot tell stays open), so the engine closes what is left.
std::mutex g_streamLock;
std::set<SDL_RWops*> g_streams;

int CloseStream(SDL_RWops* context) {
  if (!context) return 0;
  {
    std::lock_guard<std::mutex> lock(g_streamLock);
    g_streams.erase(context);
  }
  auto* archive = static_cast<ev_base::EvArchive*>(context->hidden.unknown.data1);
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (archive) {
    if (files)
      files->CloseArchive(archive);
    else
      delete archive;
  }
  g_sdlMixer.SDL_FreeRW(context);
  return 0;
}

SDL_RWops* OpenStream(const std::string& path) {
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  ev_base::EvArchive* archive = files ? files->OpenRead(path.c_str(), ev_base::EVFILE_READ_QUIET) : nullptr;
  if (!archive) return nullptr;
  SDL_RWops* rw = g_sdlMixer.SDL_AllocRW();
  if (!rw) {
    files->CloseArchive(archive);
    return nullptr;
  }
  rw->hidden.unknown.data1 = archive;
  rw->seek = &EvArchiveRW_Seek;
  rw->read = &EvArchiveRW_Read;
  rw->write = &EvArchiveRW_Write;
  rw->close = &CloseStream;
  std::lock_guard<std::mutex> lock(g_streamLock);
  g_streams.insert(rw);
  return rw;
}

}  // namespace

EvMusic::EvMusic()
    : m_bDevice(false),
      m_bStartedSdl(false),
      m_folder("music/"),
      m_pMusic(nullptr),
      m_playCount(0),
      m_fVolume(1.0f),
      m_nextListener(1) {
  std::memset(m_szName, 0, sizeof m_szName);
  std::strcpy(m_szName, "music");
}

EvMusic::~EvMusic() {
  if (g_pMusic == this) Shutdown();
}

EvMusic* EvMusic::GetInstance() { return g_pMusic; }

bool EvMusic::Init(ev_base::EvIni& ini) {
  if (const char* folder = ini.GetString("music", "path")) m_folder = folder;
  g_pMusic = this;
  g_finished = false;
  std::string missing;
  if (!EvSdlMixerLoad(missing)) {
    if (ev_base::EvLog* log = MusicLog()) log->Warn("no music device: %s\n", missing.c_str());
    return true;
  }
  // Another engine may have started the audio subsystem: it stops it too.
  if (!g_sdlMixer.SDL_WasInit(SDL_INIT_AUDIO)) {
    if (g_sdlMixer.SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
      if (ev_base::EvLog* log = MusicLog())
        log->Warn("no music device: %s\n", g_sdlMixer.SDL_GetError());
      return true;
    }
    m_bStartedSdl = true;
  }
  if (g_sdlMixer.Mix_OpenAudio(kDeviceRate, AUDIO_S16SYS, 2, kDeviceChunk) < 0) {
    if (ev_base::EvLog* log = MusicLog())
      log->Warn("no music device: %s\n", g_sdlMixer.SDL_GetError());
    if (m_bStartedSdl) g_sdlMixer.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_bStartedSdl = false;
    return true;
  }
  m_bDevice = true;
  g_sdlMixer.Mix_HookMusicFinished(&EvMusic::OnMixFinished);
  g_sdlMixer.Mix_VolumeMusic(MixVolume(m_fVolume));
  return true;
}

void EvMusic::Shutdown() {
  if (m_bDevice) {
    g_sdlMixer.Mix_HookMusicFinished(nullptr);
    Release();
    g_sdlMixer.Mix_CloseAudio();
    m_bDevice = false;
  }
  if (m_bStartedSdl) {
    g_sdlMixer.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_bStartedSdl = false;
  }
  g_finished = false;
  m_current.clear();
  if (g_pMusic == this) g_pMusic = nullptr;
}

void EvMusic::OnMixFinished() {
  // The audio thread: only a flag, the tick tells the game.
  g_finished = true;
}

void EvMusic::Tick(int) {
  if (!g_finished.exchange(false)) return;
  if (ev_base::EvEventBroadcast* events = g_pEvBase ? g_pEvBase->GetEventBroadcast() : nullptr)
    events->BroadcastEvent0(&g_evMusicFinished);
}

bool EvMusic::ResolvePath(const char* name, std::string& path) const {
  if (!name) return false;
  path = name[0] && name[1] == ':' ? std::string(name) : m_folder + name;
  return path.size() <= PATH_LIMIT;
}

void EvMusic::Release() {
  if (!m_pMusic) return;
  g_sdlMixer.Mix_HaltMusic();
  g_sdlMixer.Mix_FreeMusic(m_pMusic);
  m_pMusic = nullptr;
  // A halt is no end of the piece.
  g_finished = false;
}

bool EvMusic::Play(const char* name, bool loop) {
  std::string path;
  if (!name || !*name || !ResolvePath(name, path)) return false;
  if (!m_bDevice) return false;
  // The mixer streams one piece at a time: the old one goes first.
  Release();
  m_current.clear();
  SDL_RWops* rw = OpenStream(path);
  if (!rw) {
    if (ev_base::EvLog* log = MusicLog()) log->Warn("cannot play %s: file not found\n", path.c_str());
    return false;
  }
  Mix_Music* music = g_sdlMixer.Mix_LoadMUSType_RW(rw, MUS_NONE, 1);
  if (!music) {
    bool open;
    {
      std::lock_guard<std::mutex> lock(g_streamLock);
      open = g_streams.count(rw) != 0;
    }
    if (open) CloseStream(rw);
    if (ev_base::EvLog* log = MusicLog())
      log->Warn("cannot play %s: %s\n", path.c_str(), g_sdlMixer.SDL_GetError());
    return false;
  }
  m_pMusic = music;
  if (g_sdlMixer.Mix_FadeInMusic(m_pMusic, loop ? -1 : 1, FADE_IN_MS) < 0) {
    if (ev_base::EvLog* log = MusicLog())
      log->Warn("cannot play %s: %s\n", path.c_str(), g_sdlMixer.SDL_GetError());
    Release();
    m_current.clear();
    return false;
  }
  g_sdlMixer.Mix_VolumeMusic(MixVolume(m_fVolume));
  m_current = name;
  ++m_playCount;
  return true;
}

void EvMusic::Stop() {
  Release();
  m_current.clear();
}

bool EvMusic::IsPlaying() const {
  return m_bDevice && m_pMusic && g_sdlMixer.Mix_PlayingMusic() != 0;
}

bool EvMusic::IsFadingIn() const {
  return IsPlaying() && g_sdlMixer.Mix_FadingMusic() == MIX_FADING_IN;
}

void EvMusic::SetVolume(float volume) {
  const float v = Volume01(volume);
  if (v == m_fVolume) return;
  m_fVolume = v;
  if (m_bDevice) g_sdlMixer.Mix_VolumeMusic(MixVolume(v));
  // Copied: a listener may remove itself.
  const auto listeners = m_listeners;
  for (const auto& l : listeners) l.second(v);
}

int EvMusic::AddVolumeListener(VolumeListener listener) {
  m_listeners.emplace_back(m_nextListener, std::move(listener));
  return m_nextListener++;
}

void EvMusic::RemoveVolumeListener(int handle) {
  for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
    if (it->first == handle) {
      m_listeners.erase(it);
      return;
    }
}

}  // namespace ev_audio
