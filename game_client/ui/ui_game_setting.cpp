#include "ui/ui_game_setting.h"

#include <cmath>

#include "audio/ev_sound.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/data/ev_ini.h"
#include "base/core/ev_log.h"
#include "client_events.h"
#include "game_client.h"
#include "audio/ev_music.h"
#include "present/present_scene.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_form.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_slider.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSettingComm, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiAudioSetting, CGameSettingComm, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiInterfaceSetting, ev_base::EvObject, 0, nullptr)

namespace game_setting {

ev_base::EvIni* CommonSettings() {
  CGameClient* client = GetGameClient();
  return client ? &client->GetSettings() : nullptr;
}

ev_base::EvIni* RoleSettings() {
  CGameClient* client = GetGameClient();
  return client ? &client->GetUserSettings() : nullptr;
}

bool LoadShipped(const char* name, ev_base::EvIni& out) {
  return out.LoadFile((GetLanguageDir() + name).c_str());
}

void RaiseConfigChange(const char* section) {
  GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', static_cast<const void*>(section)));
}

void CBindings::Bind(ui::EvUiEventHandlers& list, const ui::SUiEventHandler& handler) {
  list.Add(handler);
  m_bound.emplace_back(&list, handler);
}

void CBindings::UnbindAll() {
  if (ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun)
    for (auto& b : m_bound) b.first->Remove(b.second);
  m_bound.clear();
}

template <class T>
bool Find(const char* path, T** out) {
  ui::EvUiWidget* widget = nullptr;
  if (!UiFindWidget(path, &widget) || !widget) return false;
  T* typed = dynamic_cast<T*>(widget);
  if (!typed) {
    if (g_pEvBase && g_pEvBase->GetRootLog())
      g_pEvBase->GetRootLog()->Error("Widget [%s] is not of the kind the panel needs.", path);
    widget->Release();
    return false;
  }
  *out = typed;
  return true;
}
template bool Find<ui::EvUiWidget>(const char*, ui::EvUiWidget**);
template bool Find<ui::EvUiCheckButton>(const char*, ui::EvUiCheckButton**);
template bool Find<ui::EvUiSliderV>(const char*, ui::EvUiSliderV**);
template bool Find<ui::EvUiListBox>(const char*, ui::EvUiListBox**);
template bool Find<ui::EvUiComboBox>(const char*, ui::EvUiComboBox**);

}  // namespace game_setting

namespace {

template <class T>
void SettingDrop(T*& widget) {
  if (widget && ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) widget->Release();
  widget = nullptr;
}

int ReadInt(ev_base::EvIni& ini, const char* section, const char* key, int fallback) {
  int value = fallback;
  ini.GetInt(section, key, value);
  return value;
}

bool ReadBool(ev_base::EvIni& ini, const char* section, const char* key, bool fallback) {
  bool value = fallback;
  ini.GetBool(section, key, value);
  return value;
}

}  // namespace

// ---- the settings base -------------------------------------------------------------

CGameSettingComm::CGameSettingComm()
    : m_pConfirmBox(nullptr), m_dwElapsed(0), m_iCountdown(0), m_bFillingUi(false) {}

CGameSettingComm::~CGameSettingComm() {}

void CGameSettingComm::OnPreview(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_bFillingUi) return;
  CValueList values;
  GetUiValues(values);
  ApplyValues(values);
}

void CGameSettingComm::OnLClick_DefaultSetting(ui::EvUiWidget*, ui::SUiEvent*) {
  CValueList values;
  GetDefaultValues(values);
  CValueList apply(values), show(values);
  ApplyValues(apply);
  SetUiValues(show);
}

void CGameSettingComm::OnLClick_Cancel(ui::EvUiWidget*, ui::SUiEvent*) {
  Refresh();
  Hide();
}

void CGameSettingComm::Refresh() {
  CValueList values;
  GetCurrentValues(values);
  CValueList apply(values), show(values);
  ApplyValues(apply);
  SetUiValues(show);
}

