#include "ui/ui_map.h"

#include <cstdio>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/data/ev_ini.h"
#include "game_client.h"
#include "local_user.h"
#include "present/present.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "present/scene_minimap.h"
#include "evplat/web/web.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_login.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"

EV_OBJECT_IMPLEMENT(CUiGmhelp, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiMap, ev_base::EvObject, 0, nullptr)

namespace {

template <class T>
void FindAs(const char* path, T** out) {
  ui::EvUiWidget* widget = nullptr;
  UiFindWidget(path, &widget);
  *out = dynamic_cast<T*>(widget);
  if (!*out && widget) {
    widget->Release();
    throw "widget of another class";
  }
}

template <class T>
void Drop(T*& widget) {
  if (widget && ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) widget->Release();
  widget = nullptr;
}

void Bind(ui::EvUiEventHandlers& list, const ui::SUiEventHandler& handler) {
  if (!list.Contains(handler)) list.Add(handler);
}

}  // namespace

bool GmhelpFormIsShow() {
  CGameClient* client = GetGameClient();
  bool on = true;
  if (client) client->GetSpecialSettings().GetBool("game", "GmhelpFormIsShow", on);
  return on;
}

// ---- GM help form --------------------------------------------------------------------------

CUiGmhelp::CUiGmhelp()
    : m_pForm(nullptr),
      m_pSubmit(nullptr),
      m_pCancel(nullptr),
      m_pPosition(nullptr),
      m_pOther(nullptr),
      m_pProblem(nullptr),
      m_pFaq(nullptr) {}

CUiGmhelp::~CUiGmhelp() { Uninit(); }

SGmHelpPage& CUiGmhelp::Page() {
  static SGmHelpPage s_page;
  return s_page;
}

bool CUiGmhelp::Init(UiLayerWorld* world) {
  FindAs("layWorld.frmGmHelp", &m_pForm);
  FindAs("layWorld.frmGmHelp.btnSaveMoney", &m_pSubmit);
  FindAs("layWorld.frmGmHelp.btnLoadMoney", &m_pCancel);
  FindAs("layWorld.frmGmHelp.btnCheck1", &m_pPosition);
  FindAs("layWorld.frmGmHelp.btnOther", &m_pOther);
  FindAs("layWorld.frmGmHelp.edtProblem", &m_pProblem);
  FindAs("layWorld.frmGmHelp.FAQOnline", &m_pFaq);
  if (world) world->AddEscapeWindow(m_pForm);
  m_pForm->Hide();
  Bind(m_pSubmit->m_OnLClick, ui::UiHandler(&CUiGmhelp::OnSubmit, this));
  Bind(m_pCancel->m_OnLClick, ui::UiHandler(&CUiGmhelp::OnCancel, this));
  Bind(m_pPosition->m_OnLClick, ui::UiHandler(&CUiGmhelp::OnPositionOption, this));
  Bind(m_pOther->m_OnLClick, ui::UiHandler(&CUiGmhelp::OnOtherOption, this));
  Bind(m_pFaq->m_OnLClick, ui::UiHandler(&CUiGmhelp::OnFaqClick, this));
  return true;
}

bool CUiGmhelp::Uninit() {
  const bool alive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  // The buttons outlive the form object: they forget its handlers.
  if (alive) {
    if (m_pSubmit) m_pSubmit->m_OnLClick.Remove(ui::UiHandler(&CUiGmhelp::OnSubmit, this));
    if (m_pCancel) m_pCancel->m_OnLClick.Remove(ui::UiHandler(&CUiGmhelp::OnCancel, this));
    if (m_pPosition) m_pPosition->m_OnLClick.Remove(ui::UiHandler(&CUiGmhelp::OnPositionOption, this));
    if (m_pOther) m_pOther->m_OnLClick.Remove(ui::UiHandler(&CUiGmhelp::OnOtherOption, this));
    if (m_pFaq) m_pFaq->m_OnLClick.Remove(ui::UiHandler(&CUiGmhelp::OnFaqClick, this));
  }
  Drop(m_pForm);
  Drop(m_pSubmit);
  Drop(m_pCancel);
  Drop(m_pPosition);
  Drop(m_pOther);
  Drop(m_pProblem);
  Drop(m_pFaq);
  return true;
}

void CUiGmhelp::Show() {
  if (m_pForm) m_pForm->ShowAndFocus();
}

void CUiGmhelp::Close() {
  if (!m_pForm) return;
  m_pPosition->SetChecked(false);
  m_pOther->SetChecked(false);
  m_pProblem->SetTextString("");
  m_pForm->Hide();
}

bool CUiGmhelp::IsShown() const { return m_pForm && m_pForm->getVisible(); }

