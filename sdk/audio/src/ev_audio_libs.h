// The functions of the SDL 1.2 mixer, of SDL and of the Ogg Vorbis file
// reader that the audio library calls, taken from the libraries when they are
// first needed instead of being linked. Most programs that carry the audio
// engines never make a sound, and a linked mixer makes every one of their
// processes load its sixty-odd libraries (decoders, synthesizers, sound
// servers) before main.
//
// The types and constants still come from the libraries' own headers. A call
// through a table is valid only after its load has answered true.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <string>

// Every function of the table, each under its library's exported name. The
// mixer's error text is SDL's (Mix_GetError is SDL_GetError) and its
// Mix_PlayChannel is Mix_PlayChannelTimed without a time limit.
#define EV_SDL_LIB_FUNCTIONS(X) \
  X(SDL_Init)                   \
  X(SDL_InitSubSystem)          \
  X(SDL_QuitSubSystem)          \
  X(SDL_WasInit)                \
  X(SDL_GetError)               \
  X(SDL_AllocRW)                \
  X(SDL_FreeRW)                 \
  X(SDL_BuildAudioCVT)          \
  X(SDL_ConvertAudio)
#define EV_MIXER_LIB_FUNCTIONS(X) \
  X(Mix_OpenAudio)                \
  X(Mix_CloseAudio)               \
  X(Mix_QuerySpec)                \
  X(Mix_AllocateChannels)         \
  X(Mix_HookMusicFinished)        \
  X(Mix_VolumeMusic)              \
  X(Mix_HaltMusic)                \
  X(Mix_FreeMusic)                \
  X(Mix_LoadMUSType_RW)           \
  X(Mix_FadeInMusic)              \
  X(Mix_PlayingMusic)             \
  X(Mix_FadingMusic)              \
  X(Mix_PlayChannelTimed)         \
  X(Mix_Volume)                   \
  X(Mix_GetChunk)                 \
  X(Mix_HaltChannel)              \
  X(Mix_FreeChunk)                \
  X(Mix_QuickLoad_RAW)            \
  X(Mix_SetDistance)              \
  X(Mix_Playing)
#define EV_VORBISFILE_LIB_FUNCTIONS(X) \
  X(ov_open_callbacks)                 \
  X(ov_info)                           \
  X(ov_read)                           \
  X(ov_clear)

namespace ev_audio {

// One pointer per function, typed from the library's declaration.
struct EvSdlMixerLib {
#define EV_SDL_MIXER_LIB_MEMBER(name) decltype(&::name) name = nullptr;
  EV_SDL_LIB_FUNCTIONS(EV_SDL_MIXER_LIB_MEMBER)
  EV_MIXER_LIB_FUNCTIONS(EV_SDL_MIXER_LIB_MEMBER)
#undef EV_SDL_MIXER_LIB_MEMBER
};

// Filled by the first EvSdlMixerLoad that finds everything.
extern EvSdlMixerLib g_sdlMixer;

// The sonames opened by default.
extern const char* const kEvMixerSoname;
extern const char* const kEvSdlSoname;

// Opens SDL and the mixer and fills g_sdlMixer at the first call; a later
// call answers as the first did without opening anything again. False, with
// one line of reason in error, when a library or one of its functions is
// missing; g_sdlMixer is then left empty. The libraries are never unloaded:
// the audio thread and what SDL registers may outlive any one engine.
bool EvSdlMixerLoad(std::string& error);

// How many loads have run: one at the first call, and one more at the first
// call after each EvSdlMixerUseLibrariesForTest.
int EvSdlMixerLoadCount();

// Tests: the next load opens these sonames (null: the default) and the last
// outcome is forgotten. Only while no audio engine is started; libraries a
// load opened before stay open.
void EvSdlMixerUseLibrariesForTest(const char* mixer, const char* sdl);

// The Ogg Vorbis file reader, opened at the first Ogg sound decoded; the same
// rules as for the mixer's table.
struct EvVorbisFileLib {
#define EV_VORBISFILE_LIB_MEMBER(name) decltype(&::name) name = nullptr;
  EV_VORBISFILE_LIB_FUNCTIONS(EV_VORBISFILE_LIB_MEMBER)
#undef EV_VORBISFILE_LIB_MEMBER
};
extern EvVorbisFileLib g_vorbisFile;
extern const char* const kEvVorbisFileSoname;
bool EvVorbisFileLoad(std::string& error);
int EvVorbisFileLoadCount();
void EvVorbisFileUseLibraryForTest(const char* soname);

}  // namespace ev_audio
