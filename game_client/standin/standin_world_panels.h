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

// The character frames: player and target.
class CUiCharacter : public CGameObject {
  EV_OBJECT_DECLARE(CUiCharacter)
  STANDIN_PANEL_SWITCH

 public:
  bool Start();
  void Tick(uint32_t elapsedMs);
  void Exit();
  CGameCreature* GetTargetCreature() const { return m_pTarget; }
  void SetTargetCreature(CGameCreature* target) { m_pTarget = target; }
  // The pet frame's button; none in the shell.
  ui::EvUiWidget* GetPetButton() const { return nullptr; }

 private:
  CGameCreature* m_pTarget = nullptr;
};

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
STANDIN_GAME_WIDGET(CUiCharacterAttrib)
STANDIN_GAME_WIDGET(CUiPet)
STANDIN_GAME_WIDGET(CUiCtrlPet)
STANDIN_GAME_WIDGET(CUiSoul)
STANDIN_GAME_WIDGET(CUiSoulStoneCompose)
STANDIN_GAME_WIDGET(CUiGemmyPickOff)
#undef STANDIN_GAME_WIDGET

#undef STANDIN_PANEL_SWITCH

// The shells' per-frame calls of the last world-layer frame, in order (the
// character frames' tick starts a new frame).
std::vector<std::string>& StandInPanelFrame();
