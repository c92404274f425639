// The music engine (class "EvMusic", engine name "music"): streams one piece
// of background music at a time through the engine's file system (pack
// archives and loose files alike), relative to its folder (path of [music],
// default "music/") unless the name's second character is ':'. A piece fades
// in over two seconds and, when asked, loops until stopped. When a piece
// ends by itself the engine event "music_finished" is broadcast from the
// engine's tick on the main thread, never from the audio thread that noticed
// the end. Without a sound device the engine still starts, Play answers false
// and the volume is kept for later.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/core/ev_engine.h"
#include "base/core/ev_event.h"

struct _Mix_Music;
struct SDL_RWops;

namespace ev_audio {

class EvMusic : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(EvMusic)

 public:
  enum { FADE_IN_MS = 2000, PATH_LIMIT = 255 };
  typedef std::function<void(float)> VolumeListener;

  EvMusic();
  ~EvMusic() override;

  // The started engine, or null.
  static EvMusic* GetInstance();

  bool Init(ev_base::EvIni& ini) override;
  void Shutdown() override;
  void Tick(int elapsedMs) override;
  bool WantsTick() override { return true; }

  bool HasDevice() const { return m_bDevice; }
  const std::string& GetFolder() const { return m_folder; }
  // The path a name stands for; false when longer than PATH_LIMIT.
  bool ResolvePath(const char* name, std::string& path) const;

  // Starts the piece (fading in), replacing the one playing; false when the
  // file cannot be loaded or there is no device.
  bool Play(const char* name, bool loop);
  void Stop();
  bool IsPlaying() const;
  // Whether the piece playing is still fading in.
  bool IsFadingIn() const;
  // The name of the piece last started, "" after Stop.
  const std::string& GetCurrent() const { return m_current; }
  // Pieces started since the engine began.
  int GetPlayCount() const { return m_playCount; }

  // The music volume, 0 to 1; a change is told to every volume listener.
  float GetVolume() const { return m_fVolume; }
  void SetVolume(float volume);
  // Returns a handle for RemoveVolumeListener.
  int AddVolumeListener(VolumeListener listener);
  void RemoveVolumeListener(int handle);

 private:
  static void OnMixFinished();
  void Release();

  bool m_bDevice;
  bool m_bStartedSdl;
  std::string m_folder;
  std::string m_current;
  _Mix_Music* m_pMusic;
  int m_playCount;
  float m_fVolume;
  int m_nextListener;
  std::vector<std::pair<int, VolumeListener>> m_listeners;
};

}  // namespace ev_audio

// Broadcast when a piece of music ends by itself (no arguments).
extern EvEvent g_evMusicFinished;