void CGameSettingComm::OnLClick_Ok(ui::EvUiWidget*, ui::SUiEvent*) {
  CValueList values;
  GetUiValues(values);
  CValueList apply(values);
  ApplyValues(apply);
  if (GetConfirmSeconds() == 0) {
    CValueList save(values);
    SaveValues(save);
    Hide();
    return;
  }
  // A box still up from an earlier OK is given up: its answer would act on
  // values the player has since replaced.
  if (m_pConfirmBox) {
    ui::EvUiMessageBox* old = m_pConfirmBox;
    m_pConfirmBox = nullptr;
    old->Close();
  }
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->Show("", LanFind("msg_game_setting_title"), true, true);
  BeginCountdown(box, GetConfirmSeconds());
}

void CGameSettingComm::BeginCountdown(ui::EvUiMessageBox* box, int seconds) {
  m_pConfirmBox = box;
  m_dwElapsed = 0;
  m_iCountdown = seconds;
  if (!box) return;
  ShowRemaining(m_iCountdown);
  box->m_okHandlers.Add(ui::UiHandler(&CGameSettingComm::OnConfirmOk, this));
  box->m_cancelHandlers.Add(ui::UiHandler(&CGameSettingComm::OnConfirmCancel, this));
  // A box the root closes (a screen change) answers neither; the root then
  // deletes it, so the countdown must not hold it: unconfirmed means revert.
  box->m_closeHandlers.Add(ui::UiHandler(&CGameSettingComm::OnConfirmCancel, this));
}

void CGameSettingComm::ShowRemaining(int seconds) {
  if (!m_pConfirmBox || !m_pConfirmBox->GetMessage()) return;
  TypedFormatter text(LanFind("msg_game_setting_text"));
  text.PutInt(seconds);
  m_pConfirmBox->GetMessage()->SetTextString(text.str());
}

void CGameSettingComm::OnConfirmOk(ui::EvUiWidget*, ui::SUiEvent*) {
  CValueList values;
  GetUiValues(values);
  SaveValues(values);
  Hide();
  EndCountdown();
}

void CGameSettingComm::OnConfirmCancel(ui::EvUiWidget*, ui::SUiEvent*) {
  Refresh();
  Hide();
  EndCountdown();
}

void CGameSettingComm::EndCountdown() {
  m_pConfirmBox = nullptr;
  m_dwElapsed = 0;
  m_iCountdown = 0;
}

void CGameSettingComm::UpdateConfirm(uint32_t elapsedMs) {
  if (!m_pConfirmBox) return;
  m_dwElapsed += elapsedMs;
  const int seconds = static_cast<int>(m_dwElapsed / 1000);
  if (seconds > m_iCountdown) {
    // Hiding from outside makes the box answer with its cancel handlers.
    m_pConfirmBox->HideForm();
    return;
  }
  ShowRemaining(m_iCountdown - seconds);
}

// ---- audio -------------------------------------------------------------------------

namespace {
const char kAudio[] = "Audio";
const char kCommonFile[] = "config/client_user_common.ini";
const char kRoleFile[] = "config/client_user.ini";
}  // namespace

CUiAudioSetting::CUiAudioSetting()
    : m_pForm(nullptr),
      m_p3DBox(nullptr),
      m_pSoundSlider(nullptr),
      m_pMusicSlider(nullptr),
      m_pDefault(nullptr),
      m_pOk(nullptr),
      m_pCancel(nullptr) {}

CUiAudioSetting::~CUiAudioSetting() { Release(); }

