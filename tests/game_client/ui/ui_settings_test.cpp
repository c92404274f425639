// The settings windows over the sample layout: the audio window's preview,
// OK, Cancel and Default; the interface window's sections and pages; the
// system menu's toggles, its return to character selection and its start-up
// failure; the video window's mode lists and its keep-or-revert countdown on
// the record device's display modes.
#include <evplat/d3d8/d3d8_record.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/ev_sound.h"
#include "base/core/ev_event.h"
#include "base/data/ev_ini.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "graph/evg_device.h"
#include "gs_loginsession/game_stage_game.h"
#include "graph/evg_graph.h"
#include "audio/ev_music.h"
#include "present/present_scene.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_system_menu.h"
#include "ui/ui_video_setting.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_slider.h"

namespace ui_settings_test {

// Records the engine events the settings windows raise, as "name arg".
class SettingsListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(SettingsListener)

 public:
  void OnConfigChange(const char* section) { seen.push_back(std::string("ConfigChange ") + (section ? section : "")); }
  void OnRestore() { seen.push_back("RestoreUIWindow"); }
  void OnReturn() { seen.push_back("ReturnToSelChar"); }
  void OnQuit() { seen.push_back("RequestQuitGame"); }
  void OnToggle(int32_t value) { seen.push_back("ToggleSystem " + std::to_string(value)); }
  void Listen() {
    ev_base::EvEventBroadcast* events = GetEventBroadcast();
    events->Subscribe(&g_evConfigChange, this, EV_HANDLER(&SettingsListener::OnConfigChange));
    events->Subscribe(&g_evRestoreUIWindow, this, EV_HANDLER(&SettingsListener::OnRestore));
    events->Subscribe(&g_evReturnToSelChar, this, EV_HANDLER(&SettingsListener::OnReturn));
    events->Subscribe(&g_evRequestQuitGame, this, EV_HANDLER(&SettingsListener::OnQuit));
    events->Subscribe(&g_evToggleSystem, this, EV_HANDLER(&SettingsListener::OnToggle));
  }
  std::vector<std::string> seen;
};
EV_OBJECT_IMPLEMENT(SettingsListener, ev_base::EvObject, 0, nullptr)

namespace {

using clienttest::Put;

void Click(ui::EvUiWidget* w) {
  if (ui::EvUiCheckButton* check = dynamic_cast<ui::EvUiCheckButton*>(w)) check->SetChecked(!check->GetChecked());
  w->m_OnLClick.Fire(w, nullptr);
}

// The newest box still showing, or null.
ui::EvUiMessageBox* VisibleBox() {
  if (!g_pUiMain) return nullptr;
  for (size_t i = g_pUiMain->GetMessageBoxCount(); i-- > 0;)
    if (g_pUiMain->GetMessageBox(i)->IsFormVisible()) return g_pUiMain->GetMessageBox(i);
  return nullptr;
}

const char kMessages[] =
    "STRID,LAN\n"
    "MSG_SETTING_QUALITY_HEIGHT,high\nMSG_SETTING_QUALITY_MIDDLE,middle\nMSG_SETTING_QUALITY_LOW,low\n"
    "MSG_SETTING_WIDTH_SCREEN_FLAG,(wide)\nMSG_SETTING_REFRESH_HZ,Hz\nMSG_SETTING_COLOR_FLAG,bit\n"
    "msg_game_setting_title,keep?\nmsg_game_setting_text,%d seconds left\n"
    "msg_interface_setting_class1,basic\nmsg_interface_setting_class2,advanced\nmsg_exit_game_err1,in battle\n";

// ---- the world's windows -------------------------------------------------------------

class WorldSettingsTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    Put("local/chs/language/message.csv", kMessages);
    UiLayerWorld::ResetToggleMemory();
    ASSERT_TRUE(StartBase()) << All();
    started = true;
    ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr)) << All();
    for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
    client = new CGameClient();
    SetGameClient(client);
    music = new ev_audio::EvMusic();
    ev_base::EvIni quiet;
    music->Init(quiet);
    listener.Listen();
  }
  void TearDown() override {
    SetUser(nullptr);
    if (music) {
      music->Shutdown();
      delete music;
      music = nullptr;
    }
    if (sound) {
      sound->Shutdown();
      delete sound;
      sound = nullptr;
    }
    g_uiKeySetting.Release();
    CUiVideoSetting::DestroyInstance();
    ClientTest::TearDown();
  }
  UiLayerWorld* StartRoot() {
    if (ui::EvUiGetDesktop().GetState() != ui::EvUiDesktop::dsRun && !StartSampleDesktop()) return nullptr;
    delete g_pUiMain;
    g_pUiMain = new UiMain();
    if (!g_pUiMain->Init()) return nullptr;
    // The world on screen, so that its windows can show.
    g_pUiMain->SetLayer(UiMain::LAYER_WORLD);
    return GetUiLayerWorld();
  }
  // The client's common document, then the world.
  CUiSystemMenu* StartWith(const std::string& common, const std::string& role = "") {
    client->GetSettings().LoadString(common.c_str());
    client->GetUserSettings().LoadString(role.c_str());
    sound = new ev_audio::EvSound();
    ev_base::EvIni none;
    sound->Init(none);
    UiLayerWorld* world = StartRoot();
    return world ? &world->GetSystemMenu() : nullptr;
  }
  static float MusicVolume() { return ev_audio::EvMusic::GetInstance()->GetVolume(); }

  SettingsListener listener;
  ev_audio::EvSound* sound = nullptr;
  ev_audio::EvMusic* music = nullptr;
};

