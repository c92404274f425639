#include "gs_npc/ui_loot_body.h"

#include <cstdio>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"

#include "base/core/ev_clock.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "gs_npc/gs_npc_drop_clt.h"
#include "shared/gs_business/business_rule.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/loot_body.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_popupmenu.h"
#include "ui/widgets/evui_progressbar.h"

EV_OBJECT_IMPLEMENT(CUiLootBody, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiRollItem, IUiGameWidget, 0, nullptr)

namespace {

const size_t kMemberNameMax = 127;  // the request's text field holds 128 bytes

// An entry's stack count stands in its button's bottom-right corner.
void SetOverlay(ui::EvUiWidget* w, const std::string& text) {
  if (w) w->SetUltraText1(text);
}

void SetNameText(ui::EvUiWidget* w, const std::string& text) {
  if (w) w->SetTextString(text);
}

void SetNameRich(ui::EvUiWidget* w, ui::EvUiRichText& text) {
  if (ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(w)) box->SetRichText(&text, false);
}

// Each "%s" of a localised format in turn, the rest kept as it is.
std::string FormatStrings(const char* format, std::initializer_list<std::string> values, size_t limit) {
  std::string out = format ? format : "";
  size_t from = 0;
  for (const std::string& v : values) {
    const size_t at = out.find("%s", from);
    if (at == std::string::npos) break;
    out.replace(at, 2, v);
    from = at + v.size();
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

bool SendDrop(const EvEvent* ev, std::initializer_list<EvArg> args) {
  CGsNpcDropClt* drop = GetGsNpcDropClt();
  if (!drop) return false;
  return drop->ProcessRemoteEventArgs(0, ev, static_cast<int>(args.size()), args.begin());
}

}  // namespace

void LootItemTitle(CItemInstance* item, ui::EvUiRichText& out) {
  out = ui::EvUiRichText();
  CGsItemClt* items = GetGsItemClt();
  if (!item || !items) return;
  ui::EvUiRichText hint;
  items->ShowItemHint(hint, GetUser(), item, nullptr, nullptr, false, false);
  if (const ui::SUiRichTextLine* first = hint.GetLine(0)) out.AddLine(*first);
}

// ---- the loot window -----------------------------------------------------------------

CUiLootBody::CUiLootBody()
    : m_pForm(nullptr), m_pPrevious(nullptr), m_pNext(nullptr), m_nPage(1), m_dwBody(0), m_bLootAll(false),
      m_nLootAllProgress(0), m_nAssignPlace(0), m_nAssignItem(0) {
  for (int k = 0; k < PER_PAGE; ++k) m_apItem[k] = m_apName[k] = nullptr;
}

CUiLootBody::~CUiLootBody() { Uninit(); }

void CUiLootBody::ReleaseWidgets() {
  // The widgets outlive the window: none may call it afterwards.
  if (DesktopRunning()) {
    if (m_pForm) m_pForm->m_OnHide.Remove(ui::UiHandler(&CUiLootBody::OnFormHide, this));
    for (int k = 0; k < PER_PAGE; ++k) {
      if (ui::EvUiWidget* item = m_apItem[k]) {
        item->m_OnLClick.Remove(ui::UiHandler(&CUiLootBody::OnItemClick, this));
        item->m_OnRClick.Remove(ui::UiHandler(&CUiLootBody::OnItemRClick, this));
        item->m_OnHint.Remove(ui::UiHandler(&CUiLootBody::OnItemHint, this));
      }
      if (m_apName[k]) m_apName[k]->m_OnLClick.Remove(ui::UiHandler(&CUiLootBody::OnItemClick, this));
    }
    if (m_pPrevious) m_pPrevious->m_OnLClick.Remove(ui::UiHandler(&CUiLootBody::OnPrevious, this));
    if (m_pNext) m_pNext->m_OnLClick.Remove(ui::UiHandler(&CUiLootBody::OnNext, this));
    // The desktop's menu keeps the captain menu's handler until it is emptied.
    if (auto* menu = dynamic_cast<ui::EvUiPopupMenu*>(ui::EvUiGetDesktop().GetPopupMenu()))
      menu->OnMenuSelect.Remove(ui::UiHandler(&CUiLootBody::OnMenuSelect, this));
  }
  ReleaseWidget(m_pForm);
  for (int k = 0; k < PER_PAGE; ++k) {
    ReleaseWidget(m_apItem[k]);
    ReleaseWidget(m_apName[k]);
  }
  ReleaseWidget(m_pPrevious);
  ReleaseWidget(m_pNext);
}

void CUiLootBody::Uninit() {
  ReleaseWidgets();
  m_entries.clear();
}

bool CUiLootBody::Init() {
  ReleaseWidgets();
  const std::string form = "layWorld.frmLootBody";
  BindWidget(form, &m_pForm);
  for (int k = 0; k < PER_PAGE; ++k) {
    BindWidget(form + ".Item" + std::to_string(k + 1), &m_apItem[k]);
    BindWidget(form + ".ItemName" + std::to_string(k + 1), &m_apName[k]);
  }
  BindWidget(form + ".Previous", &m_pPrevious);
  BindWidget(form + ".Next", &m_pNext);
  if (m_pForm) {
    // The world layer's handler (the NPC dialogue forgets the body) runs first.
    if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pForm);
    m_pForm->m_OnHide.Add(ui::UiHandler(&CUiLootBody::OnFormHide, this));
  }
  for (int k = 0; k < PER_PAGE; ++k) {
    if (ui::EvUiWidget* item = m_apItem[k]) {
      item->m_OnLClick.Add(ui::UiHandler(&CUiLootBody::OnItemClick, this));
      item->m_OnRClick.Add(ui::UiHandler(&CUiLootBody::OnItemRClick, this));
      item->m_OnHint.Add(ui::UiHandler(&CUiLootBody::OnItemHint, this));
    }
    if (m_apName[k]) m_apName[k]->m_OnLClick.Add(ui::UiHandler(&CUiLootBody::OnItemClick, this));
  }
  if (m_pPrevious) m_pPrevious->m_OnLClick.Add(ui::UiHandler(&CUiLootBody::OnPrevious, this));
  if (m_pNext) m_pNext->m_OnLClick.Add(ui::UiHandler(&CUiLootBody::OnNext, this));
  HideSlots();
  ShowWidget(m_pPrevious, false);
  ShowWidget(m_pNext, false);
  m_entries.clear();
  m_nPage = 1;
  m_dwBody = 0;
  m_bLootAll = false;
  m_nLootAllProgress = 0;
  m_nAssignPlace = 0;
  if (m_pForm) m_pForm->Hide();
  return true;
}

void CUiLootBody::HideSlots() {
  for (int k = 0; k < PER_PAGE; ++k) {
    ShowWidget(m_apItem[k], false);
    ShowWidget(m_apName[k], false);
  }
}

void CUiLootBody::Show() {
  if (UiLayerWorld* world = GetUiLayerWorld()) world->GetNpcDialog().SetCurrentNpc(m_dwBody);
  OnPreShow();
  ShowForm();
}

void CUiLootBody::ShowForm() {
  if (m_pForm) m_pForm->Show();
}

void CUiLootBody::Hide() {
  if (m_pForm) m_pForm->Hide();
}

bool CUiLootBody::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiLootBody::SetEntries(const SLootBody* bag) {
  m_entries.clear();
  if (!bag) return;
  int32_t number = 1;
  for (const auto& record : bag->m_items) {
    SEntry e;
    e.number = number++;
    e.item = record.get();
    m_entries.push_back(e);
  }
}

void CUiLootBody::OnPreShow() {
  HideSlots();
  const size_t shownBefore = static_cast<size_t>(m_nPage - 1) * PER_PAGE;
  ShowWidget(m_pNext, m_entries.size() > static_cast<size_t>(m_nPage) * PER_PAGE);
  ShowWidget(m_pPrevious, m_nPage > 1);
  size_t walked = 0;
  int placed = 0;
  for (const SEntry& e : m_entries) {
    if (placed >= PER_PAGE) break;
    const size_t n = walked++;
    if (n < shownBefore) continue;
    const int place = static_cast<int>(n % PER_PAGE);
    ui::EvUiWidget* button = m_apItem[place];
    ui::EvUiWidget* name = m_apName[place];
    SDropItem* record = e.item;
    if (e.looted) {
      if (button) {
        button->SetForegroundImageObject(nullptr);
        SetOverlay(button, "");
        button->Show();
        button->ModifyFlag(0, ui::UIFLAG_HINT);
      }
      SetNameText(name, "");
      ShowWidget(name, true);
      ++placed;
      continue;
    }
    if (record && record->m_kind == DROP_KIND_MONEY) {
      std::string gold, silver, copper, text;
      SplitMoneyText(static_cast<uint32_t>(record->m_amount), gold, silver, copper);
      const char* image = nullptr;
      const std::string silverUnit = LanFind("msg_mail_const_silver"), copperUnit = LanFind("msg_mail_const_bronze");
      if (gold != "0") {
        image = "ic_gold_1";
        text = gold + LanFind("msg_mail_const_gold") + silver + silverUnit + copper + copperUnit;
      } else if (silver != "0") {
        image = "ic_ag_1";
        text = silver + silverUnit + copper + copperUnit;
      } else if (copper != "0") {
        image = "Money";
        text = copper + copperUnit;
      }
      if (button) {
        if (image) UiSetForegroundImageWithMargins(button, image);
        SetOverlay(button, "");
        button->Show();
      }
      SetNameText(name, text);
      ShowWidget(name, true);
      ++placed;
      continue;
    }
    if (record && record->m_kind == DROP_KIND_ITEM) {
      CItemInstance* item = record->m_pItem;
      if (!item) {
        // Off the page and not counted: nothing can be shown or taken.
        if (ev_base::EvLog* log = GetBaseLog())
          log->Info("CUiLootBody::OnPreShow: it->item->pItem %d\n", record->m_id);
        continue;
      }
      if (button) {
        UiSetForegroundImageWithMargins(button, item->GetIconName().c_str());
        CItemClass* itemClass = item->GetItemClass();
        SetOverlay(button, itemClass && itemClass->m_bCountable && item->m_Count > 0 ? std::to_string(item->m_Count)
                                                                                     : std::string());
        button->Show();
        button->ModifyFlag(ui::UIFLAG_HINT, 0);
      }
      ui::EvUiRichText title;
      LootItemTitle(item, title);
      SetNameRich(name, title);
      ShowWidget(name, true);
      ++placed;
      continue;
    }
    ++placed;
  }
}

int CUiLootBody::PlaceOf(const ui::EvUiWidget* sender) const {
  for (int k = 0; k < PER_PAGE; ++k)
    if (sender && (m_apItem[k] == sender || m_apName[k] == sender)) return k;
  return -1;
}

CUiLootBody::SEntry* CUiLootBody::EntryAt(int index) {
  if (index < 0) return nullptr;
  int i = 0;
  for (SEntry& e : m_entries)
    if (i++ == index) return &e;
  return nullptr;
}

CGameNpc* CUiLootBody::BodyWithBag() const {
  CGameWorld* world = GetGameWorld();
  CGameObject* object = world ? world->FindObject(m_dwBody) : nullptr;
  if (!object || !object->IsKindOf(&CGameNpc::ms_classType)) return nullptr;
  CGameNpc* npc = static_cast<CGameNpc*>(object);
  return npc->IsDead() && npc->GetLoot() ? npc : nullptr;
}

void CUiLootBody::LootOne(int place) {
  if (place < 0 || place >= PER_PAGE) return;
  SEntry* e = EntryAt(place + (m_nPage - 1) * PER_PAGE);
  // An item entry whose item never read is not shown and cannot be taken.
  if (!e || e->looted || !e->item || (e->item->m_kind == DROP_KIND_ITEM && !e->item->m_pItem)) return;
  SendDrop(&g_evC2SLootBodyOne, {EvArg('d', m_dwBody), EvArg('d', static_cast<uint32_t>(e->item->m_id))});
}

void CUiLootBody::LootAllStep() {
  int i = 0;
  for (SEntry& e : m_entries) {
    if (i == m_nPage * PER_PAGE - 1) {
      ++m_nPage;
      Show();
    }
    if (i == m_nLootAllProgress) {
      if (e.item)
        SendDrop(&g_evC2SLootBodyOne, {EvArg('d', m_dwBody), EvArg('d', static_cast<uint32_t>(e.item->m_id))});
      ++m_nLootAllProgress;
      return;
    }
    ++i;
  }
  m_nLootAllProgress = 0;
  m_bLootAll = false;
}

bool CUiLootBody::MarkLooted(int32_t entryId) {
  for (SEntry& e : m_entries) {
    if (e.item && e.item->m_id == entryId) {
      e.looted = true;
      return true;
    }
  }
  return false;
}

void CUiLootBody::OnItemClick(ui::EvUiWidget* sender, ui::SUiEvent*) { LootOne(PlaceOf(sender)); }

void CUiLootBody::OnItemRClick(ui::EvUiWidget* sender, ui::SUiEvent*) { OpenCaptainMenu(PlaceOf(sender)); }

void CUiLootBody::OnItemHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const int place = PlaceOf(sender);
  if (place < 0 || !sender) return;
  SEntry* e = EntryAt(place + (m_nPage - 1) * PER_PAGE);
  CItemInstance* item = e && e->item ? e->item->m_pItem : nullptr;
  CGsItemClt* items = GetGsItemClt();
  if (!item || !items) {
    sender->ModifyFlag(0, ui::UIFLAG_HINT);
    return;
  }
  ui::EvUiRichText hint;
  items->ShowItemHint(hint, GetUser(), item, nullptr, nullptr, false, false);
  sender->SetHintRichText(hint);
  sender->ModifyFlag(ui::UIFLAG_HINT, 0);
}

