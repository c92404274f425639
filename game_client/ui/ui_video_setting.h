// The video settings window "frmVedio": full screen, resolution, refresh
// rate and colour depth, texture and shadow quality, the post effect, the
// number of other players drawn, camera lock, view distance and scene
// detail. OK applies the display mode and the post effect at once and,
// when the mode changed or the post effect is on, asks for confirmation
// within 15 seconds; everything else acts through "ConfigChange" with
// "Graph" once saved. One instance for the whole client, made on first use;
// the login layer deletes it when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/ui_game_setting.h"

namespace ui {
class EvUiComboBox;
}
namespace ev_graph {
struct EvgDisplayMode;
}

class CUiVideoSetting : public CGameSettingComm {
  EV_OBJECT_DECLARE(CUiVideoSetting)

 public:
  enum { CONFIRM_SECONDS = 15, VALUE_COUNT = 13 };

  CUiVideoSetting();
  ~CUiVideoSetting() override;

  // The one instance, made on first use; Peek does not make it.
  static CUiVideoSetting* GetInstance();
  static CUiVideoSetting* PeekInstance();
  // Releases and deletes the instance and clears the accessor.
  static void DestroyInstance();

  bool Init() override;
  void Release() override;
  bool IsVisible() override;
  void Show() override;
  void Hide() override;
  int GetConfirmSeconds() override { return m_iConfirmSeconds; }
  void GetDefaultValues(CValueList& out) override;
  void GetCurrentValues(CValueList& out) override;
  void GetUiValues(CValueList& out) override;
  void SaveValues(CValueList& values) override;
  void SetUiValues(CValueList& values) override;
  void ApplyValues(CValueList& values) override;

  void OnLClick_FullScreen(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSelectSize(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSelectRefresh(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // Fills the resolution, refresh and colour boxes from the device's modes
  // and makes the given mode's items current.
  void FillModeLists(int width, int height, int bits, int refresh);
  // The three lists of a mode list, each in order of first occurrence:
  // resolutions of at least 1024 x 768, the rates of width x height, the
  // depths of width x height at that rate.
  struct SModeLists {
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> rates;
    std::vector<int> depths;
  };
  static SModeLists BuildModeLists(const std::vector<ev_graph::EvgDisplayMode>& modes, int width, int height,
                                   int refresh);
  // Integer test of the widescreen mark: width x 10 not below height x 16.
  static bool IsWide(int width, int height) { return !(width * 10 < height * 16); }

  // The thirteen values, in list order.
  struct SValues {
    bool fullScreen = false;
    int width = 1024;
    int height = 768;
    int colorBits = 32;
    int refresh = 60;
    int textureLevel = 1;
    int effectLevel = 1;
    int shadowLevel = 1;
    bool postEffect = false;
    int screenUserCount = 50;
    bool cameraLock = true;
    int viewDistance = 2;
    int sceneDetail = 2;
  };
  static void Push(const SValues& v, CValueList& out);
  static SValues Pop(CValueList& list);

  // The number that a box text starts with after blanks; false when it does
  // not start with one.
  static bool LeadingNumber(const std::string& text, int* out);
  // Width and height of a resolution text ("   1280*800    "); false when
  // it does not split into two numbers at "*".
  static bool ParseSize(const std::string& text, int* width, int* height);

  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiComboBox* GetSizeBox() const { return m_pSize; }
  ui::EvUiComboBox* GetColorBox() const { return m_pColor; }
  ui::EvUiComboBox* GetRefreshBox() const { return m_pRefresh; }
  ui::EvUiComboBox* GetTextureBox() const { return m_pTexture; }
  ui::EvUiComboBox* GetShadowBox() const { return m_pShadow; }
  ui::EvUiSliderV* GetPeopleSlider() const { return m_pPeople; }
  ui::EvUiSliderV* GetViewDistanceSlider() const { return m_pViewDistance; }
  ui::EvUiSliderV* GetSceneDetailSlider() const { return m_pSceneDetail; }
  ui::EvUiCheckButton* GetPostEffectBox() const { return m_pPostEffect; }
  ui::EvUiCheckButton* GetFullScreenBox() const { return m_pFullScreen; }
  ui::EvUiCheckButton* GetCameraBox() const { return m_pCamera; }
  ui::EvUiWidget* GetDefaultButton() const { return m_pDefault; }
  ui::EvUiWidget* GetOkButton() const { return m_pOk; }
  ui::EvUiWidget* GetCancelButton() const { return m_pCancel; }
  ui::EvUiWidget* GetRefreshLabel() const { return m_pRefreshLabel; }
  ui::EvUiWidget* GetColorLabel() const { return m_pColorLabel; }
  // The item texts of a combo box, in order.
  static std::vector<std::string> Items(ui::EvUiComboBox* box);

 private:
  static void PushFrom(ev_base::EvIni& ini, CValueList& out);
  void EnableModeWidgets(bool on);
  // The texts of the quality levels: 0 low, 1 middle, anything else high.
  static const char* QualityText(int level);
  static int QualityLevel(const std::string& text);
  // Rebuilds a box from its items, keeping the previous text when one item
  // equals it, else taking the first item's text.
  static void Rebuild(ui::EvUiComboBox* box, const std::vector<std::string>& items);

  ui::EvUiWidget* m_pForm;
  ui::EvUiComboBox* m_pSize;
  ui::EvUiComboBox* m_pColor;
  ui::EvUiComboBox* m_pRefresh;
  ui::EvUiComboBox* m_pTexture;
  ui::EvUiComboBox* m_pShadow;
  ui::EvUiSliderV* m_pPeople;
  ui::EvUiSliderV* m_pViewDistance;
  ui::EvUiSliderV* m_pSceneDetail;
  ui::EvUiCheckButton* m_pPostEffect;
  ui::EvUiCheckButton* m_pFullScreen;
  ui::EvUiCheckButton* m_pCamera;
  ui::EvUiWidget* m_pDefault;
  ui::EvUiWidget* m_pOk;
  ui::EvUiWidget* m_pCancel;
  ui::EvUiWidget* m_pRefreshLabel;
  ui::EvUiWidget* m_pColorLabel;
  int m_iConfirmSeconds;
  game_setting::CBindings m_bindings;
};
