// The script classes "SCreData", "CGameCreature" and "CGameNpc" as scripts
// use them: argument errors for values that are no script objects, null
// and destroyed objects, inheritance, a second registration, and the record
// methods on the live record.
#include <cstdio>

#include "npc_script_support.h"
#include "shared/gs_npc/npc_script.h"
#include "shared/misc/game_script_bind.h"

namespace {

using npctest::NpcScriptTest;

class ScriptClassTest : public NpcScriptTest {
 protected:
  void SetUp() override {
    NpcScriptTest::SetUp();
    Row(7).Name = "Bandit";
    npc = PlainNpc(7);
    ASSERT_NE(npc, nullptr);
    PushScriptObject(L(), npc);
    lua_setglobal(L(), "npc");
    PushScriptObject(L(), &npc->GetData(), npc);
    lua_setglobal(L(), "data");
  }
  CGameNpc* npc = nullptr;
};

TEST_F(ScriptClassTest, ValuesThatAreNoScriptObjectsRaiseTheArgumentError) {
  const struct {
    const char* call;
    const char* error;
  } cases[] = {
      {"SCreData.GetHp(5)", "table expected, got number"},
      {"SCreData.GetHp({})", "SCreData expected, got nil"},
      {"SCreData.GetHp({[0] = 'x'})", "SCreData expected, got string"},
      {"SCreData.GetHp({[0] = io and 1 or 2})", "SCreData expected, got number"},
      {"CGameNpc.AttackFlag(nil)", "table expected, got nil"},
      {"data.tostring(7)", "table expected, got number"},
      // A userdata this binding did not make is refused as well.
      {"SCreData.GetHp({[0] = newproxy()})", "SCreData expected"},
  };
  for (const auto& c : cases) {
    const std::string error = Run(std::string("return ") + c.call);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.call << " -> " << error;
    EXPECT_NE(error.find("bad argument #1"), std::string::npos) << c.call << " -> " << error;
  }
}

TEST_F(ScriptClassTest, TheTextOfAnObjectNamesItsClassAndAddress) {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(&npc->GetData()));
  EXPECT_EQ(Eval("tostring(data)"), std::string("SCreData (") + address + ")");
  EXPECT_EQ(Eval("data:tostring()"), std::string("SCreData (") + address + ")");
  PushScriptObjectAs(L(), nullptr, "SCreData", 0, nullptr);
  lua_setglobal(L(), "none");
  EXPECT_EQ(Eval("tostring(none)"), "SCreData (null)");
  EXPECT_EQ(Eval("none:isnull()"), "true");
  EXPECT_EQ(Eval("data:isnull()"), "false");
  // A null object answers nothing and logs the class.
  EXPECT_EQ(Eval("none:GetHp()"), "nil");
  EXPECT_TRUE(Logged("ERRO attempt to access null pointer(type: SCreData)\n")) << All();
  PushScriptObject(L(), static_cast<SCreData*>(nullptr));
  EXPECT_TRUE(lua_isnil(L(), -1));
  lua_pop(L(), 1);
}

TEST_F(ScriptClassTest, AnNpcFindsTheCreatureMethodsThroughItsBase) {
  npc->SetInstance(4321);
  npc->m_nAttackFlag = 1;
  EXPECT_EQ(Eval("npc:GetEctypeObjID()"), "4321");
  EXPECT_EQ(Eval("npc:AttackFlag()"), "1");
  EXPECT_EQ(Eval("npc:GetObjectId()"), Id(npc));  // the creature system's own method
  EXPECT_EQ(Eval("rawget(CGameNpc, 'GetEctypeObjID') == nil and getmetatable(CGameNpc).GetEctypeObjID ~= nil"),
            "true");
  EXPECT_EQ(Eval("CGameCreature.GetEctypeObjID(npc)"), "4321");
  // The class chain ends at the creature: no class of its base is registered.
  EXPECT_EQ(Eval("getmetatable(getmetatable(CGameCreature))"), "nil");
  EXPECT_EQ(Eval("type(package.loaded.SCreData)"), "table");
}

TEST_F(ScriptClassTest, ASecondRegistrationKeepsOneClassWithEveryMethod) {
  ASSERT_EQ(Run("first_meta = getmetatable(data); first_global = SCreData; "
                "getmetatable(data).Extra = function() return 'kept' end"),
            "");
  RegisterNpcScriptFunctions(script);
  RegisterScriptClass(L(), "SCreData", "None");
  EXPECT_EQ(Eval("getmetatable(data) == first_meta"), "true");
  EXPECT_EQ(Eval("SCreData == first_global"), "true");
  EXPECT_EQ(Eval("data:Extra()"), "kept");
  EXPECT_EQ(Eval("data:GetName()"), "Bandit");
}

