#include "standin/standin_ui.h"

#include "standin/standin_calls.h"

void UiLayerLogin::SetGuideMode(bool on) { StandInCall("UiLayerLogin::SetGuideMode %d", on ? 1 : 0); }
void UiLayerLogin::SetPlatformUrl(const char* url) { StandInCall("UiLayerLogin::SetPlatformUrl %s", url ? url : ""); }

CUiVideoSetting* CUiVideoSetting::GetInstance() {
  static CUiVideoSetting instance;
  return &instance;
}
bool CUiVideoSetting::Init() {
  StandInCall("CUiVideoSetting::Init");
  return true;
}
void CUiVideoSetting::Show() {
  StandInCall("CUiVideoSetting::Show");
  m_bShown = true;
}
void CUiVideoSetting::Hide() {
  StandInCall("CUiVideoSetting::Hide");
  m_bShown = false;
}
