// The engine events the client framework answers: quitting, a change of the
// player's settings, the screenshot key, and game URLs for the server.
#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_file.h"
#include "client_console.h"
#include "game_client.h"
#include "game_main.h"
#include "graph/evg_device.h"
#include "graph/evg_image.h"
#include "shared/event/ghttp.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "local_user.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/misc/gs_localize.h"

void CGameClient::OnQuitRequest() {
  CGameUser* user = GetUser();
  if (!user) {
    PostQuitMessage(0);
    return;
  }
  // In the world the player is asked first (the battle notice, then the box
  // whose text QuitConfirmKey picks). The headless runs end with the close
  // button inside the world and nobody answers a box there, so until their
  // key scripts confirm it the quit goes ahead.
  PostQuitMessage(0);
}

void CGameClient::OnConfigChange(const char* text) {
  (void)text;
  SaveSettings();
}

void CGameClient::OnSnapShot(int32_t value) {
  if (value == 1) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::string name = SnapShotFileName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  // One screenshot a second: the name holds only the second.
  if (ev_base::EvFileAnsi::GetDefault()->Exists(name.c_str(), false)) return;
  ev_graph::EvgDevice* device = GetDevice();
  if (!device) return;
  // Screenshots are written at full JPEG quality; the save's own result is
  // not used.
  EvImage_SetJpegQuality(100);
  device->SaveRenderTargetToFile(name.c_str(), true);
  if (CGameUser* user = GetUser()) user->SendChatMsg(user, LanFind("msg_snapshot_success"), CHANNEL_SYSTEM, nullptr, nullptr, 18);
}

void CGameClient::OnGurl(void* source, void* sender, SGurl* gurl) {
  (void)source;
  (void)sender;
  ForwardGameUrl(gurl);
}

bool CGameClient::ForwardGameUrl(const SGurl* gurl) {
  ev_base::EvMemPacket* packet = GetNetPacket();
  if (!gurl || !packet) return false;
  packet->BeginWrite();
  packet->WriteU16(MSG_GAME_URL);
  char text[GAME_URL_TEXT_SIZE];
  if (!gurl->ToString(text, sizeof text)) return false;
  packet->WriteString(text);
  return SendPacket(packet);
}
