// The creature's equipment: parts by type, the equip checks in their order,
// the contributions of worn items, the events, the three packet forms and
// the record's "equipment" value.
#include "item_rules_support.h"

#include <functional>
#include <set>
#include <utility>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_tables.h"
#include "shared/misc/game_expression.h"
#include "shared/src/gs_creature/cre_internal.h"

namespace {

// A look form's bytes: the slot count, then per slot a presence byte and, for
// a worn item (id not 0), its id and smithing level.
std::vector<uint8_t> LookFormBytes(std::initializer_list<std::pair<uint16_t, uint8_t>> slots) {
  ev_base::EvMemPacket w(4096, 64);
  w.BeginWrite();
  uint8_t count = static_cast<uint8_t>(slots.size());
  w.SerializeValue(count);
  for (auto slot : slots) {
    uint16_t id = slot.first;
    uint8_t smith = slot.second, present = id ? 1 : 0;
    w.SerializeValue(present);
    if (present) w.SerializeRecord(id, smith);
  }
  return std::vector<uint8_t>(w.GetByteBuffer(), w.GetByteBuffer() + w.GetUsedBytes());
}

using namespace rulestest;
using cretest::CEventRecorder;
using ev_base::EvDict;
using ev_base::EvMemPacket;

class EquipmentTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    const std::string table =
        "STRID,LAN\nMSG_EQUIP_ERROR1,E1\nMSG_EQUIP_ERROR2,E2\nMSG_EQUIP_ERROR3,E3\nMSG_EQUIP_ERROR4,E4\n"
        "MSG_EQUIP_ERROR5,E5\nMSG_EQUIP_ERROR9,E9\nitemtype_ring,Ring\nitemtype_weapon,Weapon\n";
    ASSERT_TRUE(AddLanguageTableFromMemory("equip.csv", table.data(), static_cast<int>(table.size()), nullptr));
    equip = user->GetEquipments();
    ASSERT_NE(equip, nullptr);
    for (int type = 0; type <= 13; ++type) items.AddClass(static_cast<uint16_t>(100 + type), type).m_UseType = 1;
    recorder.Listen<&g_evEquipmentItemEquiped>();
    recorder.Listen<&g_evEquipmentItemUnequiped>();
    recorder.Listen<&g_evEquipmentItemChanged>();
  }
  CItemInstance* Make(uint16_t id) {
    CItemInstance* item = items.system->CreateItem(id, 0, 0, 0);
    EXPECT_NE(item, nullptr) << id;
    return item;
  }
  // Everything a record holds: its database form, the fields that form
  // leaves out and the template it finds.
  static std::string Held(CItemInstance* item) {
    EvMemPacket p;
    p.BeginWrite();
    EXPECT_TRUE(item->SerializeDatabase(p));
    return gstest::WrittenBytes(p) + "|" + std::to_string(item->m_Serial) + "|" + std::to_string(item->m_Version) + "|" +
           std::to_string(item->m_BinParam.Count()) + "|" + std::to_string(item->m_Param.size()) + "|" +
           std::to_string(reinterpret_cast<uintptr_t>(item->GetItemClass())) + "|" +
           std::to_string(item->GetAttrib() != nullptr);
  }
  ItemExpr* Expr(const char* text) {
    ItemExpr* e = GetGameExpression()->Compile(text);
    EXPECT_NE(e, nullptr) << text;
    return e;
  }

  CCreatureEquipments* equip = nullptr;
  CEventRecorder recorder;
};

TEST_F(EquipmentTest, PartsByTypeAndTheFreePart) {
  struct Case {
    int type;
    std::vector<int> worn;  // slots filled first, with rings
    int part;
  } cases[] = {
      {1, {}, 0},        {2, {}, 1},         {9, {}, 8},          {10, {}, 9},  {10, {9}, 10},
      {10, {10}, 9},     {10, {9, 10}, 9},   {11, {}, 11},        {12, {}, 12}, {0, {}, 13},
      {13, {}, 13},
  };
  for (const Case& c : cases) {
    equip->UnequipAll(true, false, 0);
    for (int slot : c.worn) ASSERT_TRUE(equip->EquipAt(Make(110), slot, false, 0));
    CItemInstance* item = Make(static_cast<uint16_t>(100 + c.type));
    EXPECT_EQ(equip->FindFreePart(item), c.part) << "type " << c.type << " worn " << c.worn.size();
    // Equip with -1 takes the part only while it is free.
    const bool free = c.part < 13 && !equip->GetEquip(c.part);
    EXPECT_EQ(equip->Equip(item, false, -1, 0), free) << c.type;
    if (free)
      EXPECT_EQ(equip->GetEquip(c.part), item);
    else
      CGsItem::DeleteItem(item);
  }
  std::vector<int> parts;
  EXPECT_FALSE(CCreatureEquipments::GetEquipParts(0, parts));
  EXPECT_TRUE(CCreatureEquipments::GetEquipParts(10, parts));
  EXPECT_EQ(parts, (std::vector<int>{9, 10}));
  EXPECT_EQ(GetEquipPartName(9), "Ring");
  EXPECT_EQ(GetEquipPartName(10), "Ring");
  EXPECT_EQ(GetEquipPartName(0), "Weapon");
  EXPECT_EQ(GetEquipPartName(13), "UnknownEquipPart");
  EXPECT_TRUE(IsEquipPartOfType(4, 3));
  EXPECT_FALSE(IsEquipPartOfType(4, 4));
}

TEST_F(EquipmentTest, CanEquipRunsItsStepsInOrder) {
  CItemClass& cls = items.AddClass(200, 1, 2);
  cls.m_UseType = 1;
  cls.m_MinLevel = 30;
  cls.m_MaxLevel = 40;  // not checked
  cls.m_WeaponType = 4;
  cls.m_EquipCondition = {Expr("1"), Expr("0"), Expr("1")};
  cls.m_EquipConditionErrors = {"first", "second"};
  const uint32_t inBag = Put(200);
  ASSERT_NE(inBag, 0u);
  const int32_t kSkill = items.AddSkill(3).ID;
  ASSERT_NE(user->GetSkills()->FindOrAddSkill(kSkill, 1), nullptr);
  struct Case {
    const char* what;
    int useType, party, itemParty, level, expire, conditions, weaponReq;
    bool usingItem;
    int skill;  // 0 idle, 1 a skill use begun, 2 a release running with no skill in use
    bool operate, dead;
    bool result;
    const char* error;
  } cases[] = {
      {"accepted", 1, 2, 2, 50, 0, 0, 0, false, 0, true, false, true, ""},
      {"any class", 1, 3, 6, 50, 0, 0, 0, false, 0, true, false, true, ""},
      {"use type", 2, 2, 2, 50, 0, 0, 0, false, 0, true, false, false, "E1"},
      {"class", 1, 3, 2, 50, 0, 0, 0, false, 0, true, false, false, "E2"},
      {"item in use", 1, 2, 2, 50, 0, 0, 0, true, 0, true, false, false, "E3"},
      {"skill in use", 1, 2, 2, 50, 0, 0, 0, false, 1, true, false, false, "E4"},
      {"a release but no skill in use", 1, 2, 2, 50, 0, 0, 0, false, 2, true, false, true, ""},
      {"operate state", 1, 2, 2, 50, 0, 0, 0, false, 0, false, false, false, "E5"},
      {"level", 1, 2, 2, 29, 0, 0, 0, false, 0, true, false, false, "level 30"},
      {"expired", 1, 2, 2, 50, 1000, 0, 0, false, 0, true, false, false, "MSG_ITEM_TIMELIMIT"},
      {"second condition", 1, 2, 2, 50, 0, 2, 0, false, 0, true, false, false, "second"},
      {"third condition, no text", 1, 2, 2, 50, 0, 3, 0, false, 0, true, false, false, ""},
      {"soul flash weapon type", 1, 2, 2, 50, 0, 0, 5, false, 0, true, false, false, "E9"},
      {"soul flash same type", 1, 2, 2, 50, 0, 0, 4, false, 0, true, false, true, ""},
      {"dead", 1, 2, 2, 50, 0, 0, 0, false, 0, true, true, false, ""},
  };
  items.AddClass(190, ITEM_TYPE_SOULFLASH);
  CItemInstance* flash = Make(190);
  items.system->m_now = 5000;
  for (const Case& c : cases) {
    cls.m_UseType = c.useType;
    cls.m_Party = c.itemParty;
    user->GetData().m_party = static_cast<uint8_t>(c.party);
    user->GetData().m_level = static_cast<int16_t>(c.level);
    Item(inBag)->m_ExpireTime = c.expire;
    // Conditions: none, the second false, the third false (beyond the texts).
    cls.m_EquipCondition.clear();
    if (c.conditions == 2) cls.m_EquipCondition = {Expr("1"), Expr("0"), Expr("1")};
    if (c.conditions == 3) cls.m_EquipCondition = {Expr("1"), Expr("1"), Expr("0")};
    if (c.usingItem) {
      const SItemPos pos = bag->GetItemPos(inBag);
      bag->UseItemBegin(pos.bag, pos.row, pos.column, nullptr);
    }
    user->GetSkills()->SetRunningRelease(c.skill == 2 ? new CReleaseAction() : nullptr);
    if (c.skill == 1) user->GetSkills()->BeginSkillUse(kSkill, nullptr, nullptr);
    if (c.operate != user->IsStateOn(SS_USE_ITEM)) user->ChangeSpecialState(SS_USE_ITEM, c.operate, false);
    user->m_bDead = c.dead ? 1 : 0;
    user->m_pSoulFlash->m_pEquipment = nullptr;
    if (c.weaponReq) {
      SSoulFlashData data;
      data.m_WeaponTypeReq = static_cast<uint8_t>(c.weaponReq);
      ASSERT_TRUE(CSoulFlash::SaveSoulFlashToItem(flash, data));
      user->m_pSoulFlash->m_pEquipment = flash;
    }
    equip->m_strError = "stale";
    EXPECT_EQ(equip->CanEquip(Item(inBag)), c.result) << c.what;
    EXPECT_EQ(equip->m_strError, c.error) << c.what;
    if (c.usingItem) bag->UseItemEnd(0);
    if (c.skill == 1) user->GetSkills()->EndSkillUse(0);
  }
  user->m_pSoulFlash->m_pEquipment = nullptr;
  user->m_bDead = 0;
  user->GetSkills()->SetRunningRelease(nullptr);
  CGsItem::DeleteItem(flash);
  equip->m_strError = "kept";
  EXPECT_FALSE(equip->CanEquip(nullptr));
  EXPECT_EQ(equip->m_strError, "kept");
}

