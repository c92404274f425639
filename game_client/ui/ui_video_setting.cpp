#include "ui/ui_video_setting.h"

#include <cctype>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "client_events.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_form.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_slider.h"

EV_OBJECT_IMPLEMENT(CUiVideoSetting, CGameSettingComm, 0, nullptr)

namespace {

const char kGraph[] = "Graph";
const char kCommonFile[] = "config/client_user_common.ini";
CUiVideoSetting* s_pInstance = nullptr;

template <class T>
void VideoDrop(T*& widget) {
  if (widget && ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) widget->Release();
  widget = nullptr;
}

int ReadInt(ev_base::EvIni& ini, const char* key, int fallback) {
  int value = fallback;
  ini.GetInt(kGraph, key, value);
  return value;
}

bool ReadBool(ev_base::EvIni& ini, const char* key, bool fallback) {
  bool value = fallback;
  ini.GetBool(kGraph, key, value);
  return value;
}

std::vector<ev_graph::EvgDisplayMode> DeviceModes() {
  std::vector<ev_graph::EvgDisplayMode> modes;
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  if (!device) return modes;
  const int32_t count = device->EnumDisplayModes(nullptr, 0);
  if (count <= 0) return modes;
  modes.resize(static_cast<size_t>(count));
  modes.resize(static_cast<size_t>(device->EnumDisplayModes(modes.data(), count)));
  return modes;
}

template <class T>
void AddUnique(std::vector<T>& list, const T& value) {
  for (const T& v : list)
    if (v == value) return;
  list.push_back(value);
}

std::string SizeText(int width, int height) {
  std::string text = "   " + std::to_string(width) + "*" + std::to_string(height);
  // Integer test: 1280 x 800 is widescreen, 1280 x 1024 is not.
  if (!CUiVideoSetting::IsWide(width, height))
    text += "    ";
  else
    text += LanFind("MSG_SETTING_WIDTH_SCREEN_FLAG");
  return text;
}

std::string RefreshText(const char* lead, int rate) {
  return lead + std::to_string(rate) + LanFind("MSG_SETTING_REFRESH_HZ") + "    ";
}

std::string ColorText(int bits) { return "       " + std::to_string(bits) + LanFind("MSG_SETTING_COLOR_FLAG") + "    "; }

void SetItems(ui::EvUiComboBox* box, const std::vector<std::string>& items, const std::string* current) {
  if (!box) return;
  box->RemoveAllItems();
  for (const std::string& item : items) box->AddItemString(item, nullptr);
  if (current) box->SetTextString(*current);
}

}  // namespace

CUiVideoSetting::CUiVideoSetting()
    : m_pForm(nullptr),
      m_pSize(nullptr),
      m_pColor(nullptr),
      m_pRefresh(nullptr),
      m_pTexture(nullptr),
      m_pShadow(nullptr),
      m_pPeople(nullptr),
      m_pViewDistance(nullptr),
      m_pSceneDetail(nullptr),
      m_pPostEffect(nullptr),
      m_pFullScreen(nullptr),
      m_pCamera(nullptr),
      m_pDefault(nullptr),
      m_pOk(nullptr),
      m_pCancel(nullptr),
      m_pRefreshLabel(nullptr),
      m_pColorLabel(nullptr),
      m_iConfirmSeconds(0) {}

CUiVideoSetting::~CUiVideoSetting() {
  Release();
  if (s_pInstance == this) s_pInstance = nullptr;
}

CUiVideoSetting* CUiVideoSetting::GetInstance() {
  if (!s_pInstance) s_pInstance = new CUiVideoSetting();
  return s_pInstance;
}

CUiVideoSetting* CUiVideoSetting::PeekInstance() { return s_pInstance; }

void CUiVideoSetting::DestroyInstance() {
  CUiVideoSetting* instance = s_pInstance;
  s_pInstance = nullptr;
  delete instance;
}

