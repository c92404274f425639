#include "gs_business/ui_point_shop.h"

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "gs_business/gs_business_clt.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_clt_ui.h"
#include "shared/gs_business/business_events.h"
#include "shared/gs_business/business_rule.h"
#include "shared/gs_item/item_class.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_main.h"

EV_OBJECT_IMPLEMENT(CUiPointShop, IUiGameWidget, 0, nullptr)

namespace {

enum { TYPE_FASHION = 52, TYPE_MOUNT = 50, TYPE_SOUL_FLASH = 19, TYPE_WINGS = 67, USE_EQUIP = 1 };

CUiItem* Inventory() {
  CGsItemClt* items = GetGsItemClt();
  return items ? items->GetUiItem() : nullptr;
}

const char kPointShop[] = "layWorld.frmPointShop";

}  // namespace

std::vector<const SCreateItem*> PickPreviewRecords(const SPointGoods& goods) {
  CGsItemClt* items = GetGsItemClt();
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
  for (ui::EvUiWidget** w : {&m_pFrame, &m_pPreview, &m_pRotateLeft, &m_pRotateRight, &m_pPoints, &m_pBuy, &m_pClose}) {
    if (*w && alive) (*w)->Release();
    *w = nullptr;
  }
  for (ui::EvUiWidget*& button : m_apGoods) {
    if (button && alive) button->Release();
    button = nullptr;
  }
}

bool CUiPointShop::Init() {
  ReleaseWidgets();
  if (!UiFindWidget("layWorld.frmPointShop", &m_pFrame) || !UiFindWidget("layWorld.frmPointShop.Mvpreview", &m_pPreview) ||
      !UiFindWidget("layWorld.frmPointShop.Mvrotateleft", &m_pRotateLeft) ||
      !UiFindWidget("layWorld.frmPointShop.MvrotateRight", &m_pRotateRight))
    return false;
  const std::string base = std::string(kPointShop) + ".";
  for (int i = 0; i < GOODS; ++i) {
    if (!UiFindWidget((base + "btnGoods" + std::to_string(i)).c_str(), &m_apGoods[i])) return false;
    m_apGoods[i]->m_OnLClick.Add(ui::UiHandler(&CUiPointShop::OnGoodsClick, this));
  }
  if (!UiFindWidget((base + "lbPoints").c_str(), &m_pPoints) || !UiFindWidget((base + "btnBuy").c_str(), &m_pBuy) ||
      !UiFindWidget((base + "btnClose").c_str(), &m_pClose))
    return false;
  m_pBuy->m_OnLClick.Add(ui::UiHandler(&CUiPointShop::OnBuyClick, this));
  m_pClose->m_OnLClick.Add(ui::UiHandler(&CUiPointShop::OnCloseClick, this));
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
  if (CUiItem* inventory = Inventory()) inventory->ClearPreview();
  Show();
}

void CUiPointShop::SelectGoods(const SPointGoods& goods) {
  m_previewed.clear();
  CUiItem* inventory = Inventory();
  if (inventory) inventory->ClearPreview();
  for (const SCreateItem* r : PickPreviewRecords(goods)) {
    m_previewed.push_back(*r);
    if (inventory) inventory->PreviewItemRecord(r);
  }
}

void CUiPointShop::SetGoods(const std::vector<SPointGoods>& goods) {
  m_goods = goods;
  m_selected = -1;
  RefreshGoods();
}

bool CUiPointShop::UpdateGoods(const SPointGoods& goods) {
  for (SPointGoods& listed : m_goods)
    if (listed.index == goods.index) {
      listed = goods;
      RefreshGoods();
      return true;
    }
  return false;
}

void CUiPointShop::RefreshGoods() {
  for (int i = 0; i < GOODS; ++i) {
    ui::EvUiWidget* button = m_apGoods[i];
    if (!button) continue;
    if (static_cast<size_t>(i) < m_goods.size()) {
      UiSetForegroundImageWithMargins(button, m_goods[static_cast<size_t>(i)].GetDisplayIcon().c_str());
      button->Show();
    } else {
      button->SetForegroundImageObject(nullptr);
      button->Hide();
    }
  }
}

bool CUiPointShop::SelectIndex(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_goods.size()) return false;
  m_selected = index;
  SelectGoods(m_goods[static_cast<size_t>(index)]);
  return true;
}

void CUiPointShop::SetPoints(int32_t points, int32_t boundPoints) {
  m_points = points;
  m_boundPoints = boundPoints;
  if (m_pPoints) m_pPoints->SetTextString(std::to_string(points));
}

int32_t CUiPointShop::PriceOf(const SPointGoods& goods, float shopDiscount) {
  return static_cast<int32_t>(CBusinessRule::GetPointPrice(goods, shopDiscount));
}

bool CUiPointShop::Buy() {
  CGameSystemBusinessClt* system = FindGsBusinessClt();
  ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (!system || m_selected < 0 || static_cast<size_t>(m_selected) >= m_goods.size()) {
    if (log) log->Info("business: no point goods chosen\n");
    return false;
  }
  const SPointGoods& goods = m_goods[static_cast<size_t>(m_selected)];
  const int32_t price = PriceOf(goods, system->GetPointShopAgio());
  if (!goods.onListing || (goods.limited && goods.currentCount <= 0) || price > m_points) {
    if (log) log->Info("business: point goods %d not for sale at %d of %d points\n", goods.index, price, m_points);
    return false;
  }
  return system->ProcessRemoteEvent2(0, &g_evC2SBuyItemsFromPointShop, EvArg('d', static_cast<uint32_t>(goods.index)),
                                     EvArg('d', 1u));
}

void CUiPointShop::OnGoodsClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  for (int i = 0; i < GOODS; ++i)
    if (sender && m_apGoods[i] == sender) SelectIndex(i);
}

void CUiPointShop::OnBuyClick(ui::EvUiWidget*, ui::SUiEvent*) { Buy(); }

void CUiPointShop::OnCloseClick(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }
