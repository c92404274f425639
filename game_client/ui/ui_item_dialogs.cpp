#include "ui/ui_item_dialogs.h"

#include "gs_item/gs_item_clt.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/item_events.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CUiItemDialog, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiSeeEquipment, CUiItemDialog, 0, nullptr)

CUiItemDialog::~CUiItemDialog() { ReleaseWidgets(); }

void CUiItemDialog::ReleaseWidgets() {
  for (ui::EvUiWidget*& widget : m_widgets)
    if (widget) widget->Release();
  m_widgets.clear();
  m_paths.clear();
}

bool CUiItemDialog::Init() {
  ReleaseWidgets();
  m_paths = Paths();
  for (const std::string& path : m_paths) {
    ui::EvUiWidget* widget = nullptr;
    UiFindWidget(path.c_str(), &widget);
    if (!widget) {
      ReleaseWidgets();
      return false;
    }
    m_widgets.push_back(widget);
  }
  if (ui::EvUiWidget* frame = GetFrame()) frame->Hide();
  return true;
}

ui::EvUiWidget* CUiItemDialog::GetWidget(const std::string& path) const {
  for (size_t i = 0; i < m_paths.size() && i < m_widgets.size(); ++i)
    if (m_paths[i] == path) return m_widgets[i];
  return nullptr;
}

void CUiItemDialog::Show() {
  if (ui::EvUiWidget* frame = GetFrame()) frame->ShowAndFocus();
}

void CUiItemDialog::Hide() {
  if (ui::EvUiWidget* frame = GetFrame()) frame->Hide();
}

bool CUiItemDialog::IsShown() const {
  ui::EvUiWidget* frame = GetFrame();
  return frame && frame->getVisible();
}
