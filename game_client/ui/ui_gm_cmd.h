// The GM command window of the world layer: buttons gm0 to gm255 whose
// commands come from the table "GmUiBtns" of "gm/gm.lua"; a button sends its
// command as a chat line on channel 1. It stays hidden until the server asks
// for it ("s2cev_show_gm_ui"). Every creature's pop-up menu gets the
// "SeeData" entry (offered as the menu table's row allows), which asks the
// server to observe the creature (1122); every hiding of the observer window
// stops the observation (1123). While the observer window is shown, each of
// its drawings writes the observed record as text in columns, the sections
// its six switches choose.
//
// Failure rule: a missing "gm/gm.lua" leaves the buttons without commands
// silently; one that does not run logs
// "[CUiGmCmd::LoadGmCmds] Load Script %s Error"; a table entry without a
// "cmd" text sends an empty command. Buttons are bound up to the first
// missing name.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "shared/misc/game_object.h"
#include "ui/evui_event.h"

namespace ui {
class EvUiWidget;
class EvUiCheckButton;
class IUiFontManager;
struct SUiRect;
}  // namespace ui
struct SPopmenuObject;
struct SObserveData;
class UiLayerWorld;

class CUiGmCmd : public ui::IUiEventReceiver, public CGameObject {
  EV_OBJECT_DECLARE(CUiGmCmd)

 public:
  enum { BUTTONS = 256, MSG_OBSERVE = 1122, MSG_STOP_OBSERVE = 1123 };
  enum Switch { OB_ATTRIB, OB_SKILL, OB_ITEM, OB_TASK, OB_NPC, OB_HISTORY, OB_COUNT };

  CUiGmCmd();
  ~CUiGmCmd() override;

  using CGameObject::Init;
  virtual bool Init(UiLayerWorld* world);
  virtual bool Uninit();
  virtual bool IsShown() const;
  void LoadGmCmds();

  void OnGmButtonClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPopmenuAddItem(void* object);
  void OnPopmeu_SeeData(SPopmenuObject* object, int32_t mode, const std::string& text);
  void OnObserverHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // The observer window's drawing: the record in the checked sections.
  void OnObserverDraw(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // One drawing pass of the record inside the window rectangle, the
  // sections on whose switch is set, then the fonts' flush.
  static void DrawObserve(const SObserveData& data, const ui::SUiRect& window, const bool sections[OB_COUNT],
                          ui::IUiFontManager* fonts);

  ui::EvUiWidget* GetForm() const { return m_pGmForm; }
  ui::EvUiWidget* GetObserverForm() const { return m_pObserverForm; }
  ui::EvUiCheckButton* GetSwitch(Switch s) const { return m_apSwitches[s]; }
  ui::EvUiWidget* GetButton(int index) const { return index >= 0 && index < BUTTONS ? m_apButtons[index] : nullptr; }
  const std::unordered_map<int32_t, std::string>& GetCommands() const { return m_commands; }

 private:
  ui::EvUiWidget* m_pGmForm;
  std::unordered_map<int32_t, std::string> m_commands;
  ui::EvUiWidget* m_pObserverForm;
  ui::EvUiCheckButton* m_apSwitches[OB_COUNT];
  ui::EvUiWidget* m_apButtons[BUTTONS];
  UiLayerWorld* m_pWorld;
};

// The world layer's observer window: shown and focused unless it is
// visible already (observe data arrived), its visibility, and hidden (which
// stops the observation). Nothing without a world layer.
void UiWorldShowObserve();
bool UiWorldIsObserveVisible();
void UiWorldHideObserve();

// The misc client's answer to "s2cev_show_gm_ui": the GM command window of
// the world layer shown and focused.
void OnShowGmUi();