// Reads the 64-bit id while the event is delivered: it travels by address.
class CDbIdHeard : public ev_base::EvObject {
 public:
  void On(uintptr_t, uintptr_t, uintptr_t dbId, uintptr_t) { ids.push_back(*reinterpret_cast<const uint64_t*>(dbId)); }
  std::vector<uint64_t> ids;
};

TEST_F(EquipmentTest, EquipUnequipAndTheirEvents) {
  CDbIdHeard heard;
  ev_base::EvEventBroadcast::GetGlobal()->Subscribe(&g_evEquipmentItemUnequiped, &heard, EV_HANDLER(&CDbIdHeard::On));
  user->GetData().m_level = 300;  // the level byte keeps the low 8 bits
  CItemInstance* ring = Make(110);
  ring->m_Bind = 3;
  ring->m_DbId = 0x100000002ull;
  ASSERT_TRUE(equip->Equip(ring, false, -1, 7));
  EXPECT_EQ(ring->m_Bind, ITEM_BIND_BOUND);
  EXPECT_EQ(equip->GetEquipLevel(9), 300 & 0xFF);
  EXPECT_EQ(equip->GetEquipLevel(13), 1000);
  EXPECT_EQ(equip->GetEquipLevelOfItem(ring), 300 & 0xFF);
  EXPECT_EQ(equip->GetSlotBySerial(ring->m_Serial), 9);
  EXPECT_EQ(equip->GetSlotByDbId(0x100000002ull), 9);
  EXPECT_EQ(equip->FindByResId(110), ring);
  EXPECT_EQ(equip->FindBySerial(ring->m_Serial), ring);
  ASSERT_EQ(recorder.Fired("equipment item equiped"), 1);
  EXPECT_EQ(recorder.Last("equipment item equiped"),
            (std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(user), 9, 7, recorder.Last("equipment item equiped")[3]}));
  CItemInstance* other = Make(102);
  other->m_Bind = 2;
  EXPECT_FALSE(equip->Equip(other, false, 9, 0)) << "no swap in Equip";
  ASSERT_TRUE(equip->Equip(other, false, 1, 0));
  EXPECT_EQ(other->m_Bind, 2);

  // An identical item changes nothing; a different one replaces without the unequip event.
  CItemInstance same(*ring);
  EXPECT_TRUE(equip->EquipAt(&same, 9, false, 0));
  EXPECT_EQ(equip->GetEquip(9), ring);
  EXPECT_EQ(recorder.Fired("equipment item equiped"), 2);
  CItemInstance* second = Make(110);
  ASSERT_TRUE(equip->EquipAt(second, 9, false, 0));
  EXPECT_EQ(equip->GetEquip(9), second);
  EXPECT_EQ(recorder.Fired("equipment item unequiped"), 0);
  EXPECT_EQ(recorder.Fired("equipment item equiped"), 3);

  EXPECT_FALSE(equip->Unequip(5, true, true, 0));
  EXPECT_FALSE(equip->Unequip(13, true, true, 0));
  EXPECT_EQ(recorder.Fired("equipment item unequiped"), 0);
  second->m_DbId = 0x700000001ull;
  ASSERT_TRUE(equip->Unequip(9, false, true, 3));
  ASSERT_EQ(recorder.Fired("equipment item unequiped"), 1);
  const std::vector<uintptr_t> words = recorder.Last("equipment item unequiped");
  EXPECT_EQ(words[1], 9u);
  ASSERT_EQ(heard.ids.size(), 1u);
  EXPECT_EQ(heard.ids[0], 0x700000001ull);
  EXPECT_EQ(words[3], 3u);
  EXPECT_EQ(equip->GetEquipLevel(9), 0);
  EXPECT_EQ(equip->GetEquip(9), nullptr);
  CGsItem::DeleteItem(second);  // the caller held it

  equip->OnChanged(0, 0);
  EXPECT_EQ(recorder.Fired("equipment item changed"), 1);
  equip->UnequipAll(true, true, 0);
  EXPECT_EQ(recorder.Fired("equipment item unequiped"), 2);
  equip->UnequipAll(true, true, 0);
  EXPECT_EQ(recorder.Fired("equipment item unequiped"), 2) << "empty equipment fires nothing";
}

// A listener of the equip event for the delivery table: it writes down what
// it heard and, while the event is delivered, may subscribe another
// listener, destroy another one or destroy itself.
class CEquipListener : public ev_base::EvObject {
 public:
  CEquipListener(std::vector<std::string>* heard, std::set<CEquipListener*>* alive, std::string name)
      : m_heard(heard), m_alive(alive), m_name(std::move(name)) {
    alive->insert(this);
  }
  ~CEquipListener() override {
    m_alive->erase(this);
    m_heard->push_back(m_name + " gone");
  }
  void Listen() {
    ev_base::EvEventBroadcast::GetGlobal()->Subscribe(&g_evEquipmentItemEquiped, this,
                                                      EV_HANDLER(&CEquipListener::On));
  }
  void On(uintptr_t owner, uintptr_t slot, uintptr_t extra) {
    m_heard->push_back(m_name + " " + std::to_string(owner) + "/" + std::to_string(EvWordToInt(slot)) + "/" +
                       std::to_string(EvWordToInt(extra)));
    if (CEquipListener* other = std::exchange(subscribe, nullptr)) other->Listen();
    if (CEquipListener* other = std::exchange(destroy, nullptr)) delete other;
    if (destroySelf) delete this;
  }
  CEquipListener* subscribe = nullptr;
  CEquipListener* destroy = nullptr;
  bool destroySelf = false;

 private:
  std::vector<std::string>* m_heard;
  std::set<CEquipListener*>* m_alive;
  std::string m_name;
};

// The equipment's events, the creature module's sender and the broadcast
// itself deliver the same calls to the same listeners, in the same order,
// whatever the listeners do meanwhile: none, one, several, one subscribing
// another, destroying a later one or itself, all gone before; each sent
// twice, the second showing what the first changed.
// Without the equipment fixture's recorder: the event may have no listener.
class EquipmentEventTest : public RulesTest {};

