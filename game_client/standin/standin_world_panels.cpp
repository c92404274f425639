#include "standin/standin_world_panels.h"

#include <algorithm>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "standin/standin_calls.h"
#include "standin/standin_world.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"

EV_OBJECT_IMPLEMENT(CUiCharacterAttrib, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiPet, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiCtrlPet, IUiGameWidget, 0, nullptr)


std::vector<std::string>& StandInPanelFrame() {
  static std::vector<std::string> s_frame;
  return s_frame;
}

namespace {

// Per-frame calls go to the frame list, not the call log, so a long run
// does not grow the log.
void Frame(const char* name) {
  if (StandInPanelFrame().size() < 64) StandInPanelFrame().push_back(name);
}

bool Start(const char* what, bool fail) {
  StandInCall("%s", what);
  return !fail;
}

}  // namespace



// ---- game-widget panels ------------------------------------------------------------

#define STANDIN_GAME_WIDGET_BODY(Class)                                    \
  bool Class::s_bFailInit = false;                                         \
  bool Class::Init() { return ::Start(#Class "::Init", s_bFailInit); }     \
  void Class::Show() { StandInCall(#Class "::Show"); }                     \
  void Class::Hide() { StandInCall(#Class "::Hide"); }                     \
  void Class::Uninit() { StandInCall(#Class "::Uninit"); }                 \
  void Class::Update(uint32_t) { Frame(#Class); }
STANDIN_GAME_WIDGET_BODY(CUiCharacterAttrib)
void CUiCharacterAttrib::RefreshIllusionPage() { StandInCall("CUiCharacterAttrib::RefreshIllusionPage"); }
STANDIN_GAME_WIDGET_BODY(CUiCtrlPet)
#undef STANDIN_GAME_WIDGET_BODY

bool CUiPet::s_bFailInit = false;
bool CUiPet::Init() { return ::Start("CUiPet::Init", s_bFailInit); }
void CUiPet::Show() {
  m_bShown = true;
  StandInCall("CUiPet::Show");
}
void CUiPet::Hide() {
  m_bShown = false;
  StandInCall("CUiPet::Hide");
}
void CUiPet::Uninit() { StandInCall("CUiPet::Uninit"); }
void CUiPet::Update(uint32_t) { Frame("CUiPet"); }
void CUiPet::SetPet(const SPetInfo* pet) { StandInCall("CUiPet::SetPet %s", pet ? "pet" : "none"); }
void CUiPet::SetStanceChecks(int32_t stance) { StandInCall("CUiPet::SetStanceChecks %d", stance); }
void CUiPet::SetSkillAuto(int32_t skillId, bool on) { StandInCall("CUiPet::SetSkillAuto %d %d", skillId, on ? 1 : 0); }

