// The skill book "layWorld.frmSkill": three tabs (combat, life, other), the
// learned combat and other skills on pages of twelve slots sorted by id and
// level, and the life skills on three rows with their experience. A slot's
// click uses the skill, its drag carries the skill to the action bar and its
// hint is the skill's; each frame shades the visible slots by their
// remaining cool-down, and a hint shown over a slot is rebuilt every second
// so that its cool-down counts down.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiCheckButton;
}  // namespace ui
class CGameCreature;
class CSkillInstance;
struct SDragSlot;

class CUiSkill : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiSkill)

 public:
  enum { SLOTS = 12, LIFE_ROWS = 3, TIMER_HINT = 211, HINT_MS = 1000, SKILL_ID_DECOMPOSE = 18 };
  enum : uint32_t { SLOT_NAME_COLOUR = 0xFFFFFF00u };
  typedef std::pair<uint32_t, int32_t> Entry;  // skill id, level shown

  CUiSkill();
  ~CUiSkill() override;

  using IUiGameWidget::Init;
  // Binds the widgets, handlers and events; false (with a line) when a widget
  // of the layout is missing.
  bool Init() override;
  void Refresh() override;
  // A refresh that turns to the page holding the skill and makes its slot
  // flicker.
  void RefreshToSkill(uint32_t skillId);
  void Show() override;
  void Hide() override;
  bool IsShown() const;
  bool IsVisible() const override { return IsShown(); }
  void SelectTab(ui::EvUiWidget* tab);
  // Per frame: the cool-down shades of the visible slots.
  void Update(uint32_t elapsedMs) override;
  void OnTimer(int32_t id) override;
  // The slot's learned skill and the level its entry shows; null beyond the
  // entries.
  CSkillInstance* GetSlotSkill(ui::EvUiWidget* slot, int32_t* level);
  // The record a dragged skill carries.
  static SDragSlot DragRecord(uint32_t skillId, int32_t level);
  // The cool-down fraction (0..1) of a learned skill of the user at `now`.
  static double CoolDownFraction(CSkillInstance* skill, uint32_t now);

  // Widget handlers.
  void OnSlotClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotDragOut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLifeClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLifeDragOut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLifeHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLifeRemove(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLifeRemoveConfirmed(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPageUp(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPageDown(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTab(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // Engine events.
  void OnToggleSkill(int32_t value);
  // The attack command (key up 2, a panel 4, a click on a hostile creature
  // 5): the basic attack on the selected creature.
  void OnAttackTarget(int32_t trigger);
  // Clicks that complete a ground-targeted (cursor 7) or creature-targeted
  // (cursor 14) skill; a right click cancels both.
  void OnMouse(int32_t kind, int32_t targetType, void* target);
  // The attack cursor over a creature the player may attack.
  void OnMouseMoveOnCre(CGameCreature* creature);
  void OnMouseMoveLeaveCre(CGameCreature* creature);
  // Item use waits while a skill of the creature is in use.
  void OnSkillUseBegin(CGameCreature* creature, uint32_t skillId, void* target);
  void OnSkillUseEnd(CGameCreature* creature, uint32_t skillId, int32_t result, void* target);

  const std::vector<Entry>& GetEntries() const { return m_entries; }
  int GetPage() const { return m_page; }
  const std::vector<uint32_t>& GetLifeSkills() const { return m_lifeSkills; }
  ui::EvUiWidget* GetFrame() const { return m_pFrame; }
  ui::EvUiWidget* GetSlot(int i) const { return i >= 0 && i < SLOTS ? m_apSlots[i] : nullptr; }
  ui::EvUiWidget* GetSlotName(int i) const { return i >= 0 && i < SLOTS ? m_apNames[i] : nullptr; }
  ui::EvUiWidget* GetSlotLevel(int i) const { return i >= 0 && i < SLOTS ? m_apLevels[i] : nullptr; }
  ui::EvUiWidget* GetPageLabel() const { return m_pPage; }
  ui::EvUiWidget* GetLifeRow(int i) const { return i >= 0 && i < LIFE_ROWS ? m_aLife[i].row : nullptr; }
  ui::EvUiWidget* GetLifeIcon(int i) const { return i >= 0 && i < LIFE_ROWS ? m_aLife[i].icon : nullptr; }
  ui::EvUiWidget* GetLifeExp(int i) const { return i >= 0 && i < LIFE_ROWS ? m_aLife[i].exp : nullptr; }
  ui::EvUiWidget* GetLifeRemove(int i) const { return i >= 0 && i < LIFE_ROWS ? m_aLife[i].remove : nullptr; }
  ui::EvUiCheckButton* GetTab(int i) const;
  ui::EvUiWidget* GetTabWidget(int i) const { return i >= 0 && i < 3 ? m_apTabs[i] : nullptr; }
  ui::EvUiWidget* GetContainer() const { return m_pContainer; }
  ui::EvUiWidget* GetLifePage() const { return m_pLifePage; }

 private:
  struct SLifeRow {
    ui::EvUiWidget* row = nullptr;
    ui::EvUiWidget* icon = nullptr;
    ui::EvUiWidget* name = nullptr;
    ui::EvUiWidget* desc = nullptr;
    ui::EvUiWidget* exp = nullptr;
    ui::EvUiWidget* remove = nullptr;
  };
  void Release();
  void BuildEntries();
  int LastPage() const { return static_cast<int>(m_entries.size()) / SLOTS; }
  void ClampPage();
  void RefreshBook(bool toSkill, uint32_t skillId);
  void RefreshLife();
  int SlotIndex(const ui::EvUiWidget* w) const;
  int LifeIndex(const ui::EvUiWidget* w, bool removeButton) const;
  CSkillInstance* LifeSkill(int i, int32_t* level) const;
  void GiveFlicker(ui::EvUiWidget* w);
  // While a ground skill waits for its point: the cursor says whether the
  // point under it lies in the skill's range.
  void UpdateGroundCursor();

  std::vector<Entry> m_entries;
  int m_page;
  std::vector<uint32_t> m_lifeSkills;
  ui::EvUiWidget* m_pFrame;
  ui::EvUiWidget* m_pContainer;
  ui::EvUiWidget* m_apSlots[SLOTS];
  ui::EvUiWidget* m_apNames[SLOTS];
  ui::EvUiWidget* m_apLevels[SLOTS];
  ui::EvUiWidget* m_pHeadIcon;
  ui::EvUiWidget* m_pPage;
  ui::EvUiWidget* m_pPageUp;
  ui::EvUiWidget* m_pPageDown;
  ui::EvUiWidget* m_apTabs[3];
  ui::EvUiWidget* m_pLifePage;
  SLifeRow m_aLife[LIFE_ROWS];
  bool m_bSubscribed;
};