TEST_F(EquipmentEventTest, EveryWayOfSendingAnEventReachesTheSameListenersInTheSameOrder) {
  CCreatureEquipments* equip = user->GetEquipments();
  ASSERT_NE(equip, nullptr);
  using Make = std::function<CEquipListener*(const char*, bool)>;
  struct Case {
    const char* what;
    std::function<void(const Make&)> setUp;
    std::vector<std::string> heard;  // of both sends, "|" between
  };
  std::vector<std::string> heard;
  std::set<CEquipListener*> alive;
  const std::string u = std::to_string(reinterpret_cast<uintptr_t>(user));
  const std::string a = "a " + u + "/4/7", b = "b " + u + "/4/7", c = "c " + u + "/4/7", d = "d " + u + "/4/7";
  const Case cases[] = {
      {"no listener", [](const Make&) {}, {"|"}},
      {"one", [](const Make& make) { make("a", true); }, {a, "|", a}},
      {"several", [](const Make& make) {
         make("a", true);
         make("b", true);
         make("c", true);
       },
       {a, b, c, "|", a, b, c}},
      {"one subscribing another", [](const Make& make) {
         make("a", true)->subscribe = make("d", false);
         make("b", true);
       },
       {a, b, d, "|", a, b, d}},
      {"one destroying a later one", [](const Make& make) {
         CEquipListener* first = make("a", true);
         first->destroy = make("b", true);
         make("c", true);
       },
       {a, "b gone", c, "|", a, c}},
      {"one destroying itself", [](const Make& make) {
         make("a", true);
         make("b", true)->destroySelf = true;
         make("c", true);
       },
       {a, b, "b gone", "|", a, c}},
      {"the only one destroying itself", [](const Make& make) { make("a", true)->destroySelf = true; },
       {a, "a gone", "|"}},
      {"all gone before", [](const Make& make) {
         delete make("a", true);
         delete make("b", true);
       },
       {"|"}},
  };
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  ASSERT_TRUE(broadcast->HasNoListeners(&g_evEquipmentItemEquiped));
  const std::function<void()> senders[] = {
      [&] { equip->OnEquiped(4, 7); },
      [&] { cre_internal::Fire(g_evEquipmentItemEquiped, EvArg('p', user), EvArg('i', 4), EvArg('i', 7)); },
      [&] { broadcast->BroadcastEvent3(&g_evEquipmentItemEquiped, EvArg('p', user), EvArg('i', 4), EvArg('i', 7)); },
  };
  for (const Case& k : cases) {
    for (size_t sender = 0; sender < 3; ++sender) {
      const Make make = [&](const char* name, bool listen) {
        CEquipListener* l = new CEquipListener(&heard, &alive, name);
        if (listen) l->Listen();
        return l;
      };
      k.setUp(make);
      heard.clear();
      senders[sender]();
      heard.push_back("|");
      senders[sender]();
      EXPECT_EQ(heard, k.heard) << k.what << ", sender " << sender;
      while (!alive.empty()) delete *alive.begin();
      EXPECT_TRUE(broadcast->HasNoListeners(&g_evEquipmentItemEquiped)) << k.what;
    }
  }
}

TEST_F(EquipmentTest, AttributeLinesAddAndRemove) {
  SAttribAddtion& a = items.AddAttrib(50, 1);
  // pPhyArmor 0, pMAttr absent, pStr -3, pDex 10, pWit 7.
  a.m_pExprs[0] = Expr("0");
  a.m_pExprs[2] = Expr("0 - 3");
  a.m_pExprs[3] = Expr("10");
  a.m_pExprs[4] = Expr("7");
  SCreData& d = user->GetData();
  struct Case {
    const char* what;
    int count, delta;
    bool exact;
    int armor, str, dex, wit;
  } cases[] = {
      {"every line", 100, 0, false, 1, 0, 10, 7},
      {"count 2: armour and the negative line", 2, 0, false, 1, 0, 0, 0},
      {"count 3", 3, 0, false, 1, 0, 10, 0},
      {"exact line 3", 3, 0, true, 0, 0, 10, 0},
      {"delta -100 makes every value 0, counted as 1", 100, -100, false, 1, 0, 1, 1},
      {"delta 50", 100, 50, false, 1, 0, 15, 11},
  };
  CItemInstance* item = Make(101);
  for (const Case& c : cases) {
    const SCreData before = d;
    item->m_AttribDelta = static_cast<int8_t>(c.delta);
    equip->ApplyAttrib(item, &a, c.count, false, c.exact, true);
    EXPECT_EQ(d.m_armor[0].bonus - before.m_armor[0].bonus, c.armor) << c.what;
    EXPECT_EQ(d.m_str.bonus - before.m_str.bonus, c.str) << c.what;
    EXPECT_EQ(d.m_dex.bonus - before.m_dex.bonus, c.dex) << c.what;
    EXPECT_EQ(d.m_wit.bonus - before.m_wit.bonus, c.wit) << c.what;
    equip->ApplyAttrib(item, &a, c.count, true, c.exact, true);
    EXPECT_EQ(d.m_armor[0].bonus, before.m_armor[0].bonus) << c.what;
    EXPECT_EQ(d.m_dex.bonus, before.m_dex.bonus) << c.what;
    EXPECT_EQ(d.m_wit.bonus, before.m_wit.bonus) << c.what;
  }
  // The damage absorb line runs the other way; rates are hundredths.
  SAttribAddtion& b = items.AddAttrib(51, 1);
  b.m_pExprs[28] = Expr("4");   // pDmgAbsorb
  b.m_pExprs[12] = Expr("25");  // pHitRate
  b.m_pExprs[1] = Expr("6");    // pMAttr: strength for class 0
  const SCreData before = d;
  item->m_AttribDelta = 0;
  equip->ApplyAttrib(item, &b, 100, false, false, false);
  for (int kind = 0; kind < MAX_DMG_TYPE; ++kind) EXPECT_EQ(d.m_deltaDmg[kind], before.m_deltaDmg[kind] - 4);
  EXPECT_FLOAT_EQ(d.m_hitRateAll, before.m_hitRateAll + 0.25f);
  EXPECT_EQ(d.m_str.bonus, before.m_str.bonus + 6);
  equip->ApplyAttrib(nullptr, &b, 100, false, false, false);
  equip->ApplyAttrib(item, nullptr, 100, false, false, false);
  EXPECT_EQ(d.m_str.bonus, before.m_str.bonus + 6);
  // Classes 3 and 4 raise dexterity, every other class wit.
  for (int party : {3, 4, 6, 2}) {
    items.classes->Find(101)->m_Party = party;
    const SCreData was = d;
    equip->ApplyAttrib(item, &b, 1, false, true, false);  // the pMAttr line alone
    const bool dex = party == 3 || party == 4;
    EXPECT_EQ(d.m_dex.bonus - was.m_dex.bonus, dex ? 6 : 0) << party;
    EXPECT_EQ(d.m_wit.bonus - was.m_wit.bonus, dex ? 0 : 6) << party;
  }
  items.classes->Find(101)->m_Party = 0;
  CGsItem::DeleteItem(item);
}

TEST_F(EquipmentTest, WornItemsGiveTheirAttributeAndSuitsStack) {
  SAttribAddtion& a = items.AddAttrib(60, 1);
  a.m_pExprs[2] = Expr("5");  // pStr
  SItemSuit suit;
  suit.ID = 9;
  for (int n = 1; n <= 10; ++n) suit.m_Actions[n] = {Expr(("AddCon(" + std::to_string(n * 100) + ")").c_str())};
  for (int type = 1; type <= 12; ++type) items.classes->Find(100 + type)->m_pSuit = &suit;
  items.classes->Find(104)->m_pEquipPhyArmor = Expr("30");
  SCreData& d = user->GetData();
  const SCreData before = d;
  CItemInstance* coat = Make(104);
  ASSERT_TRUE(items.system->SetAttrib(coat, 60));
  coat->m_AttribNum = 1;
  coat->m_AttribDelta = 0;
  ASSERT_TRUE(equip->Equip(coat, false, -1, 0));
  EXPECT_EQ(d.m_str.bonus, before.m_str.bonus + 5);
  EXPECT_EQ(d.m_armor[0].bonus, before.m_armor[0].bonus + 30);
  EXPECT_EQ(d.m_con.bonus, before.m_con.bonus + 100);
  ASSERT_TRUE(equip->Equip(Make(105), false, -1, 0));
  ASSERT_TRUE(equip->Equip(Make(106), false, -1, 0));
  EXPECT_EQ(equip->CountSuitItems(9), 3);
  EXPECT_EQ(d.m_con.bonus, before.m_con.bonus + 100 + 200 + 300) << "lists for 1, 2 and 3 pieces";
  ASSERT_TRUE(equip->Unequip(5, true, true, 0));
  EXPECT_EQ(d.m_con.bonus, before.m_con.bonus + 100 + 200);
  equip->UnequipAll(true, false, 0);
  EXPECT_EQ(d.m_con.bonus, before.m_con.bonus);
  EXPECT_EQ(d.m_str.bonus, before.m_str.bonus);
  EXPECT_EQ(d.m_armor[0].bonus, before.m_armor[0].bonus);
  // Without the apply flag the events still come, the attributes stay.
  equip->m_bApplyAttrib = false;
  ASSERT_TRUE(equip->Equip(Make(104), false, -1, 0));
  EXPECT_EQ(d.m_armor[0].bonus, before.m_armor[0].bonus);
  EXPECT_EQ(d.m_con.bonus, before.m_con.bonus);
  equip->UnequipAll(true, false, 0);
  for (int type = 1; type <= 12; ++type) items.classes->Find(100 + type)->m_pSuit = nullptr;
}

TEST_F(EquipmentTest, FormsReadTheirCounts) {
  for (int slot = 0; slot < 13; ++slot) {
    const int type = slot < 9 ? slot + 1 : slot < 11 ? 10 : slot;
    ASSERT_TRUE(equip->Equip(Make(static_cast<uint16_t>(100 + type)), false, slot, 0));
  }
  struct Case {
    const char* what;
    bool look;
    uint8_t count;
    bool slot12After;  // whether slot 12 holds an item after the read
  } cases[] = {
      {"network count 12 empties slot 12 first", false, 12, false},
      {"look count 12 keeps slot 12", true, 12, true},
      {"network count 200 reads nothing", false, 200, false},
      {"look count 200 reads nothing", true, 200, true},
  };
  for (const Case& c : cases) {
    if (!equip->GetEquip(12)) {
      ASSERT_TRUE(equip->Equip(Make(112), false, 12, 0));
    }
    EvMemPacket p(4096, 64);
    p.BeginWrite();
    uint8_t count = c.count;
    p.SerializeValue(count);
    for (int slot = 0; slot < c.count && slot < 12; ++slot) {
      uint8_t present = 1;
      p.SerializeValue(present);
      CItemInstance* item = Make(101);
      ASSERT_TRUE(c.look ? item->SerializeBrief(p) : item->Serialize(p));
      CGsItem::DeleteItem(item);
    }
    p.BeginRead();
    if (c.look)
      EXPECT_TRUE(equip->SerializeSync(p)) << c.what;
    else
      EXPECT_TRUE(equip->Serialize(p)) << c.what;
    EXPECT_EQ(equip->GetEquip(12) != nullptr, c.slot12After) << c.what;
    if (c.count == 12) {
      ASSERT_NE(equip->GetEquip(3), nullptr) << c.what;
      EXPECT_EQ(equip->GetEquip(3)->m_ItemId, 101) << c.what;
    }
  }
  // The written forms hold 13 slots and read back.
  EvMemPacket p(8192, 64);
  p.BeginWrite();
  ASSERT_TRUE(equip->Serialize(p));
  EXPECT_EQ(p.GetByteBuffer()[0], 13);
  CGameCreature* other = world->CreateUser();
  p.BeginRead();
  ASSERT_TRUE(other->GetEquipments()->Serialize(p));
  for (int slot = 0; slot < 13; ++slot)
    EXPECT_EQ(other->GetEquipments()->GetEquip(slot) != nullptr, equip->GetEquip(slot) != nullptr) << slot;
}

// A look form read again keeps the items its slots already show; a slot
// whose item differs gets the new one, and a form that ends early fails
// without touching the slot it stopped at.
TEST_F(EquipmentTest, ALookFormKeepsTheSameItemsAndReplacesDifferentOnes) {
  const auto form = LookFormBytes;
  auto read = [this](const std::vector<uint8_t>& bytes, int cut) {
    EvMemPacket p;
    EXPECT_TRUE(p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()) - cut, nullptr, 0));
    return equip->SerializeSync(p);
  };
  const std::vector<uint8_t> first = form({{101, 0}, {102, 0}, {103, 0}});
  ASSERT_TRUE(read(first, 0));
  CItemInstance* kept[3] = {equip->GetEquip(0), equip->GetEquip(1), equip->GetEquip(2)};
  for (CItemInstance* item : kept) ASSERT_NE(item, nullptr);
  ASSERT_TRUE(read(first, 0));
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(equip->GetEquip(slot), kept[slot]) << slot;

  // Another item in slot 1, a smithing level more in slot 2.
  ASSERT_TRUE(read(form({{101, 0}, {105, 0}, {103, 1}}), 0));
  EXPECT_EQ(equip->GetEquip(0), kept[0]);
  ASSERT_NE(equip->GetEquip(1), nullptr);
  EXPECT_EQ(equip->GetEquip(1)->m_ItemId, 105);
  ASSERT_NE(equip->GetEquip(2), nullptr);
  EXPECT_EQ(equip->GetEquip(2)->m_ItemId, 103);
  EXPECT_EQ(equip->GetEquip(2)->m_SmithLevel, 1);
  CItemInstance* shown = equip->GetEquip(1);

  // The last record ends early: the read fails and slot 2 keeps its item.
  CItemInstance* third = equip->GetEquip(2);
  EXPECT_FALSE(read(form({{101, 0}, {105, 0}, {108, 0}}), 1));
  EXPECT_EQ(equip->GetEquip(1), shown);
  EXPECT_EQ(equip->GetEquip(2), third);
  EXPECT_EQ(equip->GetEquip(2)->m_ItemId, 103);
}

// A look form read again keeps a worn item only when it equals, field by
// field, the record the read makes (the item id, the smithing level and the
// tick as its serial, nothing else): any other field of the worn item, or a
// new tick, has the slot take the read record, with the equip event.
TEST_F(EquipmentTest, ALookFormKeepsAWornItemOnlyWhenEveryFieldMatchesTheRecordItMakes) {
  const uint32_t tick = EvNowTick;
  EvNowTick = 5000;
  EvMemPacket w(256, 8);
  w.BeginWrite();
  uint8_t count = 1, present = 1;
  uint16_t id = 101;
  uint8_t smith = 2;
  w.SerializeValue(count);
  w.SerializeValue(present);
  w.SerializeRecord(id, smith);
  const std::vector<uint8_t> bytes(w.GetByteBuffer(), w.GetByteBuffer() + w.GetUsedBytes());
  auto read = [&] {
    EvMemPacket p;
    EXPECT_TRUE(p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0));
    EXPECT_TRUE(equip->SerializeSync(p));
    EXPECT_EQ(p.GetBytePosition(), static_cast<int>(bytes.size()));
  };
  // The record the form makes, as the item's own brief read makes it.
  auto fresh = [&] {
    EvMemPacket p;
    EXPECT_TRUE(p.LoadRaw(bytes.data() + 2, static_cast<int>(bytes.size()) - 2, nullptr, 0));
    CItemInstance* item = new CItemInstance();
    EXPECT_TRUE(item->SerializeBrief(p));
    return item;
  };
  struct Case {
    const char* what;
    std::function<void(CItemInstance*)> change;
    bool kept;
  } cases[] = {
      {"nothing changed", [](CItemInstance*) {}, true},
      {"the next tick", [](CItemInstance*) { ++EvNowTick; }, false},
      {"serial", [](CItemInstance* i) { ++i->m_Serial; }, false},
      {"item id", [](CItemInstance* i) { i->m_ItemId = 102; }, false},
      {"smithing level", [](CItemInstance* i) { i->m_SmithLevel = 3; }, false},
      {"gem 1 attribute", [](CItemInstance* i) { i->m_Gems[0].attrib = 1; }, false},
      {"gem 2 value", [](CItemInstance* i) { i->m_Gems[1].value = 1; }, false},
      {"gem 3 attribute", [](CItemInstance* i) { i->m_Gems[2].attrib = 1; }, false},
      {"gem 3 value", [](CItemInstance* i) { i->m_Gems[2].value = 7; }, false},
      {"bind", [](CItemInstance* i) { i->m_Bind = 1; }, false},
      {"locked", [](CItemInstance* i) { i->m_Locked = 1; }, false},
      {"unlock request", [](CItemInstance* i) { i->m_UnlockRequestTime = 9; }, false},
      {"enchantment", [](CItemInstance* i) { i->m_EnchantAttrib = 4; }, false},
      {"attribute", [](CItemInstance* i) { i->m_AttribId = 4; }, false},
      {"attribute count", [](CItemInstance* i) { i->m_AttribNum = 1; }, false},
      {"attribute delta", [](CItemInstance* i) { i->m_AttribDelta = -1; }, false},
      {"holes", [](CItemInstance* i) { i->m_HoleCount = 1; }, false},
      {"mark", [](CItemInstance* i) { i->m_Mark = 1; }, false},
      {"count", [](CItemInstance* i) { i->m_Count = 1; }, false},
      {"expiry", [](CItemInstance* i) { i->m_ExpireTime = 1; }, false},
      {"a parameter", [](CItemInstance* i) { i->m_Param.push_back(0); }, false},
      {"smithing most", [](CItemInstance* i) { i->m_SmithingMax = 1; }, false},
      {"smithing failures", [](CItemInstance* i) { i->m_SmithingFailOnHistory = 1; }, false},
      {"smithing script", [](CItemInstance* i) { i->m_SmithingFailScript = 1; }, false},
      // Fields the comparison leaves out.
      {"database id", [](CItemInstance* i) { i->m_DbId = 77; }, true},
      {"version", [](CItemInstance* i) { i->m_Version = 3; }, true},
  };
  for (const Case& c : cases) {
    EvNowTick = 5000;
    equip->UnequipAll(true, false, 0);
    read();
    CItemInstance* worn = equip->GetEquip(0);
    ASSERT_NE(worn, nullptr) << c.what;
    c.change(worn);
    CItemInstance* made = fresh();
    const bool same = worn->IsSame(made);
    CGsItem::DeleteItem(made);
    EXPECT_EQ(same, c.kept) << c.what;
    recorder.names.clear();
    read();
    ASSERT_NE(equip->GetEquip(0), nullptr) << c.what;
    // Kept, the slot still holds the worn record; replaced, it holds what
    // the read makes (where the record lives is no part of it).
    if (c.kept) {
      EXPECT_EQ(equip->GetEquip(0), worn) << c.what;
    } else {
      CItemInstance* expected = fresh();
      EXPECT_EQ(Held(equip->GetEquip(0)), Held(expected)) << c.what;
      CGsItem::DeleteItem(expected);
    }
    EXPECT_EQ(equip->GetEquip(0)->m_ItemId, 101) << c.what;
    EXPECT_EQ(equip->GetEquip(0)->m_SmithLevel, 2) << c.what;
    EXPECT_EQ(equip->GetEquip(0)->m_Serial, EvNowTick) << c.what;
    EXPECT_EQ(recorder.Fired(g_evEquipmentItemEquiped.GetName()), c.kept ? 0 : 1) << c.what;
    EXPECT_EQ(recorder.Fired(g_evEquipmentItemUnequiped.GetName()), 0) << c.what;
  }
  EvNowTick = tick;
}

// An equipment that writes down its hooks: the slot, the serial of the
// slot's item then ("-" for none) and the owner's armour bonus; a hook may
// fill the slot again while its item is off.
class CHookedEquipments : public CCreatureEquipments {
 public:
  using CCreatureEquipments::CCreatureEquipments;
  void OnBeforeUnequip(int slot, int extra) override { Note("before", slot, extra); }
  void OnUnequiped(int slot, uint64_t dbId, bool notify, int extra) override {
    Note("off", slot, extra, " id " + std::to_string(dbId) + (notify ? " told" : ""));
    if (refill && slot == refillSlot) m_Equipments[slot] = std::exchange(refill, nullptr);
    CCreatureEquipments::OnUnequiped(slot, dbId, notify, extra);
  }
  void OnEquiped(int slot, int extra) override {
    Note("on", slot, extra);
    CCreatureEquipments::OnEquiped(slot, extra);
  }
  void Note(const char* what, int slot, int extra, const std::string& more = std::string()) {
    const CItemInstance* item = m_Equipments[slot];
    log.push_back(std::string(what) + " " + std::to_string(slot) + "/" + std::to_string(extra) + " " +
                  (item ? std::to_string(item->m_Serial) : std::string("-")) + more + " armour " +
                  std::to_string(m_pOwner->GetData().m_armor[0].bonus));
  }
  std::vector<std::string> log;
  CItemInstance* refill = nullptr;
  int refillSlot = -1;
};

// A look form read at a later tick takes each worn item off and puts on the
// record the read makes, in slot order: the hooks, the contributions going
// and coming, the equip event without the unequip one, and a slot that then
// holds exactly that record, whatever the worn one carried. A hook that
// fills the slot again keeps it; a record cut short changes nothing of its
// slot.
TEST_F(EquipmentTest, ALookFormAtALaterTickTakesEachWornItemOffAndPutsTheReadOneOn) {
  const uint32_t tick = EvNowTick;
  SAttribAddtion& a = items.AddAttrib(60, 1);
  a.m_pExprs[2] = Expr("5");  // pStr
  items.classes->Find(104)->m_pEquipPhyArmor = Expr("30");
  SCreData& d = user->GetData();
  const int32_t armour = d.m_armor[0].bonus, strength = d.m_str.bonus;
  CHookedEquipments* e = new CHookedEquipments(user);
  auto form = [] {
    EvMemPacket w(256, 8);
    w.BeginWrite();
    uint8_t count = 4, one = 1, none = 0, smith = 2;
    uint16_t weapon = 101, coat = 104;
    w.SerializeValue(count);
    w.SerializeValue(one);
    w.SerializeRecord(weapon, smith);
    w.SerializeValue(none);
    w.SerializeValue(none);
    w.SerializeValue(one);
    w.SerializeRecord(coat, smith);
    return std::vector<uint8_t>(w.GetByteBuffer(), w.GetByteBuffer() + w.GetUsedBytes());
  }();
  auto read = [&](int cut) {
    EvMemPacket p;
    EXPECT_TRUE(p.LoadRaw(form.data(), static_cast<int>(form.size()) - cut, nullptr, 0));
    return e->SerializeSync(p);
  };
  auto made = [&](uint16_t id) {
    EvMemPacket p;
    const uint8_t bytes[3] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 2};
    EXPECT_TRUE(p.LoadRaw(bytes, 3, nullptr, 0));
    CItemInstance* item = items.system->CreateItemFromPacket(&p, true);
    const std::string held = item ? Held(item) : std::string();
    CGsItem::DeleteItem(item);
    return held;
  };

  EvNowTick = 7000;
  ASSERT_TRUE(read(0));
  // The coat worn now carries what no look form tells: an attribute, a
  // database id, a parameter, a gem and a bind kind.
  ASSERT_TRUE(e->Unequip(3, true, false, 0));
  CItemInstance* coat = Make(104);
  ASSERT_TRUE(items.system->SetAttrib(coat, 60));
  coat->m_AttribNum = 1;
  coat->m_AttribDelta = 0;
  coat->m_DbId = 77;
  coat->m_Param.push_back(5);
  coat->m_Gems[1] = {9, 9};
  coat->m_Bind = 1;
  coat->m_SmithLevel = 2;
  ASSERT_TRUE(e->Equip(coat, false, 3, 0));
  const std::string coatSerial = std::to_string(coat->m_Serial);
  ASSERT_EQ(d.m_armor[0].bonus, armour + 30);
  ASSERT_EQ(d.m_str.bonus, strength + 5);
  const std::string on = " armour " + std::to_string(armour + 30), off = " armour " + std::to_string(armour);
  e->log.clear();
  recorder.names.clear();
  recorder.words.clear();

  EvNowTick = 7001;
  ASSERT_TRUE(read(0));
  EXPECT_EQ(e->log, (std::vector<std::string>{"before 0/0 7000" + on, "off 0/0 - id 0" + on, "on 0/0 7001" + on,
                                              "before 3/0 " + coatSerial + on, "off 3/0 - id 77" + off,
                                              "on 3/0 7001" + on}));
  EXPECT_EQ(recorder.names, (std::vector<std::string>{g_evEquipmentItemEquiped.GetName(),
                                                      g_evEquipmentItemEquiped.GetName()}));
  ASSERT_EQ(recorder.words.size(), 2u);
  EXPECT_EQ(recorder.words[1][0], reinterpret_cast<uintptr_t>(user));
  EXPECT_EQ(recorder.words[1][1], 3u);
  EXPECT_EQ(d.m_armor[0].bonus, armour + 30);
  EXPECT_EQ(d.m_str.bonus, strength) << "the attribute went with the coat";
  ASSERT_NE(e->GetEquip(0), nullptr);
  ASSERT_NE(e->GetEquip(3), nullptr);
  EXPECT_EQ(Held(e->GetEquip(0)), made(101));
  EXPECT_EQ(Held(e->GetEquip(3)), made(104));
  EXPECT_EQ(e->GetEquipLevel(3), d.m_level);

  // A hook fills slot 0 again while its item is off: that item stays.
  CItemInstance* hooked = Make(101);
  e->refill = hooked;
  e->refillSlot = 0;
  e->log.clear();
  EvNowTick = 7002;
  ASSERT_TRUE(read(0));
  EXPECT_EQ(e->GetEquip(0), hooked);
  EXPECT_EQ(e->log, (std::vector<std::string>{"before 0/0 7001" + on, "off 0/0 - id 0" + on, "before 3/0 7001" + on,
                                              "off 3/0 - id 0" + off, "on 3/0 7002" + on}));

  // The coat's record ends early: the weapon slot is read, the coat's slot
  // keeps its record as it was.
  CItemInstance* worn = e->GetEquip(3);
  e->log.clear();
  EvNowTick = 7003;
  EXPECT_FALSE(read(1));
  EXPECT_EQ(e->GetEquip(3), worn);
  EXPECT_EQ(worn->m_Serial, 7002u);
  EXPECT_EQ(e->GetEquip(0)->m_Serial, 7003u);
  ASSERT_EQ(e->log.size(), 3u);
  EXPECT_EQ(e->log.back().rfind("on 0/0 7003", 0), 0u) << e->log.back();

  e->UnequipAll(true, false, 0);
  delete e;
  EXPECT_EQ(d.m_armor[0].bonus, armour);
  EvNowTick = tick;
}

// An equipment of a class that overrides nothing: a read calls its hooks
// through the table, where one of the class itself calls them directly.
class CDerivedEquipments : public CCreatureEquipments {
 public:
  using CCreatureEquipments::CCreatureEquipments;
};