bool CUiAudioSetting::Init() {
  using game_setting::Find;
  if (!Find("layWorld.frmAudio", &m_pForm) || !Find("layWorld.frmAudio.frmSelect.ckbAroundAudio", &m_p3DBox) ||
      !Find("layWorld.frmAudio.frmSelect.slvAudio", &m_pSoundSlider) ||
      !Find("layWorld.frmAudio.frmSelect.slvMusic", &m_pMusicSlider) ||
      !Find("layWorld.frmAudio.btDefaultSetting", &m_pDefault) || !Find("layWorld.frmAudio.btOk", &m_pOk) ||
      !Find("layWorld.frmAudio.btCancel", &m_pCancel))
    return false;
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
  if (ui::EvUiForm* form = dynamic_cast<ui::EvUiForm*>(m_pForm)) form->SetEscapeHide(false);
  m_pSoundSlider->SetRange(0, 100, 0);
  m_pMusicSlider->SetRange(0, 100, 0);
  m_p3DBox->SetChecked(false);
  CGameSettingComm* base = this;
  m_bindings.Bind(m_pDefault->m_OnLClick, ui::UiHandler(&CGameSettingComm::OnLClick_DefaultSetting, base));
  m_bindings.Bind(m_pOk->m_OnLClick, ui::UiHandler(&CGameSettingComm::OnLClick_Ok, base));
  m_bindings.Bind(m_pCancel->m_OnLClick, ui::UiHandler(&CGameSettingComm::OnLClick_Cancel, base));
  m_bindings.Bind(m_pSoundSlider->m_OnUpdateValue, ui::UiHandler(&CGameSettingComm::OnPreview, base));
  m_bindings.Bind(m_pMusicSlider->m_OnUpdateValue, ui::UiHandler(&CGameSettingComm::OnPreview, base));
  m_bindings.Bind(m_p3DBox->m_OnLClick, ui::UiHandler(&CGameSettingComm::OnPreview, base));
  GetEventBroadcast()->Subscribe(&g_evSetUser, this, EV_HANDLER(&CGameSettingComm::OnSetUser));
  Refresh();
  return true;
}

void CUiAudioSetting::Release() {
  m_bindings.UnbindAll();
  SettingDrop(m_pForm);
  SettingDrop(m_p3DBox);
  SettingDrop(m_pSoundSlider);
  SettingDrop(m_pMusicSlider);
  SettingDrop(m_pDefault);
  SettingDrop(m_pOk);
  SettingDrop(m_pCancel);
}

bool CUiAudioSetting::IsVisible() { return m_pForm && m_pForm->getVisible(); }
void CUiAudioSetting::Show() {
  if (m_pForm) m_pForm->ShowAndFocus();
}
void CUiAudioSetting::Hide() {
  if (m_pForm) m_pForm->Hide();
}

void CUiAudioSetting::PushFrom(ev_base::EvIni& ini, CValueList& out) {
  out.PushInt(ReadInt(ini, kAudio, "Sound", 0));
  out.PushInt(ReadInt(ini, kAudio, "Music", 0));
  out.PushBool(ReadBool(ini, kAudio, "3DSound", false));
}

void CUiAudioSetting::GetDefaultValues(CValueList& out) {
  ev_base::EvIni shipped;
  if (game_setting::LoadShipped(kCommonFile, shipped)) PushFrom(shipped, out);
}

void CUiAudioSetting::GetCurrentValues(CValueList& out) {
  if (ev_base::EvIni* ini = game_setting::CommonSettings()) PushFrom(*ini, out);
}

void CUiAudioSetting::GetUiValues(CValueList& out) {
  out.PushInt(m_pSoundSlider ? static_cast<int>(m_pSoundSlider->GetValue()) : 0);
  out.PushInt(m_pMusicSlider ? static_cast<int>(m_pMusicSlider->GetValue()) : 0);
  out.PushBool(m_p3DBox ? m_p3DBox->GetChecked() : false);
}

