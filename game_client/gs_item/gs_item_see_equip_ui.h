// The inspection window "layWorld.frmItemlook": another player's worn items
// and figure, as the server answers "cev_item_see_equipment".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gs_item/gs_item_clt_ui_role_view.h"
#include "gs_item/gs_item_dialogs_ui.h"

class CGameCreature;
struct SModel;

// Another player's equipment: 13 part buttons and the player's figure
// dressed in what the server sent, in its own model view. It closes when
// the inspected player leaves the world.
class CUiSeeEquipment : public CUiItemDialog {
  EV_OBJECT_DECLARE(CUiSeeEquipment)

 public:
  enum { PARTS = 13, LEFT = 150, TOP = 200 };
  ~CUiSeeEquipment() override;
  std::vector<std::string> Paths() const override;
  bool Init() override;
  void Show() override;
  void Hide() override;
  void Update(uint32_t elapsedMs) override;
  void RefreshSlots();
  void RefreshSlot(int part);
  bool ResetRole();
  bool DressRole(CGameCreature* creature, const SModel* pModel);
  void OnDrawRole(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCreLeaveWorld(CGameCreature* creature);
  ui::EvUiWidget* GetPartButton(int part) const;
  ui::EvUiWidget* GetModelView() const;
  CRoleView& GetRoleView() { return m_role; }
  // The creature whose equipment the window shows (its attributes are not
  // touched by what it wears); made on first use.
  CGameCreature* UseShowCreature();
  CGameCreature* m_pShowCreature = nullptr;

 private:
  CRoleView m_role{"CUiSeeEquipment", 80.0f, 1.2f, false};
  bool m_bSubscribed = false;
};