void CUiLootBody::OnPrevious(ui::EvUiWidget*, ui::SUiEvent*) {
  --m_nPage;
  if (m_nPage < 1) m_nPage = 1;
  Show();
}

void CUiLootBody::OnNext(ui::EvUiWidget*, ui::SUiEvent*) {
  ++m_nPage;
  Show();
}

void CUiLootBody::OnFormHide(ui::EvUiWidget*, ui::SUiEvent*) {
  HideSlots();
  ShowWidget(m_pPrevious, false);
  ShowWidget(m_pNext, false);
  m_entries.clear();
  m_nPage = 1;
  if (m_dwBody != 0) SendDrop(&g_evC2SCancelViewDropItem, {EvArg('d', m_dwBody)});
  m_dwBody = 0;
  m_bLootAll = false;
  m_nLootAllProgress = 0;
  m_nAssignPlace = 0;
}

// ---- captain assignment ----

void CUiLootBody::OpenCaptainMenu(int k) {
  if (k < 0 || k >= PER_PAGE) return;
  CGameUser* user = GetUser();
  CTeamBase* group = nullptr;
  if (!user || !GetCreatureTeam(user, &group) || !group) return;
  const uint64_t me = TeamKeyOf(user).m_roleId;
  CGameCreature* leader = GetTeamLeaderUser(user, group);
  if (me == 0 || !leader || TeamKeyOf(leader).m_roleId != me) return;
  CGameNpc* npc = BodyWithBag();
  if (!npc) return;
  SLootBody* bag = npc->GetLoot();
  const int index = k + (m_nPage - 1) * PER_PAGE;
  SEntry* e = EntryAt(index);
  if (!e || e->looted || !e->item || !e->item->m_pItem || e->item->m_bLocked) return;
  if (e->item->m_pItem->GetColor() < bag->m_pickLevel) return;
  m_nAssignPlace = index;
  ui::EvUiPopupMenu* menu = dynamic_cast<ui::EvUiPopupMenu*>(ui::EvUiGetDesktop().GetPopupMenu());
  if (!menu) return;
  menu->Hide();
  menu->Clear();
  ui::EvUiListBox* list = menu->GetList();
  if (ui::EvUiButton* header = list && list->GetColumnCount() > 0 ? list->GetColumnButton(0) : nullptr)
    header->SetText(LanFind("msg_loot_body_title"));
  for (const SLootOwner& owner : bag->m_owners) {
    CTeamMbr key;
    key.m_roleId = owner.roleId;
    CTeamMbr* member = owner.roleId ? group->FindMember(key) : nullptr;
    if (member) menu->AddItem(member->GetName(), true);
  }
  menu->OnMenuSelect.Add(ui::UiHandler(&CUiLootBody::OnMenuSelect, this));
  ui::EvUiGetDesktop().PopupAtCursor();
}