void CUiGmhelp::Message(const char* key) {
  ChatSystemMessage(LanFind(key), CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
}

void CUiGmhelp::OnSubmit(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  CGameClient* client = GetGameClient();
  if (!user || !client) return;
  if (m_pPosition->GetChecked()) {
    if (user->m_airRouteId != 0) return;
    std::string text;
    const float x = user->m_position.x, y = user->m_position.y;
    const IWalkGrid* grid = user->GetScene() ? user->GetScene()->GetWalkGrid() : nullptr;
    // The scene's walk test answers true on passable ground, and the
    // report carries the position exactly when it does.
    if (grid && grid->IsPassable(x, y, 255)) {
      char bx[50], by[20];
      std::snprintf(bx, sizeof bx, "%f", x);
      std::snprintf(by, sizeof by, "%f", y);
      text = std::string(bx) + ";" + by;
    }
    client->ProcessRemoteEvent2(0, &g_evMinimapGmHelp, EvArg('i', 1), EvArg('S', static_cast<const void*>(text.c_str())));
  }
  if (m_pOther->GetChecked()) {
    const std::string problem = m_pProblem->getText();
    if (problem.empty())
      Message("msg_gmhelp_empty");
    else if (problem.size() >= PROBLEM_LIMIT)
      Message("msg_gmhelp_full");
    else
      client->ProcessRemoteEvent2(0, &g_evMinimapGmHelp, EvArg('i', 2),
                                  EvArg('S', static_cast<const void*>(problem.c_str())));
  }
  if (!m_pPosition->GetChecked() && !m_pOther->GetChecked()) Message("msg_gmhelp_invalid");
}

void CUiGmhelp::OnCancel(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pPosition->GetChecked()) m_pPosition->SetChecked(false);
  if (m_pOther->GetChecked()) m_pOther->SetChecked(false);
  if (!m_pProblem->getText().empty()) m_pProblem->SetTextString("");
  m_pForm->Hide();
}

void CUiGmhelp::OnPositionOption(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pOther->GetChecked()) return;
  m_pOther->SetChecked(false);
  if (!m_pProblem->getText().empty()) m_pProblem->SetTextString("");
}

void CUiGmhelp::OnOtherOption(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pPosition->GetChecked()) m_pPosition->SetChecked(false);
  if (!m_pProblem->getText().empty()) m_pProblem->SetTextString("");
}

std::string CUiGmhelp::UrlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string CUiGmhelp::BuildQuery(const SGmHelpPage& page) {
  return "gid=" + UrlEncode(page.gameId) + "&gserver=" + UrlEncode(page.serverName) +
         "&gaccount=" + UrlEncode(page.accountName) + "&gnick=" + UrlEncode(page.roleNick);
}

void CUiGmhelp::OnFaqClick(ui::EvUiWidget*, ui::SUiEvent*) {
  const SGmHelpPage& page = Page();
  const std::string query = BuildQuery(page);
  if (page.address.empty()) return;
  if (page.method.empty()) {
    OpenExternalPage(page.address.c_str());
  } else if (page.method == "get") {
    OpenExternalPage((page.address + "?" + query).c_str());
  } else if (page.method == "post") {
    if (!OpenUrlInIE(page.address.c_str(), "Content-Type: application/x-www-form-urlencoded\r\n", query.c_str()))
      if (ev_base::EvLog* log = GameUiLog())
        log->Error("OpenUrlInIE(%s) cannot post the help page request: no browser automation", page.address.c_str());
  }
}

// ---- map frame -----------------------------------------------------------------------------

const float CUiMap::kZoom[ZOOM_COUNT] = {
    1024.0f, static_cast<float>(1024.0 * 1.304), static_cast<float>(1024.0 * 1.304 * 1.304),
    static_cast<float>(1024.0 * 1.304 * 1.304 * 1.304), static_cast<float>(1024.0 * 1.304 * 1.304 * 1.304 * 1.304)};
bool CUiMap::s_bFailInit = false;

CUiMap::CUiMap()
    : m_pMapFrame(nullptr),
      m_pMiniMapSwitch(nullptr),
      m_pWorldMapButton(nullptr),
      m_pMiniMap(nullptr),
      m_pZoomOut(nullptr),
      m_pZoomIn(nullptr),
      m_pGmHelpButton(nullptr),
      m_pMapBg(nullptr),
      m_nZoom(ZOOM_START) {}

CUiMap::~CUiMap() { Uninit(); }

