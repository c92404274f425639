// Shared by the expression tests: the base started with every root-log line
// kept, the stand-ins emptied, plain creatures made by hand (users and NPCs
// as small subclasses), and one-line evaluation of a text in a context.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/game_expression.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/shared_test_support.h"

namespace exprtest {

// An NPC with an NPC row id of its own.
class TestNpc : public CGameCreature {
 public:
  bool IsNpc() const override { return true; }
  int32_t GetNpcResId() const override { return m_resId; }
  SNpc* GetNpcRes() override { return m_hasRow ? &m_row : nullptr; }
  int32_t m_resId = 0;
  bool m_hasRow = false;
  SNpc m_row;
};

// A player character, made outside the world.
typedef CGameUser TestUser;

// The value of an evaluation, copied out of the manager's slot.
struct SResult {
  bool ok = false;
  int32_t tag = 0;
  int32_t i = 0;
  float f = 0;
  uint8_t b = 0;
};

class ExprTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    SharedTest::SetUp();
    SetCurrentRelease(nullptr);
    // The pet system beside the item and skill systems.
    items.moreSystems = "pet = CGameSystemPetTest\n";
    // No world: some rules ask whether one runs. Tests that number items
    // make their own.
    ASSERT_TRUE(items.Start(false));
    lines.clear();
    host = GetGameExpression();
    host->m_fRewardRate = 1.0f;
    host->ClearDamages();
  }
  void TearDown() override {
    SetCurrentRelease(nullptr);
    SetNpcTable(nullptr);
    creatures.clear();
    items.Stop();
    SharedTest::TearDown();
  }

  // An NPC row of the table the look-ups read, made on first use.
  SNpc& AddNpcRow(int32_t id) {
    if (!m_npcRows) {
      m_npcRows = new CTestResTable<SNpc>();
      SetNpcTable(m_npcRows);
    }
    SNpc& row = m_npcRows->Add(id);
    row.ID = static_cast<uint16_t>(id);
    return row;
  }
  CTestResTable<SNpc>* m_npcRows = nullptr;  // owned by the NPC module

  // The creature's small pet (slot 4), held, in a new pet list.
  SPetInfo* GiveSmallPet(CGameCreature* owner) {
    CPetList* list = GetGameSystemPet() ? GetGameSystemPet()->MakePetList(owner) : nullptr;
    if (!list) return nullptr;
    SPetInfo* pet = list->GetSmallPet();
    pet->state = 1;
    pet->npcId = 1;
    pet->petKind = PET_KIND_SMALL;
    pet->data.m_level = 1;
    return pet;
  }

  template <typename T = CGameCreature>
  T* Make(int level = 10) {
    auto c = std::make_unique<T>();
    T* raw = c.get();
    raw->GetData().m_level = static_cast<int16_t>(level);
    raw->GetData().m_maxHp.base = 1000;
    raw->GetData().m_hp = 1000;
    raw->GetData().m_maxMp.base = 500;
    raw->GetData().m_mp = 500;
    creatures.push_back(std::move(c));
    return raw;
  }

  SResult Eval(const std::string& text, SExprContent ctx, int undo = 0) {
    SResult r;
    ev_base::ev_expr::EvExprInst* e = host->Compile(text.c_str());
    if (!e) return r;
    ExprValue* v = host->Execute(e, &ctx, undo, true);
    if (v) {
      r.ok = true;
      r.tag = v->m_iTag;
      r.i = v->m_i;
      r.f = v->m_f;
      r.b = v->m_b;
    }
    host->FreeExpr(e);
    return r;
  }
  SResult Eval(const std::string& text) { return Eval(text, SExprContent()); }
  SResult On(const std::string& text, CGameCreature* c, int undo = 0) { return Eval(text, SExprContent(c), undo); }

  CGameExpression* host = nullptr;
  std::vector<std::unique_ptr<CGameCreature>> creatures;
  SItemTestSystem items;
};

}  // namespace exprtest
