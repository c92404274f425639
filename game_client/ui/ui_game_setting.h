// The settings windows: the base of those whose values are previewed,
// restored to the shipped defaults, kept or thrown away (with a countdown
// that reverts a display change the player does not confirm), the audio
// window built on it, and the interface window, which has no preview and
// tells the rest of the client which sections it changed.
//
// Every window writes only items that already exist in the loaded settings
// document; a missing key is left missing. A value list that lacks a value
// leaves the consumer with its own default for it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/core/ev_object.h"
#include "shared/misc/value_list.h"
#include "ui/evui_event.h"

namespace ev_base {
class EvIni;
}
namespace ui {
class EvUiWidget;
class EvUiMessageBox;
class EvUiCheckButton;
class EvUiSliderV;
class EvUiListBox;
}  // namespace ui

class CGameSettingComm : public ui::IUiEventReceiver, public ev_base::EvObject {
  EV_OBJECT_DECLARE(CGameSettingComm)

 public:
  CGameSettingComm();
  ~CGameSettingComm() override;

  virtual bool Init() = 0;
  virtual void Release() = 0;
  virtual bool IsVisible() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Seconds of the keep-or-revert countdown after OK; 0 saves at once.
  virtual int GetConfirmSeconds() = 0;
  virtual void GetDefaultValues(CValueList& out) = 0;
  virtual void GetCurrentValues(CValueList& out) = 0;
  virtual void GetUiValues(CValueList& out) = 0;
  virtual void SaveValues(CValueList& values) = 0;
  virtual void SetUiValues(CValueList& values) = 0;
  virtual void ApplyValues(CValueList& values) = 0;

