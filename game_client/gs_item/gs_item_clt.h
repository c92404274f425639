// The client's item system ("item" in [game system]): the shared item
// system with the client's eight item dialogs, the item operator with the
// slot locks, the handlers of the server's item notifications, the order
// grid and the two equipment comparison frames placed beside the item hint,
// the ground-target cursor of items used on a point and the appearance
// effect of a complete suit. Main thread only.
//
// Failure rule: a dialog whose Init fails stops Init with false (the
// dialogs made so far stay). A notification whose record does not read, or
// that names an empty slot or part, changes nothing but the refreshes; the
// handlers log nothing and answer nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "gs_item/item_operator_clt.h"
#include "net_notify.h"
#include "shared/gs_item/gs_item.h"
#include "ui/evui_event.h"
#include "ui/evui_types.h"

namespace ev_base {
class EvMemPacket;
}
namespace ui {
class EvUiWidget;
class EvUiRichText;
struct SUiRichTextItem;
}
class CGameUser;
class CUiItem;
class CUiItemIdentify;
class CUiItemSmithing;
class CUiItemCompose;
class CUiSeeEquipment;
class CUiItemEnchant;
class CUiSFBirth;
class CUiSFPractice;
class CItemOperator_Clt;
class CGameCreature;
// An NPC shop's requirement for one item; only the guild level is read.
struct SShopNeed {
  int32_t value1 = 0;
  int32_t value2 = 0;
  int32_t guildLevel = 0;  // 0: none
};

// The top-left corner of a box of size (w, h) beside the anchor: right of it
// at a gap of 10, or left of it when the right side leaves the screen; top
// edges aligned, or bottom edges when the box would leave the screen below.
ui::SUiPoint PlaceBeside(const ui::SUiRect& anchor, int32_t w, int32_t h, const ui::SUiRect& screen);

