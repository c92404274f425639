// Shared by the item-rule tests: a world with one user whose container the
// rules work on, the item system with its tables, every message key of the
// rules as its own text (so a refusal is seen by its key), the two scripts,
// and small builders of templates and items.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "../gs_creature/cre_test_support.h"

namespace rulestest {

inline const char* const kKeys[] = {
    "MSG_USE_ERROR_OTHER", "MSG_RIDE_OPERROR", "MSG_IDENTIFY_ERROR1", "MSG_IDENTIFY_ERROR2",
    "MSG_IDENTIFY_ERROR3", "MSG_IDENTIFY_ERROR4", "MSG_IDENTIFY_ERROR5", "MSG_IDENTIFY_ERROR6",
    "msg_newbie_identify_1", "msg_newbie_identify", "MSG_LIFESKILL_COMPOSING_NONE", "MSG_LIFESKILL_ERROR1",
    "MSG_LIFESKILL_ERROR2", "MSG_LIFESKILL_ERROR3", "MSG_LIFESKILL_ERROR4", "MSG_GEMMY_ERROR1",
    "MSG_GEMMY_ERROR2", "MSG_GEMMY_ERROR3", "MSG_GEMMY_ERROR4", "MSG_GEMMY_ERROR5", "MSG_GEMMY_ERROR6",
    "MSG_GEMMY_ERROR8", "MSG_SSTONE_ERR1", "MSG_GEMMYPICKOFF_1", "MSG_GEMMYPICKOFF_2", "MSG_DECOMP_ERROR1",
    "MSG_DECOMP_ERROR2", "MSG_DECOMP_ERROR3", "MSG_DECOMP_ERROR4", "MSG_GOLD_NOTENOUGH", "MSG_ENCHANT_ERROR1",
    "MSG_ENCHANT_ERROR2", "MSG_ENCHANT_ERROR3", "MSG_ENCHANT_ERROR4", "MSG_ENCHANT_ERROR5",
    "MSG_ENCHANT_ERROR6", "MSG_ENCHANT_ERROR7", "MSG_ENCHANT_ERROR9", "MSG_ENCHANTCLEAR_ERROR1",
    "MSG_ENCHANTCLEAR_ERROR2", "MSG_ENCHANTCLEAR_ERROR3", "msg_randomsfattrib_err1", "MSG_ITEMXXX_1",
    "MSG_ITEMXXX_2", "MSG_ITEMXXX_3", "MSG_SMITHING_ERROR1", "MSG_SMITHING_ERROR2", "MSG_SMITHING_ERROR3",
    "MSG_SMITHING_ERROR4", "MSG_SMITHING_ERROR5", "MSG_SMITHING_ERROR8", "msg_newbie_smithing",
    "COMPOSING_ALREADY_LEARNED", "MSG_PK_DISABLE_USE", "MSG_ITEM_CANNOT_RELEASE", "MSG_ITEM_BUSY",
    "MSG_ITEM_USE_ERROR_STATE", "MSG_RANGEATT_INVALID", "MSG_ITEM_TIMELIMIT", "MSG_HP_REACH_MAX",
    "MSG_MP_REACH_MAX", "MSG_RIDE_ERROR1", "msg_dungeon_only", "MSG_USEITEM_PARTY_ERROR",
    "MSG_SOUL_MAKESTONE_ERR2", "MSG_SOUL_MAKESTONE_ERR3", "MSG_STONECOMPOSE_ERR1", "MSG_ITEM_FULL",
    "MSG_ITEM_SINGLE", "MSG_USESKILL_ERROR8", "MSG_USESKILL_ERROR9"};

class RulesTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    ASSERT_TRUE(items.Start());
    SetCurrentRelease(nullptr);
    CGsLocalize::SetShowNotFound(false);
    std::string table = "STRID,LAN\n";
    for (const char* key : kKeys) table += std::string(key) + "," + key + "\n";
    table += "MSG_NEED_LIFESKILL_LEV,skill %s at %d\nMSG_NEED_LEV,level \nMSG_ECTYPE_RIDE_ERR_1,mount +%d\n"
             "MSG_SOUL_MAKESTONE_ERR1,level %d\nMSG_STONECOMPOSE_ERR2,below %d\n";
    ASSERT_TRUE(AddLanguageTableFromMemory("rules.csv", table.data(), static_cast<int>(table.size()), nullptr));
    mgr = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    ASSERT_NE(mgr, nullptr);
    user = world->CreateUser();
    ASSERT_NE(user, nullptr);
    bag = user->GetBag();
    user->GetData().m_level = 50;
    user->ChangeSpecialState(SS_USE_ITEM, true, false);
    smithing = new CTestResTable<SItemSmithing>();
    items.system->UseSmithingTable()->SetTable(smithing);
    items.system->m_ItemMaxSmithingLevel = 12;
    lines.clear();
  }
  void TearDown() override {
    // The fixture's scripts are its own; the system's Exit must not free them too.
    if (items.system) items.system->m_pItemScript = items.system->m_pSoulScript = nullptr;
    for (EvLuaBase* s : {itemScript, soulScript})
      if (s) mgr->DestroyScript(s);
    if (world) {
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature())
        world->DestroyObject(c, true);
    }
    SetCurrentRelease(nullptr);
    items.Stop();
    CGsLocalize::GetInstance()->Exit();
    CGsLocalize::DestroyInstance();
    CreTest::TearDown();
  }
  // A script of the item system running the text.
  EvLuaBase* Script(EvLuaBase*& slot, EvLuaBase*& systemSlot, const std::string& text) {
    if (!slot) slot = mgr->CreateScript();
    EXPECT_TRUE(slot->DoString(text.c_str())) << slot->GetError();
    systemSlot = slot;
    return slot;
  }
  void ItemLua(const std::string& text) { Script(itemScript, items.system->m_pItemScript, text); }
  void SoulLua(const std::string& text) { Script(soulScript, items.system->m_pSoulScript, text); }
  double LuaNumber(EvLuaBase* s, const char* name) { return s->GetScriptVar(name).GetNumber(); }

  // An item of the template put into the bags; its serial.
  uint32_t Put(uint16_t id, uint16_t attrib = 0) {
    CItemInstance* item = items.system->CreateItem(id, 0, 0, 0);
    EXPECT_NE(item, nullptr) << id;
    if (!item) return 0;
    if (attrib) {
      EXPECT_TRUE(items.system->SetAttrib(item, attrib)) << attrib;
    }
    const uint32_t serial = item->m_Serial;
    EXPECT_TRUE(bag->AddItem(item, false, 0)) << id;
    return serial;
  }
  CItemInstance* Item(uint32_t serial) { return bag->GetItemBySerial(serial); }
  // An attribute of that colour whose row defines `lines` values.
  SAttribAddtion& Attrib(uint16_t id, int colour, int lineCount = 1, const char* param1 = "") {
    SAttribAddtion& a = items.AddAttrib(id, colour);
    for (int i = 0; i < lineCount; ++i) a.m_pExprs[i] = reinterpret_cast<ItemExpr*>(&a);  // only counted
    a.Param1 = param1;
    return a;
  }
  SItemSmithing& Row(int level) {
    SItemSmithing& r = smithing->Add(level);
    r.ID = level;
    return r;
  }

  SItemTestSystem items;
  EvScriptMgr* mgr = nullptr;
  EvLuaBase* itemScript = nullptr;
  EvLuaBase* soulScript = nullptr;
  CGameUser* user = nullptr;
  CItemContainer* bag = nullptr;
  CTestResTable<SItemSmithing>* smithing = nullptr;
};

}  // namespace rulestest