void CUiAudioSetting::SaveValues(CValueList& values) {
  int sound = 0, music = 0;
  bool sound3d = false;
  values.PopInt(sound).PopInt(music).PopBool(sound3d);
  if (ev_base::EvIni* ini = game_setting::CommonSettings()) {
    ini->SetInt(kAudio, "Sound", sound);
    ini->SetInt(kAudio, "Music", music);
    ini->SetBool(kAudio, "3DSound", sound3d);
  }
  game_setting::RaiseConfigChange(kAudio);
}

void CUiAudioSetting::SetUiValues(CValueList& values) {
  int sound = 0, music = 0;
  bool sound3d = false;
  values.PopInt(sound).PopInt(music).PopBool(sound3d);
  m_bFillingUi = true;
  if (m_pSoundSlider) m_pSoundSlider->SetValue(sound);
  if (m_pMusicSlider) m_pMusicSlider->SetValue(music);
  if (m_p3DBox) m_p3DBox->SetChecked(sound3d);
  m_bFillingUi = false;
}

void CUiAudioSetting::ApplyValues(CValueList& values) {
  int sound = 0, music = 0;
  bool sound3d = false;
  values.PopInt(sound).PopInt(music).PopBool(sound3d);
  const float effects = static_cast<float>(sound) / 100.0f;
  const float musicVolume = static_cast<float>(music) / 100.0f;
  if (ev_audio::EvSound* engine = ev_audio::EvSound::GetInstance()) {
    if (engine->GetMasterVolume() != effects) engine->SetMasterVolume(effects);
    if (engine->Get3DSound() != sound3d) engine->Set3DSound(sound3d);
  }
  if (ev_audio::EvMusic* engine = ev_audio::EvMusic::GetInstance()) {
    if (engine->GetVolume() != musicVolume) engine->SetVolume(musicVolume);
  }
}

// ---- interface ---------------------------------------------------------------------

namespace {
const char kInterfaceForm[] = "layWorld.frmInterfaceSetting";
const char kMisc[] = "interface.basic.misc";
const char kDisplay[] = "interface.basic.display";
const char kHelp[] = "interface.basic.help";
const char kBox[] = "interface.advanced.messagebox";
const int kSliderOption = 12;
}  // namespace

const CUiInterfaceSetting::SOption CUiInterfaceSetting::kOptions[OPTION_COUNT] = {
    {kDisplay, "ShowName", ".ClassForm1.ckbShowName"},
    {kDisplay, "ShowLevel", ".ClassForm1.ckbShowLevel"},
    {kDisplay, "ShowBlood", ".ClassForm1.ckbShowBlood"},
    {kDisplay, "ShowNpcName", ".ClassForm1.ckbShowNpcName"},
    {kDisplay, "ShowSelfName", ".ClassForm1.ckbShowSelfName"},
    {kDisplay, "ShowTalk", ".ClassForm1.ckbShowSpeak"},
    {kDisplay, "ShowPetMasterName", ".ClassForm1.ckbShowPetMasterName"},
    {kDisplay, "ShowNpcBlood", ".ClassForm1.ckbShowNpcBlood"},
    {kDisplay, "ShowFaction", ".ClassForm1.ckbShowFaction"},
    {kDisplay, "ShowFactionIcon", ".ClassForm1.ckbShowFactionIcon"},
    {kDisplay, "ShowFactionDuty", ".ClassForm1.ckbShowFactionDuty"},
    {kHelp, "ShowHelpPrompt", ".ClassForm1.ckbShowHelpPrompt"},
    {kMisc, "MapVisible", ".ClassForm1.slvMapVisible"},
    {kBox, "TeachSmall", ".ClassForm2.ckTeachSmall"},
    {kBox, "TeamSmall", ".ClassForm2.ckTeamSmall"},
    {kBox, "GuildSmall", ".ClassForm2.ckGuildSmall"},
    {kBox, "BuySmall", ".ClassForm2.ckBuySmall"},
    {kBox, "TouchSmall", ".ClassForm2.ckTouchSmall"},
};