void CUiLootBody::OnMenuSelect(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  ui::EvUiPopupMenu* menu = dynamic_cast<ui::EvUiPopupMenu*>(sender);
  if (!menu) menu = dynamic_cast<ui::EvUiPopupMenu*>(ui::EvUiGetDesktop().GetPopupMenu());
  if (!menu || !event) return;
  const int32_t index = static_cast<int32_t>(static_cast<intptr_t>(event->Arg1));
  if (index < 0 || index >= menu->GetItemCount()) return;
  ChooseMember(menu->GetItemText(index));
}

void CUiLootBody::ChooseMember(const std::string& name) {
  SEntry* e = EntryAt(m_nAssignPlace);
  if (!e || !e->item) return;
  m_nAssignItem = e->item->m_id;
  m_strAssignMember = name.substr(0, kMemberNameMax);
  CItemClass* itemClass = e->item->m_pItem ? e->item->m_pItem->GetItemClass() : nullptr;
  const std::string itemName = itemClass ? itemClass->m_Name.str() : std::string();
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CUiLootBody::OnAssignConfirm, this));
  const std::string text = FormatStrings(LanFind("msg_loot_body_assign_item"), {itemName, m_strAssignMember}, 255);
  box->Show(text.c_str(), "", true, true);
}

void CUiLootBody::OnAssignConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  SendDrop(&g_evC2SCaptainAssign, {EvArg('d', m_dwBody), EvArg('d', static_cast<uint32_t>(m_nAssignItem)),
                                   EvArg('s', m_strAssignMember.c_str())});
}

