// Shells of the panels the world layer owns and starts until their own
// subsystems replace them: the character, settings and action-bar panels.
// Each keeps the name and the operations the world layer calls, writes each
// call to the stand-in call log, and starts with true unless its fail switch
// is set (for tests of the start-up order).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/misc/game_object.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"
#include "ui/ui_help.h"

namespace ui {
class EvUiWidget;
class EvUiEditBox;
class EvUiListBox;
}  // namespace ui
class CGameCreature;
class UiLayerWorld;

// A panel's fail switch: its next start fails.
#define STANDIN_PANEL_SWITCH \
 public:                     \
  static bool s_bFailInit;

// The panels that are game widgets: Init with its fail switch, Show, Hide,
// Uninit and, where the world layer calls one, a per-frame update.
#define STANDIN_GAME_WIDGET(Class)                         \
  class Class : public ui::IUiEventReceiver, public IUiGameWidget { \
    EV_OBJECT_DECLARE(Class)                               \
    STANDIN_PANEL_SWITCH                                   \
                                                           \
   public:                                                 \
    using IUiGameWidget::Init;                             \
    bool Init() override;                                  \
    void Show() override;                                  \
    void Hide() override;                                  \
    virtual void Uninit();                                 \
    void Update(uint32_t elapsedMs) override;              \
  };
STANDIN_GAME_WIDGET(CUiCtrlPet)
#undef STANDIN_GAME_WIDGET

// The attribute panel also hears that the player's illusion fields changed.
class CUiCharacterAttrib : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiCharacterAttrib)
  STANDIN_PANEL_SWITCH

 public:
  using IUiGameWidget::Init;
  bool Init() override;
  void Show() override;
  void Hide() override;
  virtual void Uninit();
  void Update(uint32_t elapsedMs) override;
  void RefreshIllusionPage();
};

// The pet bar also keeps what the pet client gives it: the pet, the stance
// checks and the auto-cast marks, each written to the call log.
struct SPetInfo;
class CUiPet : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiPet)
  STANDIN_PANEL_SWITCH

 public:
  using IUiGameWidget::Init;
  bool Init() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return m_bShown; }
  virtual void Uninit();
  void Update(uint32_t elapsedMs) override;
  void SetPet(const SPetInfo* pet);
  void SetStanceChecks(int32_t stance);
  void SetSkillAuto(int32_t skillId, bool on);

 private:
  bool m_bShown = false;
};

#undef STANDIN_PANEL_SWITCH

// The shells' per-frame calls in order, at most 64; whoever reads one frame
// empties the list first.
std::vector<std::string>& StandInPanelFrame();
