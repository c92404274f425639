// The player's inventory window ("layWorld.frmItem"): the bags as a grid of
// slot buttons on two pages (the common page with bag 0 and the rows of bags
// 2..6, the task page with bag 1), the 13 equipment buttons of the character
// frame, both kinds of money and the head icon, with the split dialog
// "layWorld.frmItemBreak". It is a view: every change is a request to the
// server sent through the item system, and the server's answers come back
// through the item system's handlers, which call the refreshes here. Widget
// handlers return quietly on any failed precondition (no player, no item, a
// locked or invalid position).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/misc/game_object.h"
#include "ui/ui_money.h"
#include "gs_item/gs_item_clt_ui_role_view.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiCheckButton;
}  // namespace ui
class CGameCreature;
class CGameUser;
class CItemInstance;
struct SModel;
struct SPopmenuObject;
struct SCreateItem;
class EvEvent;
struct SItemPos;

// Sends an item request through the client item system, each value in the
// event's own argument format.
void SendItemRequest(const EvEvent* ev, std::initializer_list<int32_t> values);

class CUiItem : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiItem)

 public:
  enum { BAGS = 7, ROWS = 5, COLUMNS = 6, PAGES = 2, BAG_ROWS = 5, EQUIP_PARTS = 13, SLOT = 36,
         TIMER_REFRESH = 101, TIMER_HINT = 102 };

  CUiItem();
  ~CUiItem() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return IsShown(); }
  bool IsShown() const;
  void Update(uint32_t elapsedMs) override;
  void OnTimer(int32_t id) override;

  void PlaceWindow();
  void RefreshSlot(int bag, int row, int column);
  void RefreshEquipSlot(int part);
  void RefreshHoverHint();
  void RefreshSoulFlashFace();
  void RefreshMoney();
  // {bag, row, column} of a slot button, {-1, -1, -1} for another widget.
  void FindGridOfWidget(const ui::EvUiWidget* widget, int* bag, int* row, int* column) const;
  int FindEquipSlotOfWidget(const ui::EvUiWidget* widget) const;
  void CancelDrag();
  // The frame's height for n bags.
  static int32_t FrameHeight(int bags);

  // ---- handlers ----
  void OnSlotRClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotLClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotDragOut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotDragNull(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnEquipRClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnEquipLClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnEquipDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnEquipHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCommonPage(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTaskPage(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDeleteDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnModelDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFrameHide(ui::EvUiWidget* sender, ui::SUiEvent* event) { (void)sender, (void)event; }
  void OnBreakLess(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBreakMore(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBreakOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBreakClose(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBreakHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAnyDrop(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // ---- item actions: questions, cursor modes and their OK handlers ----
  // "OnShortcut" of the action bar: trigger, shortcut kind, its record
  // (SUiShortcut*) and its button.
  void OnShortcut(int32_t trigger, int32_t kind, void* record, void* button);
  void OnEquipConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDeleteConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDecomposeConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnGreenToBlueConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnGemmyConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnEnchantClearConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRandomSfAttribConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSoulBindConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancelDateLimitConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSmallPetPointsConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCallFriendInput(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBulletinTarget(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBulletinContent(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void SendAddHole();
  // Uses the item through the first skill of its template, aimed at the
  // target (kind 0 none, 13 an item serial in the word).
  void CastItem(CItemInstance* item, int32_t targetKind, uint32_t targetWord);
  // Shift held for the clicks (tests set it).
  static bool (*s_pfnShiftDown)();

  // ---- the role model of the character page ----
  // Rebuilds the player's figure; false when a step fails.
  bool ResetRole();
  bool DressRole(const SModel* pModel);
  int32_t AddEffect(const char* pcszEffName, int32_t loop, const char* link, int32_t param, bool replace,
                    const char* tag) {
    return m_role.AddEffect(pcszEffName, loop, link, param, replace, tag);
  }
  int32_t AddEquipEffect(CGameCreature* user, int32_t party, int32_t sex, const char* descriptor, const char* tag,
                         const SModel* pModel) {
    return m_role.AddEquipEffect(user, party, sex, descriptor, tag, pModel);
  }
  SEffectData GetEffect(const char* pcszEffName, int32_t id) { return m_role.GetEffect(pcszEffName, id); }
  int32_t RemoveEffect(const char* pcszEffName, int32_t id) { return m_role.RemoveEffect(pcszEffName, id); }
  int32_t RemoveEffectByTag(const char* tag) { return m_role.RemoveEffectByTag(tag); }
  void OnDrawRole(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // The eight events that rebuild the figure when they concern the player.
  void OnSoulFlashEquiped(CGameCreature* creature, int32_t extra);
  void OnSoulFlashUnequiped(CGameCreature* creature, int64_t dbId, int32_t extra);
  void OnSoulFlashChanged(CGameCreature* creature, int32_t extra);
  void OnCreEnterScene(CGameCreature* creature, void* scene);
  void OnCreModelChanged(CGameCreature* creature);
  void OnCreatureDataChange(CGameCreature* creature);
  void OnEquipmentItemEquiped(CGameCreature* creature, int32_t part, int32_t extra);
  void OnEquipmentItemUnequiped(CGameCreature* creature, int32_t part, int64_t dbId, int32_t extra);
  CRoleView& GetRoleView() { return m_role; }

  // ---- side inputs: money conversion, "SeeEquipment", soul-flash face ----
  void OnMoneyChangeClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnGoldChangeOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnGoldChangeCancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnUnbindMoneyChanged(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnConvertMoneyConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // The unbound amount typed, times the conversion rate, truncated.
  uint32_t GetConvertedMoney() const;
  void OnPopmenuAddItem(void* object);
  void OnPopmenu_SeeEquipment(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnSoulFlashFaceLClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSoulFlashFaceRClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSoulFlashFaceHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // ---- the point shop's try-on preview ----
  void ClearPreview();
  // The preview widget, or null when the record makes no item or the item
  // cannot be shown.
  ui::EvUiWidget* PreviewItemRecord(const SCreateItem* record);
  ui::EvUiWidget* PreviewItem(CItemInstance* item);
  void TryOnItem(const SModel* pModel, CItemInstance* item);
  // The preview figure's default dress for the user (hair, head and the
  // row's body, hand and foot skins, no helmet or shoulder).
  void DressPreviewDefault(EV_ActorInstance* role, CGameUser* user);
  // A new preview instance placed and loaded (CRoleView::PrepareModel).
  bool PreparePreviewModel(EV_ActorInstance* instance);
  void DropPreviewWeapons();
  void OnDrawPreview(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPreviewHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  ui::EvUiWidget* GetPreviewView() const { return m_others.size() > 13 ? m_others[13] : nullptr; }
  CRoleView& GetPreview() { return m_preview; }
  // The skin tried on for each item type.
  std::unordered_map<int32_t, std::string> m_mapPreviewSkin;

  ui::EvUiWidget* GetGoldChangeFrame() const { return m_others.empty() ? nullptr : m_others[0]; }
  // The model name the soul-flash face shows; empty before the first.
  std::string m_strFaceModel;
  EvUiMoney m_ToConvert_Money;
  EvUiMoney m_UnBind_Money;
  ui::EvUiWidget* GetModelView() const { return m_others.size() > 4 ? m_others[4] : nullptr; }

  // ---- engine events ----
  void OnToggleItem(int32_t kind);
  void OnShowAttribChanged(void* creature, int32_t value);
  // "item_use_begin" and "item_use_end" of a creature's container: the cast
  // bar's two pending ends are cleared and special state 6 lowered while the
  // use runs; at its end the bar hides and the state rises again.
  void OnItemUseBegin(void* creature, int32_t bag, int32_t row, int32_t column, void* target);
  void OnItemUseEnd(void* creature, int32_t bag, int32_t row, int32_t column, int32_t result, void* target);
  void OnSetUser(void* creature);

  // The split steps a Shift-click starts.
  bool BeginSplit(int bag, int row, int column);
  void UpdateBreakCount();
  void CancelSplit();

  ui::EvUiWidget* GetFrame() const { return m_pFrmItem; }
  ui::EvUiWidget* GetSlotButton(int bag, int row, int column) const;
  ui::EvUiWidget* GetEquipButton(int part) const {
    return part >= 0 && part < EQUIP_PARTS ? m_apEquipBtn[part] : nullptr;
  }
  ui::EvUiWidget* GetPageForm(int i) const { return i >= 0 && i < PAGES ? m_apPageForm[i] : nullptr; }
  ui::EvUiWidget* GetBagRowForm(int i) const { return i >= 0 && i < BAG_ROWS ? m_apBagRowForm[i] : nullptr; }
  ui::EvUiWidget* GetBreakDialog() const { return m_pFrmItemBreak; }
  EvUiMoney& GetFreeMoney() { return mpUIFreeMoney; }
  EvUiMoney& GetBindMoney() { return mpUIBindMoney; }

  ui::EvUiWidget* m_pFrmItem;
  ui::EvUiWidget* m_pFrChat;
  ui::EvUiWidget* m_pFrmItemBreak;
  uint32_t m_shownMoney[2] = {0, 0};  // the purse's money and bound money last shown
  ui::EvUiCheckButton* m_pBtnCommon;
  ui::EvUiCheckButton* m_pBtnTask;
  ui::EvUiWidget* m_apPageForm[PAGES];
  ui::EvUiWidget* m_apBagRowForm[BAG_ROWS];
  ui::EvUiWidget* m_apSlotBtn[BAGS][ROWS][COLUMNS];
  ui::EvUiWidget* m_apEquipBtn[EQUIP_PARTS];
  ui::EvUiWidget* m_pBtnDelete;
  EvUiMoney mpUIFreeMoney;
  EvUiMoney mpUIBindMoney;
  ui::EvUiWidget* m_pHeadIcon;
  ui::EvUiWidget* m_pBreakLess;
  ui::EvUiWidget* m_pBreakMore;
  ui::EvUiWidget* m_pBreakCountText;
  ui::EvUiWidget* m_pBreakOk;
  ui::EvUiWidget* m_pBreakClose;
  int32_t m_BreakCount;
  uint32_t m_BreakSerial;

  // Pending actions: the serials of the items a question or a cursor mode
  // waits on, looked up again when it completes.
  uint32_t m_DecomposeSerial = 0;
  uint32_t m_DeleteSerial = 0;
  uint32_t m_EquipSerial = 0;
  int32_t m_EquipPart = 0;
  uint32_t m_GtobToolSerial = 0;
  uint32_t m_GtobTargetSerial = 0;
  uint32_t m_GemSerial = 0;
  uint32_t m_GemTargetSerial = 0;
  uint32_t m_HoleToolSerial = 0;
  uint32_t m_HoleTargetSerial = 0;
  uint32_t m_BulletinSerial = 0;
  uint32_t m_CallFriendSerial = 0;
  uint32_t m_EnchantClearToolSerial = 0;
  uint32_t m_EnchantClearTargetSerial = 0;
  uint32_t m_SmallPetSerial = 0;
  uint32_t m_ToolSerial = 0;
  uint32_t m_ToolTargetSerial = 0;
  std::string m_strBulletinTarget;

 private:
  // The steps the right click and the action bar share.
  void UseEquipment(CItemInstance* item);
  void UseToolOfType(CItemInstance* item, int32_t type);
  void AskEquip(CItemInstance* item, int32_t part);
  void AskDelete(CItemInstance* item);
  // A left click on a slot while the cursor is in an item mode; false when
  // the cursor has no such mode and the normal click goes on.
  bool ClickInCursorMode(int bag, int row, int column);
  // The item dragged from one of the window's bag slots, when it may move.
  CItemInstance* DraggedBagItem(ui::SUiEvent* event);
  void Bind(const char* path, ui::EvUiWidget** out);
  void ResetRoleFor(CGameCreature* creature);
  // Binds the conversion dialog, the face and the menu offer (Init).
  void BindSideInputs();
  void SetPage(bool common);
  void ReleaseWidgets();
  void SetDragItem(CItemInstance* item, ui::EvUiWidget* source);
  // Widgets of other panels the window binds (model, soul-flash face and
  // container, point-shop preview, money change), kept with one reference.
  std::vector<ui::EvUiWidget*> m_others;
  CRoleView m_role{"CUiItem", 70.0f, 0.0f, true};
  // The try-on figure: its own effects, so a try-on never dresses the page.
  CRoleView m_preview{"CUiItem", 70.0f, 0.0f, false};
  bool m_bSubscribed = false;
  bool m_bHandlersBound = false;
  bool m_bSideInputsBound = false;
};