CUiInterfaceSetting::CUiInterfaceSetting()
    : m_pForm(nullptr), m_pClassList(nullptr), m_pDefault(nullptr), m_pReplay(nullptr), m_pOk(nullptr),
      m_pCancel(nullptr) {
  m_apPages[0] = m_apPages[1] = nullptr;
  for (ui::EvUiWidget*& w : m_apOptions) w = nullptr;
}

CUiInterfaceSetting::~CUiInterfaceSetting() { Release(); }

int CUiInterfaceSetting::Init() {
  using game_setting::Find;
  const std::string p = kInterfaceForm;
  if (!Find(kInterfaceForm, &m_pForm) || !Find((p + ".ClassList").c_str(), &m_pClassList)) return 0;
  m_pForm->Hide();
  if (!Find((p + ".ClassForm1").c_str(), &m_apPages[0]) || !Find((p + ".ClassForm2").c_str(), &m_apPages[1]))
    return 0;
  for (int i = 0; i < OPTION_COUNT; ++i) {
    const std::string path = p + kOptions[i].widget;
    bool found = false;
    if (i == kSliderOption) {
      ui::EvUiSliderV* slider = nullptr;
      found = Find(path.c_str(), &slider);
      m_apOptions[i] = slider;
    } else {
      ui::EvUiCheckButton* check = nullptr;
      found = Find(path.c_str(), &check);
      m_apOptions[i] = check;
    }
    if (!found) return 0;
  }
  if (!Find((p + ".btDefaultSetting").c_str(), &m_pDefault) || !Find((p + ".btreplay").c_str(), &m_pReplay) ||
      !Find((p + ".btOk").c_str(), &m_pOk) || !Find((p + ".btCancel").c_str(), &m_pCancel))
    return 0;
  static_cast<ui::EvUiSliderV*>(m_apOptions[kSliderOption])->SetRange(40, 100, 100);
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
  m_bindings.Bind(m_pReplay->m_OnLClick, ui::UiHandler(&CUiInterfaceSetting::OnLClick_Replay, this));
  m_bindings.Bind(m_pDefault->m_OnLClick, ui::UiHandler(&CUiInterfaceSetting::OnLClick_DefaultSetting, this));
  m_bindings.Bind(m_pOk->m_OnLClick, ui::UiHandler(&CUiInterfaceSetting::OnLClick_Ok, this));
  m_bindings.Bind(m_pCancel->m_OnLClick, ui::UiHandler(&CUiInterfaceSetting::OnLClick_Cancel, this));

  ui::EvUiListBox* list = m_pClassList;
  list->m_ColorSelectedText = true;
  list->m_SelectedTextColor = 0xFFFFFFFFu;
  list->SetDrawHeader(false, false);
  list->InsertColumn("ClassName", 180, 0xFF8276F4u, -1, 0, false);
  list->InsertRow(-1, false, 20);
  list->InsertRow(-1, false, 20);
  list->SetItemText(0, 0, LanFind("msg_interface_setting_class1"), 0xFF8276F4u);
  list->SetItemText(1, 0, LanFind("msg_interface_setting_class2"), 0xFF8276F4u);
  // The rows went in without a layout: lay them out so that their cells show.
  list->Refresh();
  m_bindings.Bind(list->m_OnSelect, ui::UiHandler(&CUiInterfaceSetting::OnSelectClass, this));
  list->SelectRow(0);
  return 1;
}

void CUiInterfaceSetting::Release() {
  m_bindings.UnbindAll();
  SettingDrop(m_pForm);
  SettingDrop(m_pClassList);
  SettingDrop(m_apPages[0]);
  SettingDrop(m_apPages[1]);
  for (ui::EvUiWidget*& w : m_apOptions) SettingDrop(w);
  SettingDrop(m_pDefault);
  SettingDrop(m_pReplay);
  SettingDrop(m_pOk);
  SettingDrop(m_pCancel);
}