TEST_F(ScriptClassTest, TheRecordMethodsReadAndChangeTheLiveRecord) {
  SCreData& d = npc->GetData();
  d.m_maxHp.base = 300;
  d.m_maxHp.bonus = 0;
  d.m_maxHp.percent = 100;
  d.m_hp = 120;
  d.m_sex = 1;
  d.m_faction = 200;  // a char reads signed
  d.m_exp = 77;
  PushScriptObject(L(), &d, npc);
  lua_setglobal(L(), "again");
  EXPECT_EQ(Eval("rawequal(data, again)"), "false");
  EXPECT_EQ(Eval("npc:GetCreData() == npc:GetCreData()"), "false");
  EXPECT_EQ(Eval("data:GetHp()"), "120");
  EXPECT_EQ(Eval("data:GetName()"), "Bandit");
  EXPECT_EQ(Eval("data:GetSex()"), "1");
  EXPECT_EQ(Eval("data:GetFaction()"), "-56");
  EXPECT_EQ(Eval("data:GetExp()"), "77");
  ASSERT_EQ(Run("again:SetHp(50)"), "");
  EXPECT_EQ(Eval("data:GetHp()"), "50");
  EXPECT_EQ(Eval("npc:GetCreData():GetHp()"), "50");
  ASSERT_EQ(Run("again:SetHp(5000)"), "");
  EXPECT_EQ(d.m_hp, d.GetMaxHp()) << "above the maximum the HP stops there";
  ASSERT_EQ(Run("data:SetEnergy(300)"), "");
  EXPECT_GE(d.m_energy, 44) << "300 is stored as 44, then raised to the floor";
  EXPECT_LE(d.m_energy, 100);
  ASSERT_EQ(Run("data:SetFaction(3)"), "");
  EXPECT_EQ(d.m_faction, 3);
  ASSERT_EQ(Run("data:SetLev(150)"), "");
  EXPECT_NE(d.m_level, 150) << "levels from 100 up are ignored";
  // Wrong argument kinds read as 0 and raise no error.
  EXPECT_EQ(Run("data:SetHp('12'); data:SetMp({}); data:SetFaction(1e300)"), "");
  EXPECT_EQ(d.m_hp, 0);
}

TEST_F(ScriptClassTest, AnObjectThatWasDestroyedActsAsANullOne) {
  ASSERT_EQ(Run("kept_data = npc:GetCreData()"), "");
  world->DestroyObject(npc, true);
  npc = nullptr;
  lines.clear();
  EXPECT_EQ(Eval("npc:isnull()"), "true");
  EXPECT_EQ(Eval("tostring(npc)"), "CGameNpc (null)");
  EXPECT_EQ(Eval("npc:AttackFlag()"), "nil");
  EXPECT_TRUE(Logged("ERRO attempt to access null pointer(type: CGameNpc)\n")) << All();
  EXPECT_EQ(Eval("npc:GetEctypeObjID()"), "nil");
  EXPECT_EQ(Eval("kept_data:GetHp()"), "nil");
  EXPECT_EQ(Eval("data:isnull()"), "true");
  EXPECT_TRUE(Logged("ERRO attempt to access null pointer(type: SCreData)\n")) << All();
  // A new NPC at another id is not reached through the old object.
  Row(8);
  CGameNpc* other = PlainNpc(8);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Eval("npc:isnull()"), "true");
}

TEST_F(ScriptClassTest, AnObjectOfAnotherClassPassedByNameActsAsNull) {
  CGameUser* user = User();
  PushScriptObject(L(), static_cast<CGameCreature*>(user));
  lua_setglobal(L(), "user");
  // A user's class has no metatable here; by name the NPC method refuses it.
  EXPECT_EQ(Eval("getmetatable(user)"), "nil");
  EXPECT_EQ(Eval("CGameNpc.AttackFlag(user)"), "nil");
  EXPECT_TRUE(Logged("ERRO attempt to access null pointer(type: CGameNpc)\n")) << All();
  EXPECT_EQ(Eval("CGameCreature.GetEctypeObjID(user)"), "0");
}

}  // namespace
