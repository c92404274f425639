#include "standin/standin_ui.h"

#include "standin/standin_calls.h"

UiMain* g_pUiMain = nullptr;

void UiMain::Tick(uint32_t elapsedMs) { StandInCall("UiMain::Tick %u", elapsedMs); }
void UiMain::Render(ev_graph::EvgDevice*) { StandInCall("UiMain::Render"); }

void UiLayerLogin::SetGuideMode(bool on) { StandInCall("UiLayerLogin::SetGuideMode %d", on ? 1 : 0); }
void UiLayerLogin::SetPlatformUrl(const char* url) { StandInCall("UiLayerLogin::SetPlatformUrl %s", url ? url : ""); }