const char kAudioDoc[] = "[Audio]\nSound = 80\nMusic = 60\n3DSound = true\n";

TEST_F(WorldSettingsTest, TheEffectsSliderPreviewsAtOnceAndCancelBringsTheSavedVolumeBack) {
  CUiSystemMenu* menu = StartWith(kAudioDoc);
  ASSERT_NE(menu, nullptr) << All();
  // Without an output device the effects volume reads 0 whatever was set.
  const float device = sound->HasDevice() ? 1.0f : 0.0f;
  CUiAudioSetting& audio = menu->GetSoundSetting();
  // The start applied the document: 0.8 and 0.6.
  EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.8f * device);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.6f);
  EXPECT_EQ(audio.GetSoundSlider()->GetValue(), 80);
  EXPECT_TRUE(audio.Get3DBox()->GetChecked());

  audio.Show();
  audio.GetSoundSlider()->SetValue(40);
  EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.4f * device);
  audio.GetMusicSlider()->SetValue(40);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.4f);
  Click(audio.Get3DBox());
  EXPECT_FALSE(sound->Get3DSound());
  Click(audio.GetCancelButton());
  EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.8f * device);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.6f);
  EXPECT_TRUE(sound->Get3DSound());
  EXPECT_EQ(audio.GetSoundSlider()->GetValue(), 80);
  EXPECT_FALSE(audio.IsVisible());
  EXPECT_EQ(client->GetSettings().GetStdString("Audio", "Sound"), "80");
  EXPECT_TRUE(listener.seen.empty());
}

TEST_F(WorldSettingsTest, OkSavesTheThreeValuesAndRaisesAudioOnceWithoutABox) {
  CUiSystemMenu* menu = StartWith(kAudioDoc);
  ASSERT_NE(menu, nullptr) << All();
  CUiAudioSetting& audio = menu->GetSoundSetting();
  audio.Show();
  audio.GetSoundSlider()->SetValue(30);
  audio.GetMusicSlider()->SetValue(25);
  Click(audio.Get3DBox());
  Click(audio.GetOkButton());
  int value = -1;
  bool on = true;
  EXPECT_TRUE(client->GetSettings().GetInt("Audio", "Sound", value));
  EXPECT_EQ(value, 30);
  EXPECT_TRUE(client->GetSettings().GetInt("Audio", "Music", value));
  EXPECT_EQ(value, 25);
  EXPECT_TRUE(client->GetSettings().GetBool("Audio", "3DSound", on));
  EXPECT_FALSE(on);
  EXPECT_EQ(listener.seen, std::vector<std::string>{"ConfigChange Audio"});
  EXPECT_EQ(VisibleBox(), nullptr);
  EXPECT_FALSE(audio.IsVisible());
  EXPECT_FLOAT_EQ(MusicVolume(), 0.25f);
}

TEST_F(WorldSettingsTest, WithoutTheAudioKeysThePanelShowsZeroAndOkWritesNothingButStillRaises) {
  CUiSystemMenu* menu = StartWith("[Graph]\nW = 1024\n");
  ASSERT_NE(menu, nullptr) << All();
  CUiAudioSetting& audio = menu->GetSoundSetting();
  EXPECT_EQ(audio.GetSoundSlider()->GetValue(), 0);
  EXPECT_EQ(audio.GetMusicSlider()->GetValue(), 0);
  EXPECT_FALSE(audio.Get3DBox()->GetChecked());
  audio.GetSoundSlider()->SetValue(70);
  Click(audio.GetOkButton());
  EXPECT_FALSE(client->GetSettings().FindItem("Audio", "Sound"));
  EXPECT_EQ(listener.seen, std::vector<std::string>{"ConfigChange Audio"});
}