bool CUiVideoSetting::Init() {
  using game_setting::Find;
  const char* q[3] = {"MSG_SETTING_QUALITY_HEIGHT", "MSG_SETTING_QUALITY_MIDDLE", "MSG_SETTING_QUALITY_LOW"};
  if (!Find("frmVedio", &m_pForm) || !Find("frmVedio.frmSelect.cbSize", &m_pSize) ||
      !Find("frmVedio.frmSelect.cbColor", &m_pColor) || !Find("frmVedio.frmSelect.cbRefresh", &m_pRefresh) ||
      !Find("frmVedio.frmSelect.cbTexture", &m_pTexture))
    return false;
  m_pTexture->RemoveAllItems();
  if (!Find("frmVedio.frmSelect.cbShadow", &m_pShadow)) return false;
  m_pShadow->RemoveAllItems();
  if (!Find("frmVedio.frmSelect.slvPeople", &m_pPeople) || !Find("frmVedio.frmSelect.ViewDistance", &m_pViewDistance) ||
      !Find("frmVedio.frmSelect.SceneDetail", &m_pSceneDetail) ||
      !Find("frmVedio.frmSelect.ckbHighLight", &m_pPostEffect) ||
      !Find("frmVedio.frmSelect.ckbFullScreen", &m_pFullScreen) || !Find("frmVedio.frmSelect.ckbCamera", &m_pCamera) ||
      !Find("frmVedio.btDefaultSetting", &m_pDefault) || !Find("frmVedio.btOk", &m_pOk) ||
      !Find("frmVedio.btCancel", &m_pCancel) || !Find("frmVedio.frmSelect.lbRefresh", &m_pRefreshLabel) ||
      !Find("frmVedio.frmSelect.lbColor", &m_pColorLabel))
    return false;

  m_pPeople->SetRange(10, 50, 50);
  m_pViewDistance->SetRange(0, 4, 2);
  m_pSceneDetail->SetRange(0, 4, 2);

  if (ui::EvUiForm* form = dynamic_cast<ui::EvUiForm*>(m_pForm)) form->SetEscapeHide(false);
  for (ui::EvUiComboBox* box : {m_pSize, m_pColor, m_pRefresh, m_pTexture, m_pShadow}) box->SetEnableInput(false);
  for (ui::EvUiComboBox* box : {m_pTexture, m_pShadow}) {
    box->SetTextString(LanFind("MSG_SETTING_QUALITY_MIDDLE"));
    for (const char* key : q) box->AddItemString(LanFind(key), nullptr);
  }
  for (ui::EvUiCheckButton* check : {m_pPostEffect, m_pFullScreen, m_pCamera}) check->SetChecked(false);

  CGameSettingComm* base = this;
  m_bindings.Bind(m_pDefault->m_OnLClick, ui::UiHandler(&CGameSettingComm::OnLClick_DefaultSetting, base));
  m_bindings.Bind(m_pOk->m_OnLClick, ui::UiHandler(&CGameSettingComm::OnLClick_Ok, base));
  m_bindings.Bind(m_pCancel->m_OnLClick, ui::UiHandler(&CGameSettingComm::OnLClick_Cancel, base));
  m_bindings.Bind(m_pSize->m_OnUpdateText, ui::UiHandler(&CUiVideoSetting::OnSelectSize, this));
  m_bindings.Bind(m_pRefresh->m_OnUpdateText, ui::UiHandler(&CUiVideoSetting::OnSelectRefresh, this));
  m_bindings.Bind(m_pFullScreen->m_OnLClick, ui::UiHandler(&CUiVideoSetting::OnLClick_FullScreen, this));

  GetEventBroadcast()->Subscribe(&g_evSetUser, this, EV_HANDLER(&CGameSettingComm::OnSetUser));
  Refresh();
  return true;
}

void CUiVideoSetting::Release() {
  m_bindings.UnbindAll();
  VideoDrop(m_pForm);
  VideoDrop(m_pSize);
  VideoDrop(m_pColor);
  VideoDrop(m_pRefresh);
  VideoDrop(m_pTexture);
  VideoDrop(m_pShadow);
  VideoDrop(m_pPeople);
  VideoDrop(m_pViewDistance);
  VideoDrop(m_pSceneDetail);
  VideoDrop(m_pPostEffect);
  VideoDrop(m_pFullScreen);
  VideoDrop(m_pCamera);
  VideoDrop(m_pDefault);
  VideoDrop(m_pOk);
  VideoDrop(m_pCancel);
  VideoDrop(m_pRefreshLabel);
  VideoDrop(m_pColorLabel);
}

bool CUiVideoSetting::IsVisible() { return m_pForm && m_pForm->getVisible(); }
void CUiVideoSetting::Show() {
  if (m_pForm) m_pForm->ShowAndFocus();
}
void CUiVideoSetting::Hide() {
  // The login screen hides the window while it goes, which may be after a
  // failed start-up has already taken the desktop down.
  if (m_pForm && ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) m_pForm->Hide();
}

