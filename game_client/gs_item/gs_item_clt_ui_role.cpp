// The character page's figure of the player: rebuilt from scratch on every
// event that may change how the player looks, drawn inside the page's model
// view and turned with its two buttons.
#include "base/core/ev_base.h"
#include "graph/evg_graph.h"
#include "gs_item/gs_item_clt_ui.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"

bool CUiItem::ResetRole() {
  CGameUser* user = GetUser();
  if (!user) return false;
  m_role.DropFigure();
  if (ui::EvUiWidget* view = GetModelView()) m_role.SetCamera(view->GetRect());
  return m_role.Build(user);
}

bool CUiItem::DressRole(const SModel* pModel) {
  CGameUser* user = GetUser();
  return user && m_role.Dress(user, pModel);
}

void CUiItem::ResetRoleFor(CGameCreature* creature) {
  CGameUser* user = GetUser();
  if (creature && creature == user) ResetRole();
}

void CUiItem::OnSoulFlashEquiped(CGameCreature* creature, int32_t) { ResetRoleFor(creature); }
void CUiItem::OnSoulFlashUnequiped(CGameCreature* creature, int64_t, int32_t) { ResetRoleFor(creature); }
void CUiItem::OnSoulFlashChanged(CGameCreature* creature, int32_t) { ResetRoleFor(creature); }
void CUiItem::OnCreEnterScene(CGameCreature* creature, void*) { ResetRoleFor(creature); }
void CUiItem::OnCreModelChanged(CGameCreature* creature) { ResetRoleFor(creature); }
void CUiItem::OnCreatureDataChange(CGameCreature* creature) { ResetRoleFor(creature); }
void CUiItem::OnEquipmentItemEquiped(CGameCreature* creature, int32_t, int32_t) { ResetRoleFor(creature); }
void CUiItem::OnEquipmentItemUnequiped(CGameCreature* creature, int32_t, int64_t, int32_t) { ResetRoleFor(creature); }

void CUiItem::OnDrawRole(ui::EvUiWidget* sender, ui::SUiEvent*) {
  ui::EvUiWidget* view = sender ? sender : GetModelView();
  if (!view || ui::EvUiGetDesktop().GetState() != ui::EvUiDesktop::dsRun) return;
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  m_role.Draw(EvGraph_GetDevice(), view->GetRect(), screen);
}