TEST_F(WorldSettingsTest, DefaultShowsAndAppliesTheShippedValuesWithoutSavingAndCancelUndoesThem) {
  Put(GetLanguageDir() + "config/client_user_common.ini", "[Audio]\nSound = 20\nMusic = 10\n3DSound = false\n");
  CUiSystemMenu* menu = StartWith(kAudioDoc);
  ASSERT_NE(menu, nullptr) << All();
  CUiAudioSetting& audio = menu->GetSoundSetting();
  audio.Show();
  Click(audio.GetDefaultButton());
  EXPECT_EQ(audio.GetSoundSlider()->GetValue(), 20);
  EXPECT_FALSE(audio.Get3DBox()->GetChecked());
  EXPECT_FLOAT_EQ(MusicVolume(), 0.1f);
  EXPECT_EQ(client->GetSettings().GetStdString("Audio", "Sound"), "80");
  Click(audio.GetCancelButton());
  EXPECT_EQ(audio.GetSoundSlider()->GetValue(), 80);
  EXPECT_FLOAT_EQ(MusicVolume(), 0.6f);
  EXPECT_TRUE(listener.seen.empty());

  // Without the shipped file the list is empty: 0, 0 and off.
  std::remove((GetLanguageDir() + "config/client_user_common.ini").c_str());
  audio.Show();
  Click(audio.GetDefaultButton());
  EXPECT_EQ(audio.GetSoundSlider()->GetValue(), 0);
  EXPECT_EQ(audio.GetMusicSlider()->GetValue(), 0);
  EXPECT_FALSE(audio.Get3DBox()->GetChecked());
  EXPECT_FLOAT_EQ(MusicVolume(), 0.0f);
}

// ---- interface ----

const char kRoleDoc[] =
    "[interface.basic.display]\nShowName = 1\nShowSelfName = 1\nShowNpcName = 1\nShowLevel = 1\nShowBlood = 1\n"
    "ShowTalk = 1\nShowPetMasterName = 1\nShowNpcBlood = 1\nShowFaction = 1\nShowFactionIcon = 1\n"
    "ShowFactionDuty = 1\n[interface.basic.help]\nShowHelpPrompt = 1\n[interface.basic.misc]\nMapVisible = 100\n"
    "[interface.advanced.messagebox]\nTeachSmall = 0\nTeamSmall = 1\nGuildSmall = 0\nBuySmall = 0\nTouchSmall = 0\n";

int Option(const char* key) {
  for (int i = 0; i < CUiInterfaceSetting::OPTION_COUNT; ++i)
    if (std::string(CUiInterfaceSetting::kOptions[i].key) == key) return i;
  return -1;
}

TEST_F(WorldSettingsTest, InterfaceOkWritesOnlyChangedKeysAndRaisesEachSectionOnceInOrder) {
  CUiSystemMenu* menu = StartWith("", kRoleDoc);
  ASSERT_NE(menu, nullptr) << All();
  CUiInterfaceSetting& ui = menu->GetInterfaceSetting();
  ui.Show();
  const std::string before = client->GetUserSettings().SaveToString();
  // Nothing changed: nothing written, nothing raised.
  Click(ui.GetOkButton());
  EXPECT_EQ(client->GetUserSettings().SaveToString(), before);
  EXPECT_TRUE(listener.seen.empty());
  EXPECT_FALSE(ui.GetForm()->getVisible());

  ui.Show();
  ASSERT_TRUE(static_cast<ui::EvUiCheckButton*>(ui.GetOptionWidget(Option("TeamSmall")))->GetChecked());
  Click(ui.GetOptionWidget(Option("ShowHelpPrompt")));
  Click(ui.GetOptionWidget(Option("ShowName")));
  Click(ui.GetOptionWidget(Option("ShowLevel")));
  Click(ui.GetOkButton());
  const std::vector<std::string> raised = {"ConfigChange interface.basic.display",
                                           "ConfigChange interface.basic.help"};
  EXPECT_EQ(listener.seen, raised);
  EXPECT_EQ(client->GetUserSettings().GetStdString("interface.basic.display", "ShowName"), "false");
  EXPECT_EQ(client->GetUserSettings().GetStdString("interface.basic.help", "ShowHelpPrompt"), "false");
  EXPECT_EQ(client->GetUserSettings().GetStdString("interface.basic.display", "ShowBlood"), "1");

  // Only the slider: 100 to 60.
  listener.seen.clear();
  ui.Show();
  static_cast<ui::EvUiSliderV*>(ui.GetOptionWidget(Option("MapVisible")))->SetValue(60);
  Click(ui.GetOkButton());
  EXPECT_EQ(client->GetUserSettings().GetStdString("interface.basic.misc", "MapVisible"), "60");
  EXPECT_EQ(listener.seen, std::vector<std::string>{"ConfigChange interface.basic.misc"});
}

TEST_F(WorldSettingsTest, AMissingInterfaceKeyReadsZeroWhateverTheKeyBeforeItHeld) {
  CUiSystemMenu* menu = StartWith("", "[interface.basic.display]\nShowName = 1\n");
  ASSERT_NE(menu, nullptr) << All();
  CUiInterfaceSetting& ui = menu->GetInterfaceSetting();
  ui.Show();
  EXPECT_TRUE(static_cast<ui::EvUiCheckButton*>(ui.GetOptionWidget(Option("ShowName")))->GetChecked());
  EXPECT_FALSE(static_cast<ui::EvUiCheckButton*>(ui.GetOptionWidget(Option("ShowLevel")))->GetChecked());
  // A missing key is marked changed when the widget differs, yet not made.
  Click(ui.GetOptionWidget(Option("ShowLevel")));
  Click(ui.GetOkButton());
  EXPECT_FALSE(client->GetUserSettings().FindItem("interface.basic.display", "ShowLevel"));
  EXPECT_EQ(listener.seen, std::vector<std::string>{"ConfigChange interface.basic.display"});
}

