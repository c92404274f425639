#include "ui/ui_world_area_notice.h"

#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_layer_world.h"

namespace {

const char kAreaNoticeLabelName[] = "lbAreaNotice";
// Centred over the 1024-wide world screen, below the top bar.
const ui::SUiRect kLabelRect(312, 120, 712, 150);

std::string g_text;
uint32_t g_remainingMs = 0;
int g_count = 0;

ui::EvUiWidget* Root() {
  UiLayerWorld* world = GetUiLayerWorld();
  return world ? world->GetRoot() : nullptr;
}

ui::EvUiWidget* Label(bool make) {
  ui::EvUiWidget* root = Root();
  if (!root) return nullptr;
  if (ui::EvUiWidgetContainer* children = root->GetChildren())
    for (ui::EvUiWidget* w : *children)
      if (w && w->getShortName() == kAreaNoticeLabelName) return w;
  if (!make) return nullptr;
  ui::EvUiWidget* label = nullptr;
  ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory();
  label = factory ? factory->CreateWidget(ui::UITYPE_LABEL, kAreaNoticeLabelName) : nullptr;
  if (!label) return nullptr;
  if (!root->AddChild(label)) {
    delete label;
    return nullptr;
  }
  label->SetRect(kLabelRect, false, true, true);
  label->SetTextAlign(ui::UIALIGN_CENTER);
  return label;
}

}  // namespace

void UiWorldAreaNotice(const char* text) {
  g_text = text ? text : "";
  g_remainingMs = AREA_NOTICE_MS;
  ++g_count;
  if (ui::EvUiWidget* label = Label(true)) {
    label->SetText(g_text.c_str());
    label->Show();
  }
}

void UiWorldAreaNoticeTick(uint32_t elapsedMs) {
  if (!g_remainingMs) return;
  g_remainingMs = elapsedMs >= g_remainingMs ? 0 : g_remainingMs - elapsedMs;
  if (g_remainingMs) return;
  g_text.clear();
  if (ui::EvUiWidget* label = Label(false)) label->Hide();
}

const std::string& GetUiWorldAreaNotice() { return g_text; }

int GetUiWorldAreaNoticeCount() { return g_count; }

ui::EvUiWidget* GetUiWorldAreaNoticeLabel() { return Label(false); }
