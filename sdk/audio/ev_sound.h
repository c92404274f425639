// The sound-effect engine (class "EvSound", engine name "sound"): plays
// short sounds once or looping at 3-D positions relative to a listener, and
// keeps sound entities (placed looping sources of the scene). Sounds are WAV
// or Ogg Vorbis files read through the engine's file system, relative to the
// configured folder (path, default "audio/") unless the name's second
// character is ':'. Without a sound device the engine still starts and every
// call quietly does nothing; a file that is missing or does not decode is
// logged once on the "Sound" category and not played.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/core/ev_engine.h"
#include "base/math/evm_vertex.h"

struct Mix_Chunk;

namespace ev_audio {

class EvSound;

// One placed sound source; made and destroyed by the engine.
class EvSoundEntity {
 public:
  void SetDistances(float nearDistance, float farDistance);
  void SetPosition(float x, float y, float z);
  // Puts the entity back into the engine's active list.
  void Activate();
  void Start();
  void Stop();
  void Destroy();

  bool IsPlaying() const { return m_channel >= 0; }
  const EvVector3& GetPosition() const { return m_position; }
  float GetNear() const { return m_near; }
  float GetFar() const { return m_far; }
  int GetMode() const { return m_mode; }

 private:
  friend class EvSound;
  EvSoundEntity(EvSound* owner, Mix_Chunk* chunk, int mode, float volume);
  ~EvSoundEntity();

  EvSound* m_pOwner;
  Mix_Chunk* m_pChunk;  // the engine's
  int m_mode;
  float m_volume;
  float m_near;
  float m_far;
  EvVector3 m_position;
  int m_channel;
};

class EvSound : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(EvSound)

 public:
  enum { PATH_LIMIT = 255 };
  // Beyond this distance from the listener a sound is silent.
  static constexpr float HEARING_DISTANCE = 3000.0f;

  EvSound();
  ~EvSound() override;

  // The started engine, or null.
  static EvSound* GetInstance();

  bool Init(ev_base::EvIni& ini) override;
  void Shutdown() override;
  void Tick(int elapsedMs) override;
  bool WantsTick() override { return true; }

  bool HasDevice() const { return m_bDevice; }
  const std::string& GetFolder() const { return m_folder; }

  // The path a sound name stands for; false when it is longer than
  // PATH_LIMIT characters.
  bool ResolvePath(const char* name, std::string& path) const;

  // Plays the sound once (or looping) at the position; volume 0..1.
  void PlaySound(const char* name, bool loop, float volume, const EvVector3& position);
  void PreloadFile(const char* name);
  void ReleaseFile(const char* name);
  void SetListener(const EvVector3& position);
  const EvVector3& GetListener() const { return m_listener; }

  // A new entity, or null without a device or for a file that does not play.
  EvSoundEntity* CreateEntity(const char* name, int mode, int reserved, float volume);
  void DestroyEntity(EvSoundEntity* entity);
  int GetEntityCount() const { return m_iCntSoundEntity; }
  bool IsActive(const EvSoundEntity* entity) const;

  // The master volume (0..1) scales every sound played; without a device it
  // reads 0. The 3-D switch is kept with the device settings.
  float GetMasterVolume() const { return m_bDevice ? m_fMasterVolume : 0.0f; }
  void SetMasterVolume(float volume);
  bool Get3DSound() const { return m_b3DSound != 0; }
  void Set3DSound(bool on) { m_b3DSound = on ? 1 : 0; }

  // Plays started since the engine began, and channels playing now.
  int GetPlayCount() const { return m_playCount; }
  int GetPlayingChannels() const;

 private:
  friend class EvSoundEntity;
  Mix_Chunk* LoadChunk(const std::string& path);
  void Place(int channel, const EvVector3& position, float nearDistance, float farDistance);

  bool m_bDevice;
  bool m_bStartedSdl;
  std::string m_folder;
  EvVector3 m_listener;
  std::map<std::string, Mix_Chunk*> m_chunks;  // decoded sounds by path
  std::set<std::string> m_failed;              // paths already reported
  std::vector<EvSoundEntity*> m_active;
  std::set<EvSoundEntity*> m_entities;
  int m_iCntSoundEntity;
  int m_playCount;
  int m_deviceRate;
  uint16_t m_deviceFormat;
  int m_deviceChannels;
  float m_fMasterVolume;
  uint8_t m_b3DSound;
};

}  // namespace ev_audio
