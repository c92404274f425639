// The pet panel: the pet list "layWorld.frPetui" (the carried pet, up to
// three stored pets, store or carry, release) and the all-pets form
// "layWorld.frmAllPet" with its three tabs over the small-pet page, the
// guild spirit page and the combat-pet page. The pet client makes the
// panel and the small and combat pages; the guild client makes the guild
// page. Every page reads the pet client's records and the pet creatures.
//
// Failure rule: a widget missing from the layout is logged when the page
// starts and skipped afterwards; a refresh without the player, a record or
// a creature empties or keeps its widgets as it says, never more. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiProgressBar;
}  // namespace ui
struct SPetInfo;
class CGameNpc;
class CBuffInstance;
class CSkillInstance;

// The common base of the panel and its pages: each operation does nothing.
class CUiPetBaseView : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiPetBaseView)

 public:
  ~CUiPetBaseView() override {}
  virtual bool Uninit() { return false; }
  using IUiGameWidget::Init;
  bool Init() override { return false; }
  // Refresh is the page's refresh when it is shown.
  void Refresh() override {}
  void RefreshIfShown() { Refresh(); }
  void Show() override {}
  void Hide() override {}
  bool IsVisible() const override { return false; }
};

class CUiPetView : public CUiPetBaseView {
  EV_OBJECT_DECLARE(CUiPetView)

 public:
  enum { STORED_ROWS = 3, TABS = 3 };
  CUiPetView();
  ~CUiPetView() override;

  bool Uninit() override;
  bool Init() override;
  // The list's refresh when the list is shown.
  void Refresh() override;
  void Show() override;
  void Hide() override;
  // Whether the all-pets form is open (not the list).
  bool IsVisible() const override;

  void RefreshList();
  void RefreshPetTabs(IUiGameWidget* page);
  void SelectTab(ui::EvUiWidget* tab);
  void HideAllPetForm();
  // The pet client's refresh: optionally forgetting the selected button.
  void RefreshEntry(bool resetSelection);

  void SetViewedCreature(uint32_t id) { m_dwViewed = id; }
  uint32_t GetViewedCreature() const { return m_dwViewed; }
  int32_t GetCarriedId() const { return m_nCarriedId; }
  int32_t GetSelectedId() const { return m_nSelectedId; }
  int32_t GetSelectionKind() const { return m_nSelectionKind; }
  int32_t GetSelectedButton() const { return m_nSelectedButton; }
  const std::vector<int32_t>& GetStoredIds() const { return m_storedIds; }
  ui::EvUiWidget* GetListForm() const { return m_pList; }
  ui::EvUiWidget* GetPortrait() const { return m_pPortrait; }
  ui::EvUiWidget* GetAllForm() const { return m_pAll; }
  ui::EvUiWidget* GetTab(int place) const { return place >= 0 && place < TABS ? m_apTab[place] : nullptr; }
  ui::EvUiWidget* GetCurrentTab() const { return m_pCurrentTab; }
  ui::EvUiWidget* GetSaveButton() const { return m_pSave; }
  ui::EvUiWidget* GetFreeButton() const { return m_pFree; }
  ui::EvUiWidget* GetCarriedButton() const { return m_pCarried; }
  ui::EvUiWidget* GetStoredButton(int row) const { return row >= 0 && row < STORED_ROWS ? m_apStored[row] : nullptr; }
  ui::EvUiWidget* GetStoredName(int row) const { return row >= 0 && row < STORED_ROWS ? m_apStoredName[row] : nullptr; }

  // Handlers.
  void OnListHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCarriedClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnStoredClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSaveClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFreeClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFreeOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTabClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCreLeaveWorld(void* creature);

  void SelectCarried();
  void SelectStored(int row);  // 1 to 3

 private:
  void ClearSelection();
  void Highlight(ui::EvUiWidget* button);
  void ClearBackgrounds();

  ui::EvUiWidget* m_pList;
  ui::EvUiWidget* m_pPortrait;
  ui::EvUiWidget* m_pPlayerName;
  ui::EvUiWidget* m_pCarried;
  ui::EvUiWidget* m_pCarriedName;
  ui::EvUiWidget* m_pCarriedLevel;
  ui::EvUiWidget* m_pCarriedHp;
  ui::EvUiWidget* m_pCarriedMp;
  ui::EvUiWidget* m_apStored[STORED_ROWS];
  ui::EvUiWidget* m_apStoredName[STORED_ROWS];
  ui::EvUiWidget* m_apStoredLevel[STORED_ROWS];
  ui::EvUiWidget* m_apStoredHp[STORED_ROWS];
  ui::EvUiWidget* m_apStoredMp[STORED_ROWS];
  ui::EvUiWidget* m_pSave;
  ui::EvUiWidget* m_pFree;
  ui::EvUiWidget* m_pClose;
  ui::EvUiWidget* m_pAll;
  ui::EvUiWidget* m_apTab[TABS];
  // Each tab's page; kept here rather than in a 32-bit widget value.
  IUiGameWidget* m_tabPages[TABS];
  ui::EvUiWidget* m_pCurrentTab;
  int32_t m_nCarriedId;
  std::vector<int32_t> m_storedIds;
  int32_t m_nSelectedId;
  int32_t m_nSelectionKind;
  int32_t m_nSelectedButton;
  uint32_t m_dwViewed;
  bool m_bSubscribed;
};

class CUiSmallPetView : public CUiPetBaseView {
  EV_OBJECT_DECLARE(CUiSmallPetView)

 public:
  enum { ATTRIBUTES = 5, SKILLS = 5 };
  CUiSmallPetView();
  ~CUiSmallPetView() override;