TEST_F(WorldSettingsTest, InterfaceDefaultShowsTheShippedFileAndCancelLeavesTheDocument) {
  Put(GetLanguageDir() + "config/client_user.ini", "[interface.basic.display]\nShowName = 0\n"
                                                   "[interface.basic.misc]\nMapVisible = 50\n");
  CUiSystemMenu* menu = StartWith("", kRoleDoc);
  ASSERT_NE(menu, nullptr) << All();
  CUiInterfaceSetting& ui = menu->GetInterfaceSetting();
  ui.Show();
  Click(ui.GetDefaultButton());
  EXPECT_FALSE(static_cast<ui::EvUiCheckButton*>(ui.GetOptionWidget(Option("ShowName")))->GetChecked());
  EXPECT_EQ(static_cast<ui::EvUiSliderV*>(ui.GetOptionWidget(Option("MapVisible")))->GetValue(), 50);
  Click(ui.GetCancelButton());
  EXPECT_EQ(client->GetUserSettings().GetStdString("interface.basic.display", "ShowName"), "1");
  ui.Show();
  EXPECT_TRUE(static_cast<ui::EvUiCheckButton*>(ui.GetOptionWidget(Option("ShowName")))->GetChecked());
  EXPECT_EQ(static_cast<ui::EvUiSliderV*>(ui.GetOptionWidget(Option("MapVisible")))->GetValue(), 100);
  // Without the shipped file the button logs its line.
  std::remove((GetLanguageDir() + "config/client_user.ini").c_str());
  Click(ui.GetDefaultButton());
  EXPECT_TRUE(Logged("ERRO LOG_PROCESS_ERROR(nRetCode) at line 289 in CUiInterfaceSetting::OnLClick_DefaultSetting"))
      << All();
  EXPECT_TRUE(listener.seen.empty());
}

TEST_F(WorldSettingsTest, TheClassListSwitchesPagesAndTheRestoreButtonOnlyRaisesItsEvent) {
  CUiSystemMenu* menu = StartWith("", kRoleDoc);
  ASSERT_NE(menu, nullptr) << All();
  CUiInterfaceSetting& ui = menu->GetInterfaceSetting();
  ui.Show();
  EXPECT_STREQ(LanFind("msg_interface_setting_class2"), "advanced");
  EXPECT_EQ(ui.GetClassList()->getLineCount(), 2);
  EXPECT_EQ(ui.GetClassList()->GetItemText(1, 0), "advanced");
  // Both page names are laid out and shown in the list, each in its row.
  for (int row = 0; row < 2; ++row) {
    ui::SUiListRow* line = ui.GetClassList()->GetRow(row);
    ASSERT_NE(line, nullptr);
    ASSERT_FALSE(line->Cells.empty());
    ui::EvUiLabel* cell = line->Cells[0].pWidget;
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(line->Visible) << row;
    EXPECT_TRUE(cell->getVisible()) << row;
    EXPECT_EQ(cell->getText(), ui.GetClassList()->GetItemText(row, 0));
    EXPECT_EQ(cell->GetRect().top, ui.GetClassList()->GetRect().top + 20 * row) << row;
  }
  EXPECT_TRUE(ui.GetPage(0)->getVisible());
  ui.GetClassList()->SelectRow(1);
  EXPECT_TRUE(ui.GetPage(1)->getVisible());
  EXPECT_FALSE(ui.GetPage(0)->getVisible());
  const std::string before = client->GetUserSettings().SaveToString();
  Click(ui.GetReplayButton());
  EXPECT_EQ(listener.seen, std::vector<std::string>{"RestoreUIWindow"});
  EXPECT_EQ(client->GetUserSettings().SaveToString(), before);
  EXPECT_TRUE(ui.GetForm()->getVisible());
}

// ---- the system menu ----

