#include "audio/src/ev_audio_libs.h"

#include <dlfcn.h>

#include <mutex>

namespace ev_audio {

EvSdlMixerLib g_sdlMixer;
EvVorbisFileLib g_vorbisFile;

const char* const kEvMixerSoname = "libSDL_mixer-1.2.so.0";
const char* const kEvSdlSoname = "libSDL-1.2.so.0";
const char* const kEvVorbisFileSoname = "libvorbisfile.so.3";

namespace {

enum class AudioLibState { kUntried, kLoaded, kFailed };

// What one table's loads have found so far.
struct AudioLibLoad {
  std::mutex lock;
  AudioLibState state = AudioLibState::kUntried;
  std::string error;
  int loads = 0;
};

AudioLibLoad g_mixerLoad;
AudioLibLoad g_vorbisLoad;
// Empty: the default soname.
std::string g_mixerSonameForTest;
std::string g_sdlSonameForTest;
std::string g_vorbisSonameForTest;

// Opens the library or says why not. A library let go after a failed load
// stays mapped: some of the mixer's own dependencies cannot be unloaded.
void* OpenAudioLib(const char* soname, std::string& error) {
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : std::string("cannot open ") + soname;
  }
  return handle;
}

// Looks up one function; false, with the line, when the library lacks it.
template <class F>
bool ResolveAudioLibFunction(void* handle, const char* soname, const char* name, F& out,
                             std::string& error) {
  void* address = dlsym(handle, name);
  if (!address) {
    error = std::string(soname) + " has no " + name;
    return false;
  }
  out = reinterpret_cast<F>(address);
  return true;
}

const char* SonameOr(const std::string& forTest, const char* soname) {
  return forTest.empty() ? soname : forTest.c_str();
}

bool LoadMixerLibs(EvSdlMixerLib& lib, std::string& error) {
  const char* sdlName = SonameOr(g_sdlSonameForTest, kEvSdlSoname);
  const char* mixerName = SonameOr(g_mixerSonameForTest, kEvMixerSoname);
  void* sdl = OpenAudioLib(sdlName, error);
  if (!sdl) return false;
  bool ok = true;
#define EV_RESOLVE_SDL(name) ok = ok && ResolveAudioLibFunction(sdl, sdlName, #name, lib.name, error);
  EV_SDL_LIB_FUNCTIONS(EV_RESOLVE_SDL)
#undef EV_RESOLVE_SDL
  void* mixer = ok ? OpenAudioLib(mixerName, error) : nullptr;
  ok = ok && mixer;
#define EV_RESOLVE_MIXER(name) ok = ok && ResolveAudioLibFunction(mixer, mixerName, #name, lib.name, error);
  EV_MIXER_LIB_FUNCTIONS(EV_RESOLVE_MIXER)
#undef EV_RESOLVE_MIXER
  if (ok) return true;
  if (mixer) dlclose(mixer);
  dlclose(sdl);
  lib = EvSdlMixerLib();
  return false;
}

bool LoadVorbisFileLib(EvVorbisFileLib& lib, std::string& error) {
  const char* name = SonameOr(g_vorbisSonameForTest, kEvVorbisFileSoname);
  void* handle = OpenAudioLib(name, error);
  if (!handle) return false;
  bool ok = true;
#define EV_RESOLVE_VORBIS(fn) ok = ok && ResolveAudioLibFunction(handle, name, #fn, lib.fn, error);
  EV_VORBISFILE_LIB_FUNCTIONS(EV_RESOLVE_VORBIS)
#undef EV_RESOLVE_VORBIS
  if (ok) return true;
  dlclose(handle);
  lib = EvVorbisFileLib();
  return false;
}

// Runs the table's load at the first call (and after a test hook), then
// answers as that load did.
template <class Lib, class LoadFn>
bool LoadAudioLibOnce(AudioLibLoad& load, Lib& table, LoadFn loadFn, std::string& error) {
  std::lock_guard<std::mutex> guard(load.lock);
  if (load.state == AudioLibState::kUntried) {
    ++load.loads;
    Lib lib;
    load.error.clear();
    load.state = loadFn(lib, load.error) ? AudioLibState::kLoaded : AudioLibState::kFailed;
    table = lib;
  }
  if (load.state == AudioLibState::kLoaded) return true;
  error = load.error;
  return false;
}

int AudioLibLoads(AudioLibLoad& load) {
  std::lock_guard<std::mutex> guard(load.lock);
  return load.loads;
}

}  // namespace

bool EvSdlMixerLoad(std::string& error) {
  return LoadAudioLibOnce(g_mixerLoad, g_sdlMixer, LoadMixerLibs, error);
}

int EvSdlMixerLoadCount() { return AudioLibLoads(g_mixerLoad); }

void EvSdlMixerUseLibrariesForTest(const char* mixer, const char* sdl) {
  std::lock_guard<std::mutex> guard(g_mixerLoad.lock);
  g_mixerSonameForTest = mixer ? mixer : "";
  g_sdlSonameForTest = sdl ? sdl : "";
  g_mixerLoad.state = AudioLibState::kUntried;
  g_mixerLoad.error.clear();
  g_sdlMixer = EvSdlMixerLib();
}

bool EvVorbisFileLoad(std::string& error) {
  return LoadAudioLibOnce(g_vorbisLoad, g_vorbisFile, LoadVorbisFileLib, error);
}

int EvVorbisFileLoadCount() { return AudioLibLoads(g_vorbisLoad); }

void EvVorbisFileUseLibraryForTest(const char* soname) {
  std::lock_guard<std::mutex> guard(g_vorbisLoad.lock);
  g_vorbisSonameForTest = soname ? soname : "";
  g_vorbisLoad.state = AudioLibState::kUntried;
  g_vorbisLoad.error.clear();
  g_vorbisFile = EvVorbisFileLib();
}

}  // namespace ev_audio