// ---- the roll windows ----------------------------------------------------------------

namespace {
int64_t SystemClock() { return EvGetTime(); }
CUiRollItem::ClockFunction s_pfnClock = &SystemClock;
}  // namespace

CUiRollItem::ClockFunction CUiRollItem::SetClock(ClockFunction clock) {
  ClockFunction old = s_pfnClock;
  s_pfnClock = clock ? clock : &SystemClock;
  return old;
}

CUiRollItem::CUiRollItem() {}

CUiRollItem::~CUiRollItem() { Uninit(); }

bool CUiRollItem::Uninit() {
  for (SSlot& s : m_slots) {
    // The windows outlive this object: none may call it afterwards.
    if (DesktopRunning()) {
      if (s.form) s.form->m_OnHide.Remove(ui::UiHandler(&CUiRollItem::OnFormHide, this));
      if (s.roll) s.roll->m_OnLClick.Remove(ui::UiHandler(&CUiRollItem::OnRoll, this));
      if (s.pass) s.pass->m_OnLClick.Remove(ui::UiHandler(&CUiRollItem::OnPass, this));
      if (s.picture) s.picture->m_OnHint.Remove(ui::UiHandler(&CUiRollItem::OnPictureHint, this));
    }
    ReleaseWidget(s.form);
    ReleaseWidget(s.picture);
    ReleaseWidget(s.name);
    ReleaseWidget(s.roll);
    ReleaseWidget(s.pass);
    ui::EvUiWidget* bar = s.bar;
    ReleaseWidget(bar);
    s.bar = nullptr;
    delete s.record;
    s.record = nullptr;
    s.number = s.choice = 0;
  }
  return true;
}

