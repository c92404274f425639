// Stand-ins until the login layer and the video settings panel replace them:
// the calls the shell and the UI root make.
#pragma once

#include <cstdint>

class UiLayerLogin {
 public:
  static void SetGuideMode(bool on);
  static void SetPlatformUrl(const char* url);
};

// The video settings panel: made on first use, shown and hidden.
class CUiVideoSetting {
 public:
  static CUiVideoSetting* GetInstance();
  bool Init();
  bool IsShown() const { return m_bShown; }
  void Show();
  void Hide();

 private:
  bool m_bShown = false;
};