class CGsItemClt : public CGsItem, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CGsItemClt)

 public:
  enum { ORDER_CELLS = 20, SUIT_PARTS = 13 };

  CGsItemClt();
  ~CGsItemClt() override;

  using CGsItem::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override;
  void Exit() override;
  int32_t Query(int32_t, int32_t) override { return -1; }
  CItemOperator_Clt* GetItemOperator() override { return m_pItemOperator; }
  // The server's clock.
  uint32_t GetCurrentTime() override;
  // The shared system's start-up (its tables and scripts); tests give their own.
  virtual bool InitShared(ev_base::EvIni* ini) { return CGsItem::Init(ini); }

  void BuildOrderMatrix(int32_t itemId);
  void UpdateSuitEffect(CGameCreature* creature);
  // The item's hint seen by the viewer (null: an empty hint), with a price
  // line when a price is given, the shop's guild requirement, "  +? " for an
  // unknown smithing level and the comparison head line first. It sets the
  // order and compare item ids when the item qualifies.
  void ShowItemHint(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item, const uint32_t* price,
                    const SShopNeed* shopNeed, bool unknownSmithLevel, bool compareHead);
  // The item's own attribute lines (its attribute record, its line count,
  // its colour, the delta applied).
  void AppendItemOwnAttribLines(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item);
  // The smithing bonus of the item's level (weapons and armour) between two
  // empty lines, and one line per gem socket with the gem's lines.
  void AppendItemSmithBonusLines(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item);
  void AppendItemGemLines(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item);
  // The middle of the item's hint, appended to out (nothing without a
  // viewer): trade and bind state, part, class, soul flash, smithing, armour,
  // times, attributes, level needed, gems, expiry and description.
  void BuildItemDescription(ui::EvUiRichText& out, CGameCreature* viewer, CItemInstance* item);
  // A hint's title item: the template's display name in the title font at
  // the large size and the item colour's display colour (colour 0..6).
  void FillHintTitle(ui::SUiRichTextItem& line, const CItemClass* itemClass, int32_t colour);
  // The hint handed to the widget (the local player's view).
  void ShowItemHintOn(ui::EvUiWidget* widget, CItemInstance* item, const uint32_t* price);
  // Whether the player could use the item now: a player, the item not
  // expired and its use conditions holding.
  bool CanUseItem(CItemInstance* item);
  // Fills the comparison frames with the worn counterparts of the item; the
  // number of frames filled (0..2).
  int ShowEquipCompareHints(int32_t itemId);
  // Asks the server to put on the bag item with that serial (part -1: the
  // first free fitting part) through the item operator; false when nothing
  // was sent (the same part within half a second, or a refusal noticed).
  bool EquipItem(uint32_t serial, int part);

  // ---- listeners ----
  void OnSetUser(void* creature);
  void OnCreEnterWorld(void* creature);
  void OnMouse(int32_t kind, int32_t pickKind, void* picked);
  void OnAnyHint(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // ---- the server's notifications ----
  void Event_BagItemUpdate(int32_t code, int32_t bag, int32_t row, int32_t column, ev_base::EvMemPacket* record);
  void Event_BagItemExchangeGrid(int32_t bag1, int32_t row1, int32_t column1, int32_t bag2, int32_t row2,
                                 int32_t column2);
  void Event_BagItemRemoved(int32_t bag, int32_t row, int32_t column);
  void Event_BagItemAdded(int32_t code, int32_t bag, int32_t row, int32_t column, ev_base::EvMemPacket* record);
  void Event_EquipmentChanged(int32_t part, ev_base::EvMemPacket* record);
  void Event_EquipmentEquiped(int32_t part, ev_base::EvMemPacket* record);
  void Event_EquipmentUnequiped(int32_t part);
  void Event_SoulFlashChanged(ev_base::EvMemPacket* record);
  void Event_SoulFlashEquiped(ev_base::EvMemPacket* record);
  void Event_SoulFlashUnequiped();
  void Event_SfBirthBegin();
  void Event_SfBirthEnd(bool flag);
  void Event_SfPracticeBegin();
  void Event_SfPracticeEnd(bool success);
  void Event_SoulFlashCombatBegin();
  void Event_SoulFlashCombatEnd();
  void Event_ItemUseBegin(int32_t bag, int32_t row, int32_t column, ev_base::EvMemPacket* target);
  void Event_ItemUseEnd(int32_t bag, int32_t row, int32_t column, int32_t result, bool inBattle);
  void Event_ItemEnchantShow(uint32_t value);
  void Event_ItemEnchantResult(bool result);
  void Event_ItemIdentifyShow(uint32_t value);
  void Event_ItemIdentifyResult(bool result);
  void Event_ItemSmithingShow(uint32_t value);
  void Event_ItemSmithingResult(bool result);
  void Event_SoulMakeStoneShow(uint32_t value);
  void Event_SoulMakeStoneResult(bool result, uint32_t value);
  void Event_SoulStoneComposeShow(uint32_t value);
  void Event_SoulStoneComposeResult(uint32_t value);
  void Event_SoulGemmyPickOffShow(uint32_t value);
  void Event_SoulGemmyPickOffResult();
  void Event_SoulFlashBirthShow(uint32_t value);
  void Event_SoulFlashCombatHit(ev_base::EvMemPacket* record);
  void Event_ItemComposeList(uint32_t skill, ev_base::EvMemPacket* record);
  void Event_ItemComposeBegin(uint32_t recipe);
  void Event_ItemComposeEnd(uint32_t recipe, int32_t result, uint32_t coolDown);
  void Event_ItemRefreshContainer(ev_base::EvMemPacket* record);
  void Event_ItemRefreshEquipment(ev_base::EvMemPacket* record);
  void Event_ItemSetHomeRequest(uint32_t value);
  void Event_ItemCallFriendRequest(const char* name, uint32_t value, float x, float y);
  void Event_ItemOtherEquipmentData(uint32_t objectId, ev_base::EvMemPacket* record);

  // ---- set home and call friend ----
  void OnSetHomeConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // Queues the call-friend question (caller's name, the item's value and the
  // place) on the misc client's reminder bar; false without that client.
  bool AddReminder(const std::string& name, uint32_t value, float x, float y);
  void OnRemindRequestCallFriend(const std::string& name, uint32_t value, float x, float y);
  void OnCallFriendAccept(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCallFriendRefuse(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCallFriendClosed(ui::EvUiWidget* sender, ui::SUiEvent* event);
  size_t GetOpenCallFriendCount() const { return m_callFriendBoxes.size(); }

  CUiItem* GetUiItem() const { return m_pUiItem; }
  CUiItemIdentify* GetUiItemIdentify() const { return m_pUiItemIdentify; }
  CUiItemSmithing* GetUiItemSmithing() const { return m_pUiItemSmithing; }
  CUiItemCompose* GetUiItemCompose() const { return m_pUiItemCompose; }
  CUiSeeEquipment* GetUiSeeEquipment() const { return m_pUiSeeEquipment; }
  CUiItemEnchant* GetUiItemEnchant() const { return m_pUiItemEnchant; }
  CUiSFBirth* GetUiSFBirth() const { return m_pUiSFBirth; }
  CUiSFPractice* GetUiSFPractice() const { return m_pUiSFPractice; }
  ui::EvUiWidget* GetOrderMatrix() const { return m_pOrderMatrix; }
  ui::EvUiWidget* GetOrderCell(int i) const { return i >= 0 && i < ORDER_CELLS ? m_apOrderCell[i] : nullptr; }
  ui::EvUiWidget* GetEquipCompare(int i) const { return i == 0 ? m_pEquipCompare1 : i == 1 ? m_pEquipCompare2 : nullptr; }

  // The settings of "item.lua".
  static bool s_bCanSeeOtherEquipment;
  static std::string s_strItemSmithingShowModel;
  static std::string s_strItemIdentifyShowModel;
  static bool s_bItemSmithingShowSelectLuckStone;

  CUiItem* m_pUiItem;
  CUiItemIdentify* m_pUiItemIdentify;
  CUiItemSmithing* m_pUiItemSmithing;
  CUiItemCompose* m_pUiItemCompose;
  CUiSeeEquipment* m_pUiSeeEquipment;
  CUiItemEnchant* m_pUiItemEnchant;
  CUiSFBirth* m_pUiSFBirth;
  CUiSFPractice* m_pUiSFPractice;
  CNetSysEventClient m_Sender;
  CItemOperator_Clt* m_pItemOperator;
  ui::EvUiWidget* m_pOrderMatrix;
  ui::EvUiWidget* m_pOrderPicture;
  ui::EvUiWidget* m_apOrderCell[ORDER_CELLS];
  int32_t m_nHintOrderItemId;
  ui::EvUiWidget* m_pEquipCompare1;
  ui::EvUiWidget* m_pEquipCompare2;
  int32_t m_nHintCompareItemId;
  // When the last item request went out; an item used through a skill
  // clears it so the skill's own request is not held back.
  uint32_t m_dwLastRequestTime = 0;

 private:
  void ReadSettings();
  void ReleaseWidgets();
  void DeleteDialogs();
  // Builds the record's item; null when it does not read.
  CItemInstance* ReadItem(ev_base::EvMemPacket* record);
  void RefreshBagSlot(int32_t bag, int32_t row, int32_t column);
  void RefreshEquip(int32_t part);
  void RefreshSoulFlash();
  void SetSoulFlashCombat(bool on);
  bool m_bSubscribed = false;
  // The open call-friend boxes with what their answer sends.
  struct SCallFriend {
    std::string user;
    uint32_t item = 0;
    float x = 0, y = 0;
  };
  std::map<const void*, SCallFriend> m_callFriendBoxes;
  void AnswerCallFriend(ui::SUiEvent* event, bool accept);
};

// Whether the item class's use conditions all hold for the user, as the
// user's own expression context (self and target) with the item.
bool ItemUseConditionsHold(CGameUser* user, CItemInstance* item);

// The system named "item" as the client's, or null when the item system is
// not the client's or missing.
CGsItemClt* GetGsItemClt();
// The same (an older name the panels call).
CGsItemClt* FindGsItemClt();