  bool Uninit() override;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  // The renames a small pet has.
  enum { SMALL_PET_RENAMES = 3 };

  void RefreshFromRecord(const SPetInfo* record);
  void RefreshFromCreature();
  ui::EvUiProgressBar* GetExperience() const { return m_pExp; }
  // Puts a buff instance (taken) into place 0..4, or clears the place.
  void SetSkillButton(int idx, CBuffInstance* buff);
  // Releases the five buff instances.
  void ReleaseSkills();
  int32_t GetSkillBuffId(int idx) const { return idx >= 0 && idx < SKILLS ? m_aSkillBuffId[idx] : 0; }
  ui::EvUiWidget* GetSkillButton(int idx) const { return idx >= 0 && idx < SKILLS ? m_apSkill[idx] : nullptr; }
  void OnSkillHint(ui::EvUiWidget* sender, ui::SUiEvent* event);

  uint16_t GetFoodId() const { return m_wFoodId; }
  void SetFoodId(uint16_t id);
  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiWidget* GetName() const { return m_pName; }
  ui::EvUiWidget* GetLevel() const { return m_pLevel; }
  ui::EvUiProgressBar* GetHappy() const { return m_pHappy; }
  ui::EvUiWidget* GetRenameButton() const { return m_pRename; }
  ui::EvUiWidget* GetRenamesLeft() const { return m_pRenamesLeft; }
  ui::EvUiWidget* GetFeedCheck() const { return m_pFeed; }
  ui::EvUiWidget* GetPoints() const { return m_pPoints; }
  ui::EvUiWidget* GetAttribute(int i) const { return i >= 0 && i < ATTRIBUTES ? m_apAttr[i] : nullptr; }
  ui::EvUiWidget* GetAddPoint(int i) const { return i >= 0 && i < ATTRIBUTES ? m_apAdd[i] : nullptr; }

  void OnFormShow(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFormHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAddPoint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRename(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRenameOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFeedClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRecalled(void* creature);

 private:
  bool SetExperience(int32_t level, int32_t experience);

  ui::EvUiWidget* m_pForm;
  ui::EvUiWidget* m_pName;
  ui::EvUiWidget* m_pLevel;
  ui::EvUiProgressBar* m_pHappy;
  ui::EvUiProgressBar* m_pExp;
  ui::EvUiWidget* m_pPoints;
  ui::EvUiWidget* m_apAttr[ATTRIBUTES];
  ui::EvUiWidget* m_apAdd[ATTRIBUTES];
  ui::EvUiWidget* m_pSkills;
  ui::EvUiWidget* m_apSkill[SKILLS];
  int32_t m_aSkillBuffId[SKILLS];
  CBuffInstance* m_apSkillBuff[SKILLS];  // owned
  ui::EvUiWidget* m_pRename;
  ui::EvUiWidget* m_pRenamesLeft;
  ui::EvUiWidget* m_pFeed;
  uint16_t m_wFoodId;
  bool m_bSubscribed;
  bool m_bHiding;
};

class CUiCombatPetView : public CUiPetBaseView {
  EV_OBJECT_DECLARE(CUiCombatPetView)

 public:
  enum { SKILLS = 5 };
  CUiCombatPetView();
  ~CUiCombatPetView() override;

  bool Uninit() override;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  void RefreshCombat();
  // Shows a skill of the pet in place 0..4 (places above 4 are ignored), or
  // clears the place.
  void SetSkillButton(int idx, CSkillInstance* skill);
  // The skill id shown in a place, 0 for none. The page keeps ids: the
  // pet's skill instances go with the pet.
  int32_t GetSkillId(int idx) const { return idx >= 0 && idx < SKILLS ? m_aSkillId[idx] : 0; }
  ui::EvUiWidget* GetSkillButton(int idx) const { return idx >= 0 && idx < SKILLS ? m_apSkill[idx] : nullptr; }
  ui::EvUiWidget* GetDamage() const { return m_pDamage; }
  void OnSkillHint(ui::EvUiWidget* sender, ui::SUiEvent* event);

  uint16_t GetFoodId() const { return m_wFoodId; }
  void SetFoodId(uint16_t id);
  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiWidget* GetName() const { return m_pName; }
  ui::EvUiProgressBar* GetExp() const { return m_pExp; }
  ui::EvUiProgressBar* GetHp() const { return m_pHp; }
  ui::EvUiProgressBar* GetEnjoy() const { return m_pEnjoy; }
  ui::EvUiProgressBar* GetClose() const { return m_pClose; }
  ui::EvUiWidget* GetArmor() const { return m_pArmor; }
  ui::EvUiWidget* GetLikes() const { return m_pLikes; }
  ui::EvUiWidget* GetFeedCheck() const { return m_pFeed; }

  void OnFeedClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRecalled(void* creature);

 private:
  ui::EvUiWidget* m_pForm;
  ui::EvUiWidget* m_pName;
  ui::EvUiProgressBar* m_pExp;
  ui::EvUiProgressBar* m_pHp;
  ui::EvUiProgressBar* m_pEnjoy;
  ui::EvUiProgressBar* m_pClose;
  ui::EvUiWidget* m_pDamage;
  ui::EvUiWidget* m_pArmor;
  ui::EvUiWidget* m_pLikes;
  ui::EvUiWidget* m_pSkills;
  ui::EvUiWidget* m_apSkill[SKILLS];
  int32_t m_aSkillId[SKILLS];
  ui::EvUiWidget* m_pFeed;
  uint16_t m_wFoodId;
  bool m_bSubscribed;
};

// The checked state of a check button (false for another widget).
bool PetViewIsChecked(const ui::EvUiWidget* widget);
void PetViewSetChecked(ui::EvUiWidget* widget, bool checked);