// ---- values --------------------------------------------------------------------------

void CUiVideoSetting::Push(const SValues& v, CValueList& out) {
  out.PushBool(v.fullScreen)
      .PushInt(v.width)
      .PushInt(v.height)
      .PushInt(v.colorBits)
      .PushInt(v.refresh)
      .PushInt(v.textureLevel)
      .PushInt(v.effectLevel)
      .PushInt(v.shadowLevel)
      .PushBool(v.postEffect)
      .PushInt(v.screenUserCount)
      .PushBool(v.cameraLock)
      .PushInt(v.viewDistance)
      .PushInt(v.sceneDetail);
}

CUiVideoSetting::SValues CUiVideoSetting::Pop(CValueList& list) {
  SValues v;
  list.PopBool(v.fullScreen)
      .PopInt(v.width)
      .PopInt(v.height)
      .PopInt(v.colorBits)
      .PopInt(v.refresh)
      .PopInt(v.textureLevel)
      .PopInt(v.effectLevel)
      .PopInt(v.shadowLevel)
      .PopBool(v.postEffect)
      .PopInt(v.screenUserCount)
      .PopBool(v.cameraLock)
      .PopInt(v.viewDistance)
      .PopInt(v.sceneDetail);
  return v;
}

void CUiVideoSetting::PushFrom(ev_base::EvIni& ini, CValueList& out) {
  SValues v;
  v.fullScreen = ReadBool(ini, "FullScreen", v.fullScreen);
  v.width = ReadInt(ini, "W", v.width);
  v.height = ReadInt(ini, "H", v.height);
  v.colorBits = ReadInt(ini, "ColorBits", v.colorBits);
  v.refresh = ReadInt(ini, "Refresh", v.refresh);
  v.textureLevel = ReadInt(ini, "TextureLevel", v.textureLevel);
  v.effectLevel = ReadInt(ini, "EffectLevel", v.effectLevel);
  v.shadowLevel = ReadInt(ini, "ShadowLevel", v.shadowLevel);
  v.postEffect = ReadBool(ini, "PostEffect", v.postEffect);
  v.screenUserCount = ReadInt(ini, "ScreenUserCount", v.screenUserCount);
  v.cameraLock = ReadBool(ini, "CameraLock", v.cameraLock);
  v.viewDistance = ReadInt(ini, "ViewDistance", v.viewDistance);
  v.sceneDetail = ReadInt(ini, "SceneDetail", v.sceneDetail);
  Push(v, out);
}

void CUiVideoSetting::GetDefaultValues(CValueList& out) {
  ev_base::EvIni shipped;
  if (game_setting::LoadShipped(kCommonFile, shipped)) PushFrom(shipped, out);
}

void CUiVideoSetting::GetCurrentValues(CValueList& out) {
  if (ev_base::EvIni* ini = game_setting::CommonSettings()) PushFrom(*ini, out);
}

bool CUiVideoSetting::LeadingNumber(const std::string& text, int* out) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  *out = std::atoi(text.c_str() + i);
  return true;
}

bool CUiVideoSetting::ParseSize(const std::string& text, int* width, int* height) {
  const size_t star = text.find('*');
  if (star == std::string::npos) return false;
  int w = 0, h = 0;
  if (!LeadingNumber(text.substr(0, star), &w) || !LeadingNumber(text.substr(star + 1), &h)) return false;
  *width = w;
  *height = h;
  return true;
}

const char* CUiVideoSetting::QualityText(int level) {
  if (level == 0) return LanFind("MSG_SETTING_QUALITY_LOW");
  if (level == 1) return LanFind("MSG_SETTING_QUALITY_MIDDLE");
  return LanFind("MSG_SETTING_QUALITY_HEIGHT");
}

int CUiVideoSetting::QualityLevel(const std::string& text) {
  if (text == LanFind("MSG_SETTING_QUALITY_HEIGHT")) return 2;
  if (text == LanFind("MSG_SETTING_QUALITY_MIDDLE")) return 1;
  if (text == LanFind("MSG_SETTING_QUALITY_LOW")) return 0;
  return 1;
}