bool CUiRollItem::Init() {
  for (int i = 0; i < SLOTS; ++i) {
    SSlot& s = m_slots[i];
    const std::string form = "layWorld.frmRollItem" + std::to_string(i + 1);
    BindWidget(form, &s.form);
    BindWidget(form + ".btItemPic", &s.picture);
    BindWidget(form + ".lbItemName", &s.name);
    BindWidget(form + ".btRoll", &s.roll);
    BindWidget(form + ".btCancel", &s.pass);
    ui::EvUiWidget* bar = nullptr;
    BindWidget(form + ".prgRollItem", &bar);
    s.bar = dynamic_cast<ui::EvUiProgressBar*>(bar);
    if (bar && !s.bar) ReleaseWidget(bar);
    if (ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(s.name)) box->SetEnableInput(false);
  }
  UiLayerWorld* world = GetUiLayerWorld();
  for (SSlot& s : m_slots) {
    if (s.form) {
      if (world) world->AddEscapeWindow(s.form);
      s.form->m_OnHide.Add(ui::UiHandler(&CUiRollItem::OnFormHide, this));
    }
    if (s.roll) s.roll->m_OnLClick.Add(ui::UiHandler(&CUiRollItem::OnRoll, this));
    if (s.pass) s.pass->m_OnLClick.Add(ui::UiHandler(&CUiRollItem::OnPass, this));
    if (s.picture) s.picture->m_OnHint.Add(ui::UiHandler(&CUiRollItem::OnPictureHint, this));
  }
  return true;
}

