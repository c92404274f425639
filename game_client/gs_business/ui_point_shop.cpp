#include "gs_business/ui_point_shop.h"

#include "gs_item/gs_item_clt.h"
#include "shared/gs_item/item_class.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"

EV_OBJECT_IMPLEMENT(CUiPointShop, IUiGameWidget, 0, nullptr)

namespace {

enum { TYPE_FASHION = 52, TYPE_MOUNT = 50, TYPE_SOUL_FLASH = 19, TYPE_WINGS = 67, USE_EQUIP = 1 };

bool DesktopRunning() { return ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun; }

}  // namespace

std::vector<const SCreateItem*> PickPreviewRecords(const SPointGoods& goods) {
  CGsItemClt* items = FindGsItemClt();
  auto classOf = [items](const SCreateItem& r) { return items ? items->FindItemClass(r.itemId) : nullptr; };
  const SCreateItem* last50 = nullptr;
  bool wearable = false;
  for (const SCreateItem& r : goods.items) {
    const CItemClass* c = classOf(r);
    if (!c) continue;
    if (c->m_Type == TYPE_FASHION) return {&r};
    if (c->m_Type == TYPE_MOUNT) last50 = &r;
    if (c->m_UseType == USE_EQUIP || c->m_Type == TYPE_SOUL_FLASH || c->m_Type == TYPE_WINGS) wearable = true;
  }
  if (last50) return {last50};
  std::vector<const SCreateItem*> all;
  if (wearable)
    for (const SCreateItem& r : goods.items) all.push_back(&r);
  return all;
}

CUiPointShop::~CUiPointShop() { ReleaseWidgets(); }

void CUiPointShop::ReleaseWidgets() {
  const bool alive = DesktopRunning();
  for (ui::EvUiWidget** w : {&m_pFrame, &m_pPreview, &m_pRotateLeft, &m_pRotateRight}) {
    if (*w && alive) (*w)->Release();
    *w = nullptr;
  }
}

bool CUiPointShop::Init() {
  ReleaseWidgets();
  if (!UiFindWidget("layWorld.frmPointShop", &m_pFrame) || !UiFindWidget("layWorld.frmPointShop.Mvpreview", &m_pPreview) ||
      !UiFindWidget("layWorld.frmPointShop.Mvrotateleft", &m_pRotateLeft) ||
      !UiFindWidget("layWorld.frmPointShop.MvrotateRight", &m_pRotateRight))
    return false;
  m_pFrame->Hide();
  return true;
}

void CUiPointShop::Show() {
  if (m_pFrame) m_pFrame->ShowAndFocus();
}

void CUiPointShop::Hide() {
  if (m_pFrame) m_pFrame->Hide();
}

bool CUiPointShop::IsVisible() const { return m_pFrame && m_pFrame->getVisible(); }

void CUiPointShop::Open() {
  m_previewed.clear();
  Show();
}

void CUiPointShop::SelectGoods(const SPointGoods& goods) {
  m_previewed.clear();
  for (const SCreateItem* r : PickPreviewRecords(goods)) m_previewed.push_back(*r);
}