TEST_F(WorldSettingsTest, EachSettingsButtonTogglesItsOwnWindowOnly) {
  CUiSystemMenu* menu = StartWith(kAudioDoc, kRoleDoc);
  ASSERT_NE(menu, nullptr) << All();
  ASSERT_NE(menu->GetVideoSetting(), nullptr);
  // The video window is the client's one; the world binds it to its widgets
  // when the login screen is not there to.
  ASSERT_TRUE(menu->GetVideoSetting()->GetForm() || menu->GetVideoSetting()->Init());
  struct Case {
    CUiSystemMenu::Widget button;
    ui::EvUiWidget* window;
  };
  const Case cases[] = {
      {CUiSystemMenu::W_VIDEO, menu->GetVideoSetting()->GetForm()},
      {CUiSystemMenu::W_SOUND, menu->GetSoundSetting().GetForm()},
      {CUiSystemMenu::W_INTERFACE, menu->GetInterfaceSetting().GetForm()},
      {CUiSystemMenu::W_KEY, g_uiKeySetting.GetForm()},
      {CUiSystemMenu::W_HELP, menu->GetHelp().GetHelpWindow()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_NE(c.window, nullptr);
    Click(menu->GetWidget(c.button));
    for (const Case& other : cases) EXPECT_EQ(other.window->getVisible(), other.window == c.window);
    Click(menu->GetWidget(c.button));
    for (const Case& other : cases) EXPECT_FALSE(other.window->getVisible());
  }
  // Return to game only raises the toggle; quitting only asks to quit.
  listener.seen.clear();
  menu->GetForm()->Show();
  Click(menu->GetWidget(CUiSystemMenu::W_EXIT));
  EXPECT_EQ(listener.seen, std::vector<std::string>{"RequestQuitGame"});
  EXPECT_TRUE(menu->GetForm()->getVisible());
  // The world layer's toggle handler closes the open menu on "4".
  Click(menu->GetWidget(CUiSystemMenu::W_SOUND));
  Click(menu->GetWidget(CUiSystemMenu::W_RETURN_GAME));
  EXPECT_EQ(listener.seen.back(), "ToggleSystem 4");
  EXPECT_FALSE(menu->GetForm()->getVisible());
  EXPECT_FALSE(menu->GetSoundSetting().IsVisible());
  // The menu is one of the world's windows.
  EXPECT_EQ(GetUiLayerWorld()->GetEscapeWindows().count(menu->GetForm()), 1u);
}

TEST_F(WorldSettingsTest, ReturningToSelectionInBattleOnlyShowsTheRefusal) {
  CUiSystemMenu* menu = StartWith(kAudioDoc, kRoleDoc);
  ASSERT_NE(menu, nullptr) << All();
  CGameUser user;
  user.m_bInBattle = 1;
  SetUser(&user);
  menu->GetForm()->Show();
  Click(menu->GetWidget(CUiSystemMenu::W_RETURN_SELECT));
  EXPECT_TRUE(listener.seen.empty());
  EXPECT_TRUE(menu->GetForm()->getVisible());
  // Out of battle the menu closes and the return is announced.
  user.m_bInBattle = 0;
  Click(menu->GetWidget(CUiSystemMenu::W_RETURN_SELECT));
  EXPECT_EQ(listener.seen, std::vector<std::string>{"ReturnToSelChar"});
  EXPECT_FALSE(menu->GetForm()->getVisible());
  SetUser(nullptr);
}

// ---- video, on the record device ------------------------------------------------------

class VideoSettingsTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    EvD3D8RecordReset();
    Put("local/chs/language/message.csv", kMessages);
  }
  void TearDown() override {
    CUiVideoSetting::DestroyInstance();
    ClientTest::TearDown();
    EvD3D8RecordReset();
  }
  // The device offers these modes; the client's document and the shipped
  // file hold these texts.
  bool Start(const std::vector<D3DDISPLAYMODE>& modes, const std::string& common) {
    EvD3D8RecordSetModes(0, modes.data(), static_cast<UINT>(modes.size()));
    Put("client_engine.ini",
        "[base]\nName = \"test\"\n[base.engine]\nscript = \"local,EvScriptMgr\"\n"
        "window = \"local,EvWindowMgr\"\ngraph = \"local,EvGraph\"\n[script]\nlanguage = \"lua\"\nlog = true\n"
        "[base.log]\nPriority = 7\nConsole = false\n"
        "[window.device]\nClassName = \"EvWin32Window\"\nCreateWnd = \"main\"\n[main]\nTitle = \"t\"\nw = 1024\n"
        "h = 768\n[graph.device]\nClassName = \"EvgDeviceD3D8\"\nAutoCreate = true\n");
    if (!StartBase()) return Fail("base");
    started = true;
    if (!CGsLocalize::GetInstance()->Init(nullptr)) return Fail("texts");
    if (!EvGraph_GetDevice()) return Fail("device");
    if (!StartSampleDesktop()) return Fail("desktop");
    for (int i = 1; i < UiMain::LAYER_SLOTS; ++i) UiMain::SetLayerMaker(i, nullptr);
    client = new CGameClient();
    SetGameClient(client);
    client->GetSettings().LoadString(common.c_str());
    g_pUiMain = new UiMain();
    if (!g_pUiMain->Init()) return Fail("root");
    video = CUiVideoSetting::GetInstance();
    listener.Listen();
    return video->Init() || Fail("video");
  }
  bool Fail(const char* step) {
    ADD_FAILURE() << "start stopped at " << step;
    return false;
  }
  static D3DDISPLAYMODE Mode(UINT w, UINT h, UINT refresh, D3DFORMAT format = D3DFMT_X8R8G8B8) {
    D3DDISPLAYMODE m;
    m.Width = w;
    m.Height = h;
    m.RefreshRate = refresh;
    m.Format = format;
    return m;
  }
  static std::vector<D3DDISPLAYMODE> SampleModes() {
    return {Mode(800, 600, 60),   Mode(1024, 768, 60),   Mode(1024, 768, 75),  Mode(1024, 768, 60, D3DFMT_R5G6B5),
            Mode(1280, 800, 60),  Mode(1280, 1024, 60),  Mode(1280, 1024, 75)};
  }
  const ev_graph::EvgDisplaySlot& Current() const {
    ev_graph::EvgDevice* device = EvGraph_GetDevice();
    return device->GetDisplaySlot(device->m_iCurrentSlot);
  }
  std::string BoxText() const {
    ui::EvUiMessageBox* box = video->GetConfirmBox();
    return box && box->GetMessage() ? box->GetMessage()->getText() : std::string("<none>");
  }
  static std::string Seconds(int n) {
    TypedFormatter text(LanFind("msg_game_setting_text"));
    text.PutInt(n);
    return text.str();
  }
  // Chooses the resolution item with the given size.
  void ChooseSize(int width, int height) {
    const std::vector<std::string> items = CUiVideoSetting::Items(video->GetSizeBox());
    for (size_t i = 0; i < items.size(); ++i) {
      int w = 0, h = 0;
      if (CUiVideoSetting::ParseSize(items[i], &w, &h) && w == width && h == height) {
        video->GetSizeBox()->Select(static_cast<int32_t>(i));
        return;
      }
    }
    ADD_FAILURE() << "no item " << width << "x" << height;
  }

  SettingsListener listener;
  CUiVideoSetting* video = nullptr;
};

