// The in-game system menu "layWorld.frmSystemMenu": buttons that open and
// close the video, sound, interface and key settings windows and the help,
// return to the game, return to character selection and quit. It owns the
// help, the interface and the sound windows; the video and key windows are
// the client's single ones, which it only shows and hides.
#pragma once

#include "base/core/ev_object.h"
#include "ui/evui_event.h"
#include "ui/ui_game_setting.h"
#include "ui/ui_help.h"

namespace ui {
class EvUiWidget;
}
class CUiVideoSetting;
class UiLayerWorld;

class CUiSystemMenu : public ui::IUiEventReceiver, public ev_base::EvObject {
  EV_OBJECT_DECLARE(CUiSystemMenu)

 public:
  enum { MSG_RETURN_SELECT_CHARACTER = 1121 };
  enum Widget { W_FORM, W_VIDEO, W_SOUND, W_INTERFACE, W_KEY, W_RETURN_SELECT, W_EXIT, W_RETURN_GAME, W_HELP,
                W_COUNT };
  static const char* const kWidgetPaths[W_COUNT];

  CUiSystemMenu();
  ~CUiSystemMenu() override;

  // The world layer hands itself for the help window's lists.
  bool Init(UiLayerWorld* world = nullptr);
  void Release();
  // Hides the settings windows, the key window, the help and the menu.
  void CloseAll();

  void OnVideoButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSoundButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnInterfaceButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnKeyButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnReturnSelectButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnExitButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnReturnGameButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHelpButton(ui::EvUiWidget* sender, ui::SUiEvent* event);

  ui::EvUiWidget* GetForm() const { return m_apWidgets[W_FORM]; }
  ui::EvUiWidget* GetWidget(Widget w) const { return m_apWidgets[w]; }
  CUiHelp& GetHelp() { return m_help; }
  CUiInterfaceSetting& GetInterfaceSetting() { return m_interfaceSetting; }
  CUiAudioSetting& GetSoundSetting() { return m_soundSetting; }
  CUiVideoSetting* GetVideoSetting() const { return m_pVideoSetting; }

 private:
  void LogProcessError(const char* what, int line);

  CUiHelp m_help;
  ui::EvUiWidget* m_apWidgets[W_COUNT];
  CUiInterfaceSetting m_interfaceSetting;
  CUiAudioSetting m_soundSetting;
  CUiVideoSetting* m_pVideoSetting;
  game_setting::CBindings m_bindings;
};