// Look forms read into an equipment of the class itself and into one of a
// class deriving from it leave the same slots, contributions and events,
// step by step: first worn, the same again at that tick, the next tick,
// other items and levels, slots emptied, a record cut short.
TEST_F(EquipmentTest, ALookFormReadsTheSameWhetherTheHooksAreCalledDirectlyOrThroughTheTable) {
  const uint32_t tick = EvNowTick;
  items.classes->Find(104)->m_pEquipPhyArmor = Expr("30");
  items.classes->Find(101)->m_pEquipParry = Expr("4");
  SCreData& d = user->GetData();
  const auto form = LookFormBytes;
  struct Step {
    uint32_t tick;
    std::vector<uint8_t> bytes;
    int cut;
  } steps[] = {
      {8000, form({{101, 2}, {0, 0}, {0, 0}, {104, 1}}), 0},
      {8000, form({{101, 2}, {0, 0}, {0, 0}, {104, 1}}), 0},
      {8001, form({{101, 2}, {0, 0}, {0, 0}, {104, 1}}), 0},
      {8001, form({{101, 3}, {102, 0}, {0, 0}, {104, 1}}), 0},
      {8002, form({{0, 0}, {102, 0}, {103, 0}, {104, 2}}), 0},
      {8003, form({{101, 0}, {102, 0}, {103, 0}, {104, 2}}), 1},
      {8004, form({{0, 0}, {0, 0}, {0, 0}, {0, 0}}), 0},
  };
  auto run = [&](CCreatureEquipments* e) {
    std::vector<std::string> seen;
    for (const Step& step : steps) {
      EvNowTick = step.tick;
      recorder.names.clear();
      recorder.words.clear();
      EvMemPacket p;
      EXPECT_TRUE(p.LoadRaw(step.bytes.data(), static_cast<int>(step.bytes.size()) - step.cut, nullptr, 0));
      std::string line = e->SerializeSync(p) ? "read" : "failed";
      for (int slot = 0; slot < 4; ++slot)
        line += " | " + (e->GetEquip(slot) ? Held(e->GetEquip(slot)) : std::string("-"));
      line += " | armour " + std::to_string(d.m_armor[0].bonus) + " parry " + std::to_string(d.m_parry.bonus);
      for (size_t i = 0; i < recorder.names.size(); ++i)
        line += " | " + recorder.names[i] + " " + std::to_string(recorder.words[i][1]);
      seen.push_back(line);
    }
    e->UnequipAll(true, false, 0);
    return seen;
  };
  const int32_t armour = d.m_armor[0].bonus, parry = d.m_parry.bonus;
  CCreatureEquipments* own = new CCreatureEquipments(user);
  const std::vector<std::string> direct = run(own);
  delete own;
  EXPECT_EQ(d.m_armor[0].bonus, armour);
  CDerivedEquipments* derived = new CDerivedEquipments(user);
  const std::vector<std::string> table = run(derived);
  delete derived;
  EXPECT_EQ(d.m_parry.bonus, parry);
  EXPECT_EQ(direct, table);
  // The steps did what they say: contributions came, the equip event was
  // heard at the next tick and not at the same one.
  ASSERT_EQ(direct.size(), 7u);
  EXPECT_NE(direct[0].find("armour " + std::to_string(armour + 30)), std::string::npos) << direct[0];
  EXPECT_EQ(direct[1].find("equipment item equiped"), std::string::npos) << direct[1];
  EXPECT_NE(direct[2].find("equipment item equiped"), std::string::npos) << direct[2];
  EXPECT_EQ(direct[5].rfind("failed", 0), 0u) << direct[5];
  EXPECT_NE(direct[6].find("armour " + std::to_string(armour) + " parry " + std::to_string(parry)), std::string::npos)
      << direct[6];
  EvNowTick = tick;
}

// A listener of the unequip event that, once it hears one, lets another
// listener start hearing the equip event.
class CUnequipSubscriber : public ev_base::EvObject {
 public:
  void Listen() {
    ev_base::EvEventBroadcast::GetGlobal()->Subscribe(&g_evEquipmentItemUnequiped, this,
                                                      EV_HANDLER(&CUnequipSubscriber::On));
  }
  void On(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    if (CEquipListener* other = std::exchange(next, nullptr)) other->Listen();
  }
  CEquipListener* next = nullptr;
};

// An equipment of the class itself asks whether the equip event is heard
// once a read, not once an item, while replacing an item runs no other
// code (no contributions); a step that runs other code (an unequip event,
// an item put on an empty slot) asks again. Its reads leave the same slots
// and deliver the same events as those of a class deriving from it, which
// asks for each item: without an owner, with contributions, with an owner
// that takes none; no listener at first, one subscribed by an unequip
// event's listener halfway through a read.
TEST_F(EquipmentEventTest, ALookFormHearsTheEquipEventAsOftenWhetherItAsksOnceAReadOrOnceAnItem) {
  for (int type = 1; type <= 4; ++type) items.AddClass(static_cast<uint16_t>(100 + type), type).m_UseType = 1;
  const uint32_t tick = EvNowTick;
  const std::string u = std::to_string(reinterpret_cast<uintptr_t>(user));
  struct Step {
    uint32_t tick;
    std::vector<uint8_t> bytes;
  } steps[] = {
      {9000, LookFormBytes({{101, 2}, {102, 0}, {103, 1}, {104, 1}})},
      {9000, LookFormBytes({{101, 2}, {102, 0}, {103, 1}, {104, 1}})},
      {9001, LookFormBytes({{101, 2}, {102, 0}, {103, 1}, {104, 1}})},
      {9002, LookFormBytes({{101, 2}, {0, 0}, {103, 1}, {104, 1}})},
      {9003, LookFormBytes({{0, 0}, {102, 0}, {0, 0}, {104, 2}})},
      {9004, LookFormBytes({{101, 1}, {102, 0}, {103, 0}, {104, 2}})},
  };
  auto run = [&](CCreatureEquipments* e) {
    std::vector<std::string> heard, seen;
    std::set<CEquipListener*> alive;
    CUnequipSubscriber subscriber;
    subscriber.next = new CEquipListener(&heard, &alive, "late");
    subscriber.Listen();
    for (const Step& step : steps) {
      EvNowTick = step.tick;
      heard.clear();
      EvMemPacket p;
      EXPECT_TRUE(p.LoadRaw(step.bytes.data(), static_cast<int>(step.bytes.size()), nullptr, 0));
      std::string line = e->SerializeSync(p) ? "read" : "failed";
      for (int slot = 0; slot < 4; ++slot) {
        const CItemInstance* item = e->GetEquip(slot);
        line += item ? " | " + std::to_string(item->m_ItemId) + "/" + std::to_string(item->m_SmithLevel) + "/" +
                           std::to_string(item->m_Serial)
                     : std::string(" | -");
      }
      for (const std::string& h : heard) line += " | " + h;
      seen.push_back(line);
    }
    e->UnequipAll(true, false, 0);
    while (!alive.empty()) delete *alive.begin();
    return seen;
  };
  struct Owner {
    const char* what;
    CGameCreature* owner;
    bool applyAttrib;
  } owners[] = {{"no owner", nullptr, true}, {"contributions", user, true}, {"none taken", user, false}};
  for (const Owner& o : owners) {
    CCreatureEquipments* own = new CCreatureEquipments(o.owner);
    own->m_bApplyAttrib = o.applyAttrib;
    const std::vector<std::string> once = run(own);
    delete own;
    CDerivedEquipments* derived = new CDerivedEquipments(o.owner);
    derived->m_bApplyAttrib = o.applyAttrib;
    const std::vector<std::string> each = run(derived);
    delete derived;
    EXPECT_EQ(once, each) << o.what;
    ASSERT_EQ(once.size(), 6u) << o.what;
    // The steps did what they say: nothing heard until the unequip in the
    // fourth read, then the two items replaced after it; in the last read
    // the four put on.
    const std::string who = "late " + (o.owner ? u : std::string("0"));
    EXPECT_EQ(once[2].find("late"), std::string::npos) << once[2];
    EXPECT_EQ(once[3].find(who + "/0/0"), std::string::npos) << once[3];
    EXPECT_NE(once[3].find(who + "/2/0 | " + who + "/3/0"), std::string::npos) << once[3];
    EXPECT_NE(once[5].find(who + "/0/0 | " + who + "/1/0 | " + who + "/2/0 | " + who + "/3/0"), std::string::npos)
        << once[5];
    EXPECT_TRUE(ev_base::EvEventBroadcast::GetGlobal()->HasNoListeners(&g_evEquipmentItemEquiped)) << o.what;
  }
  EvNowTick = tick;
}