bool CUiMap::Init(UiLayerWorld* world) {
  if (s_bFailInit) return false;
  FindAs("layWorld.frmMap", &m_pMapFrame);
  FindAs("layWorld.frmMap.cbMiniMap", &m_pMiniMapSwitch);
  FindAs("layWorld.frmMap.btWorldMap", &m_pWorldMapButton);
  FindAs("layWorld.frmMiniMap", &m_pMiniMap);
  FindAs("layWorld.frmMiniMap.btZoomOut", &m_pZoomOut);
  FindAs("layWorld.frmMiniMap.btZoomIn", &m_pZoomIn);
  FindAs("layWorld.frmMiniMap.btnGmHelp", &m_pGmHelpButton);
  FindAs("layWorld.frmMiniMap.lbMapBg", &m_pMapBg);
  m_pMiniMapSwitch->SetChecked(true);
  Bind(m_pMiniMapSwitch->m_OnLClick, ui::UiHandler(&CUiMap::OnMiniMapSwitch, this));
  Bind(m_pMapBg->m_OnDrawList, ui::UiHandler(&CUiMap::OnMapDraw, this));
  Bind(m_pMapBg->m_OnMouseMoveList, ui::UiHandler(&CUiMap::OnMapMouseMove, this));
  Bind(m_pZoomIn->m_OnLClick, ui::UiHandler(&CUiMap::OnZoomIn, this));
  Bind(m_pZoomOut->m_OnLClick, ui::UiHandler(&CUiMap::OnZoomOut, this));
  Bind(m_pGmHelpButton->m_OnLClick, ui::UiHandler(&CUiMap::OnGmHelpClick, this));
  Bind(m_pWorldMapButton->m_OnLClick, ui::UiHandler(&CUiMap::OnWorldMapClick, this));
  bool ok = false;
  try {
    ok = m_gmhelp.Init(world);
  } catch (const char*) {
    ok = false;
  }
  if (!ok) {
    if (ev_base::EvLog* log = GameUiLog())
      log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", "nUIGmhelpInitFlag", 96, "CUiMap::Init");
    return false;
  }
  return true;
}

void CUiMap::Uninit() {
  m_gmhelp.Uninit();
  if (ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) {
    if (m_pMiniMapSwitch) m_pMiniMapSwitch->m_OnLClick.Remove(ui::UiHandler(&CUiMap::OnMiniMapSwitch, this));
    if (m_pMapBg) {
      m_pMapBg->m_OnDrawList.Remove(ui::UiHandler(&CUiMap::OnMapDraw, this));
      m_pMapBg->m_OnMouseMoveList.Remove(ui::UiHandler(&CUiMap::OnMapMouseMove, this));
    }
    if (m_pZoomIn) m_pZoomIn->m_OnLClick.Remove(ui::UiHandler(&CUiMap::OnZoomIn, this));
    if (m_pZoomOut) m_pZoomOut->m_OnLClick.Remove(ui::UiHandler(&CUiMap::OnZoomOut, this));
    if (m_pGmHelpButton) m_pGmHelpButton->m_OnLClick.Remove(ui::UiHandler(&CUiMap::OnGmHelpClick, this));
    if (m_pWorldMapButton) m_pWorldMapButton->m_OnLClick.Remove(ui::UiHandler(&CUiMap::OnWorldMapClick, this));
  }
  Drop(m_pMapFrame);
  Drop(m_pMiniMapSwitch);
  Drop(m_pWorldMapButton);
  Drop(m_pMiniMap);
  Drop(m_pZoomOut);
  Drop(m_pZoomIn);
  Drop(m_pGmHelpButton);
  Drop(m_pMapBg);
}

void CUiMap::OnMiniMapSwitch(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (sender != m_pMiniMapSwitch) return;
  if (m_pMiniMapSwitch->GetChecked())
    m_pMiniMap->Show();
  else
    m_pMiniMap->Hide();
}

namespace {
CSceneMinimap* SceneMinimap() {
  CPresent* present = GetPresent();
  return present ? present->m_pSceneMinimap : nullptr;
}
}  // namespace

void CUiMap::OnMapDraw(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  CSceneMinimap* minimap = SceneMinimap();
  if (!user || !minimap) return;
  const ui::SUiRect& r = m_pMapBg->GetRect();
  const int32_t rect[4] = {r.left, r.top, r.right, r.bottom};
  CGameClient* client = GetGameClient();
  minimap->Render(client ? client->GetDevice() : nullptr, rect, GetZoom(), user->m_position.x, user->m_position.y);
}

void CUiMap::OnMapMouseMove(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  CSceneMinimap* minimap = SceneMinimap();
  if (!user || !minimap) return;
  const ui::SUiRect& r = m_pMapBg->GetRect();
  const int32_t rect[4] = {r.left, r.top, r.right, r.bottom};
  CGameClient* client = GetGameClient();
  minimap->MouseOver(client ? client->GetDevice() : nullptr, rect, GetZoom(), user->m_position.x, user->m_position.y);
}

void CUiMap::OnZoomIn(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_nZoom < ZOOM_COUNT - 1) ++m_nZoom;
}

void CUiMap::OnZoomOut(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_nZoom > 0) --m_nZoom;
}

void CUiMap::OnGmHelpClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!GmhelpFormIsShow()) {
    m_gmhelp.OnFaqClick(nullptr, nullptr);
    return;
  }
  if (m_gmhelp.IsShown())
    m_gmhelp.Close();
  else
    m_gmhelp.Show();
}

void CUiMap::OnWorldMapClick(ui::EvUiWidget*, ui::SUiEvent*) {
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleWorldMap, EvArg('i', 4));
}