void CUiVideoSetting::GetUiValues(CValueList& out) {
  SValues v;
  if (m_pFullScreen) v.fullScreen = m_pFullScreen->GetChecked();
  if (m_pSize) ParseSize(m_pSize->getSelectItem(), &v.width, &v.height);
  if (m_pColor) LeadingNumber(m_pColor->getSelectItem(), &v.colorBits);
  if (m_pRefresh) LeadingNumber(m_pRefresh->getSelectItem(), &v.refresh);
  if (m_pTexture) v.textureLevel = QualityLevel(m_pTexture->getSelectItem());
  v.effectLevel = 1;
  if (m_pShadow) v.shadowLevel = QualityLevel(m_pShadow->getSelectItem());
  if (m_pPostEffect) v.postEffect = m_pPostEffect->GetChecked();
  if (m_pPeople) v.screenUserCount = m_pPeople->GetValue();
  if (m_pCamera) v.cameraLock = m_pCamera->GetChecked();
  if (m_pViewDistance) v.viewDistance = m_pViewDistance->GetValue();
  if (m_pSceneDetail) v.sceneDetail = m_pSceneDetail->GetValue();
  Push(v, out);
}

void CUiVideoSetting::SaveValues(CValueList& values) {
  // Only the values the list holds are written: a short list leaves the
  // later keys as they are.
  const size_t given = values.Size();
  const SValues v = Pop(values);
  if (ev_base::EvIni* ini = game_setting::CommonSettings()) {
    size_t n = 0;
    auto put = [&](const char* key, int value) {
      if (n++ < given) ini->SetInt(kGraph, key, value);
    };
    auto putBool = [&](const char* key, bool value) {
      if (n++ < given) ini->SetBool(kGraph, key, value);
    };
    putBool("FullScreen", v.fullScreen);
    put("W", v.width);
    put("H", v.height);
    put("ColorBits", v.colorBits);
    put("Refresh", v.refresh);
    put("TextureLevel", v.textureLevel);
    put("EffectLevel", v.effectLevel);
    put("ShadowLevel", v.shadowLevel);
    putBool("PostEffect", v.postEffect);
    put("ScreenUserCount", v.screenUserCount);
    putBool("CameraLock", v.cameraLock);
    put("ViewDistance", v.viewDistance);
    put("SceneDetail", v.sceneDetail);
  }
  game_setting::RaiseConfigChange(kGraph);
}

void CUiVideoSetting::EnableModeWidgets(bool on) {
  for (ui::EvUiWidget* w : {m_pRefreshLabel, m_pColorLabel, static_cast<ui::EvUiWidget*>(m_pRefresh),
                            static_cast<ui::EvUiWidget*>(m_pColor)}) {
    if (!w) continue;
    if (on)
      w->Enable();
    else
      w->Disable();
  }
}

void CUiVideoSetting::SetUiValues(CValueList& values) {
  const SValues v = Pop(values);
  FillModeLists(v.width, v.height, v.colorBits, v.refresh);
  if (m_pCamera) m_pCamera->SetChecked(v.cameraLock);
  if (m_pFullScreen) m_pFullScreen->SetChecked(v.fullScreen);
  EnableModeWidgets(v.fullScreen);
  if (m_pTexture) m_pTexture->SetTextString(QualityText(v.textureLevel));
  if (m_pShadow) m_pShadow->SetTextString(QualityText(v.shadowLevel));
  if (m_pPostEffect) m_pPostEffect->SetChecked(v.postEffect);
  if (m_pPeople) m_pPeople->SetValue(v.screenUserCount);
  if (m_pViewDistance) m_pViewDistance->SetValue(v.viewDistance);
  if (m_pSceneDetail) m_pSceneDetail->SetValue(v.sceneDetail);
}

void CUiVideoSetting::ApplyValues(CValueList& values) {
  const SValues v = Pop(values);
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  m_iConfirmSeconds = 0;
  if (!device) return;
  const ev_graph::EvgDisplaySlot& slot = device->GetDisplaySlot(device->m_iCurrentSlot);
  const int currentKind = slot.fullscreen ? 1 : 0;
  int kind = currentKind;
  if ((currentKind == 1) != v.fullScreen) kind = v.fullScreen ? 1 : 0;
  const bool changed = kind != currentKind || v.width != slot.width || v.height != slot.height ||
                       v.colorBits != slot.bits || v.refresh != slot.refresh;
  if (changed) {
    device->SwitchDisplayMode(kind, v.width, v.height, v.colorBits, v.refresh);
    m_iConfirmSeconds = CONFIRM_SECONDS;
  }
  device->m_bPostEffectOn = v.postEffect ? 1 : 0;
  if (v.postEffect) {
    // Asked for again (the device drops the request when it cannot make
    // its post shaders), in mode 0, the glow.
    device->m_bPostEffectRequest = 1;
    device->m_iRedrawMode = 0;
    if (m_iConfirmSeconds == 0) m_iConfirmSeconds = CONFIRM_SECONDS;
  }
}

