// The engine events the client framework answers: quitting, a change of the
// player's settings, the screenshot key, and game URLs for the server.
#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>

#include <cstring>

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
#include "shared/gs_creature/gs_creature.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_event.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

namespace {

// The quit box's OK: the message loop ends.
class CQuitConfirm : public ui::IUiEventReceiver {
 public:
  void OnOk(ui::EvUiWidget*, ui::SUiEvent*) { PostQuitMessage(0); }
};
CQuitConfirm g_quitConfirm;

// The box that asks, one for the root: a second request while it shows
// adds no second box, and a later one shows the same box again.
ui::EvUiMessageBox* QuitBox() {
  static ui::EvUiMessageBox* s_box = nullptr;
  if (!g_pUiMain) return nullptr;
  bool owned = false;
  for (size_t i = 0; i < g_pUiMain->GetMessageBoxCount() && !owned; ++i) owned = g_pUiMain->GetMessageBox(i) == s_box;
  if (!owned) s_box = g_pUiMain->CreateMessageBox();
  return s_box;
}

}  // namespace

void CGameClient::OnQuitRequest() {
  CGameUser* user = GetUser();
  if (!user) {
    PostQuitMessage(0);
    return;
  }
  if (user->m_bInBattle) {
    if (FindGameSystemChat()) ChatSystemMessage(LanFind("msg_exit_game_err1"), CHAT_MSG_CENTER, CHANNEL_SYSTEM, nullptr, nullptr);
    return;
  }
  // The box's text says what the player leaves behind: the illusion item
  // of the bags and where the player stands.
  const uint16_t illusionItem = user->m_illItem;
  const int32_t held = illusionItem && user->GetBag() ? user->GetBag()->GetItemCount(illusionItem) : 0;
  const CGameScene* scene = user->GetScene();
  const int32_t worldScene = FindGsScene() ? static_cast<int32_t>(GetWorldSceneId()) : 0;
  const char* key = QuitConfirmKey(g_creSettings.illusionEnable, illusionItem, held, scene ? scene->GetSceneId() : 0,
                                   worldScene, scene != nullptr);
  ui::EvUiMessageBox* box = QuitBox();
  if (box && box->IsFormVisible()) return;
  if (!box) {
    // Nothing to ask with: the player's request stands.
    PostQuitMessage(0);
    return;
  }
  // Headless, the frame kept is the game as it stood when the player asked,
  // still without the box drawn over it.
  if (m_bInitialized && strcmp(EvPlatWindowBackend(), "null") == 0) {
    OnSnapShot(0);
    m_bQuitFrameKept = true;
  }
  box->m_okHandlers.Add(ui::UiHandler(&CQuitConfirm::OnOk, &g_quitConfirm));
  box->Show(LanFind(key), "", true, true);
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
