#include "ui/ui_item_dialogs.h"

#include "gs_item/gs_item_clt.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/item_events.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CUiItemDialog, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiItemIdentify, CUiItemDialog, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiSeeEquipment, CUiItemDialog, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiItemEnchant, CUiItemDialog, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiSFBirth, CUiItemDialog, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiSFPractice, CUiItemDialog, 0, nullptr)

namespace {

bool DesktopRunning() { return ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun; }

// The frame's children by name, numbered runs written out.
std::vector<std::string> Under(const char* frame, std::initializer_list<const char*> children) {
  std::vector<std::string> paths{std::string("layWorld.") + frame};
  for (const char* child : children) paths.push_back(paths[0] + "." + child);
  return paths;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

void ShowProgress(bool on) {
  ui::EvUiWidget* progress = nullptr;
  if (!DesktopRunning() || !ui::EvUiGetDesktop().FindWidget("layWorld.SFProgress", &progress) || !progress) return;
  if (!on) progress->Hide();
  progress->Release();
}

}  // namespace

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

std::vector<std::string> CUiItemIdentify::Paths() const {
  return Under("frmBuild", {"Eye", "Progress", "btBuildLeft", "btBuildRight", "btCancel", "btOK"});
}

std::vector<std::string> CUiItemEnchant::Paths() const {
  return Under("frmMakeStone",
               {"btCancel", "btOK", "btStoneCenter1", "btStoneCenter2", "btStoneLeft", "btStoneRight", "lbMakeStoneTip"});
}

std::vector<std::string> CUiSFBirth::Paths() const {
  std::vector<std::string> paths = Under("frmSFBirth", {"Model", "btCancel", "btOK", "btPreview", "btSeed"});
  Append(paths, Under("SFProgress", {"DoWhat"}));
  return paths;
}

void CUiSFBirth::End() {
  m_dwStart = 0;
  ShowProgress(false);
}

std::vector<std::string> CUiSFPractice::Paths() const {
  std::vector<std::string> paths = Under("frmSFPractice", {"Model", "btCancel", "btOK", "btSeed", "btStone"});
  Append(paths, Under("SFProgress", {"DoWhat"}));
  return paths;
}

void CUiSFPractice::End(bool success, uint32_t nowSeconds) {
  if (success) m_dwLastPractice = nowSeconds;
  m_dwStart = 0;
  ShowProgress(false);
}
