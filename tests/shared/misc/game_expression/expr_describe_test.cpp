#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/misc/game_expression/expr_test_support.h"

using exprtest::ExprTest;
using exprtest::TestNpc;
using ev_base::ev_expr::EvExprInst;

namespace {

class DescribeTest : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    CGsLocalize::SetShowNotFound(false);
    const std::string table =
        "STRID,LAN\nMSG_X_EXP,exp %d\nMSG_X_NIMBUS,nimbus %d\nGUILD_POINT_EXPR_HINT,points %d\n"
        "msg_bag_is_not_enough,bag full\nMSG_LIFESKILL_ERR1,needs %d in %s\n";
    ASSERT_TRUE(AddLanguageTableFromMemory("expr.csv", table.data(), static_cast<int>(table.size()), nullptr));
    lines.clear();
  }
  void TearDown() override {
    CGsLocalize::GetInstance()->Exit();
    CGsLocalize::DestroyInstance();
    ExprTest::TearDown();
  }
  // The rendered text of a compiled expression; "<fail>" when rendering fails.
  std::string Render(const std::string& text, int size = 1024, SExprContent ctx = SExprContent()) {
    EvExprInst* e = host->Compile(text.c_str());
    EXPECT_NE(e, nullptr) << text;
    if (!e) return "<no compile>";
    std::string out(static_cast<size_t>(size), '\0');
    host->Execute(e, &ctx, 0, false);  // the renderer reads the context of the last evaluation
    const bool ok = host->EvalString(e, &out[0], size);
    host->FreeExpr(e);
    return ok ? std::string(out.c_str()) : "<fail>";
  }
};

const std::string kGold = "<Item type=\"IMAGE\"><Image File=\"ic_gold\" /></Item>";
const std::string kSilver = "<Item type=\"IMAGE\"><Image File=\"ic_ag\" /></Item>";
const std::string kCopper = "<Item type=\"IMAGE\"><Image File=\"ic_cu\" /></Item>";
std::string Num(int n) { return "<Item text=\"" + std::to_string(n) + "\"/>"; }

}  // namespace

TEST_F(DescribeTest, ExperienceAndNimbusShowTheScaledAmountAndTheRate) {
  struct Case {
    float rate;
    const char* text;
    std::string expected;
  } cases[] = {{1.0f, "AddExp(100)", "exp 100"},
               {1.5f, "AddExp(100)", "exp 150 (150%)"},
               {0.999f, "AddExp(100)", "exp 99 (99%)"},
               {2.0f, "AddNimbus(7)", "nimbus 14 (200%)"}};
  for (const Case& c : cases) {
    host->m_fRewardRate = c.rate;
    EXPECT_EQ(Render(c.text), c.expected) << c.text << " " << c.rate;
  }
  host->m_fRewardRate = 1.0f;
  EXPECT_EQ(Render("AddExp(1, 2)"), "<fail>");
}

TEST_F(DescribeTest, MoneyIsShownInCoins) {
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {{"AddMoney(10203)", Num(1) + kGold + Num(2) + kSilver + Num(3) + kCopper},
               {"AddMoney(250)", Num(2) + kSilver + Num(50) + kCopper},
               {"AddBindMoney(7)", Num(7) + kCopper},
               {"AddMoney(0)", ""}};
  for (const Case& c : cases) EXPECT_EQ(Render(c.text), c.expected) << c.text;
}

TEST_F(DescribeTest, ItemsAreShownAsLinksWithTheirCount) {
  CItemClass& cls = items.AddClass(40);
  cls.m_Name = "Sword";
  cls.m_Icon = "ic_sword";
  items.AddAttrib(6, 5);
  auto link = [](const std::string& create, const std::string& shown) {
    return "<Item type=\"IMAGE\" strParam=\"" + create + "\"><Image File=\"ic_sword\"/></Item>"
           "<Item type=\"IMAGE\" text=\"" + shown + "\" strParam=\"" + create +
           "\"><Image File=\"uitex_11\" Source=\"290,55,112,34\"/></Item>";
  };
  SCreateItem one;
  one.itemId = 40;
  one.count = 1;
  std::string plain;
  ASSERT_TRUE(one.SaveToString(&plain));
  EXPECT_EQ(Render("AddItem(40)"), link(plain, " Sword"));
  EXPECT_EQ(Render("AddItem(40, 1)"), link(plain, " Sword"));
  EXPECT_EQ(Render("AddItem(40, 5)"), link(plain, " Sword X5"));
  SCreateItem ex = one;
  ex.attribId = 6;
  ex.attribRate = 3;
  ex.bind = 1;
  ex.lifetime = 60;
  ex.gems = 2;
  ex.colour = 5;
  std::string extended;
  ASSERT_TRUE(ex.SaveToString(&extended));
  EXPECT_EQ(Render("AddItemEx(40, 6, 3, 1, 60, 2)"), link(extended, " Sword"));
  EXPECT_EQ(Render("AddItem(41)"), "<fail>");
}

TEST_F(DescribeTest, GuildPointsAndBagRequirements) {
  EXPECT_EQ(Render("AddGuildContribute(30)"), "points 30");
  EXPECT_EQ(Render("GetItemSpace >= 3"), "bag full");
  EXPECT_EQ(Render("GetTaskItemSpace >= 1"), "bag full");
  EXPECT_EQ(Render("GetItemSpace == 3"), "");
}

TEST_F(DescribeTest, GatheringRefusalNamesTheLevelAndTheSkill) {
  TestNpc* herb = Make<TestNpc>();
  herb->m_resId = 600;
  SNpc& row = AddNpcRow(600);
  row.ResourceType = 1;
  row.Lev = 4;
  items.AddSkill(11).Name = "Herbalism";
  SExprContent ctx(herb);
  ctx.self = Make();
  EXPECT_EQ(Render("CanPickHerb == 1", 1024, ctx), "needs 4 in Herbalism");
  EXPECT_EQ(Render("CanPickStone == 1", 1024, ctx), "");
  EXPECT_EQ(Render("CanPickHerb >= 1", 1024, ctx), "");
}

TEST_F(DescribeTest, ATextThatDoesNotFitIsDroppedAndTheFormatterSaysSo) {
  char small[6] = "zzzzz";
  const char* exp = LanFind("MSG_X_EXP");
  EXPECT_EQ(FormatBufInt(small, sizeof small, exp, 1000), -1);
  EXPECT_STREQ(small, "zzzzz");
  EXPECT_EQ(FormatBufInt(small, sizeof small, exp, 1), 6);
  EXPECT_STREQ(small, "exp 1");
  // The rate suffix needs its own room: the amount alone is written.
  host->m_fRewardRate = 1.5f;
  char buffer[16];
  std::memset(buffer, 0, sizeof buffer);
  EvExprInst* e = host->Compile("AddExp(100)");
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(host->EvalString(e, buffer, 10));
  EXPECT_STREQ(buffer, "exp 150");
  host->FreeExpr(e);
  host->m_fRewardRate = 1.0f;
}