void CUiInterfaceSetting::Show() {
  if (!m_pForm) return;
  m_pForm->ShowAndFocus();
  Refresh();
}

void CUiInterfaceSetting::Hide() {
  if (m_pForm) m_pForm->Hide();
}

void CUiInterfaceSetting::Refresh() {
  if (ev_base::EvIni* ini = game_setting::RoleSettings()) ShowValues(*ini);
}

void CUiInterfaceSetting::ShowValues(ev_base::EvIni& ini) {
  for (int i = 0; i < OPTION_COUNT; ++i) {
    const int value = ReadInt(ini, kOptions[i].section, kOptions[i].key, 0);
    if (i == kSliderOption) {
      if (ui::EvUiSliderV* slider = static_cast<ui::EvUiSliderV*>(m_apOptions[i])) slider->SetValue(value);
    } else if (ui::EvUiCheckButton* check = static_cast<ui::EvUiCheckButton*>(m_apOptions[i])) {
      check->SetChecked(value == 1);
    }
  }
}

void CUiInterfaceSetting::OnSelectClass(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pClassList) return;
  int selected = -1;
  for (int row = 0; row < m_pClassList->getLineCount(); ++row) {
    if (m_pClassList->IsRowSelected(row)) {
      selected = row;
      break;
    }
  }
  if (selected != 0 && selected != 1) return;
  if (m_apPages[selected]) m_apPages[selected]->Show();
  if (m_apPages[1 - selected]) m_apPages[1 - selected]->Hide();
}

void CUiInterfaceSetting::OnLClick_DefaultSetting(ui::EvUiWidget*, ui::SUiEvent*) {
  ev_base::EvIni shipped;
  if (!game_setting::LoadShipped(kRoleFile, shipped)) {
    if (ev_base::EvLog* log = GameUiLog())
      log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", "nRetCode", 289,
                 "CUiInterfaceSetting::OnLClick_DefaultSetting");
    return;
  }
  ShowValues(shipped);
}

void CUiInterfaceSetting::MarkChanged(const char* section) {
  for (const std::string& s : m_changedSections)
    if (s == section) return;
  m_changedSections.push_back(section);
}

void CUiInterfaceSetting::SetBoolIfChanged(ev_base::EvIni& ini, const SOption& option, bool checked) {
  const int current = ReadInt(ini, option.section, option.key, 0);
  if (checked == (current == 1)) return;
  ini.SetBool(option.section, option.key, checked);
  MarkChanged(option.section);
}

void CUiInterfaceSetting::SetIntIfChanged(ev_base::EvIni& ini, const SOption& option, int value) {
  const int current = ReadInt(ini, option.section, option.key, 0);
  if (value == current) return;
  ini.SetInt(option.section, option.key, value);
  MarkChanged(option.section);
}

void CUiInterfaceSetting::OnLClick_Ok(ui::EvUiWidget*, ui::SUiEvent*) {
  if (ev_base::EvIni* ini = game_setting::RoleSettings()) {
    for (int i = 0; i < OPTION_COUNT; ++i) {
      if (!m_apOptions[i]) continue;
      if (i == kSliderOption)
        SetIntIfChanged(*ini, kOptions[i], static_cast<ui::EvUiSliderV*>(m_apOptions[i])->GetValue());
      else
        SetBoolIfChanged(*ini, kOptions[i], static_cast<ui::EvUiCheckButton*>(m_apOptions[i])->GetChecked());
    }
  }
  const std::vector<std::string> sections = m_changedSections;
  m_changedSections.clear();
  for (const std::string& section : sections) game_setting::RaiseConfigChange(section.c_str());
  Hide();
}

void CUiInterfaceSetting::OnLClick_Cancel(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiInterfaceSetting::OnLClick_Replay(ui::EvUiWidget*, ui::SUiEvent*) {
  GetEventBroadcast()->BroadcastEvent0(&g_evRestoreUIWindow);
}