  void OnPreview(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLClick_DefaultSetting(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLClick_Cancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLClick_Ok(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnConfirmOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnConfirmCancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // GetCurrentValues into ApplyValues and SetUiValues; "SetUser" runs it.
  void Refresh();
  void OnSetUser(void* user) { (void)user, Refresh(); }

  // The countdown, every frame while a confirm box is up.
  void UpdateConfirm(uint32_t elapsedMs);
  // Starts counting down on a shown box and binds its answers; ending it
  // forgets the box.
  void BeginCountdown(ui::EvUiMessageBox* box, int seconds);
  void EndCountdown();

  ui::EvUiMessageBox* GetConfirmBox() const { return m_pConfirmBox; }
  uint32_t GetElapsed() const { return m_dwElapsed; }
  int GetCountdown() const { return m_iCountdown; }

 protected:
  // The box's message label shows the seconds left.
  void ShowRemaining(int seconds);

  ui::EvUiMessageBox* m_pConfirmBox;
  uint32_t m_dwElapsed;
  int m_iCountdown;
  // Set while values are put into the widgets: a slider moved that way is
  // not a preview of the half-filled window.
  bool m_bFillingUi;
};

// Helpers the settings windows share.
namespace game_setting {
// The handlers a window bound to layout widgets, taken off again when the
// window lets its widgets go: the layout outlives the window, and a later
// window over the same widgets must not reach a deleted one.
class CBindings {
 public:
  void Bind(ui::EvUiEventHandlers& list, const ui::SUiEventHandler& handler);
  void UnbindAll();

 private:
  std::vector<std::pair<ui::EvUiEventHandlers*, ui::SUiEventHandler>> m_bound;
};
// The client's common settings document ("config/client_user_common.ini"
// overlaid by "config.ini") and the role's, or null without a client.
ev_base::EvIni* CommonSettings();
ev_base::EvIni* RoleSettings();
// A fresh copy of the shipped file of the language directory; false when
// it does not load.
bool LoadShipped(const char* name, ev_base::EvIni& out);
// Raises "ConfigChange" with the section name.
void RaiseConfigChange(const char* section);
// Binds a widget by path into a typed holder; the assertion of the finder
// stops the caller on a missing path, a widget of another kind counts as
// missing too.
template <class T>
bool Find(const char* path, T** out);
}  // namespace game_setting

// The volumes of sound effects and music and the 3-D sound switch.
class CUiAudioSetting : public CGameSettingComm {
  EV_OBJECT_DECLARE(CUiAudioSetting)

 public:
  CUiAudioSetting();
  ~CUiAudioSetting() override;

  bool Init() override;
  void Release() override;
  bool IsVisible() override;
  void Show() override;
  void Hide() override;
  int GetConfirmSeconds() override { return 0; }
  void GetDefaultValues(CValueList& out) override;
  void GetCurrentValues(CValueList& out) override;
  void GetUiValues(CValueList& out) override;
  void SaveValues(CValueList& values) override;
  void SetUiValues(CValueList& values) override;
  void ApplyValues(CValueList& values) override;

  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiCheckButton* Get3DBox() const { return m_p3DBox; }
  ui::EvUiSliderV* GetSoundSlider() const { return m_pSoundSlider; }
  ui::EvUiSliderV* GetMusicSlider() const { return m_pMusicSlider; }
  ui::EvUiWidget* GetDefaultButton() const { return m_pDefault; }
  ui::EvUiWidget* GetOkButton() const { return m_pOk; }
  ui::EvUiWidget* GetCancelButton() const { return m_pCancel; }

 private:
  static void PushFrom(ev_base::EvIni& ini, CValueList& out);

  ui::EvUiWidget* m_pForm;
  ui::EvUiCheckButton* m_p3DBox;
  ui::EvUiSliderV* m_pSoundSlider;
  ui::EvUiSliderV* m_pMusicSlider;
  ui::EvUiWidget* m_pDefault;
  ui::EvUiWidget* m_pOk;
  ui::EvUiWidget* m_pCancel;
  game_setting::CBindings m_bindings;
};

// The interface options of the role: names and bars over characters, the
// faction marks, the help prompts, the world map's visibility and the
// small-box choices of five kinds of requests.
class CUiInterfaceSetting : public ui::IUiEventReceiver, public ev_base::EvObject {
  EV_OBJECT_DECLARE(CUiInterfaceSetting)

 public:
  enum { OPTION_COUNT = 18, CHECK_COUNT = 17 };
  struct SOption {
    const char* section;
    const char* key;
    const char* widget;  // below the form
  };
  // In the order OK visits them; the slider ("MapVisible") is the 13th.
  static const SOption kOptions[OPTION_COUNT];

  CUiInterfaceSetting();
  ~CUiInterfaceSetting() override;

  int Init();
  void Release();
  void Show();
  void Hide();
  // The role document's values into the widgets.
  void Refresh();

  void OnSelectClass(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLClick_DefaultSetting(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLClick_Ok(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLClick_Cancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLClick_Replay(ui::EvUiWidget* sender, ui::SUiEvent* event);

  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiListBox* GetClassList() const { return m_pClassList; }
  ui::EvUiWidget* GetPage(int index) const { return m_apPages[index]; }
  // The widget of option i of kOptions (the slider or a check button).
  ui::EvUiWidget* GetOptionWidget(int i) const { return m_apOptions[i]; }
  ui::EvUiWidget* GetDefaultButton() const { return m_pDefault; }
  ui::EvUiWidget* GetReplayButton() const { return m_pReplay; }
  ui::EvUiWidget* GetOkButton() const { return m_pOk; }
  ui::EvUiWidget* GetCancelButton() const { return m_pCancel; }

 private:
  // Shows the values of a document; a missing key reads 0 (unchecked, or
  // the slider's minimum), whatever the key before it held.
  void ShowValues(ev_base::EvIni& ini);
  void SetBoolIfChanged(ev_base::EvIni& ini, const SOption& option, bool checked);
  void SetIntIfChanged(ev_base::EvIni& ini, const SOption& option, int value);
  void MarkChanged(const char* section);

  ui::EvUiWidget* m_pForm;
  ui::EvUiListBox* m_pClassList;
  ui::EvUiWidget* m_apPages[2];
  ui::EvUiWidget* m_apOptions[OPTION_COUNT];
  ui::EvUiWidget* m_pDefault;
  ui::EvUiWidget* m_pReplay;
  ui::EvUiWidget* m_pOk;
  ui::EvUiWidget* m_pCancel;
  std::vector<std::string> m_changedSections;
  game_setting::CBindings m_bindings;
};