// Unheard and without contributions, an equipment of the class itself
// makes a replaced worn item the read record in one step; one of a class
// deriving from it takes the item off and puts the record on through its
// table. Whatever the worn record held (lists grown past their inside
// room, caches filled, bind on equip), both leave the same record in the
// same slot at the same level, and the items they keep alone.
TEST_F(EquipmentEventTest, AnUnheardLookFormReplacesAWornItemAsTakingItOffAndPuttingTheRecordOnDoes) {
  for (int type = 1; type <= 4; ++type) items.AddClass(static_cast<uint16_t>(100 + type), type).m_UseType = 1;
  items.AddAttrib(60, 1);
  items.AddAttrib(61, 2);
  const uint32_t tick = EvNowTick;
  user->GetData().m_level = 37;
  auto held = [](CItemInstance* item) {
    EvMemPacket p;
    p.BeginWrite();
    EXPECT_TRUE(item->SerializeDatabase(p));
    return gstest::WrittenBytes(p) + "|" + std::to_string(item->m_Serial) + "|" + std::to_string(item->m_Version) +
           "|" + std::to_string(item->m_DbId) + "|" + std::to_string(item->m_BinParam.Count()) + "|" +
           std::to_string(item->m_Param.size()) + "|" + std::to_string(item->m_Bind) + "|" +
           std::to_string(reinterpret_cast<uintptr_t>(item->GetItemClass())) + "|" +
           std::to_string(item->GetAttrib() != nullptr) + "|" + std::to_string(item->GetGemAttrib(1) != nullptr) +
           "|" + std::to_string(item->GetGemAttrib(3) != nullptr);
  };
  struct Worn {
    const char* what;
    std::function<void(CItemInstance*)> change;
  } worn[] = {
      {"as read", [](CItemInstance*) {}},
      {"bind on equip", [](CItemInstance* i) { i->m_Bind = 3; }},
      {"everything",
       [this](CItemInstance* i) {
         ASSERT_TRUE(items.system->SetAttrib(i, 60));
         i->m_AttribNum = 1;
         i->m_DbId = 77;
         i->m_Version = 3;
         i->m_Locked = 1;
         i->m_Count = 4;
         i->m_Gems[0] = {60, 5};
         i->m_Gems[2] = {61, 6};
         for (int k = 0; k < 9; ++k) i->m_Param.push_back(k);
         for (int k = 0; k < 9; ++k) i->m_BinParam.Append("0123456789", 10);
         ASSERT_NE(i->GetAttrib(), nullptr);
         ASSERT_NE(i->GetGemAttrib(1), nullptr);
         ASSERT_NE(i->GetGemAttrib(3), nullptr);
       }},
  };
  struct Owner {
    const char* what;
    CGameCreature* owner;
    bool applyAttrib;
  } owners[] = {{"no owner", nullptr, true}, {"none taken", user, false}};
  const std::vector<uint8_t> first = LookFormBytes({{101, 2}, {102, 0}, {103, 1}});
  const std::vector<uint8_t> later = LookFormBytes({{101, 2}, {104, 0}, {103, 1}});
  auto run = [&](CCreatureEquipments* e, const Worn& w) {
    auto read = [e](const std::vector<uint8_t>& bytes) {
      EvMemPacket p;
      EXPECT_TRUE(p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0));
      return e->SerializeSync(p);
    };
    auto slots = [e, &held](CItemInstance* const* before) {
      std::string line;
      for (int slot = 0; slot < 3; ++slot) {
        CItemInstance* item = e->GetEquip(slot);
        line += " | " + (item ? held(item) : std::string("-")) + " level " + std::to_string(e->GetEquipLevel(slot)) +
                (item == before[slot] ? " same record" : " another record");
      }
      return line;
    };
    EvNowTick = 9100;
    EXPECT_TRUE(read(first));
    CItemInstance* worn[3] = {e->GetEquip(0), e->GetEquip(1), e->GetEquip(2)};
    w.change(worn[1]);
    // The next tick replaces every slot (slot 1 with another item), then
    // the same form at that tick keeps them.
    EvNowTick = 9101;
    std::string line = (read(later) ? "read" : "failed") + slots(worn);
    CItemInstance* replaced[3] = {e->GetEquip(0), e->GetEquip(1), e->GetEquip(2)};
    line += (read(later) ? " | read" : " | failed") + slots(replaced);
    e->UnequipAll(true, false, 0);
    return line;
  };
  for (const Owner& o : owners)
    for (const Worn& w : worn) {
      CCreatureEquipments* own = new CCreatureEquipments(o.owner);
      own->m_bApplyAttrib = o.applyAttrib;
      const std::string once = run(own, w);
      delete own;
      CDerivedEquipments* derived = new CDerivedEquipments(o.owner);
      derived->m_bApplyAttrib = o.applyAttrib;
      const std::string steps = run(derived, w);
      delete derived;
      EXPECT_EQ(once, steps) << o.what << ", " << w.what;
      // The steps did what they say: each slot holds its worn record made
      // into the read one, at the owner's level, and then keeps it.
      const std::string level = " level " + std::to_string(o.owner ? 37 : 0);
      const size_t count = [&] {
        size_t n = 0;
        for (size_t at = once.find(level + " same record"); at != std::string::npos;
             at = once.find(level + " same record", at + 1))
          ++n;
        return n;
      }();
      EXPECT_EQ(count, 6u) << once;
      EXPECT_EQ(once.find("another record"), std::string::npos) << once;
      EXPECT_EQ(once.find("failed"), std::string::npos) << once;
      EXPECT_NE(once.find("|9101|0|0|0|0|0|"), std::string::npos) << once;
    }
  EvNowTick = tick;
}

