// A game client started once in the fuzz scratch folder for the harnesses
// that feed the client's own message handlers: the shell's settings and
// tables as small as they may be, the sample UI on stand-in back ends, no
// window or renderer, and a chat system that shows nothing (the game's
// notices need one). `who` names the harness in its error lines.
#pragma once

#include <string>

class CGameClient;

namespace evfuzz {

// Writes a scratch file, making its folders; aborts when it cannot.
void PutClientFile(const char* who, const std::string& path, const std::string& text);

// Starts the engine, writes the client's files (`systems` are added to the
// [game system] list after the login session and the chat) and starts the
// client; aborts with a line when any of it fails.
CGameClient* StartFuzzClient(const char* who, const std::string& systems);

// Starts the engine with the scene engine as well, copies the sample
// client's tables, scripts and settings (the client writes beside them) and
// its [game system] list whole, links its UI, scenes, textures, actors and
// sounds, and starts the client on them; server scripts loop on the small
// budget above. Aborts with a line when any of it fails.
CGameClient* StartSampleFuzzClient(const char* who);

}  // namespace evfuzz
