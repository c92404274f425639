#include "item_client_fixture.h"

#include "game_client/present/present_action_test_support.h"
#include "gs_battle/gs_battle_clt.h"
#include "base/data/ev_ini.h"
#include "gs_item/item_operator_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"

EV_OBJECT_IMPLEMENT(CGsItemCltTest, CGsItemClt, 0, nullptr)

namespace itemclt {

RecordingSender::RecordingSender() : ev_base::EvEventRemoteSender(GetServerClientEventSet()) {}

ev_base::EvMemPacket* RecordingSender::GetPacket(uintptr_t, const EvEvent*) {
  m_packet.BeginWrite();
  return &m_packet;
}

bool RecordingSender::Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) {
  SSent s;
  s.name = ev->GetName();
  const uint8_t* bytes = packet->GetByteBuffer();
  const int size = packet->GetBytePosition();
  // The event's remote id comes first.
  if (size > 2) s.body.assign(bytes + 2, bytes + size);
  sent.push_back(s);
  return true;
}

void ItemClientTest::SetUp() {
  ClientTest::SetUp();
  ASSERT_TRUE(StartBase()) << All();
  for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
  CGameScriptRegMgr* reg = new CGameScriptRegMgr();
  ASSERT_TRUE(reg->Init());
  SetGameScriptRegMgr(reg);
  SetDuelCountdown(0);
}

void ItemClientTest::TearDown() {
  SetUser(nullptr);
  // Drags and drops leave the cursor's slot behind: it is the process's.
  SetDragSlot(SDragSlot(), nullptr);
  if (manager) {
    manager->Exit();
    delete manager;
    CGameSystemMgr::SetCurrent(nullptr);
    manager = nullptr;
    items = nullptr;
  }
  ClientTest::TearDown();
}

CGsItemClt* ItemClientTest::StartItems() {
  if (!CGsLocalize::GetInstance()->Init(nullptr)) return nullptr;
  if (ui::EvUiGetDesktop().GetState() != ui::EvUiDesktop::dsRun && !StartSampleDesktop()) return nullptr;
  delete g_pUiMain;
  g_pUiMain = new UiMain();
  if (!g_pUiMain->Init()) return nullptr;
  if (UiLayerWorld* world = GetUiLayerWorld()) world->GetRoot()->Show();
  if (!GetGameWorld()) SetGameWorld(new CGameWorld());
  manager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(manager);
  ev_base::EvIni ini;
  std::string list = std::string("[game system]\nitem = CGsItemCltTest\nskill = ") + skillClass +
                     "\nchat = CChatNoticeLogClt\n";
  if (withOrders) list += "order = CGameSystemOrderCltTest\n";
  list += moreSystems;
  if (!ini.LoadString(list.c_str()))
    return nullptr;
  const bool ok = manager->Init(&ini);
  items = GetGsItemClt();
  if (!ok || !items) return nullptr;
  classes = new CTestResTable<CItemClass>();
  items->SetItemTable(classes);
  struct {
    uint16_t id;
    int type, useType;
    bool countable;
    const char* name;
  } rows[] = {{SWORD, 1, 1, false, "Sword"},
              {HELM, 4, 1, false, "Helm"},
              {POTION, 30, 2, true, "Potion"},
              {SOUL_FLASH, 19, 1, false, "Flash"}};
  for (const auto& r : rows) {
    CItemClass& c = classes->Add(r.id);
    c.m_ID = r.id;
    c.m_Type = r.type;
    c.m_UseType = r.useType;
    c.m_bCountable = r.countable;
    c.m_Party = ITEM_PARTY_ANY;
    c.m_Name = r.name;
    if (r.countable) c.m_MaxCount = 20;
  }
  items->m_pRemoteSender = &sender;
  return items;
}

CItemInstance* ItemClientTest::NewItem(uint16_t id, int count) {
  CItemInstance* item = items ? items->CreateItem(id, 0, 0, 0) : nullptr;
  if (item) item->m_Count = static_cast<uint8_t>(count);
  return item;
}

void ItemClientTest::Record(CItemInstance* item, ev_base::EvMemPacket& packet) {
  ev_base::EvMemPacket written;
  written.BeginWrite();
  ASSERT_TRUE(item->Serialize(written));
  ASSERT_TRUE(packet.LoadRaw(written.GetByteBuffer(), written.GetBytePosition(), written.GetBitBuffer(),
                             written.GetBitPosition()));
  packet.BeginRead();
}

bool ItemClientTest::StartWorldUi(const char* messages) {
  clienttest::Put("local/chs/language/message.csv", messages);
  if (!CGsLocalize::GetInstance()->Init(nullptr)) return false;
  if (ui::EvUiGetDesktop().GetState() != ui::EvUiDesktop::dsRun && !StartSampleDesktop()) return false;
  delete g_pUiMain;
  g_pUiMain = new UiMain();
  if (!g_pUiMain->Init()) return false;
  if (UiLayerWorld* world = GetUiLayerWorld()) world->GetRoot()->Show();
  if (!GetGameWorld()) SetGameWorld(new CGameWorld());
  return true;
}

CGameUser* ItemClientTest::MakeLocalUser() {
  user = GetGameWorld()->CreateUser();
  user->GetData().m_name = "Me";
  user->GetData().m_level = 20;
  user->OnEnterWorld();
  SetUser(user);
  return user;
}