// Unheard, without contributions, an equipment of the class itself reads a
// look form's worn slots in place from the packet's bytes; one of a class
// deriving from it reads each slot through its steps. A table of forms, read
// one after another into both (new ticks, the same tick, items changed,
// slots filled and emptied, presence bytes other than 1, counts past the
// slots and below zero, forms cut inside a slot, worn records holding every
// field and filled caches) leaves the same results, packet positions,
// records, levels and record identities in both; and the records made in
// place find their attributes afresh once they are given ids.
TEST_F(EquipmentEventTest, ATableOfLookFormsReadsTheSameInPlaceAsThroughTheSteps) {
  for (int type = 1; type <= 4; ++type) items.AddClass(static_cast<uint16_t>(100 + type), type).m_UseType = 1;
  items.AddClass(105, 1).m_UseType = 1;
  items.AddAttrib(60, 1);
  items.AddAttrib(61, 2);
  const uint32_t tick = EvNowTick;
  user->GetData().m_level = 37;
  using Bytes = std::vector<uint8_t>;
  const auto form = LookFormBytes;
  // Fills every field of the worn record of slot 1 and its caches.
  auto fill = [this](CCreatureEquipments* e) {
    CItemInstance* i = e->GetEquip(1);
    ASSERT_NE(i, nullptr);
    ASSERT_TRUE(items.system->SetAttrib(i, 60));
    i->m_AttribNum = 1;
    i->m_DbId = 77;
    i->m_Version = 3;
    i->m_Bind = 3;
    i->m_Count = 4;
    i->m_Gems[0] = {60, 5};
    i->m_Gems[2] = {61, 6};
    for (int k = 0; k < 9; ++k) i->m_Param.push_back(k);
    for (int k = 0; k < 3; ++k) i->m_BinParam.Append("0123456789", 10);
    ASSERT_NE(i->GetAttrib(), nullptr);
    ASSERT_NE(i->GetGemAttrib(1), nullptr);
    ASSERT_NE(i->GetGemAttrib(3), nullptr);
  };
  struct Step {
    const char* what;
    uint32_t tick;
    Bytes bytes;
    int cut;
    bool fillFirst;
  } steps[] = {
      {"first worn", 7000, form({{101, 2}, {102, 0}, {0, 0}, {104, 1}}), 0, false},
      {"the same tick", 7000, form({{101, 2}, {102, 0}, {0, 0}, {104, 1}}), 0, false},
      {"the next tick", 7001, form({{101, 2}, {102, 0}, {0, 0}, {104, 1}}), 0, false},
      {"a full record replaced", 7002, form({{101, 2}, {102, 0}, {0, 0}, {104, 1}}), 0, true},
      {"kept after it", 7002, form({{101, 2}, {102, 0}, {0, 0}, {104, 1}}), 0, false},
      {"items and levels changed", 7002, form({{105, 2}, {102, 7}, {0, 0}, {104, 1}}), 0, false},
      {"a slot filled, one emptied", 7003, form({{101, 2}, {0, 0}, {103, 0}, {104, 1}}), 0, false},
      {"presence bytes 2 and 255", 7004, Bytes{4, 2, 101, 0, 1, 0, 255, 103, 0, 0, 1, 104, 0, 1}, 0, false},
      {"slots past the last", 7005,
       form({{101, 1}, {0, 0}, {103, 0}, {104, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
             {0, 0}, {0, 0}, {102, 0}, {0, 0}}),
       0, false},
      {"a count below zero", 7006, Bytes{0x90, 1, 101, 0, 3}, 0, false},
      {"cut inside the last record", 7007, form({{101, 4}, {0, 0}, {103, 4}, {104, 4}}), 1, false},
      {"cut after its presence byte", 7008, form({{101, 4}, {0, 0}, {103, 4}, {104, 4}}), 3, false},
      {"cut before its presence byte", 7009, form({{101, 4}, {0, 0}, {103, 4}, {104, 4}}), 4, false},
      {"cut inside an earlier record", 7010, form({{101, 5}, {0, 0}, {103, 5}, {104, 5}}), 6, false},
      {"every slot emptied", 7011, form({{0, 0}, {0, 0}, {0, 0}, {0, 0}}), 0, false},
      {"worn again", 7012, form({{101, 0}, {102, 0}, {103, 0}, {104, 0}}), 0, false},
  };
  auto held = [](const CItemInstance* item) {
    CItemInstance* i = const_cast<CItemInstance*>(item);
    EvMemPacket p;
    p.BeginWrite();
    EXPECT_TRUE(i->SerializeDatabase(p));
    return gstest::WrittenBytes(p) + "|" + std::to_string(i->m_Serial) + "|" + std::to_string(i->m_Version) + "|" +
           std::to_string(i->m_DbId) + "|" + std::to_string(i->m_BinParam.Count()) + "|" +
           std::to_string(i->m_Param.size()) + "|" + std::to_string(i->m_Bind) + "|" +
           std::to_string(reinterpret_cast<uintptr_t>(i->GetItemClass())) + "|" +
           std::to_string(reinterpret_cast<uintptr_t>(i->GetAttrib())) + "|" +
           std::to_string(reinterpret_cast<uintptr_t>(i->GetGemAttrib(1))) + "|" +
           std::to_string(reinterpret_cast<uintptr_t>(i->GetGemAttrib(3)));
  };
  auto run = [&](CCreatureEquipments* e) {
    std::vector<std::string> seen;
    CItemInstance* before[CCreatureEquipments::SLOTS] = {};
    for (const Step& step : steps) {
      if (step.fillFirst) fill(e);
      EvNowTick = step.tick;
      EvMemPacket p;
      EXPECT_TRUE(p.LoadRaw(step.bytes.data(), static_cast<int>(step.bytes.size()) - step.cut, nullptr, 0));
      std::string line = std::string(step.what) + (e->SerializeSync(p) ? ": read" : ": failed") + " at " +
                         std::to_string(p.GetBytePosition()) + (p.IsError() ? " with error" : "");
      for (int slot = 0; slot < CCreatureEquipments::SLOTS; ++slot) {
        CItemInstance* item = e->GetEquip(slot);
        if (!item && !before[slot]) continue;
        line += " | " + std::to_string(slot) + ": " + (item ? held(item) : std::string("-")) + " level " +
                std::to_string(e->GetEquipLevel(slot)) + (item == before[slot] ? " same" : " other");
        before[slot] = item;
      }
      seen.push_back(line);
    }
    // Given ids, the records made in place find their attributes afresh.
    std::string found;
    for (int slot = 0; slot < CCreatureEquipments::SLOTS; ++slot) {
      CItemInstance* item = e->GetEquip(slot);
      if (!item) continue;
      item->m_AttribId = 61;
      item->SetGemAttrib1(61);
      item->SetGemAttrib3(60);
      EXPECT_EQ(item->GetAttrib(), items.system->FindAttrib(61)) << slot;
      EXPECT_EQ(item->GetGemAttrib(1), items.system->FindAttrib(61)) << slot;
      EXPECT_EQ(item->GetGemAttrib(3), items.system->FindAttrib(60)) << slot;
      found += " " + held(item);
    }
    seen.push_back(found);
    e->UnequipAll(true, false, 0);
    return seen;
  };
  struct Owner {
    const char* what;
    CGameCreature* owner;
    bool applyAttrib;
  } owners[] = {{"no owner", nullptr, true}, {"none taken", user, false}};
  for (const Owner& o : owners) {
    CCreatureEquipments* own = new CCreatureEquipments(o.owner);
    own->m_bApplyAttrib = o.applyAttrib;
    const std::vector<std::string> inPlace = run(own);
    delete own;
    CDerivedEquipments* derived = new CDerivedEquipments(o.owner);
    derived->m_bApplyAttrib = o.applyAttrib;
    const std::vector<std::string> throughSteps = run(derived);
    delete derived;
    ASSERT_EQ(inPlace.size(), throughSteps.size()) << o.what;
    for (size_t k = 0; k < inPlace.size(); ++k) EXPECT_EQ(inPlace[k], throughSteps[k]) << o.what;
    // The table did what it says: records kept at the same tick, replaced in
    // place at the next, reads failing where the forms are cut.
    ASSERT_EQ(inPlace.size(), std::size(steps) + 1) << o.what;
    EXPECT_NE(inPlace[1].find("0: "), std::string::npos) << inPlace[1];
    EXPECT_EQ(inPlace[1].find(" other"), std::string::npos) << inPlace[1];
    EXPECT_NE(inPlace[2].find("|7001|"), std::string::npos) << inPlace[2];
    EXPECT_EQ(inPlace[2].find(" other"), std::string::npos) << inPlace[2];
    EXPECT_NE(inPlace[3].find("|7002|0|0|0|0|"), std::string::npos) << inPlace[3];
    for (size_t k : {10u, 11u, 12u, 13u}) EXPECT_NE(inPlace[k].find(": failed at"), std::string::npos) << inPlace[k];
    for (size_t k : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 14u, 15u})
      EXPECT_NE(inPlace[k].find(": read at"), std::string::npos) << inPlace[k];
    const std::string level = " level " + std::to_string(o.owner ? 37 : 0);
    EXPECT_NE(inPlace[2].find(level + " same"), std::string::npos) << inPlace[2];
  }
  EvNowTick = tick;
}

TEST_F(EquipmentTest, AReadStopsAtAnUnreadableItemKeepingWhatItRead) {
  EvMemPacket w(4096, 64);
  w.BeginWrite();
  uint8_t count = 13, one = 1;
  w.SerializeValue(count);
  for (int slot = 0; slot < 2; ++slot) {
    w.SerializeValue(one);
    CItemInstance* item = Make(101);
    ASSERT_TRUE(item->Serialize(w));
    CGsItem::DeleteItem(item);
  }
  // The second item's bytes end early.
  EvMemPacket p;
  ASSERT_TRUE(p.LoadRaw(w.GetByteBuffer(), w.GetUsedBytes() - 2, w.GetBitBuffer(), w.GetUsedBits()));
  EXPECT_FALSE(equip->Serialize(p));
  EXPECT_NE(equip->GetEquip(0), nullptr);
  EXPECT_EQ(equip->GetEquip(1), nullptr);
}

TEST_F(EquipmentTest, SaveAndLoadTheRecord) {
  ASSERT_TRUE(equip->Equip(Make(101), false, 0, 0));
  ASSERT_TRUE(equip->Equip(Make(110), false, 10, 0));
  equip->GetEquip(10)->m_DbId = 0x12345678ull;
  EvDict record;
  ASSERT_TRUE(equip->Save(record));
  const ev_base::EvDictValue* value = record.Find("equipment");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->m_iType, 11);
  CGameCreature* other = world->CreateUser();
  CCreatureEquipments* loaded = other->GetEquipments();
  ASSERT_TRUE(loaded->Load(record));
  ASSERT_NE(loaded->GetEquip(0), nullptr);
  EXPECT_EQ(loaded->GetEquip(0)->m_ItemId, 101);
  EXPECT_EQ(loaded->GetSlotByDbId(0x12345678ull), 10);
  EXPECT_EQ(loaded->GetEquip(5), nullptr);

  // A missing value loads nothing and succeeds.
  EvDict empty;
  EXPECT_TRUE(loaded->Load(empty));
  EXPECT_NE(loaded->GetEquip(0), nullptr);

  // A buffer whose sizes do not add up: the line, false.
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(value->GetBuffer(&data, &size));
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  bytes.pop_back();
  EvDict broken;
  broken.GetOrAdd("equipment")->SetBufferBytes(bytes.data(), static_cast<int>(bytes.size()));
  lines.clear();
  EXPECT_FALSE(loaded->Load(broken));
  EXPECT_TRUE(LoggedPart("[CCreatureEquipments::Load] Serialize Error!")) << All();
}

TEST_F(EquipmentTest, TheDestructorReleasesAnItemStillHeld) {
  CCreatureEquipments* alone = new CCreatureEquipments(user);
  alone->m_bApplyAttrib = false;
  ASSERT_TRUE(alone->Equip(Make(101), false, 0, 0));
  lines.clear();
  delete alone;
  EXPECT_TRUE(LoggedPart("!m_Equipments[0]")) << All();
}

}  // namespace
