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

EV_OBJECT_IMPLEMENT(CUiSoul, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiSoulStoneCompose, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiGemmyPickOff, IUiGameWidget, 0, nullptr)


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
STANDIN_GAME_WIDGET_BODY(CUiSoul)
STANDIN_GAME_WIDGET_BODY(CUiSoulStoneCompose)
STANDIN_GAME_WIDGET_BODY(CUiGemmyPickOff)
#undef STANDIN_GAME_WIDGET_BODY