// ---- the mode boxes ------------------------------------------------------------------

std::vector<std::string> CUiVideoSetting::Items(ui::EvUiComboBox* box) {
  std::vector<std::string> items;
  ui::EvUiListBox* list = box ? box->GetDropdownList() : nullptr;
  if (!list) return items;
  for (int32_t row = 0; row < list->getLineCount(); ++row) items.push_back(list->GetItemText(row, 0));
  return items;
}

CUiVideoSetting::SModeLists CUiVideoSetting::BuildModeLists(const std::vector<ev_graph::EvgDisplayMode>& modes,
                                                            int width, int height, int refresh) {
  SModeLists lists;
  for (const ev_graph::EvgDisplayMode& m : modes) {
    if (m.width >= 1024 && m.height >= 768) AddUnique(lists.sizes, std::make_pair(m.width, m.height));
    if (m.width == width && m.height == height) AddUnique(lists.rates, m.refresh);
    if (m.width == width && m.height == height && m.refresh == refresh) AddUnique(lists.depths, m.bits);
  }
  return lists;
}

void CUiVideoSetting::FillModeLists(int width, int height, int bits, int refresh) {
  const SModeLists lists = BuildModeLists(DeviceModes(), width, height, refresh);
  const std::vector<std::pair<int, int>>& sizes = lists.sizes;
  const std::vector<int>& rates = lists.rates;
  const std::vector<int>& depths = lists.depths;
  std::vector<std::string> items;
  std::string current;
  bool found = false;
  for (const auto& s : sizes) {
    items.push_back(SizeText(s.first, s.second));
    if (s.first == width && s.second == height) current = items.back(), found = true;
  }
  SetItems(m_pSize, items, found ? &current : nullptr);
  items.clear();
  found = false;
  for (int rate : rates) {
    items.push_back(RefreshText("   ", rate));
    if (rate == refresh) current = items.back(), found = true;
  }
  SetItems(m_pRefresh, items, found ? &current : nullptr);
  items.clear();
  found = false;
  for (int depth : depths) {
    items.push_back(ColorText(depth));
    if (depth == bits) current = items.back(), found = true;
  }
  SetItems(m_pColor, items, found ? &current : nullptr);
}

void CUiVideoSetting::Rebuild(ui::EvUiComboBox* box, const std::vector<std::string>& items) {
  if (!box) return;
  const std::string previous = box->getSelectItem();
  box->RemoveAllItems();
  bool kept = false;
  for (const std::string& item : items) {
    box->AddItemString(item, nullptr);
    kept = kept || item == previous;
  }
  box->SetTextString(kept ? previous : (items.empty() ? std::string() : items.front()));
}

void CUiVideoSetting::OnSelectSize(ui::EvUiWidget*, ui::SUiEvent*) {
  int width = 1024, height = 768;
  if (m_pSize) ParseSize(m_pSize->getSelectItem(), &width, &height);
  std::vector<int> rates;
  for (const ev_graph::EvgDisplayMode& m : DeviceModes())
    if (m.width == width && m.height == height) AddUnique(rates, m.refresh);
  std::vector<std::string> items;
  for (int rate : rates) items.push_back(RefreshText("     ", rate));
  Rebuild(m_pRefresh, items);
  OnSelectRefresh(nullptr, nullptr);
}

void CUiVideoSetting::OnSelectRefresh(ui::EvUiWidget*, ui::SUiEvent*) {
  int width = 1024, height = 768, refresh = 60;
  if (m_pSize) ParseSize(m_pSize->getSelectItem(), &width, &height);
  if (m_pRefresh) LeadingNumber(m_pRefresh->getSelectItem(), &refresh);
  std::vector<int> depths;
  for (const ev_graph::EvgDisplayMode& m : DeviceModes())
    if (m.width == width && m.height == height && m.refresh == refresh) AddUnique(depths, m.bits);
  std::vector<std::string> items;
  for (int depth : depths) items.push_back(ColorText(depth));
  Rebuild(m_pColor, items);
}

void CUiVideoSetting::OnLClick_FullScreen(ui::EvUiWidget*, ui::SUiEvent*) {
  EnableModeWidgets(m_pFullScreen && m_pFullScreen->GetChecked());
}
