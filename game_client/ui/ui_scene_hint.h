// The hover hint of the 3-D scene: while the pointer rests on a creature,
// the top-level box "edtSceneHintEdit" shows its name, level and party, a
// player's faction, and for an NPC the local player's progress on the tasks
// that concern it. It also makes the big centred label "labEnterNewScene"
// on which the entry into a new scene is announced (others write its text).
//
// Failure rule: a missing hint box raises the widget finder's assertion; a
// hovered creature that is gone, or no local player, shows nothing.
#pragma once

#include <cstdint>
#include <string>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiEditBox;
class EvUiRichText;
}  // namespace ui
class CGameCreature;

class CUiSceneHint : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiSceneHint)

 public:
  enum : uint32_t {
    COLOR_NAME = 0xFF00FF00u,
    COLOR_LEVEL = 0xFFE0E0E0u,
    COLOR_SAME_FACTION = 0xFF00FF00u,
    COLOR_OTHER_FACTION = 0xFFDD2222u,
    COLOR_TASK = 0xFFBC681Eu,
    COLOR_TASK_LINE = 0xFFFFFF00u,
    COLOR_SCENE_LABEL = 0xFF09FF11u,
  };
  // The level line is cut to this many bytes.
  enum { LEVEL_TEXT_LIMIT = 1024 };

  CUiSceneHint();
  ~CUiSceneHint() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  // Gives the two widgets back; the label stays on the desktop.
  virtual void Uninit();

  void OnMouseMoveOnCre(void* creature);
  void OnMouseMoveLeaveCre(void* creature);

  // The hint's lines for the creature as the viewer sees it.
  static void BuildHint(CGameCreature* creature, CGameCreature* viewer, ui::EvUiRichText* doc);

  ui::EvUiEditBox* GetHintBox() const { return m_pHintBox; }
  ui::EvUiWidget* GetSceneLabel() const { return m_pSceneLabel; }

 private:
  ui::EvUiEditBox* m_pHintBox;
  ui::EvUiWidget* m_pSceneLabel;
  std::string m_strShownFor;  // the hovered creature's name, for the log
};

// Whether self may see the target's level: not above 99, and not for a
// creature of another faction more than 9 levels above self that is a
// player or hostile to self.
bool CanSeeLevel(CGameCreature* self, CGameCreature* target);
