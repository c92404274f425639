// The two pet bars beside the action bar. The command bar orders the
// player's combat pet (attack the target, return), sets its stance with two
// check buttons and shows up to five of its skills with cool-down cover,
// hint, auto-cast mark and key name; the same orders come from the key
// command "PetShortcut". The call bar releases and recalls the pet through
// the player's own pet skills. Both follow the action bar's background.
//
// Failure rule: Init binds its widgets by path and a missing one stops the
// start-up with the finder's assertion; later, a widget that was never bound
// is skipped, orders without a target object or a pet are not sent, and a
// slot index outside 0..4 is refused with a "GameUI" line.
#pragma once

#include <cstdint>
#include <string>

#include "shared/gs_npc/pet_info.h"
#include "shared/misc/game_object.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiCheckButton;
}  // namespace ui
class CSkillInstance;

enum { MAX_PET_SKILL_NUM = 5 };

// A skill button of the command bar. The slot keeps the skill's id rather
// than the pet's skill instance: the instance goes with the pet.
struct SPetSkillSlot {
  ui::EvUiWidget* button = nullptr;
  int32_t skillId = 0;  // 0: empty
  bool autoCast = false;
  float cover = 0.0f;  // the cool-down cover last written to the button
};

class CUiPet : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiPet)

 public:
  // Tests of the start-up order make the next Init fail.
  static bool s_bFailInit;
  typedef uint32_t (*Clock)();

  CUiPet();
  ~CUiPet() override;

  virtual bool Release();
  virtual void UpdateKeyText();

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override {}
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return IsShown(); }
  bool IsShown() const;
  // The world layer's names for Release and Tick.
  void Uninit() { Release(); }
  void Update(uint32_t elapsedMs) override { Tick(elapsedMs); }

  void Tick(uint32_t elapsedMs);
  void SetPet(const SPetInfo* pet);
  void SetSkillSlot(int idx, CSkillInstance* skill);
  void SetStanceChecks(int32_t stance);
  void SetSkillAuto(int32_t skillId, bool on);
  void UpdatePosition(const char* configName);

  // Orders and handlers.
  void OnAttack(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnReturn(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnDefence(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnPassive(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnSkillClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnSkillRightClickWidget(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnSkillHintWidget(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void Attack();
  void Return();
  void UseSkill(int idx);
  void OnSkillRightClick(int idx);
  void OnSkillHint(int idx);

  // Engine events.
  void Event_PetShortcut(int32_t phase, int32_t n);
  void Event_WindowSize(void* window, int32_t width, int32_t height);
  void Event_ConfigChange(const char* name);
  void Event_KeySettingChange();
  void Event_Nothing();

  const SPetInfo& GetPetInfo() const { return m_PetInfo; }
  const SPetSkillSlot& GetSlot(int idx) const { return m_aSkillSlots[idx]; }
  ui::EvUiWidget* GetFrame() const { return m_pFrame; }
  ui::EvUiWidget* GetAttackButton() const { return m_pAttack; }
  ui::EvUiWidget* GetReturnButton() const { return m_pReturn; }
  ui::EvUiCheckButton* GetDefenceCheck() const { return m_pDefence; }
  ui::EvUiCheckButton* GetPassiveCheck() const { return m_pPassive; }
  // The action bar's background both bars follow; null outside Init..Release.
  static ui::EvUiWidget* GetActionBarBackground();
  // The millisecond clock of the cool-down pass; tests set their own.
  static Clock SetClock(Clock clock);
  // The cover of a cool-down: remaining / length, 0 when over or the length
  // is 0 (never divided by), never below 0.
  static float CoverOf(uint32_t now, uint32_t end, int64_t length);

 private:
  bool ValidIndex(int idx, const char* op) const;
  void _TickSkillSlot(uint32_t now, SPetSkillSlot& slot);
  void SetSlotKeyText(int idx);
  int SlotOfWidget(ui::EvUiWidget* widget) const;

  SPetInfo m_PetInfo;
  ui::EvUiWidget* m_pFrame;
  ui::EvUiWidget* m_pAttack;
  ui::EvUiWidget* m_pReturn;
  ui::EvUiCheckButton* m_pDefence;
  ui::EvUiCheckButton* m_pPassive;
  SPetSkillSlot m_aSkillSlots[MAX_PET_SKILL_NUM];
  bool m_bStarted;
};

class CUiCtrlPet : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiCtrlPet)

 public:
  static bool s_bFailInit;

  CUiCtrlPet();
  ~CUiCtrlPet() override;

  virtual bool Release();

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override {}
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return IsShown(); }
  bool IsShown() const;
  void Uninit() { Release(); }

  void UpdatePosition(const char* configName);
  void OnRecall(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnRelease(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void Event_WindowSize(void* window, int32_t width, int32_t height);
  void Event_ConfigChange(const char* name);
  void Event_Nothing();

  ui::EvUiWidget* GetFrame() const { return m_pFrame; }
  ui::EvUiWidget* GetRecallButton() const { return m_pRecall; }
  ui::EvUiWidget* GetReleaseButton() const { return m_pRelease; }

 private:
  void UsePetSkill(int32_t skillId);

  ui::EvUiWidget* m_pFrame;
  ui::EvUiWidget* m_pRecall;
  ui::EvUiWidget* m_pRelease;
  bool m_bStarted;
};