CItemClass& ItemClientTest::AddTemplate(uint16_t id, int type) {
  CItemClass& c = classes->Add(id);
  c.m_ID = id;
  c.m_Type = type;
  c.m_Party = ITEM_PARTY_ANY;
  c.m_Name = "T" + std::to_string(id);
  c.m_MaxLevel = 99;
  return c;
}

CItemInstance* ItemClientTest::Give(uint16_t id, int bag, int row, int column, int count) {
  CItemInstance* item = NewItem(id, count);
  if (!item || !user->GetBag()->PutItemAt(item, bag, row, column, 0)) {
    CGsItem::DeleteItem(item);
    return nullptr;
  }
  return item;
}

std::vector<std::string> ItemClientTest::SentNames() const {
  std::vector<std::string> names;
  for (const SSent& s : sender.sent) names.push_back(s.name);
  return names;
}

void ItemClientTest::DeliverItemEvent(const EvEvent& ev, std::initializer_list<uint8_t> bytes,
                                      const ev_base::EvMemPacket* record) {
  using ev_base::EvMemPacket;
  EvMemPacket out(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  out.BeginWrite();
  ASSERT_TRUE(out.WriteU16(ev.GetRemoteID()));
  for (uint8_t b : bytes) ASSERT_TRUE(out.WriteByte(b));
  if (record) {
    std::vector<uint8_t> saved(static_cast<size_t>(record->GetSaveSize()));
    int size = static_cast<int>(saved.size());
    ASSERT_TRUE(record->SaveToBuffer(saved.data(), &size));
    ASSERT_TRUE(out.WriteBlock(saved.data(), size));
  }
  EvMemPacket in(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  ASSERT_TRUE(in.LoadRaw(out.GetByteBuffer(), out.GetBytePosition(), out.GetBitBuffer(), out.GetBitPosition()));
  in.BeginRead();
  ASSERT_TRUE(sender.ReceiveEvent(&in, items)) << ev.GetName() << "\n" << All();
}

void ItemClientTest::ChangeBagSlot(EBagChange change, int bag, int row, int column,
                                   const std::function<void(CItemInstance&)>& edit) {
  using ev_base::EvMemPacket;
  const CItemInstance* held = user->GetBag()->GetItem(bag, row, column);
  ASSERT_NE(held, nullptr) << "nothing at " << bag << " " << row << " " << column;
  const uint8_t b = static_cast<uint8_t>(bag), r = static_cast<uint8_t>(row), c = static_cast<uint8_t>(column);
  if (change == BAG_REMOVE) return DeliverItemEvent(g_evSevBagItemRemoved, {b, r, c});
  EvMemPacket record(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  CItemInstance* item = nullptr;
  if (change == BAG_REFRESH_GONE) {
    item = NewItem(held->m_ItemId == SWORD ? HELM : SWORD);
  } else {
    item = items->CloneItem(held);
    if (item) item->m_Serial = held->m_Serial;
    if (item && edit) edit(*item);
  }
  ASSERT_NE(item, nullptr);
  record.BeginWrite();
  if (change == BAG_UPDATE) {
    const bool written = item->Serialize(record);
    CGsItem::DeleteItem(item);
    ASSERT_TRUE(written);
    return DeliverItemEvent(g_evSevBagItemUpdate, {0, b, r, c}, &record);
  }
  // The server's container holds this one item.
  CItemContainer bags;
  bags.InitBags();
  if (!bags.PutItemAt(item, bag, row, column, 0)) {
    CGsItem::DeleteItem(item);
    bags.DestroyBags();
    FAIL() << "the server's container takes no item at " << bag << " " << row << " " << column;
  }
  bags.Serialize(record, 0);
  bags.DestroyBags();
  DeliverItemEvent(g_evSevItemRefreshContainer, {}, &record);
}

bool DeliverComposeList(CGsItemClt* items, int skill, const std::vector<uint16_t>& ids) {
  ev_base::EvMemPacket record;
  record.BeginWrite();
  const uint16_t n = static_cast<uint16_t>(ids.size()), cds = 0;
  record.WriteBytes(&n, 2);
  for (uint16_t id : ids) record.WriteBytes(&id, 2);
  record.WriteBytes(&cds, 2);
  ev_base::EvMemPacket in;
  if (!in.LoadRaw(record.GetByteBuffer(), record.GetBytePosition(), nullptr, 0)) return false;
  items->Event_ItemComposeList(skill, &in);
  return true;
}

CSkillInstance* AddMaterialsAndLifeSkill(CTestResTable<CItemClass>* classes, CGameUser* user, uint16_t ore,
                                         uint16_t wood, int skill) {
  for (uint16_t id : {ore, wood}) {
    CItemClass& c = classes->Add(id);
    c.m_ID = id;
    c.m_Type = 30;
    c.m_bCountable = true;
    c.m_MaxCount = 20;
    c.m_Party = ITEM_PARTY_ANY;
    c.m_Name = id == ore ? "Ore" : "Wood";
  }
  presenttest::TestSkillTable()->Add(skill).ID = skill;
  CSkillInstance* learned = new CSkillInstance();
  learned->SetResId(skill);
  learned->SetLevel(30);
  return user->GetSkills()->AddSkill(learned) == learned ? learned : nullptr;
}

}  // namespace itemclt
