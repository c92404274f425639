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
  // The effect operations of the inspected figure; they work on this
  // window's own view, never on the character page's.
  int32_t AddEffect(const char* pcszEffName, int32_t loop, const char* link, int32_t param, bool replace,
                    const char* tag) {
    return m_role.AddEffect(pcszEffName, loop, link, param, replace, tag);
  }
  int32_t AddEquipEffect(CGameCreature* wearer, int32_t party, int32_t sex, const char* descriptor, const char* tag,
                         const SModel* pModel) {
    return m_role.AddEquipEffect(wearer, party, sex, descriptor, tag, pModel);
  }
  SEffectData GetEffect(const char* pcszEffName, int32_t id) { return m_role.GetEffect(pcszEffName, id); }
  int32_t RemoveEffect(const char* pcszEffName, int32_t id) { return m_role.RemoveEffect(pcszEffName, id); }
  int32_t RemoveEffectByTag(const char* tag) { return m_role.RemoveEffectByTag(tag); }
  void RenderEffects(ev_graph::EvgDevice* device, int32_t pass) { m_role.RenderEffects(device, pass); }
  // The creature whose equipment the window shows (its attributes are not
  // touched by what it wears); made on first use.
  CGameCreature* UseShowCreature();
  CGameCreature* m_pShowCreature = nullptr;

 private:
  CRoleView m_role{"CUiSeeEquipment", 80.0f, 1.2f, false};
  bool m_bSubscribed = false;
};