const char kGraphDoc[] =
    "[Graph]\nFullScreen = false\nW = 1024\nH = 768\nColorBits = 32\nRefresh = 60\nTextureLevel = 2\n"
    "EffectLevel = 0\nShadowLevel = 0\nPostEffect = false\nScreenUserCount = 30\nCameraLock = true\n"
    "ViewDistance = 3\nSceneDetail = 1\n";

TEST_F(VideoSettingsTest, TheModeListsKeepLargeModesWithTheirRatesAndMarkWidescreen) {
  ASSERT_TRUE(Start(SampleModes(), kGraphDoc)) << All();
  // Computed from the device's own list and order.
  std::vector<ev_graph::EvgDisplayMode> modes(static_cast<size_t>(EvGraph_GetDevice()->EnumDisplayModes(nullptr, 0)));
  EvGraph_GetDevice()->EnumDisplayModes(modes.data(), static_cast<int32_t>(modes.size()));
  std::vector<std::string> sizes, rates;
  for (const ev_graph::EvgDisplayMode& m : modes) {
    if (m.width < 1024 || m.height < 768) continue;
    const std::string size = "   " + std::to_string(m.width) + "*" + std::to_string(m.height) +
                             (m.width * 10 < m.height * 16 ? "    " : "(wide)");
    if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
    const std::string rate = "   " + std::to_string(m.refresh) + "Hz    ";
    if (m.width == 1024 && m.height == 768 && std::find(rates.begin(), rates.end(), rate) == rates.end())
      rates.push_back(rate);
  }
  EXPECT_EQ(CUiVideoSetting::Items(video->GetSizeBox()), sizes);
  EXPECT_EQ(CUiVideoSetting::Items(video->GetRefreshBox()), rates);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(video->GetSizeBox()->getText(), "   1024*768    ");
  EXPECT_EQ(video->GetRefreshBox()->getText(), "   60Hz    ");
  EXPECT_EQ(video->GetColorBox()->getText(), "       32bit    ");
  // The document's values in the other widgets.
  EXPECT_EQ(video->GetTextureBox()->getText(), "high");
  EXPECT_EQ(video->GetShadowBox()->getText(), "low");
  EXPECT_EQ(video->GetPeopleSlider()->GetValue(), 30);
  EXPECT_TRUE(video->GetCameraBox()->GetChecked());
  EXPECT_EQ(video->GetViewDistanceSlider()->GetValue(), 3);
  // A window: the refresh and colour widgets are off.
  EXPECT_FALSE(video->GetRefreshBox()->getFlag() & ui::UIFLAG_ENABLE);
  EXPECT_FALSE(video->GetColorLabel()->getFlag() & ui::UIFLAG_ENABLE);
  Click(video->GetFullScreenBox());
  EXPECT_TRUE(video->GetRefreshBox()->getFlag() & ui::UIFLAG_ENABLE);
  Click(video->GetFullScreenBox());
  EXPECT_FALSE(video->GetColorBox()->getFlag() & ui::UIFLAG_ENABLE);
  // The first resolution change falls back to the first rate.
  ChooseSize(1280, 1024);
  EXPECT_EQ(video->GetRefreshBox()->getText(), "     60Hz    ");
}

