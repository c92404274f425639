#include "audio/src/ev_sdl_mixer_lib.h"

#include <dlfcn.h>

#include <mutex>

namespace ev_audio {

EvSdlMixerLib g_sdlMixer;

const char* const kEvMixerSoname = "libSDL_mixer-1.2.so.0";
const char* const kEvSdlSoname = "libSDL-1.2.so.0";

namespace {

enum class MixerLibState { kUntried, kLoaded, kFailed };

std::mutex g_mixerLibLock;
MixerLibState g_mixerLibState = MixerLibState::kUntried;
std::string g_mixerLibError;
int g_mixerLibLoads = 0;
// Empty: the default soname.
std::string g_mixerLibMixerName;
std::string g_mixerLibSdlName;

// Opens the library or says why not. A library let go after a failed load
// stays mapped: some of the mixer's own dependencies cannot be unloaded.
void* OpenMixerLib(const char* soname, std::string& error) {
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : std::string("cannot open ") + soname;
  }
  return handle;
}

// Looks up one function; false, with the line, when the library lacks it.
template <class F>
bool ResolveMixerLibFunction(void* handle, const char* soname, const char* name, F& out,
                             std::string& error) {
  void* address = dlsym(handle, name);
  if (!address) {
    error = std::string(soname) + " has no " + name;
    return false;
  }
  out = reinterpret_cast<F>(address);
  return true;
}

bool LoadMixerLibs(EvSdlMixerLib& lib, std::string& error) {
  const char* sdlName = g_mixerLibSdlName.empty() ? kEvSdlSoname : g_mixerLibSdlName.c_str();
  const char* mixerName = g_mixerLibMixerName.empty() ? kEvMixerSoname : g_mixerLibMixerName.c_str();
  void* sdl = OpenMixerLib(sdlName, error);
  if (!sdl) return false;
  bool ok = true;
#define EV_RESOLVE_SDL(name) ok = ok && ResolveMixerLibFunction(sdl, sdlName, #name, lib.name, error);
  EV_SDL_LIB_FUNCTIONS(EV_RESOLVE_SDL)
#undef EV_RESOLVE_SDL
  void* mixer = ok ? OpenMixerLib(mixerName, error) : nullptr;
  ok = ok && mixer;
#define EV_RESOLVE_MIXER(name) ok = ok && ResolveMixerLibFunction(mixer, mixerName, #name, lib.name, error);
  EV_MIXER_LIB_FUNCTIONS(EV_RESOLVE_MIXER)
#undef EV_RESOLVE_MIXER
  if (ok) return true;
  if (mixer) dlclose(mixer);
  dlclose(sdl);
  lib = EvSdlMixerLib();
  return false;
}

}  // namespace

bool EvSdlMixerLoad(std::string& error) {
  std::lock_guard<std::mutex> lock(g_mixerLibLock);
  if (g_mixerLibState == MixerLibState::kUntried) {
    ++g_mixerLibLoads;
    EvSdlMixerLib lib;
    g_mixerLibError.clear();
    g_mixerLibState = LoadMixerLibs(lib, g_mixerLibError) ? MixerLibState::kLoaded : MixerLibState::kFailed;
    g_sdlMixer = lib;
  }
  if (g_mixerLibState == MixerLibState::kLoaded) return true;
  error = g_mixerLibError;
  return false;
}

int EvSdlMixerLoadCount() {
  std::lock_guard<std::mutex> lock(g_mixerLibLock);
  return g_mixerLibLoads;
}

void EvSdlMixerUseLibrariesForTest(const char* mixer, const char* sdl) {
  std::lock_guard<std::mutex> lock(g_mixerLibLock);
  g_mixerLibMixerName = mixer ? mixer : "";
  g_mixerLibSdlName = sdl ? sdl : "";
  g_mixerLibState = MixerLibState::kUntried;
  g_mixerLibError.clear();
  g_sdlMixer = EvSdlMixerLib();
}

}  // namespace ev_audio