CUiRollItem::SSlot* CUiRollItem::SlotOf(const ui::EvUiWidget* sender, int which) {
  if (!sender) return nullptr;
  for (SSlot& s : m_slots) {
    const ui::EvUiWidget* w = which == 0 ? s.form : which == 1 ? s.roll : which == 2 ? s.pass : s.picture;
    if (w == sender) return &s;
  }
  return nullptr;
}

void CUiRollItem::ShowRecord(SSlot& s) {
  CItemInstance* item = s.record ? s.record->m_pItem : nullptr;
  if (s.picture) {
    if (item) UiSetForegroundImageWithMargins(s.picture, item->GetIconName().c_str());
    s.picture->ModifyFlag(ui::UIFLAG_HINT, 0);
  }
  ui::EvUiRichText title;
  LootItemTitle(item, title);
  SetNameRich(s.name, title);
}

void CUiRollItem::AddRoll(int32_t number, SDropItem* record) {
  if (!record) return;
  SSlot* chosen = &m_slots[0];
  for (SSlot& s : m_slots) {
    if (s.form && !s.form->getVisible()) {
      chosen = &s;
      break;
    }
  }
  // A busy first window drops its roll without an answer.
  delete chosen->record;
  chosen->record = record;
  chosen->choice = 0;
  ShowRecord(*chosen);
  chosen->number = number;
  if (chosen->form) chosen->form->Show();
}

int64_t CUiRollItem::Now() { return s_pfnClock(); }

void CUiRollItem::Tick() { TickAt(s_pfnClock()); }

void CUiRollItem::TickAt(int64_t now) {
  for (SSlot& s : m_slots) {
    if (!s.form || !s.form->getVisible() || !s.record) continue;
    const int64_t time = s.record->m_rollTime;
    const int64_t end = static_cast<int64_t>(s.record->m_rollStart) + time;
    // A roll without time is over at once rather than divided by zero.
    if (time <= 0 || end < now) {
      s.form->Hide();
      continue;
    }
    if (s.bar) s.bar->SetValue(static_cast<double>(end - now) / static_cast<double>(time));
  }
}

void CUiRollItem::OnRoll(ui::EvUiWidget* sender, ui::SUiEvent*) {
  SSlot* s = SlotOf(sender, 1);
  if (!s) return;
  s->choice = 1;
  if (s->form) s->form->Hide();
}

void CUiRollItem::OnPass(ui::EvUiWidget* sender, ui::SUiEvent*) {
  SSlot* s = SlotOf(sender, 2);
  if (!s) return;
  s->choice = 0;
  if (s->form) s->form->Hide();
}

void CUiRollItem::OnPictureHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  SSlot* s = SlotOf(sender, 3);
  CGsItemClt* items = GetGsItemClt();
  if (!s || !sender || !items || !s->record || !s->record->m_pItem) return;
  ui::EvUiRichText hint;
  items->ShowItemHint(hint, GetUser(), s->record->m_pItem, nullptr, nullptr, false, false);
  sender->SetHintRichText(hint);
}

void CUiRollItem::OnFormHide(ui::EvUiWidget* sender, ui::SUiEvent*) {
  SSlot* s = SlotOf(sender, 0);
  if (!s || !s->record) return;
  const EvEvent* ev = s->choice == 1 ? &g_evC2SUserRoll : &g_evC2SUserCancelRoll;
  SendDrop(ev, {EvArg('d', static_cast<uint32_t>(s->record->m_value1)), EvArg('d', static_cast<uint32_t>(s->record->m_id))});
  delete s->record;
  s->record = nullptr;
  s->choice = 0;
  s->number = 0;
}
