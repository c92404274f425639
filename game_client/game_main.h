// The program entry and the process-wide objects it owns: the command-line
// options, the global outgoing packet, the version text and the account
// buffer the crash report reads. WinMain refuses to run unless the launcher
// started it, installs the crash handler, mounts the pack archive under the
// engine's file system, starts the engine, runs the client framework and
// takes everything down again.
//
// Failure rule: every path returns 0; an engine or client start-up failure
// is a message box (stderr and the log here) and, for the client, the line
// "client init failed\n" on the root log.
#pragma once

#include <evplat/win32/user_defs.h>

#include <cstdint>

namespace ev_base {
class EvMemPacket;
}
namespace ev_graph {
class EvGraph;
class EvgDevice;
}
class EvCommandLine;

enum {
  NET_PACKET_BYTES = 64000,
  NET_PACKET_BITS = 2040,
  VERSION_TEXT_SIZE = 20,
  ACCOUNT_BUFFER_SIZE = 32,
};

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);

// Null before the packet is made (start-up step 11) and after the loop ends.
ev_base::EvMemPacket* GetNetPacket();
// The entry makes the packet (64000 bytes, 2040 bits) and deletes it.
ev_base::EvMemPacket* CreateNetPacket();
void DeleteNetPacket();
// The started engine "Graph" when it is a graph engine, else null.
ev_graph::EvGraph* GetGraphEngine();
// The graph engine's device, on which actor instances are made and pick rays
// taken; null before the device has started.
ev_graph::EvgDevice* GetGraphDevice();
// Starts "game.exe" with an empty command line; a box when that fails.
void LaunchLauncher();
// The parsed command line of the program.
EvCommandLine& GetCommandLineOptions();
// The logged-in account, read by the crash report.
char* GetAccountBuffer();
const char* GetVersionText();
HINSTANCE GetProgramInstance();

// Frames after which the message loop is asked to end: 0 (none) unless the
// environment variable EV_CLIENT_FRAME_LIMIT gives a number. Only run.sh and
// the tests set it, so that a headless run ends by itself.
uint32_t GetClientFrameLimit();