TEST_F(VideoSettingsTest, OkWithoutAModeChangeSavesAtOnceWithEffectLevelOne) {
  ASSERT_TRUE(Start(SampleModes(), kGraphDoc)) << All();
  // The start put the device into the document's mode.
  EXPECT_EQ(Current().width, 1024);
  EXPECT_EQ(Current().height, 768);
  EXPECT_EQ(Current().refresh, 60);
  EXPECT_FALSE(Current().fullscreen);
  video->Show();
  Click(video->GetOkButton());
  EXPECT_EQ(video->GetConfirmBox(), nullptr);
  EXPECT_EQ(VisibleBox(), nullptr);
  EXPECT_FALSE(video->IsVisible());
  EXPECT_EQ(listener.seen, std::vector<std::string>{"ConfigChange Graph"});
  EXPECT_EQ(client->GetSettings().GetStdString("Graph", "EffectLevel"), "1");
  EXPECT_EQ(client->GetSettings().GetStdString("Graph", "TextureLevel"), "2");
}

// A list shorter than the thirteen values writes only what it holds; the
// later keys keep the document's values.
TEST_F(VideoSettingsTest, AShortValueListSavesOnlyTheValuesItHolds) {
  ASSERT_TRUE(Start(SampleModes(), kGraphDoc)) << All();
  CValueList values;
  values.PushBool(true).PushInt(1280).PushInt(1024);
  video->SaveValues(values);
  ev_base::EvIni& doc = client->GetSettings();
  EXPECT_EQ(doc.GetStdString("Graph", "FullScreen"), "true");
  EXPECT_EQ(doc.GetStdString("Graph", "W"), "1280");
  EXPECT_EQ(doc.GetStdString("Graph", "H"), "1024");
  EXPECT_EQ(doc.GetStdString("Graph", "ColorBits"), "32");
  EXPECT_EQ(doc.GetStdString("Graph", "ScreenUserCount"), "30");
  EXPECT_EQ(doc.GetStdString("Graph", "SceneDetail"), "1");
  EXPECT_EQ(listener.seen, std::vector<std::string>{"ConfigChange Graph"});
}

struct RevertCase {
  const char* name;
  int answer;  // 1 OK, 2 Cancel, 3 closed by the root, 0 none
};

class VideoRevertTest : public VideoSettingsTest, public ::testing::WithParamInterface<RevertCase> {};

TEST_P(VideoRevertTest, ANewModeCountsDownFromFifteenAndIsKeptOnlyByOk) {
  const RevertCase& c = GetParam();
  ASSERT_TRUE(Start(SampleModes(), kGraphDoc)) << All();
  video->Show();
  ChooseSize(1280, 1024);
  Click(video->GetOkButton());
  // Switched at once, not saved yet.
  EXPECT_EQ(Current().width, 1280);
  EXPECT_EQ(Current().height, 1024);
  EXPECT_EQ(client->GetSettings().GetStdString("Graph", "W"), "1024");
  ASSERT_NE(video->GetConfirmBox(), nullptr);
  EXPECT_EQ(VisibleBox(), video->GetConfirmBox());
  EXPECT_EQ(BoxText(), Seconds(15));
  g_pUiMain->Update(999);
  EXPECT_EQ(BoxText(), Seconds(15));
  g_pUiMain->Update(1);
  EXPECT_EQ(BoxText(), Seconds(14));
  EXPECT_TRUE(listener.seen.empty());
  if (c.answer == 1) {
    Click(video->GetConfirmBox()->GetOkButton());
    EXPECT_EQ(client->GetSettings().GetStdString("Graph", "W"), "1280");
    EXPECT_EQ(client->GetSettings().GetStdString("Graph", "H"), "1024");
    EXPECT_EQ(listener.seen, std::vector<std::string>{"ConfigChange Graph"});
    EXPECT_EQ(Current().width, 1280);
  } else {
    if (c.answer == 2) {
      Click(video->GetConfirmBox()->GetCancelButton());
    } else if (c.answer == 3) {
      // The root closes its boxes (a screen change) and deletes them on
      // its next frames: the countdown lets go and the mode reverts.
      g_pUiMain->CloseMessageBoxes();
      g_pUiMain->Update(16);
      g_pUiMain->Update(16);
    } else {
      // The sixteenth second shows 0; its end reverts.
      g_pUiMain->Update(14999);
      EXPECT_EQ(BoxText(), Seconds(0));
      EXPECT_EQ(Current().width, 1280);
      g_pUiMain->Update(1);
    }
    EXPECT_EQ(client->GetSettings().GetStdString("Graph", "W"), "1024");
    EXPECT_TRUE(listener.seen.empty());
    EXPECT_EQ(Current().width, 1024);
    EXPECT_EQ(Current().height, 768);
    EXPECT_EQ(video->GetSizeBox()->getText(), "   1024*768    ");
  }
  EXPECT_EQ(video->GetConfirmBox(), nullptr);
  EXPECT_EQ(video->GetCountdown(), 0);
  EXPECT_FALSE(video->IsVisible());
}

INSTANTIATE_TEST_SUITE_P(Answers, VideoRevertTest,
                         ::testing::Values(RevertCase{"ok", 1}, RevertCase{"cancel", 2}, RevertCase{"closed", 3},
                                           RevertCase{"none", 0}),
                         [](const ::testing::TestParamInfo<RevertCase>& i) { return std::string(i.param.name); });

TEST_F(VideoSettingsTest, ThePostEffectAlwaysAsksAndSelectsModeZero) {
  ASSERT_TRUE(Start(SampleModes(), kGraphDoc)) << All();
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  device->m_bPostEffectRequest = 0;
  device->m_iRedrawMode = 5;
  video->Show();
  Click(video->GetPostEffectBox());
  Click(video->GetOkButton());
  EXPECT_EQ(device->m_bPostEffectOn, 1);
  EXPECT_EQ(device->m_bPostEffectRequest, 1) << "the device is asked for its post shaders";
  EXPECT_EQ(device->m_iRedrawMode, 0) << "the glow";
  ASSERT_NE(video->GetConfirmBox(), nullptr);
  Click(video->GetConfirmBox()->GetCancelButton());
  EXPECT_EQ(device->m_bPostEffectOn, 0);
  EXPECT_EQ(Current().width, 1024);
}

TEST_F(VideoSettingsTest, DefaultAppliesTheShippedModeAndShowsItWithoutSavingOrAsking) {
  ASSERT_TRUE(Start(SampleModes(), kGraphDoc)) << All();
  Put(GetLanguageDir() + "config/client_user_common.ini",
      "[Graph]\nFullScreen = false\nW = 1280\nH = 800\nColorBits = 32\nRefresh = 60\n");
  video->Show();
  Click(video->GetDefaultButton());
  EXPECT_EQ(Current().width, 1280);
  EXPECT_EQ(Current().height, 800);
  EXPECT_EQ(video->GetConfirmBox(), nullptr);
  EXPECT_EQ(client->GetSettings().GetStdString("Graph", "W"), "1024");
  EXPECT_TRUE(listener.seen.empty());
  // A missing key reads its table value: the texture quality shows middle.
  EXPECT_EQ(video->GetTextureBox()->getText(), "middle");
  EXPECT_TRUE(video->GetCameraBox()->GetChecked());
}

TEST(VideoSettingModes, LargeModesWithTheirRatesAndDepthsInDeviceOrder) {
  const std::vector<ev_graph::EvgDisplayMode> modes = {
      {800, 600, 32, 60},   {1024, 768, 32, 60},  {1024, 768, 32, 75},   {1024, 768, 16, 60},
      {1280, 800, 32, 60},  {1280, 1024, 32, 60}, {1280, 1024, 32, 75},  {1024, 700, 32, 60}};
  CUiVideoSetting::SModeLists lists = CUiVideoSetting::BuildModeLists(modes, 1024, 768, 60);
  const std::vector<std::pair<int, int>> sizes = {{1024, 768}, {1280, 800}, {1280, 1024}};
  EXPECT_EQ(lists.sizes, sizes);
  EXPECT_EQ(lists.rates, (std::vector<int>{60, 75}));
  EXPECT_EQ(lists.depths, (std::vector<int>{32, 16}));
  // The widescreen mark: 1280 x 800 has it, 1280 x 1024 does not.
  EXPECT_TRUE(CUiVideoSetting::IsWide(1280, 800));
  EXPECT_FALSE(CUiVideoSetting::IsWide(1280, 1024));
  EXPECT_FALSE(CUiVideoSetting::IsWide(1024, 768));
  lists = CUiVideoSetting::BuildModeLists(modes, 1280, 1024, 75);
  EXPECT_EQ(lists.rates, (std::vector<int>{60, 75}));
  EXPECT_EQ(lists.depths, (std::vector<int>{32}));
  EXPECT_TRUE(CUiVideoSetting::BuildModeLists({}, 1024, 768, 60).sizes.empty());
}

TEST(VideoSettingTexts, SizesAndNumbersReadAfterBlanksOrKeepTheirDefaults) {
  struct Case {
    const char* text;
    bool ok;
    int width, height;
  };
  const Case cases[] = {
      {"   1280*800    ", true, 1280, 800}, {"   1024*768(wide)", true, 1024, 768}, {"", false, 1024, 768},
      {"1280x1024", false, 1024, 768},      {"   *768", false, 1024, 768},        {"abc*12", false, 1024, 768},
  };
  for (const Case& c : cases) {
    int w = 1024, h = 768;
    EXPECT_EQ(CUiVideoSetting::ParseSize(c.text, &w, &h), c.ok) << c.text;
    EXPECT_EQ(w, c.width) << c.text;
    EXPECT_EQ(h, c.height) << c.text;
  }
  int n = 60;
  EXPECT_TRUE(CUiVideoSetting::LeadingNumber("     75Hz    ", &n));
  EXPECT_EQ(n, 75);
  EXPECT_FALSE(CUiVideoSetting::LeadingNumber("Hz", &n));
  EXPECT_EQ(n, 75);
}

}  // namespace

}  // namespace ui_settings_test
